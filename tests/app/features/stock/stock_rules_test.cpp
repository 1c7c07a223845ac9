// Stock rules without a backend: the use of a range summed from its days, the home rows' summary of
// the places' counts, reading places, a place's lines and a taken name.
#include <gtest/gtest.h>

#include "app/core/domain/stock/data/stock_repository.h"
#include "app/core/domain/stock/logic/stock_subtitle.h"
#include "app/core/time/work_clock.h"
#include "app/features/stock/logic/stock_use.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/errors.h"

#include <QJsonObject>

#include <memory>

namespace app {
namespace {

// Built on first use and kept until the program ends, so the reference stays valid in each test.
const AppLocalizations& en() {
  static const std::unique_ptr<AppLocalizations> t = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  return *t;
}

// `notSet` is stored beside `cleans` and not added to it: a clean without a type must already be
// counted in `cleans`. The three lists have the same type, so swapping two of them would still
// compile.
DayTotals day(QList<TotalLine> sets, QList<TotalLine> items, QList<TotalLine> kinds, int cleans, int notSet = 0) {
  DayTotals d;
  d.linenSets = std::move(sets);
  d.linenItems = std::move(items);
  d.cleaningCombos = std::move(kinds);
  d.cleanings = cleans;
  d.cleaningsWithoutType = notSet;
  return d;
}

// Sets and items keep the order in which labels first appear, but kinds are sorted by count and
// then by label. In the last case "Zed" leads with 3, and the three kinds with 1 follow in an
// order that puts capitals first: "B flat", "a loft", "b studio". The 0 for "a loft" on the second
// day leaves its 1 as it was.
TEST(StockUseRules, DaysSumLineByLineInTheOrderLabelsFirstAppear) {
  struct Case {
    const char* what;
    QList<DayTotals> days;
    StockUse expected;
  };
  // In the three-day case "Double set" gives 2 + 1 = 3 and stays first, because day one named it
  // first. "Sheet" gives 4 + 2 = 6 and stays ahead of "Pillowcase", although day three lists them
  // the other way round. The empty day between them changes neither totals nor order.
  const std::vector<Case> cases{
      {"no days", {}, {}},
      {"a job-only day adds nothing", {day({}, {}, {}, 0)}, {}},
      {"linen sets over three days, the same name summed",
       {day({{"Double set", 2}, {"Towel set", 1}}, {{"Sheet", 4}}, {{"1 bed", 1}}, 1),
        day({}, {}, {}, 0),
        day({{"Single set", 1}, {"Double set", 1}}, {{"Pillowcase", 2}, {"Sheet", 2}}, {{"2 bed", 1}}, 1)},
       {.setLines = {{"Double set", 3}, {"Towel set", 1}, {"Single set", 1}},
        .itemLines = {{"Sheet", 6}, {"Pillowcase", 2}},
        .kindLines = {{"1 bed", 1}, {"2 bed", 1}},
        .cleans = 2}},
      {"labels are compared exactly", {day({{"Towels", 1}, {"towels", 2}}, {}, {}, 1)},
       {.setLines = {{"Towels", 1}, {"towels", 2}}, .cleans = 1}},
      {"a total of 0 leaves the label out", {day({{"Spare", 0}, {"Bath", 1}}, {{"Soap", 0}}, {{"Studio", 0}}, 1)},
       {.setLines = {{"Bath", 1}}, .cleans = 1}},
      {"kinds by count, most first, ties by label",
       {day({}, {}, {{"b studio", 1}, {"a loft", 1}, {"Zed", 3}}, 5), day({}, {}, {{"a loft", 0}, {"B flat", 1}}, 1, 1)},
       {.kindLines = {{"Zed", 3}, {"B flat", 1}, {"a loft", 1}, {"b studio", 1}}, .notSetCleans = 1, .cleans = 6}},
  };
  for (const Case& c : cases) {
    // The fields are compared one by one, so a failure shows which part of the sum is off as well
    // as which case.
    const StockUse use = buildStockUse(c.days);
    EXPECT_EQ(use.setLines, c.expected.setLines) << c.what;
    EXPECT_EQ(use.itemLines, c.expected.itemLines) << c.what;
    EXPECT_EQ(use.kindLines, c.expected.kindLines) << c.what;
    EXPECT_EQ(use.cleans, c.expected.cleans) << c.what;
    EXPECT_EQ(use.notSetCleans, c.expected.notSetCleans) << c.what;
  }
  // Whether a use is empty does not depend on the kinds: two studios with 0 cleans are empty,
  // while a single clean with no lines at all is not.
  EXPECT_TRUE(buildStockUse({day({}, {}, {{"Studio", 2}}, 0)}).isEmpty()) << "kinds alone are nothing used";
  EXPECT_FALSE(buildStockUse({day({}, {}, {}, 1)}).isEmpty()) << "a clean without linen still counts";
}

// Without a time, lastCountedAt stays unset, which is how a place that was never counted is told
// apart.
StockLocation place(bool active, std::optional<QDateTime> counted) {
  StockLocation p;
  p.active = active;
  if (counted) p.lastCountedAt = pobi::Instant::fromDateTime(*counted);
  return p;
}

TEST(StockSubtitle, SaysHowCurrentTheActivePlacesAre) {
  // The zone decides which calendar day a count falls on, so it is set here and not left to
  // whatever ran before.
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
  const QDate today(2026, 3, 10);
  // London is on UTC on these March days, so the hours read the same in both: a count at 23:00 on
  // the 9th is still yesterday on the 10th.
  const auto at = [](int d, int h) { return QDateTime(QDate(2026, 3, d), QTime(h, 0), QTimeZone::utc()); };
  struct Case {
    const char* what;
    // No value means the places are still loading, and an empty list means there are none. The two
    // lead to different lines.
    std::optional<QList<StockLocation>> places;
    QString line;
  };
  // Retired places are left out of both the count and the latest time. In "1 of 3" the fourth
  // place is retired and so not part of the total. In "the latest yesterday" the retired place's
  // count from the 10th is ignored, and the active one from the 9th decides.
  const std::vector<Case> cases{
      {"still loading", std::nullopt, "Record what is left in each store"},
      {"no places", QList<StockLocation>{}, "No storage areas yet"},
      {"only retired places", QList<StockLocation>{place(false, at(10, 9))}, "No storage areas yet"},
      {"one of three never counted",
       QList<StockLocation>{place(true, at(10, 9)), place(true, std::nullopt), place(true, at(9, 9)),
                            place(false, std::nullopt)},
       "1 of 3 not counted yet"},
      {"none counted", QList<StockLocation>{place(true, std::nullopt), place(true, std::nullopt)}, "Not counted yet"},
      {"the latest today", QList<StockLocation>{place(true, at(5, 9)), place(true, at(10, 0))}, "Counted today"},
      {"the latest yesterday", QList<StockLocation>{place(true, at(9, 23)), place(false, at(10, 8))},
       "Counted yesterday"},
      {"five days ago", QList<StockLocation>{place(true, at(5, 12))}, "Last counted 5 days ago"},
  };
  for (const Case& c : cases) EXPECT_EQ(stockSubtitle(en(), c.places, today), c.line) << c.what;
}

TEST(StockData, PlacesReadTheirAudienceAndLastCount) {
  struct Case {
    QJsonValue audience;
    StockAudience expected;
  };
  // A word the app does not know and a null both read as housekeepers, so an odd row neither fails
  // nor opens the place to handymen.
  for (const Case& c : std::vector<Case>{{"handymen", StockAudience::handymen},
                                         {"both", StockAudience::both},
                                         {"housekeepers", StockAudience::housekeepers},
                                         {"guests", StockAudience::housekeepers},
                                         {QJsonValue::Null, StockAudience::housekeepers}}) {
    QJsonObject row{{"id", "p"}, {"org_id", "o"}, {"name", "Cupboard"}, {"audience", c.audience}};
    EXPECT_EQ(StockLocation::fromJson(row).audience, c.expected) << c.audience.toString().toStdString();
  }
  const StockLocation counted = StockLocation::fromJson({{"id", "p"},
                                                         {"org_id", "o"},
                                                         {"name", "Cupboard"},
                                                         {"last_counted_at", "2026-03-10T09:00:00+02:00"},
                                                         {"last_counted_by_name", "Hannah"}});
  ASSERT_TRUE(counted.lastCountedAt.has_value());
  // The offset in the text is applied: 09:00 at +02:00 is 07:00 UTC.
  EXPECT_EQ(counted.lastCountedAt->toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(7, 0), QTimeZone::utc()));
  EXPECT_EQ(counted.lastCountedByName, QStringLiteral("Hannah"));
  EXPECT_TRUE(counted.active);
  // A number where a time text belongs gives no time, and the rest of the row is still read.
  EXPECT_FALSE(StockLocation::fromJson({{"id", "p"}, {"org_id", "o"}, {"name", "C"}, {"last_counted_at", 5}})
                   .lastCountedAt.has_value());

