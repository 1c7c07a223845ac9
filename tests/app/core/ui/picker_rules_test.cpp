#include "app/core/places/maps_links.h"
#include "app/core/ui/pickers/country_list.h"
#include "app/core/ui/pickers/picker_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace {

QStringList codesOf(const std::vector<CountryEntry>& list) {
  QStringList out;
  for (const CountryEntry& c : list) out << c.code;
  return out;
}

TEST(PickerRulesTest, QueriesMatchPlainSubstrings) {
  const struct {
    const char* field;
    const char* label;
    const char* line;
    bool matches;
  } cases[] = {
      {"   ", "Anna", "", true},             // spaces only: empty query
      {"  NN ", "Anna", "", true},           // trimmed, lower-cased, middle of a word
      {"north", "Flat 2", "North wing", true},  // found in the line
      {"e", "Zoé", "", false},               // no accent folding either way
      {"é", "Zoe", "", false},
      {"bob", "Anna", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesQuery(pickerQuery(QString::fromUtf8(c.field)),
                           {QString::fromUtf8(c.label), QString::fromUtf8(c.line)}),
              c.matches)
        << c.field << " / " << c.label;
}

TEST(PickerRulesTest, GroupsReplaceOrRemove) {
  const QSet<QString> managers{"m1", "m2"}, nobody{};
  PickedIds picked(QStringList{"x"});
  EXPECT_FALSE(groupPicked(managers, picked));
  tapGroup(picked, managers);  // an unselected group replaces the selection
  EXPECT_EQ(QSet<QString>(picked.ids().begin(), picked.ids().end()), managers);
  EXPECT_TRUE(groupPicked(managers, picked));
  EXPECT_TRUE(groupPicked(QSet<QString>{"m2", "m1"}, picked));  // same members: on together
  picked.add(QStringLiteral("x"));
  tapGroup(picked, managers);  // a selected group takes away only its members
  EXPECT_EQ(picked.ids(), QStringList{"x"});
  // Ticking every member by hand turns the group on; unticking one turns it off.
  picked.add(QStringLiteral("m1"));
  picked.add(QStringLiteral("m2"));
  EXPECT_TRUE(groupPicked(managers, picked));
  picked.toggle(QStringLiteral("m1"));
  EXPECT_FALSE(groupPicked(managers, picked));
  // A group without members is never on and clears everything.
  EXPECT_FALSE(groupPicked(nobody, PickedIds()));
  tapGroup(picked, nobody);
  EXPECT_TRUE(picked.isEmpty());
}

TEST(PickerRulesTest, MaximumRefusesOnlyNewTicks) {
  PickedIds picked(QStringList{"a", "b", "c", "d", "e", "f"});  // preselected beyond the maximum
  EXPECT_FALSE(tapLimited(picked, QStringLiteral("g"), 5));
  EXPECT_EQ(picked.size(), 6);
  EXPECT_TRUE(tapLimited(picked, QStringLiteral("a"), 5));  // unticking is always allowed
  EXPECT_FALSE(tapLimited(picked, QStringLiteral("g"), 5)); // still five
  EXPECT_TRUE(tapLimited(picked, QStringLiteral("b"), 5));
  EXPECT_TRUE(tapLimited(picked, QStringLiteral("g"), 5));
  EXPECT_TRUE(tapLimited(picked, QStringLiteral("h"), std::nullopt));
  // Without a maximum a group is applied in full.
  tapGroup(picked, QSet<QString>{"1", "2", "3", "4", "5", "6", "7"});
  EXPECT_EQ(picked.size(), 7);
}

TEST(PickerRulesTest, MaximumHoldsForGroupsAndPreselections) {
  const QSet<QString> three{"1", "2", "3"}, six{"1", "2", "3", "4", "5", "6"};
  PickedIds picked(QStringList{"a"});
  EXPECT_FALSE(tapGroupLimited(picked, six, 5));  // more members than the maximum: refused
  EXPECT_EQ(picked.ids(), QStringList{"a"});
  EXPECT_TRUE(tapGroupLimited(picked, three, 3));  // exactly the maximum: replaces the selection
  EXPECT_EQ(picked.size(), 3);
  EXPECT_TRUE(tapGroupLimited(picked, three, 2));  // taking a picked group away is always allowed
  EXPECT_TRUE(picked.isEmpty());
  EXPECT_TRUE(tapGroupLimited(picked, six, std::nullopt));
  EXPECT_EQ(picked.size(), 6);

  const QStringList items{"i1", "i2", "i3", "i4"};
  EXPECT_EQ(limitedPreselection({"i4", "i2"}, items, 2).size(), 2);  // fits: kept as given
  EXPECT_EQ(limitedPreselection({"gone", "i4", "i2", "i1"}, items, 2).ids(), (QStringList{"i1", "i2"}));
  EXPECT_EQ(limitedPreselection({"gone", "i4", "i2", "i1"}, items, std::nullopt).size(), 4);
}

TEST(PickerRulesTest, PickedComeFirstInTheirOrder) {
  const QStringList ids{"p0", "p1", "p2", "p3", "p4"};
  PickedIds picked(QStringList{"p3", "p1"});
  const auto order = pickedFirst({0, 1, 2, 3, 4}, [&](int i) { return ids[i]; }, picked);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4}));
  EXPECT_EQ(peopleGroupKey(QStringLiteral("All  Managers\t now")), QStringLiteral("people-group-all-managers-now"));
}

