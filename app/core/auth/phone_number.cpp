#include "app/core/auth/phone_number.h"

#include "app/l10n/app_localizations.h"

#include <QLocale>
#include <QRegularExpression>

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>
#include <string>

namespace app {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& util() { return *PhoneNumberUtil::GetInstance(); }

std::string std8(const QString& s) { return s.toStdString(); }
QString qt8(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kUnknownRegion = "ZZ";

std::optional<PhoneNumber> parseInternational(const QString& s) {
  PhoneNumber pn;
  if (util().Parse(std8(s), kUnknownRegion, &pn) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
  return pn;
}

std::optional<PhoneNumber> parseNational(const QString& s, const PhoneCountry& country) {
  PhoneNumber pn;
  if (util().Parse(std8(s), std8(country.code), &pn) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
  return pn;
}

QString nsnOf(const PhoneNumber& pn) {
  std::string nsn;
  util().GetNationalSignificantNumber(pn, &nsn);
  return qt8(nsn);
}

QString e164Of(const PhoneNumber& pn) {
  std::string out;
  util().Format(pn, PhoneNumberUtil::E164, &out);
  return qt8(out);
}

bool isValidLength(const PhoneCountry& country, const QString& nsn) {
  const auto lengths = mobileLengthsOf(country);
  return std::find(lengths.begin(), lengths.end(), int(nsn.size())) != lengths.end();
}

// Valid for its country, or a British number of the range set aside for drama and tests.
bool acceptable(const PhoneNumber& pn) {
  if (util().IsValidNumber(pn)) return true;
  const PhoneCountry gb{QStringLiteral("GB")};
  const QString nsn = nsnOf(pn);
  return pn.country_code() == util().GetCountryCodeForRegion("GB") && nsn.startsWith(QLatin1String("7700900")) &&
         isValidLength(gb, nsn);
}

bool strictlyValid(const QString& input, const PhoneCountry& country) {
  const auto e164 = toE164(input, country);
  if (!e164) return false;
  const auto pn = parseInternational(*e164);
  return pn && util().IsValidNumber(*pn);
}

// The library's grouping of a national number, separators made single spaces; unchanged on failure.
QString grouped(const QString& nsn, const PhoneCountry& country) {
  const QString dial = dialCodeOf(country);
  if (dial.isEmpty()) return nsn;
  const auto pn = parseInternational(QLatin1Char('+') + dial + nsn);
  if (!pn) return nsn;
  std::string out;
  util().Format(*pn, PhoneNumberUtil::INTERNATIONAL, &out);
  QString text = qt8(out);
  const QString head = QLatin1Char('+') + dial;
  if (!text.startsWith(head)) return nsn;
  static const QRegularExpression kSeparators(QStringLiteral("[^0-9]+"));
  text = text.mid(head.size()).replace(kSeparators, QStringLiteral(" ")).trimmed();
  return text.isEmpty() ? nsn : text;
}

// Groups of four from the front while at least seven digits remain, then the rest (3 to 6).
QStringList fours(const QString& digits) {
  QStringList groups;
  qsizetype at = 0;
  while (digits.size() - at >= 8) {
    groups << digits.mid(at, 4);
    at += 4;
  }
  groups << digits.mid(at);
  return groups;
}

bool allDigits(const QString& s) {
  if (s.isEmpty()) return false;
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

PhoneCountry defaultCountry(const std::optional<QString>& regionCode) {
  if (regionCode) {
    const QString code = regionCode->trimmed().toUpper();
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    if (regions.count(std8(code))) return {code};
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
  return defaultCountry(kRetired.value(code, code));
}

PhoneCountry devicePhoneCountry() {
  const QLocale locale = QLocale::system();
  if (locale.territory() == QLocale::AnyTerritory) return defaultCountry(std::nullopt);
  return phoneCountryOfLocale(QLocale::territoryToCode(locale.territory()));
}

QList<PhoneCountry> pinnedPhoneCountries(const PhoneCountry& device) {
  QList<PhoneCountry> out{{QStringLiteral("GB")}, {QStringLiteral("EG")}};
  if (!out.contains(device)) out << device;
  return out;
}

QList<PhoneCountry> pinnedPhoneCountries() { return pinnedPhoneCountries(devicePhoneCountry()); }

QList<PhoneCountry> allPhoneCountries() {
  std::set<std::string> regions;
  util().GetSupportedRegions(&regions);
  QList<PhoneCountry> out;
  for (const auto& r : regions) out << PhoneCountry{qt8(r)};
  return out;
}

QString dialCodeOf(const PhoneCountry& country) {
  const int code = util().GetCountryCodeForRegion(std8(country.code));
  return code > 0 ? QString::number(code) : QString();
}

QString nationalPrefixOf(const PhoneCountry& country) {
  std::string prefix;
  util().GetNddPrefixForRegion(std8(country.code), /*strip_non_digits=*/true, &prefix);
  return qt8(prefix);
}

std::vector<int> mobileLengthsOf(const PhoneCountry& country) {
  std::vector<int> lengths;
  const int dial = util().GetCountryCodeForRegion(std8(country.code));
  if (dial <= 0) return lengths;
  // The library keeps its metadata to itself; a length is valid when a number of it is possible.
  for (int n = 2; n <= 17; ++n) {
    PhoneNumber pn;
    pn.set_country_code(dial);
    pn.set_national_number(std::stoull(std::string(size_t(n), '9')));
    if (util().IsPossibleNumberForTypeWithReason(pn, PhoneNumberUtil::MOBILE) == PhoneNumberUtil::IS_POSSIBLE)
      lengths.push_back(n);
  }
  return lengths;
}

QString exampleMobileNsn(const PhoneCountry& country) {
  PhoneNumber pn;
  if (!util().GetExampleNumberForType(std8(country.code), PhoneNumberUtil::MOBILE, &pn)) return {};
  return nsnOf(pn);
}

std::optional<QString> toE164(const QString& input, const PhoneCountry& country) {
  QString s = input;
  s.remove(QStringLiteral("(0)"));
  static const QRegularExpression kNoise(QStringLiteral("[\\s\\-().]"));
  s.remove(kNoise);
  if (s.isEmpty()) return std::nullopt;
  if (s.startsWith(QLatin1String("00"))) s = QLatin1Char('+') + s.mid(2);
  const QString prefix = nationalPrefixOf(country);
  if (!s.startsWith(QLatin1Char('+')) && !prefix.isEmpty() && s.startsWith(prefix)) s = s.mid(prefix.size());

  const auto pn = s.startsWith(QLatin1Char('+')) ? parseInternational(s) : parseNational(s, country);
  if (pn && acceptable(*pn)) return e164Of(*pn);

  // "+44 07700 900123": the national prefix typed after the country code.
  static const QRegularExpression kPrefixAfterCode(QStringLiteral("^\\+(\\d{1,3})0(\\d{6,})$"));
  if (const auto m = kPrefixAfterCode.match(s); m.hasMatch()) {
    const auto again = parseInternational(QLatin1Char('+') + m.captured(1) + m.captured(2));
    if (again && acceptable(*again)) return e164Of(*again);
  }
  return std::nullopt;
}

std::optional<QString> phoneErrorFor(const QString& input, const PhoneCountry& country,
                                     const AppLocalizations& texts) {
  if (input.trimmed().isEmpty()) return texts.phoneEmpty();
  if (!toE164(input, country)) return texts.phoneInvalid();
  return std::nullopt;
}

std::optional<PhoneCountry> betterCountryFor(const QString& input, const PhoneCountry& country,
                                             const QList<PhoneCountry>& candidates) {
  const QString t = input.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1String("00"))) return std::nullopt;
  if (strictlyValid(t, country)) return std::nullopt;
  for (const PhoneCountry& c : candidates)
    if (c != country && strictlyValid(t, c)) return c;
  return std::nullopt;
}

std::optional<InternationalNumber> readInternational(const QString& text) {
  const auto pn = parseInternational(text);
  // The parser takes almost any digits; "+123" is not a number of calling code 1.
  if (!pn || !util().IsPossibleNumber(*pn)) return std::nullopt;
  std::string region;
  util().GetRegionCodeForCountryCode(pn->country_code(), &region);
  InternationalNumber out;
  out.callingCode = pn->country_code();
  if (region != kUnknownRegion) out.country = PhoneCountry{qt8(region)};
  out.nationalNumber = nsnOf(*pn);
  return out;
}

QString spacedPhone(const QString& e164) {
  if (!e164.startsWith(QLatin1Char('+'))) return e164;
  const auto pn = parseInternational(e164);
  if (!pn) return e164;
  std::string region;
  util().GetRegionCodeForCountryCode(pn->country_code(), &region);
  return QLatin1Char('+') + QString::number(pn->country_code()) + QLatin1Char(' ') +
         spacedNsn(nsnOf(*pn), PhoneCountry{qt8(region)});
}

QString spacedNsn(const QString& nsn, const PhoneCountry& country) {
  if (nsn.isEmpty()) return nsn;
  const QString plain = grouped(nsn, country);
  bool valid = false;
  if (const auto pn = parseInternational(QLatin1Char('+') + dialCodeOf(country) + nsn))
    valid = util().IsValidNumberForRegion(*pn, std8(country.code));
  const auto lengths = mobileLengthsOf(country);
  const int longest = lengths.empty() ? 0 : lengths.back();
  const int missing = (valid || nsn.size() >= longest) ? 0 : longest - int(nsn.size());
  const QString padded = nsn + QString(missing, QLatin1Char('9'));
  const QString full = grouped(padded, country);

  const QStringList parts = full.split(QLatin1Char(' '));
  if (QString(full).remove(QLatin1Char(' ')) != padded || parts.size() < 2) return plain;
  if (!std::all_of(parts.begin(), parts.end(), allDigits)) return plain;
  if (std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p.size() > 7; })) return plain;

  QStringList groups;
  for (const QString& p : parts) {
    if (p.size() >= 8)
      groups << fours(p);
    else
      groups << p;
  }
  // Only as many digits as were typed: the added nines never show.
  QStringList shown;
  qsizetype left = nsn.size();
  for (const QString& g : groups) {
    if (left <= 0) break;
    shown << g.left(left);
    left -= g.size();
  }
  return shown.join(QLatin1Char(' '));
}

QString maskPhone(const QString& number) {
  QString digits;
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.size() < 6) return number;
  return QLatin1Char('+') + digits.left(2) + QStringLiteral(" \u2022\u2022\u2022\u2022 \u2022\u2022") + digits.right(3);
}

}  // namespace app
