/*
 * Hands nearly all phone rules to a function table from a module that is looked up at run time.
 * The functions that need it fetch it through one cached accessor, and each has its own answer for
 * when it is absent: GB, an empty value, none, or the input unchanged. A country choice runs from
 * the device's locale through a map of retired codes to a region check. Masking works on the
 * digits alone and needs no module.
 */
#include "app/core/auth/phone_number.h"

#include "app/core/modules/lazy_module.h"
#include "app/core/modules/phone/phone_module.h"
#include "app/l10n/app_localizations.h"

#include <QDebug>
#include <QHash>
#include <QLocale>

namespace app {

namespace {

// The numbering plan lives in the phone module, loaded on the first rule that needs it. Without it
// (said once on the log) no number reads as acceptable and none is regrouped.
const PhoneModule* plan() {
  // Initialised on the first call and kept for the life of the process. A failed load is kept too,
  // so it is not tried again and the warning below appears at most once.
  static const PhoneModule* const module = [] {
    using Entry = const PhoneModule* (*)();
    // The symbol carries no type, so Entry must match the signature of the module's entry point;
    // the compiler cannot check it.
    auto entry = reinterpret_cast<Entry>(lazyModuleSymbol(kPhoneModuleFile, kPhoneModuleEntry));
    const PhoneModule* m = entry ? entry() : nullptr;
    // A table built to another layout could be called through the wrong slots, so a mismatch is
    // handled like an absent module.
    if (m && m->version != kPhoneModuleVersion) {
      qWarning() << "the phone module is from another build; phone numbers cannot be read";
      m = nullptr;
    }
    return m;
  }();
  return module;
}

}  // namespace

// " eg " becomes "EG" before the check. Without the module no code can be confirmed, so even a
// known one gives GB.
PhoneCountry defaultCountry(const std::optional<QString>& regionCode) {
  if (regionCode) {
    const QString code = regionCode->trimmed().toUpper();
    if (const PhoneModule* m = plan(); m && m->isRegion(code)) return {code};
  }
  return {QStringLiteral("GB")};
}

PhoneCountry phoneCountryOfLocale(const QString& localeCountry) {
  static const QHash<QString, QString> kRetired{
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
  };
  const QString code = localeCountry.toUpper();
  if (code.isEmpty()) return defaultCountry(std::nullopt);
  // Retired codes are replaced before the region check: "zr" becomes "ZR", then "CD". A code that
  // is not in the map passes through as itself.
  return defaultCountry(kRetired.value(code, code));
}

PhoneCountry devicePhoneCountry() {
  const QLocale locale = QLocale::system();
  if (locale.territory() == QLocale::AnyTerritory) return defaultCountry(std::nullopt);
  return phoneCountryOfLocale(QLocale::territoryToCode(locale.territory()));
}

QList<PhoneCountry> pinnedPhoneCountries(const PhoneCountry& device) {
  QList<PhoneCountry> out{{QStringLiteral("GB")}, {QStringLiteral("EG")}};
  // A device in FR gives GB, EG, FR; a device in EG gives just GB, EG.
  if (!out.contains(device)) out << device;
  return out;
}

QList<PhoneCountry> pinnedPhoneCountries() { return pinnedPhoneCountries(devicePhoneCountry()); }

QList<PhoneCountry> allPhoneCountries() {
  QList<PhoneCountry> out;
  if (const PhoneModule* m = plan())
    for (const QString& r : m->regions()) out << PhoneCountry{r};
  return out;
}

QString dialCodeOf(const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->dialCode(country.code) : QString();
}

QString nationalPrefixOf(const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->nationalPrefix(country.code) : QString();
}

std::vector<int> mobileLengthsOf(const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->mobileLengths(country.code) : std::vector<int>{};
}

QString exampleMobileNsn(const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->exampleMobileNsn(country.code) : QString();
}

std::optional<QString> toE164(const QString& input, const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->toE164(input, country.code) : std::nullopt;
}

std::optional<QString> phoneErrorFor(const QString& input, const PhoneCountry& country,
                                     const AppLocalizations& texts) {
  // Blank input is sorted out first, because toE164 gives none for both blank and wrong input.
  // Without the module, any other input is reported as invalid.
  if (input.trimmed().isEmpty()) return texts.phoneEmpty();
  if (!toE164(input, country)) return texts.phoneInvalid();
  return std::nullopt;
}

std::optional<PhoneCountry> betterCountryFor(const QString& input, const PhoneCountry& country,
                                             const QList<PhoneCountry>& candidates) {
  const PhoneModule* m = plan();
  const QString t = input.trimmed();
  // A leading "+" or "00" means the number already names its own country, so no other is
  // suggested.
  if (!m || t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1String("00"))) return std::nullopt;
  // A number that fits the chosen country is left there, even if it would fit a candidate too.
  if (m->strictlyValid(t, country.code)) return std::nullopt;
  // The first match wins, so the order of the candidates settles ties.
  for (const PhoneCountry& c : candidates)
    if (c != country && m->strictlyValid(t, c.code)) return c;
  return std::nullopt;
}

std::optional<InternationalNumber> readInternational(const QString& text) {
  const PhoneModule* m = plan();
  const std::optional<PhoneNumberParts> parts = m ? m->readInternational(text) : std::nullopt;
  if (!parts) return std::nullopt;
  return InternationalNumber{parts->callingCode, PhoneCountry{parts->region}, parts->nationalNumber};
}

QString spacedPhone(const QString& e164) {
  const PhoneModule* m = plan();
  return m ? m->spacedPhone(e164) : e164;
}

QString spacedNsn(const QString& nsn, const PhoneCountry& country) {
  const PhoneModule* m = plan();
  return m ? m->spacedNsn(nsn, country.code) : nsn;
}

QString maskPhone(const QString& number) {
  QString digits;
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  // Five digits stay visible below, so six is the smallest count that hides at least one. The row
  // of dots has a fixed length and does not show how many digits were hidden.
  if (digits.size() < 6) return number;
  return QLatin1Char('+') + digits.left(2) + QStringLiteral(" \u2022\u2022\u2022\u2022 \u2022\u2022") + digits.right(3);
}

}  // namespace app