TEST(PickerRulesTest, FlatsFoundByNameAddressOrBuilding) {
  const std::optional<QString> none;
  EXPECT_TRUE(flatMatches(pickerQuery("baker"), "Flat 2", QStringLiteral("221 Baker Street"), none));
  EXPECT_TRUE(flatMatches(pickerQuery("tower"), "Flat 2", none, QStringLiteral("  Tower A ")));
  EXPECT_FALSE(flatMatches(pickerQuery("x"), "Flat 2", none, QStringLiteral("   ")));
  EXPECT_TRUE(flatMatches(QString(), "Flat 2", none, none));
  EXPECT_EQ(flatLine(QStringLiteral("3 beds"), QStringLiteral("Tower A")), QStringLiteral("3 beds"));
  EXPECT_EQ(flatLine(none, QStringLiteral(" Tower A ")), QStringLiteral("Tower A"));
  EXPECT_EQ(flatLine(none, QStringLiteral("  ")), none);
}

TEST(CountryListTest, FoldsCaseAndTableAccentsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ÅLAND", "aland"},
      {"Côte d’Ivoire", "cote d’ivoire"},
      {"Türkiye", "turkiye"},
      {"İstanbul ıi", "i̇stanbul ii"},  // full lower-casing keeps the dot above
      {"Straße", "straße"},
      {"Færøerne", "færoerne"},
      {"România ș ț ğ", "romania ș ț ğ"},
      {"São Tomé & Príncipe", "sao tome & principe"},
      {"Łódź", "lodz"},
      {"Zürich 😀", "zurich 😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(foldForSearch(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CountryListTest, SearchByCodeNameOrRegion) {
  const auto all = allCountryEntries(QStringLiteral("en"));
  ASSERT_GT(all.size(), 230u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const CountryEntry& a, const CountryEntry& b) { return a.folded < b.folded; }));
  EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const CountryEntry& c) { return c.dialCode.isEmpty(); }));

  EXPECT_EQ(matchCountries(all, QStringLiteral("")).size(), all.size());
  const auto by44 = matchCountries(all, QStringLiteral("44"));
  EXPECT_EQ(codesOf(matchCountries(all, QStringLiteral("+44"))), codesOf(by44));
  EXPECT_EQ(codesOf(matchCountries(all, QStringLiteral("  + 44 "))), codesOf(by44));
  EXPECT_TRUE(codesOf(by44).contains(QStringLiteral("GB")));
  for (const CountryEntry& c : by44) EXPECT_TRUE(c.dialCode.startsWith(QStringLiteral("44")));

  // Exact short codes come first (by name), longer codes after them.
  const auto by1 = matchCountries(all, QStringLiteral("1"));
  const auto by4 = matchCountries(all, QStringLiteral("4"));
  EXPECT_TRUE(codesOf(by1).contains(QStringLiteral("US")) && codesOf(by1).contains(QStringLiteral("CA")));
  EXPECT_EQ(by4.front().dialCode.size(), 2);
  EXPECT_EQ(by4.back().dialCode.size(), 3);
  EXPECT_TRUE(std::is_sorted(by4.begin(), by4.end(), [](const CountryEntry& a, const CountryEntry& b) {
    return a.dialCode.size() != b.dialCode.size() ? a.dialCode.size() < b.dialCode.size() : a.folded < b.folded;
  }));

  // "gb" finds the United Kingdom by its region code, as well as names containing the letters.
  const auto gb = codesOf(matchCountries(all, QStringLiteral("gb")));
  EXPECT_TRUE(gb.contains(QStringLiteral("GB")));
  for (const QString& code : gb) {
    if (code != QLatin1String("GB")) {
      EXPECT_TRUE(foldForSearch(countryName(code, QStringLiteral("en"))).contains(QStringLiteral("gb")));
    }
  }
  // Capitals and table accents match like plain lower case.
  EXPECT_EQ(codesOf(matchCountries(all, QStringLiteral("CÔTE"))), codesOf(matchCountries(all, QStringLiteral("cote"))));
  // "aland" also lies inside "new zealand".
  EXPECT_EQ(codesOf(matchCountries(all, QStringLiteral("ålAnd"))), (QStringList{"AX", "NZ"}));
  // Digits with a space are a name query and find nothing.
  EXPECT_TRUE(matchCountries(all, QStringLiteral("44 1")).empty());

  EXPECT_FALSE(searchesCountries(QStringLiteral("   ")));
  EXPECT_FALSE(searchesCountries(QStringLiteral(" + ")));
  EXPECT_TRUE(searchesCountries(QStringLiteral("+4")));
}

