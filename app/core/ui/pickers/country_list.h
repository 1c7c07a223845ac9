#pragma once
// The countries of the country sheet: every region of the phone-number metadata with a dialling
// code, named in the interface language, sorted and searched by a folded form of the name.

#include <QString>
#include <QStringList>

#include <vector>

namespace app {

struct CountryEntry {
  QString code;      // "GB"
  QString name;      // in the interface language
  QString dialCode;  // digits without "+", empty when unknown
  QString folded;    // foldForSearch(name)
  bool operator==(const CountryEntry&) const = default;
};

// Lower-cased, with the accented Latin letters of the common alphabets read as their base letter
// ("Åland" and "aland" fold alike). Letters such as "ß", "æ", "ğ" and "ș" stay as they are.
[[nodiscard]] QString foldForSearch(const QString& text);

// The region's name in the language, else in English.
[[nodiscard]] QString countryName(const QString& code, const QString& localeName);
[[nodiscard]] CountryEntry countryEntry(const QString& code, const QString& localeName);
// Every region with a dialling code, by folded name (compared by UTF-16 code units).
[[nodiscard]] std::vector<CountryEntry> allCountryEntries(const QString& localeName);
// The suggested regions in their order, dialling code or not.
[[nodiscard]] std::vector<CountryEntry> suggestedCountryEntries(const QStringList& codes, const QString& localeName);

// Whether the field's text searches: not blank and not a lone "+".
[[nodiscard]] bool searchesCountries(const QString& fieldText);
// Digits (after an optional "+") match dialling codes that begin with them, shortest code first;
// anything else matches folded names that contain it, or a region code equal to it.
[[nodiscard]] std::vector<CountryEntry> matchCountries(const std::vector<CountryEntry>& all, const QString& query);

}  // namespace app
