/*
 * Makes country entries as plain values, with names from ICU and dialling codes from the
 * phone-number functions, and filters them for a search. Names and queries go through the same
 * folding, so sorting and matching compare folded text and leave the displayed name alone.
 * Filtering copies entries out and never changes the list it is given, so one list can serve many
 * queries.
 */
#include "app/core/ui/pickers/country_list.h"

#include "app/core/auth/phone_number.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace app {

namespace {

// Built on the first call and shared afterwards. The keys are lower-case letters only, so text has
// to be lower-cased before it is looked up.
const QHash<QChar, QChar>& foldTable() {
  static const QHash<QChar, QChar> table = [] {
    const std::pair<char, const char16_t*> rows[] = {
        {'a', u"àáâãäåāăą"}, {'c', u"çćč"},       {'d', u"ď"},        {'e', u"èéêëēėęě"}, {'i', u"ìíîïīįı"},
        {'l', u"ł"},         {'n', u"ñńň"},       {'o', u"òóôõöøōő"}, {'r', u"ř"},        {'s', u"śšş"},
        {'t', u"ť"},         {'u', u"ùúûüūůűų"}, {'y', u"ýÿ"},       {'z', u"źżž"},
    };
    QHash<QChar, QChar> t;
    for (const auto& [base, letters] : rows)
      for (const char16_t* c = letters; *c; ++c) t.insert(QChar(*c), QLatin1Char(base));
    return t;
  }();
  return table;
}

// The length is passed because ICU's buffer need not end in a zero; QString copies the characters,
// so the result outlives `s`.
QString fromIcu(const icu::UnicodeString& s) { return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length()); }

QString icuCountryName(const QString& code, const char* language) {
  icu::UnicodeString out;
  // An empty language with a region, such as "" and "GB", makes a locale that names only the
  // country.
  icu::Locale("", code.toLatin1().constData()).getDisplayCountry(icu::Locale(language), out);
  return fromIcu(out);
}

bool byFoldedName(const CountryEntry& a, const CountryEntry& b) { return a.folded < b.folded; }

}  // namespace

QString foldForSearch(const QString& text) {
  QString out = text.toLower();
  const auto& table = foldTable();
  // The table holds only letters of the basic plane, so a surrogate half never matches.
  for (QChar& c : out) {
    const auto it = table.constFind(c);
    if (it != table.constEnd()) c = *it;
  }
  return out;
}

QString countryName(const QString& code, const QString& localeName) {
  const QByteArray language = (localeName.isEmpty() ? QStringLiteral("en") : localeName).toLatin1();
  const QString name = icuCountryName(code, language.constData());
  // ICU answers the code itself when it has no name in that language.
  if (!name.isEmpty() && name != code) return name;
  return icuCountryName(code, "en");
}

// The code is upper-cased first because both the name and the dialling code are looked up by it;
// "gb" and "GB" give equal entries.
CountryEntry countryEntry(const QString& code, const QString& localeName) {
  CountryEntry e;
  e.code = code.toUpper();
  e.name = countryName(e.code, localeName);
  e.dialCode = dialCodeOf(PhoneCountry{e.code});
  e.folded = foldForSearch(e.name);
  return e;
}

std::vector<CountryEntry> allCountryEntries(const QString& localeName) {
  std::vector<CountryEntry> out;
  for (const PhoneCountry& c : allPhoneCountries()) {
    if (dialCodeOf(c).isEmpty()) continue;
    out.push_back(countryEntry(c.code, localeName));
  }
  std::stable_sort(out.begin(), out.end(), byFoldedName);
  return out;
}

std::vector<CountryEntry> suggestedCountryEntries(const QStringList& codes, const QString& localeName) {
  std::vector<CountryEntry> out;
  for (const QString& code : codes) out.push_back(countryEntry(code, localeName));
  return out;
}

bool searchesCountries(const QString& fieldText) {
  const QString t = fieldText.trimmed();
  return !t.isEmpty() && t != QLatin1String("+");
}

std::vector<CountryEntry> matchCountries(const std::vector<CountryEntry>& all, const QString& query) {
  QString q = query.trimmed();
  // "+44", "+ 44" and "44" all become "44"; a lone "+" leaves nothing and returns the whole list.
  if (q.startsWith(QLatin1Char('+'))) q = q.mid(1).trimmed();
  if (q.isEmpty()) return all;
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  std::vector<CountryEntry> out;
  if (digits.match(q).hasMatch()) {
    for (const CountryEntry& c : all)
      if (c.dialCode.startsWith(q)) out.push_back(c);
    // For "4", a two-digit code such as "44" comes before a three-digit one such as "420";
    // countries sharing a code length follow by folded name, even if their codes differ.
    std::stable_sort(out.begin(), out.end(), [](const CountryEntry& a, const CountryEntry& b) {
      if (a.dialCode.size() != b.dialCode.size()) return a.dialCode.size() < b.dialCode.size();
      return a.folded < b.folded;
    });
    return out;
  }
  // The region code must match whole: "gb" finds GB although "united kingdom" does not contain it,
  // while "g" matches by name alone.
  const QString folded = foldForSearch(q);
  for (const CountryEntry& c : all)
    if (c.folded.contains(folded) || c.code.toLower() == folded) out.push_back(c);
  return out;
}

}  // namespace app