  // A row with no more than its id, organisation and name must still give a usable item; the
  // checks below fix the defaults for the fields left out.
  const StockItem bare = StockItem::fromJson({{"id", "i"}, {"org_id", "o"}, {"name", "Towel"}});
  EXPECT_EQ(bare.sortOrder, 100);
  EXPECT_TRUE(bare.active);
  EXPECT_TRUE(bare.general);
}

TEST(StockData, APlacesLinesKeepItsItemsWithTheirCounts) {
  const StockItem towel{.id = "t", .name = "Towel"}, sheet{.id = "s", .name = "Sheet"};
  const pobi::Instant when = pobi::Instant::fromEpochMicros(1'000'000);
  // The counts are keyed by item id. They cover a counter who is not among the names, a count of
  // zero, and an item the place does not hold.
  const QHash<QString, StockCountRow> counts{
      {"t", {.itemId = "t", .quantity = 4, .countedAt = when, .countedBy = QStringLiteral("gone")}},
      {"s", {.itemId = "s", .quantity = 0, .countedAt = when, .countedBy = QStringLiteral("m1")}},
      {"x", {.itemId = "x", .quantity = 9, .countedAt = when}}};
  // The lines follow the order of the items passed in, not that of the hash, so the checks can go
  // by index. "New" has no count and still gets a line.
  const QList<StockLine> lines = stockLinesOf({towel, sheet, {.id = "n", .name = "New"}}, counts, {{"m1", "Hannah"}});
  ASSERT_EQ(lines.size(), 3) << "a count of an item not held is ignored";
  EXPECT_EQ(lines[0].quantity, 4);
  EXPECT_FALSE(lines[0].countedByName.has_value()) << "a counter who left has no name";
  // Zero is a real count and must not turn into "not counted", which is what the line for "New"
  // shows by having no quantity.
  EXPECT_EQ(lines[1].quantity, 0);
  EXPECT_EQ(lines[1].countedByName, QStringLiteral("Hannah"));
  EXPECT_FALSE(lines[2].quantity.has_value());
  EXPECT_FALSE(lines[2].countedAt.has_value());
  EXPECT_TRUE(stockLinesOf({}, counts, {}).isEmpty());

  // Wraps the error as an exception_ptr, the form in which stockNameTaken() takes a failure.
  const auto refusal = [](QString message, std::optional<QString> code) {
    return std::make_exception_ptr(pobi::PostgrestException(std::move(message), std::move(code)));
  };
  EXPECT_TRUE(stockNameTaken(refusal("There is already an item called Towel.", "ST004")));
  // PostgreSQL uses 23505 for any broken unique constraint, so the code alone does not settle it.
  // The items' constraint means a taken item name; the same code with the locations' constraint,
  // just below, does not.
  EXPECT_TRUE(stockNameTaken(refusal("duplicate key value violates unique constraint \"stock_items_org_name_key\"",
                                     "23505")));
  EXPECT_FALSE(stockNameTaken(refusal("duplicate key value violates \"stock_locations_org_name_key\"", "23505")));
  EXPECT_FALSE(stockNameTaken(refusal("permission denied", "42501")));
  // A null pointer stands for no failure at all and must be answered without rethrowing it.
  EXPECT_FALSE(stockNameTaken(nullptr));
}

}  // namespace
}  // namespace app
