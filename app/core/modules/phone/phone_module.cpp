// The phone module: libphonenumber and what it brings are mapped only once a number is read or
// shown, not by a window that never shows one.
#include "app/core/modules/phone/phone_module.h"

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

// The library's code for no known region. With it as the default region, a number parses only when
// it carries its country code, as in +44.
constexpr const char* kUnknownRegion = "ZZ";

std::optional<PhoneNumber> parseInternational(const QString& s) {
  PhoneNumber pn;
  if (util().Parse(std8(s), kUnknownRegion, &pn) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
  return pn;
}

std::optional<PhoneNumber> parseNational(const QString& s, const QString& region) {
  PhoneNumber pn;
  if (util().Parse(std8(s), std8(region), &pn) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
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

bool isRegion(const QString& code) {
  std::set<std::string> regions;
  util().GetSupportedRegions(&regions);
  return regions.count(std8(code)) > 0;
}

QStringList regions() {
  std::set<std::string> all;
  util().GetSupportedRegions(&all);
  QStringList out;
  for (const auto& r : all) out << qt8(r);
  return out;
}

QString dialCode(const QString& region) {
  const int code = util().GetCountryCodeForRegion(std8(region));
  return code > 0 ? QString::number(code) : QString();
}

// Stripping removes marks such as the ~ that stands for waiting for a dial tone. Britain gives 0.
QString nationalPrefix(const QString& region) {
  std::string prefix;
  util().GetNddPrefixForRegion(std8(region), /*strip_non_digits=*/true, &prefix);
  return qt8(prefix);
}

// Lengths come out in rising order, and spacedNsn() relies on this to take the last as the
// longest. The probes carry only the calling code, so regions that share one get the same list.
std::vector<int> mobileLengths(const QString& region) {
  std::vector<int> lengths;
  const int dial = util().GetCountryCodeForRegion(std8(region));
  if (dial <= 0) return lengths;
  // The library keeps its metadata to itself; a length is valid when a number of it is possible.
  for (int n = 2; n <= 17; ++n) {
    PhoneNumber pn;
    pn.set_country_code(dial);
    // Seventeen nines still fit the 64-bit number. Only the length matters to this test, not
    // whether such a number is assigned.
    pn.set_national_number(std::stoull(std::string(size_t(n), '9')));
    if (util().IsPossibleNumberForTypeWithReason(pn, PhoneNumberUtil::MOBILE) == PhoneNumberUtil::IS_POSSIBLE)
      lengths.push_back(n);
  }
  return lengths;
}

QString exampleMobileNsn(const QString& region) {
  PhoneNumber pn;
  if (!util().GetExampleNumberForType(std8(region), PhoneNumberUtil::MOBILE, &pn)) return {};
  return nsnOf(pn);
}

bool isValidLength(const QString& region, const QString& nsn) {
  const auto lengths = mobileLengths(region);
  return std::find(lengths.begin(), lengths.end(), int(nsn.size())) != lengths.end();
}

// Valid for its country, or a British number of the range set aside for drama and tests.
bool acceptable(const PhoneNumber& pn) {
  if (util().IsValidNumber(pn)) return true;
  const QString nsn = nsnOf(pn);
  // 7700900123 passes by its prefix, but must still have a British mobile length.
  return pn.country_code() == util().GetCountryCodeForRegion("GB") && nsn.startsWith(QLatin1String("7700900")) &&
         isValidLength(QStringLiteral("GB"), nsn);
}

// Normalises typed text step by step, then takes the first reading that passes acceptable(). With
// region GB, 07700 900123 and 0044 7700 900123 both become +447700900123.
std::optional<QString> toE164(const QString& input, const QString& region) {
  QString s = input;
  // Must go before the brackets are stripped, or +44 (0)7700 would keep a stray 0.
  s.remove(QStringLiteral("(0)"));
  static const QRegularExpression kNoise(QStringLiteral("[\\s\\-().]"));
  s.remove(kNoise);
  if (s.isEmpty()) return std::nullopt;
  // Comes before the national prefix step, which for a prefix of 0 would eat the first of the two
  // zeros.
  if (s.startsWith(QLatin1String("00"))) s = QLatin1Char('+') + s.mid(2);
  const QString prefix = nationalPrefix(region);
  if (!s.startsWith(QLatin1Char('+')) && !prefix.isEmpty() && s.startsWith(prefix)) s = s.mid(prefix.size());

  const auto pn = s.startsWith(QLatin1Char('+')) ? parseInternational(s) : parseNational(s, region);
  if (pn && acceptable(*pn)) return e164Of(*pn);

  // "+44 07700 900123": the national prefix typed after the country code.
  static const QRegularExpression kPrefixAfterCode(QStringLiteral("^\\+(\\d{1,3})0(\\d{6,})$"));
  // Tried only when the plain reading was not accepted. For +4407700900123 the pattern splits off
  // 44 and 7700900123 and drops the 0 between them.
  if (const auto m = kPrefixAfterCode.match(s); m.hasMatch()) {
    const auto again = parseInternational(QLatin1Char('+') + m.captured(1) + m.captured(2));
    if (again && acceptable(*again)) return e164Of(*again);
  }
  return std::nullopt;
}

bool strictlyValid(const QString& input, const QString& region) {
  const auto e164 = toE164(input, region);
  if (!e164) return false;
  // Reads the normalised number again to test it without the exception that acceptable() makes.
  const auto pn = parseInternational(*e164);
  return pn && util().IsValidNumber(*pn);
}

std::optional<PhoneNumberParts> readInternational(const QString& text) {
  const auto pn = parseInternational(text);
  // The parser takes almost any digits; "+123" is not a number of calling code 1.
  if (!pn || !util().IsPossibleNumber(*pn)) return std::nullopt;
  std::string region;
  // Taken from the calling code alone: code 1 gives US even for a Canadian number.
  util().GetRegionCodeForCountryCode(pn->country_code(), &region);
  PhoneNumberParts out;
  out.callingCode = pn->country_code();
  if (region != kUnknownRegion) out.region = qt8(region);
  out.nationalNumber = nsnOf(*pn);
  return out;
}

// The library's grouping of a national number, separators made single spaces; unchanged on failure.
QString grouped(const QString& nsn, const QString& region) {
  const QString dial = dialCode(region);
  if (dial.isEmpty()) return nsn;
  const auto pn = parseInternational(QLatin1Char('+') + dial + nsn);
  if (!pn) return nsn;
  std::string out;
  util().Format(*pn, PhoneNumberUtil::INTERNATIONAL, &out);
  QString text = qt8(out);
  const QString head = QLatin1Char('+') + dial;
  // Guards the cut below, which assumes the text begins with the dial code. For GB, +44 7700
  // 900123 becomes 7700 900123.
  if (!text.startsWith(head)) return nsn;
  static const QRegularExpression kSeparators(QStringLiteral("[^0-9]+"));
  text = text.mid(head.size()).replace(kSeparators, QStringLiteral(" ")).trimmed();
  return text.isEmpty() ? nsn : text;
}

// Groups of four from the front while at least seven digits remain, then the rest (3 to 6).
QStringList fours(const QString& digits) {
  QStringList groups;
  qsizetype at = 0;
  // Waiting for eight digits avoids a tiny tail: nine digits give 4 and 5, not 4, 4 and 1.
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

// Spaces a national number, finished or half typed. It pads a short one with nines to the longest
// mobile length, lets the library group that, splits long groups and then cuts back to the typed
// digits. Where that grouping cannot be used, the library's spacing of the bare digits is
// returned.
QString spacedNsn(const QString& nsn, const QString& region) {
  if (nsn.isEmpty()) return nsn;
  const QString plain = grouped(nsn, region);
  bool valid = false;
  if (const auto pn = parseInternational(QLatin1Char('+') + dialCode(region) + nsn))
    valid = util().IsValidNumberForRegion(*pn, std8(region));
  const auto lengths = mobileLengths(region);
  const int longest = lengths.empty() ? 0 : lengths.back();
  // A valid number keeps its length even when longer ones exist. With no known lengths, longest is
  // 0 and nothing is padded.
  const int missing = (valid || nsn.size() >= longest) ? 0 : longest - int(nsn.size());
  const QString padded = nsn + QString(missing, QLatin1Char('9'));
  const QString full = grouped(padded, region);

  const QStringList parts = full.split(QLatin1Char(' '));
  // If the library changed digits, positions in the groups no longer match the typed ones. A
  // single group gives no split to work from.
  if (QString(full).remove(QLatin1Char(' ')) != padded || parts.size() < 2) return plain;
  if (!std::all_of(parts.begin(), parts.end(), allDigits)) return plain;
  // Only groups of eight or more need splitting; otherwise the library's own spacing stands.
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
  // With groups 15, 2345, 6789 and the typed digits 15234, the result is 15 234; left then drops
  // below zero and ends the loop.
  qsizetype left = nsn.size();
  for (const QString& g : groups) {
    if (left <= 0) break;
    shown << g.left(left);
    left -= g.size();
  }
  return shown.join(QLatin1Char(' '));
}

QString spacedPhone(const QString& e164) {
  if (!e164.startsWith(QLatin1Char('+'))) return e164;
  const auto pn = parseInternational(e164);
  if (!pn) return e164;
  std::string region;
  util().GetRegionCodeForCountryCode(pn->country_code(), &region);
  return QLatin1Char('+') + QString::number(pn->country_code()) + QLatin1Char(' ') + spacedNsn(nsnOf(*pn), qt8(region));
}

// Filled by position. dialCode, nationalPrefix, exampleMobileNsn and spacedPhone share one
// signature, so swapping them would still compile.
const PhoneModule kModule{kPhoneModuleVersion, &isRegion,      &regions,           &dialCode,
                          &nationalPrefix,     &mobileLengths, &exampleMobileNsn,  &toE164,
                          &strictlyValid,      &readInternational, &spacedPhone,   &spacedNsn};

}  // namespace

}  // namespace app

// C linkage keeps the name unmangled, so it can be found by the text in kPhoneModuleEntry. The
// table is static and the caller must not free it.
extern "C" Q_DECL_EXPORT const app::PhoneModule* pobiPhoneModule() { return &app::kModule; }
