#pragma once
// Every rule the app applies to mobile numbers: the country a number is read in, the E.164 form sent
// to the authentication service, validity, a better-fitting country, and the three ways a number is
// shown. Pure: no state, and nothing here throws.

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace app {

class AppLocalizations;

// A region of the phone-number metadata, by its two-letter upper-case code ("GB", "EG").
struct PhoneCountry {
  QString code;
  bool operator==(const PhoneCountry&) const = default;
};

// The region with this code (any case); GB for none or an unknown code.
[[nodiscard]] PhoneCountry defaultCountry(const std::optional<QString>& regionCode);
// The country of the device's locale (retired codes mapped to current ones), else GB.
[[nodiscard]] PhoneCountry devicePhoneCountry();
[[nodiscard]] PhoneCountry phoneCountryOfLocale(const QString& localeCountry);
// GB, EG, then the device's country, without repeats.
[[nodiscard]] QList<PhoneCountry> pinnedPhoneCountries();
[[nodiscard]] QList<PhoneCountry> pinnedPhoneCountries(const PhoneCountry& device);
// Every region the metadata knows, by code.
[[nodiscard]] QList<PhoneCountry> allPhoneCountries();

// "44" for GB; empty when the metadata has none.
[[nodiscard]] QString dialCodeOf(const PhoneCountry& country);
// The national (trunk) prefix, possibly empty ("0" for GB).
[[nodiscard]] QString nationalPrefixOf(const PhoneCountry& country);
// Valid lengths of a mobile national number, ascending (may be empty).
[[nodiscard]] std::vector<int> mobileLengthsOf(const PhoneCountry& country);
// The metadata's example mobile number of the country as a national number, or empty.
[[nodiscard]] QString exampleMobileNsn(const PhoneCountry& country);

// The E.164 form of what the member typed, or none when it is not an acceptable number.
[[nodiscard]] std::optional<QString> toE164(const QString& input, const PhoneCountry& country);
// phoneEmpty, phoneInvalid, or none when acceptable.
[[nodiscard]] std::optional<QString> phoneErrorFor(const QString& input, const PhoneCountry& country,
                                                   const AppLocalizations& texts);
// Another of the candidates for which the typed national number would be valid.
[[nodiscard]] std::optional<PhoneCountry> betterCountryFor(const QString& input, const PhoneCountry& country,
                                                           const QList<PhoneCountry>& candidates);

// An international number taken apart: its calling code, the region that uses it (empty when the
// code serves no single region) and its national number.
struct InternationalNumber {
  int callingCode = 0;
  PhoneCountry country;
  QString nationalNumber;
};
// None when the text does not read as a possible international number ("+" and digits).
[[nodiscard]] std::optional<InternationalNumber> readInternational(const QString& text);

// "+44 7700 900123"; an input that does not read as an international number comes back unchanged.
[[nodiscard]] QString spacedPhone(const QString& e164);
// The national number grouped as the country writes it, also while it is still being typed.
[[nodiscard]] QString spacedNsn(const QString& nsn, const PhoneCountry& country);
// "+44 •••• ••123"; fewer than six digits come back unchanged.
[[nodiscard]] QString maskPhone(const QString& number);

}  // namespace app
