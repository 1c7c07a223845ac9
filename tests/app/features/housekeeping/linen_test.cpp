// Which linen a flat needs, what it comes to in stock items, and the linen plan's answer.
#include <gtest/gtest.h>

#include "app/core/data/json_row.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/data/linen_models.h"
#include "app/core/domain/housekeeping/logic/linen.h"
#include "tests/app/features/housekeeping/hk_test_support.h"

using namespace app;
using namespace hktest;

namespace {

// Feeds hand-built values to the linen logic and compares the whole answers. linenFor takes a
// flat, the flats' own lists and the rules and says which lines apply and where they came from;
// expandLinenNeed turns such lines into counted stock texts; LinenPlan::fromJson reads a plan or
// raises. The tests share no state, and only the first one uses flatWith. It goes through
// Flat::fromJson and leaves out the key of an id that is nullopt, so a missing id reaches the flat
// as missing and not as empty text.
Flat flatWith(bool overridden, std::optional<QString> type, std::optional<QString> number) {
  QJsonObject row{{"id", "f1"}, {"org_id", "o"}, {"name", "Loft"}, {"linen_overridden", overridden}};
  if (type) row.insert("type_option_id", *type);
  if (number) row.insert("number_option_id", *number);
  return Flat::fromJson(row);
}

TEST(Linen, WhichListAFlatNeeds) {
  // Keyed by the id that flatWith gives. s9 stands before s2 on purpose: the expected s2, s9 order
  // can come neither from the input order nor from the rising quantities 1, 3.
  const QHash<QString, QList<LinenLine>> own{{"f1", {{"s9", 1}, {"s2", 3}}}};
  const QHash<LinenRuleKey, QList<LinenLine>> rules{
      {LinenRuleKey{"studio", "2"}, {{"sB", 1}, {"sA", 2}}},
      {LinenRuleKey{"studio", std::nullopt}, {{"sC", 1}}},
      {LinenRuleKey{std::nullopt, std::nullopt}, {{"sD", 1}}},
  };
  struct Case {
    const char* what;
    Flat flat;
    // Held per case so that one of them can pass an empty map: an overridden flat without an entry
    // still answers overridden with no lines, although a studio/2 rule exists.
    QHash<QString, QList<LinenLine>> own;
    LinenSource source;
    QList<LinenLine> lines;
  } cases[] = {
      {"own list, sorted by set", flatWith(true, "studio", "2"), own, LinenSource::overridden, {{"s2", 3}, {"s9", 1}}},
      {"own list that is empty beats the rule", flatWith(true, "studio", "2"), {}, LinenSource::overridden, {}},
      {"rule of exactly its kind", flatWith(false, "studio", "2"), own, LinenSource::rule, {{"sA", 2}, {"sB", 1}}},
      {"no setup finds only the rule without one", flatWith(false, "studio", std::nullopt), own, LinenSource::rule,
       {{"sC", 1}}},
      {"neither type nor setup", flatWith(false, std::nullopt, std::nullopt), own, LinenSource::rule, {{"sD", 1}}},
      {"no fallback to a wider rule", flatWith(false, "studio", "3"), own, LinenSource::none, {}},
  };
  for (const auto& c : cases) {
    // Cases with the flag off still get the filled own map, which shows that the flag decides and
    // not the presence of a list.
    const LinenNeed need = linenFor(c.flat, c.own, rules);
    EXPECT_EQ(need.source, c.source) << c.what;
    EXPECT_EQ(need.lines, c.lines) << c.what;
  }
  // The maps are not reordered.
  EXPECT_EQ(rules.value(LinenRuleKey{"studio", "2"}).first().setId, "sB");
}

TEST(Linen, KeysAndLinesCompareByValue) {
  EXPECT_EQ((LinenLine{"s", 2}), (LinenLine{"s", 2}));
  EXPECT_NE((LinenLine{"s", 2}), (LinenLine{"s", 3}));
  // Equal values must hash equally, or a QHash lookup would miss them. Nothing is asked of the
  // hashes of unequal values, which may collide.
  EXPECT_EQ(qHash(LinenLine{"s", 2}), qHash(LinenLine{"s", 2}));
  EXPECT_EQ((LinenLine{"s", 2}).toString(), "LinenLine(s x2)");
  const LinenRuleKey a{"t", std::nullopt};
  EXPECT_EQ(a, (LinenRuleKey{"t", std::nullopt}));
  EXPECT_EQ(qHash(a), qHash(LinenRuleKey{"t", std::nullopt}));
  EXPECT_NE(a, (LinenRuleKey{"t", "n"}));
  // A missing id is not an empty one.
  EXPECT_NE(a, (LinenRuleKey{"t", QString()}));
  EXPECT_EQ(a.toString(), "LinenRuleKey(t/null)");
}

TEST(Linen, ExpandsSetsIntoStockItems) {
  const QList<LinenSet> sets{{"bed", "o", "Double bed", 0, true}, {"bare", "o", "Bare set", 1, false},
                             {"mix", "o", "Mixed", 2, true}};
  // "bare" has no entry here, and "ghost" is listed here but absent from stock, which gives the
  // two fallback texts something to act on.
  const QHash<QString, QList<LinenSetItem>> contents{
      {"bed", {{"1", "bed", "duvet", 1}, {"2", "bed", "pillow", 2}}},
      {"mix", {{"3", "mix", "ghost", 1}, {"4", "mix", "towel", 2}, {"5", "mix", "bath", 1}}},
  };
  const QHash<QString, StockItem> stock{{"duvet", {"duvet", "o", "Duvet cover", 10, true, true}},
                                        {"pillow", {"pillow", "o", "Pillowcase", 20, true, true}},
                                        {"towel", {"towel", "o", "Towel", 30, true, true}},
                                        {"bath", {"bath", "o", "Bath mat", 30, true, true}}};
  auto expand = [&](const QList<LinenLine>& lines) {
    return expandLinenNeed(lines, contents, stock, "Removed set", sets, "Unknown item");
  };
  // Lines of the same set are added up first: 2 + 1 = 3 beds, so 3 × 1 duvet covers and 3 × 2 = 6
  // pillowcases.
  EXPECT_EQ(expand({{"bed", 2}, {"bed", 1}}), QStringList({"3 × Duvet cover", "6 × Pillowcase"}));
  // Sets without contents keep their own text after the items; a set no longer listed is "Removed set".
  EXPECT_EQ(expand({{"bare", 2}, {"gone", 1}, {"bed", 1}}),
            QStringList({"1 × Duvet cover", "2 × Pillowcase", "2 × Bare set", "1 × Removed set"}));
  // Equal sort orders go by name; an item missing from stock comes after every known one.
  EXPECT_EQ(expand({{"mix", 1}}), QStringList({"1 × Bath mat", "2 × Towel", "1 × Unknown item"}));
  EXPECT_TRUE(expand({}).isEmpty());
}

TEST(Linen, PlanAnswers) {
  // Caught by hand because the exception's content is checked too, which EXPECT_THROW alone would
  // not show.
  try {
    (void)LinenPlan::fromJson(json(R"({"error": "admin_only"})"));
    FAIL() << "a refusal must raise";
  } catch (const LinenPlanRefused& refused) {
    EXPECT_EQ(refused.error(), "admin_only");
    EXPECT_EQ(refused.toString(), "LinenPlanRefused(admin_only)");
  }
  const LinenPlan bare = LinenPlan::fromJson(json(R"({"from": "2026-04-02", "to": "2026-04-08"})"));
  EXPECT_EQ(bare.cleans, 0);
  EXPECT_TRUE(bare.flats.isEmpty() && bare.places.isEmpty() && bare.shortage.places.isEmpty());
  EXPECT_EQ(bare.shortage.unplacedFlats, 0);
  // With no shortage in the answer, its day falls back to the plan's first day.
  EXPECT_EQ(bare.shortage.day, QDate(2026, 4, 2));
  EXPECT_THROW((void)LinenPlan::fromJson(json(R"({"to": "2026-04-08"})")), RowFormatError);
  EXPECT_THROW((void)LinenPlan::fromJson(json(R"({"from": "2026-04-02", "to": "2026-04-08", "flats": [3]})")),
               RowFormatError);

  const LinenPlan plan = LinenPlan::fromJson(json(R"({
    "from": "2026-04-02", "to": "2026-04-03", "cleans": 4,
    "flats": [{"flat_id": "f", "name": "Loft", "place": null, "location_id": null, "cleans": 2, "building": "yes"}],
    "places": [{"location_id": "l", "place": "Store", "items": [
      {"item": "Sheet", "on_hand": 1, "needed": 3, "short": 2, "needed_in_period": 3,
       "counted_at": "2026-04-01T09:00:00+02:00", "counted_by": "Max"},
      {"item": "Towel", "short": null},
      {"item": "Duvet", "short": 3}]}],
    "short": [{"location_id": "l", "place": "Store", "items": [
      {"item": "Sheet", "on_hand": 1, "needed": 3, "short": 2, "counted_at": "2026-04-01T07:00:00Z",
       "counted_by": null, "needed_on_day": 2}]}],
    "unplaced_flats": 1, "unplaced": [{"flat_id": "b", "name": "Mill Court", "building": true}]})"));
  EXPECT_EQ(plan.cleans, 4);
  // "yes" is text, not a JSON true, so it reads as false instead of raising.
  EXPECT_FALSE(plan.flats[0].building);
  // 2 + 3 = 5: the towel's null shortage counts as 0.
  EXPECT_EQ(plan.places[0].shortTotal(), 5);
  EXPECT_EQ(plan.places[0].items[1].neededInPeriod, 0);
  // 09:00 at +02:00 is the same instant as 07:00 UTC.
  EXPECT_EQ(plan.places[0].items[0].countedAt, at("2026-04-01T07:00:00Z"));
  EXPECT_EQ(plan.shortage.places[0].items[0].shortAmount, 2);
  EXPECT_TRUE(plan.shortage.unplaced[0].building);
}

}  // namespace