TEST(CountryListTest, NamesInTheInterfaceLanguage) {
  EXPECT_EQ(countryName(QStringLiteral("DE"), QStringLiteral("de")), QStringLiteral("Deutschland"));
  EXPECT_EQ(countryName(QStringLiteral("DE"), QStringLiteral("fr")), QStringLiteral("Allemagne"));
  EXPECT_EQ(countryName(QStringLiteral("GB"), QStringLiteral("en")), QStringLiteral("United Kingdom"));
  EXPECT_NE(countryName(QStringLiteral("EG"), QStringLiteral("ar")), countryName(QStringLiteral("EG"), QStringLiteral("en")));
  // The German list sorts by German names.
  const auto de = allCountryEntries(QStringLiteral("de"));
  const auto at = std::find_if(de.begin(), de.end(), [](const CountryEntry& c) { return c.code == "AT"; });
  const auto dk = std::find_if(de.begin(), de.end(), [](const CountryEntry& c) { return c.code == "DK"; });
  EXPECT_LT(dk - de.begin(), at - de.begin());  // Dänemark before Österreich (folded "osterreich")
  // A suggested region keeps its place and is listed even without a dialling code.
  const auto suggested = suggestedCountryEntries({QStringLiteral("EG"), QStringLiteral("AQ")}, QStringLiteral("en"));
  ASSERT_EQ(suggested.size(), 2u);
  EXPECT_EQ(suggested[0].dialCode, QStringLiteral("20"));
  EXPECT_EQ(suggested[1].dialCode, QString());
}

TEST(MapsLinkCheckTest, HostsAreParsedNotSearched) {
  using S = MapsService;
  const struct {
    const char* link;
    std::optional<S> service;
    bool openable;
  } cases[] = {
      {"https://maps.app.goo.gl/abc123", S::google, true},
      {"https://goo.gl/maps/xyz", S::google, true},
      {"https://www.google.com/maps/place/X/@51.5,-0.1,17z", S::google, true},
      {"https://maps.google.co.uk/?q=1", S::google, true},
      {"https://google.de/maps", S::google, true},
      {"http://www.google.com/maps", S::google, false},  // not over https
      {"https://maps.apple.com/?q=Home", S::apple, true},
      {"https://maps.apple/p/abc", S::apple, true},
      {"https://waze.com/ul?ll=1,2", S::waze, true},
      {"https://www.waze.com/live-map", S::waze, true},
      {"https://google.com.example.net/maps", std::nullopt, false},
      {"https://example.net/?u=maps.apple.com", std::nullopt, false},
      {"https://maps.apple.com.evil.io/", std::nullopt, false},
      {"https://notwaze.com/ul", std::nullopt, false},
      {"https://maps.apple.com@evil.io/", std::nullopt, false},
      {"javascript:alert(1)//maps.apple.com", std::nullopt, false},
      {"file:///etc/passwd", std::nullopt, false},
      {"Baker Street 221", std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mapsServiceOf(QString::fromUtf8(c.link)), c.service) << c.link;
    EXPECT_EQ(openableMapsLink(QString::fromUtf8(c.link)).has_value(), c.openable) << c.link;
  }
}

}  // namespace
}  // namespace app
