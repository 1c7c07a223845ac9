// The day list's pure rules: the wire forms of a day's row, the rows and their order, search,
// dragging, grouping, the summary, the totals, bulk planning, what the body shows, and the model
// that repaints only the entries that changed.
#include <gtest/gtest.h>

#include "app/core/domain/day_list/data/area_backfill.h"
#include "app/core/domain/day_list/data/day_list_repository.h"
#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/core/domain/day_list/logic/day_list_totals.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/day_list/ui/day_list_entries.h"
#include "app/features/day_list/ui/widgets/day_totals_bar.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

using namespace app;

namespace {

// Loaded on the first call and kept for the whole run, so the returned reference stays valid. The
// texts are passed as an argument to the functions under test, without touching the global current
// ones.
const AppLocalizations& en() {
  static const std::unique_ptr<AppLocalizations> t = lookupAppLocalizations(L10nLocale(QStringLiteral("en")));
  return *t;
}

// The tests fill this by position, as in {"Oak", {}, {}, 0, "2 Sea Lane"}, so the order of the
// members matters. Members left out keep their empty defaults.
struct FlatSpec {
  QString id;
  QString building = {};
  QString area = {};
  int sort = 0;
  QString address = {};
  QString type = {};
  QString number = {};
};

// Empty fields are left out of the JSON instead of being sent as empty strings, so the flat is
// read as one that lacks the value. The building goes in as a name here, while placed() further
// down uses an option id.
Flat flat(const FlatSpec& f) {
  QJsonObject row{{"id", f.id}, {"org_id", "o"}, {"name", f.id}, {"sort_order", f.sort}};
  if (!f.building.isEmpty()) row.insert("building", f.building);
  if (!f.area.isEmpty()) row.insert("area_option_id", f.area);
  if (!f.address.isEmpty()) row.insert("address", f.address);
  if (!f.type.isEmpty()) row.insert("type_option_id", f.type);
  if (!f.number.isEmpty()) row.insert("number_option_id", f.number);
  return Flat::fromJson(row);
}

// Finished implies started, so a person here is either untouched or done. The kind defaults to
// cleaning, which is why the maintenance cases name theirs.
DayListAssignee person(const QString& id, AssigneeKind kind = AssigneeKind::cleaning, bool finished = false) {
  return {.personId = id, .kind = kind, .recordId = "r-" + id, .started = finished, .finished = finished};
}

// Takes no flags; tests that need reminders set them on the row afterwards or pass them to the
// function under test.
DayListRow row(const FlatSpec& f, std::optional<DayStatus> status = {}, std::optional<QTime> eta = {},
               QList<DayListAssignee> people = {}) {
  return {.flat = flat(f), .status = status, .eta = eta, .assignees = people};
}

QStringList ids(const QList<DayListRow>& rows) { return reorderedFlatIds(rows); }

}  // namespace

// Reading is lenient about form and strict about range. "7:5:59" gives 7:05, with the seconds
// dropped and no leading zeros needed, while hour 24 and minute 60 give no time. Text with a
// single part, letters, an empty string and null also give no time instead of an error.
TEST(DayListRecords, ArrivalTimesReadAndWrite) {
  const std::vector<std::pair<std::optional<QString>, std::optional<QTime>>> cases{
      {"23:59:00", QTime(23, 59)}, {"07:05", QTime(7, 5)}, {"7:5:59", QTime(7, 5)},
      {"24:00:00", {}},           {"12:60:00", {}},       {"12", {}},
      {"ab:10", {}},              {"", {}},               {std::nullopt, {}}};
  for (const auto& [text, want] : cases) EXPECT_EQ(etaFromWire(text), want) << text.value_or("null").toStdString();
  EXPECT_EQ(etaToWire(QTime(0, 0)), "00:00:00");
  EXPECT_EQ(etaToWire(QTime(9, 30)), "09:30:00");
  // Only reminders that are on are written, so an empty object means none. In copyWith, a place
  // left empty keeps the old value; the second argument is maintenance.
  EXPECT_EQ(DayFlags{.maintenance = true}.toWire(), QJsonObject({{"maintenance_flag", true}}));
  EXPECT_TRUE(DayFlags{}.toWire().isEmpty());
  EXPECT_EQ(DayFlags{}.copyWith({}, true), DayFlags{.maintenance = true});
}

// There are three outcomes. A status word that is not known leaves nothing worth keeping, so the
// row is skipped; with an arrival time beside it the row stays, without a status. A value of the
// wrong type, or a missing flat_id, throws.
TEST(DayListRecords, RowsAreReadSkippedOrRefused) {
  const QJsonObject unknownOnly{{"flat_id", "f"}, {"status", "party"}};
  EXPECT_FALSE(FlatDayStatusRow::tryFromJson(unknownOnly));
  QJsonObject timed = unknownOnly;
  timed.insert("eta", "10:00:00");
  EXPECT_EQ(FlatDayStatusRow::tryFromJson(timed), (FlatDayStatusRow{"f", {}, std::nullopt, QTime(10, 0)}));
  // An explicit null status is not the same as an unknown word: this row is kept although it holds
  // nothing but its flat.
  EXPECT_EQ(FlatDayStatusRow::tryFromJson({{"flat_id", "f"}, {"status", QJsonValue()}}), (FlatDayStatusRow{"f"}));
  EXPECT_EQ(FlatDayStatusRow::tryFromJson({{"flat_id", "f"}, {"status", "checkout"}, {"late_checkout", true}}),
            (FlatDayStatusRow{"f", {.lateCheckout = true}, DayStatus::checkout}));
  // Each row breaks one rule: no flat_id, a number as flat_id, a number as status, and text where
  // a reminder needs true or false.
  for (const QJsonObject& bad : {QJsonObject{{"status", "turnover"}}, QJsonObject{{"flat_id", 3}},
                                 QJsonObject{{"flat_id", "f"}, {"status", 1}},
                                 QJsonObject{{"flat_id", "f"}, {"deep_cleaning", "yes"}}})
    EXPECT_THROW((void)FlatDayStatusRow::tryFromJson(bad), DayStatusFormatError);
}

// An answer that lacks its counts is refused instead of being read as zero, since a zero would
// tell the user that nothing was changed. The bad answers are a bare number, a missing "kept"
// list, and a "kept" list holding a number instead of a name.
TEST(DayListRecords, ServerAnswersMustCarryTheirCounts) {
  EXPECT_EQ(DayListRepository::setCountOf(QJsonObject{{"set", 3}}), 3);
  EXPECT_EQ(DayListRepository::clearedOf(QJsonObject{{"cleared", 2}, {"kept", QJsonArray{"Oak 1"}}}),
            (ClearedPlaces{2, {"Oak 1"}}));
  EXPECT_THROW((void)DayListRepository::setCountOf(QJsonValue(3)), DayStatusFormatError);
  EXPECT_THROW((void)DayListRepository::clearedOf(QJsonObject{{"cleared", 2}}), DayStatusFormatError);
  EXPECT_THROW((void)DayListRepository::clearedOf(QJsonObject{{"cleared", 1}, {"kept", QJsonArray{1}}}),
               DayStatusFormatError);
}

// Two rounds visit f1 and one job belongs to it, so its row gathers three people: the cleaners in
// the order of the rounds, then the handyman. Place p2 has a building instead of a flat and adds
// nobody to either row.
TEST(DayListRows, BuildCarriesTimesFlagsAndPeople) {
  DailyAssignment a{.id = "a1", .housekeeperId = "h1"};
  a.flats = {AssignmentFlat{.id = "p1", .flatId = "f1", .progress = Progress::finished},
             AssignmentFlat{.id = "p2", .buildingOptionId = "b"}};
  DailyAssignment b{.id = "a2", .housekeeperId = "h2"};
  b.flats = {AssignmentFlat{.id = "p3", .flatId = "f1"}};
  MaintenanceJob job;
  job.id = "j1";
  job.flatId = "f1";
  job.handymanId = "m1";
  // This job has no handyman, so f2 ends up with no assignees. An unclaimed job must not show as a
  // person.
  MaintenanceJob loose;
  loose.id = "j2";
  loose.flatId = "f2";
  // The status map also names "gone", which is not among the flats. Rows come from the list of
  // flats, so it is ignored and two rows remain.
  const QList<DayListRow> rows = buildDayListRows({a, b}, {flat({"f1"}), flat({"f2"})}, {job, loose},
                                                  {{"f1", DayStatus::turnover}, {"gone", DayStatus::checkin}},
                                                  {{"f1", QTime(9, 0)}}, {{"f2", DayFlags{.deepCleaning = true}}});
  ASSERT_EQ(rows.size(), 2);
  QStringList people;
  for (const DayListAssignee& x : rows[0].assignees) people << x.personId;
  EXPECT_EQ(people, QStringList({"h1", "h2", "m1"}));
  EXPECT_EQ(rows[0].eta, QTime(9, 0));
  EXPECT_TRUE(rows[1].flags.deepCleaning);
  EXPECT_TRUE(rows[1].assignees.isEmpty());
  // A flat with nobody on it is not ready, and a flat with maintenance alone is not cleaned. An
  // empty set of cleaners must not pass as all of them being finished.
  EXPECT_FALSE(rows[1].isReady());
  EXPECT_FALSE(row({"j"}, {}, {}, {person("m", AssigneeKind::maintenance)}).cleaningDone());
}

// Kept rows follow every kind of change exactly as a full build of the same read; changes inside
// rounds renew only their flats, anything else builds all rows again.
TEST(DayListRows, KeptRowsMatchAFullBuildAfterEveryChange) {
  // Everything the rows are built from, in one place, so that a case can change any part and both
  // ways of building read the same data.
  struct Day {
    QList<DailyAssignment> rounds;
    QList<Flat> flats;
    QList<MaintenanceJob> jobs;
    QHash<QString, DayStatus> statuses;
  } day;
  for (int f = 0; f < 6; ++f) day.flats << flat({QStringLiteral("f%1").arg(f)});
  for (int r = 0; r < 3; ++r) {
    // Round r visits flats 2r and 2r+1, so round 2 has f4 and f5. The extra place added below
    // gives f0 a second round, which tests that renewing a flat looks at all its rounds and not
    // just at the one that changed.
    DailyAssignment round{.id = QStringLiteral("a%1").arg(r), .housekeeperId = QStringLiteral("h%1").arg(r)};
    for (int p = 0; p < 2; ++p)
      round.flats << AssignmentFlat{.id = QStringLiteral("p%1%2").arg(r).arg(p), .flatId = QStringLiteral("f%1").arg(2 * r + p)};
    day.rounds << round;
  }
  day.rounds[2].flats << AssignmentFlat{.id = "p-shared", .flatId = "f0"};  // f0 cleaned by two rounds
  MaintenanceJob job;
  job.id = "j1", job.flatId = "f0", job.handymanId = "m1";
  day.jobs = {job};
  struct Case {
    const char* name;
    std::function<void(Day&)> change;
    bool full;
  };
  // The cases run one after another on the same day, so each builds on those before it. "A round
  // is taken away" removes index 3, for example, which exists because an earlier case added it.
  // Reordering the list can break its indexes or change which places are touched.
  const std::vector<Case> cases{
      {"a flat starts", [](Day& d) { d.rounds[0].flats[1].progress = Progress::inProgress; }, false},
      {"a shared flat finishes in the later round",
       [](Day& d) { d.rounds[2].flats[2].progress = Progress::finished; }, false},
      {"a flat is checked", [](Day& d) { d.rounds[1].flats[0].check = FlatCheck{.verdict = CheckVerdict::remarks}; }, false},
      {"a round goes to another housekeeper", [](Day& d) { d.rounds[1].housekeeperId = "h9"; }, false},
      {"a flat moves to another round", [](Day& d) { d.rounds[2].flats.append(d.rounds[0].flats.takeAt(1)); }, false},
      {"a flat is taken off the day", [](Day& d) { d.rounds[2].flats.removeAt(0); }, false},
      {"a flat is added to the day", [](Day& d) { d.rounds[0].flats << AssignmentFlat{.id = "p-new", .flatId = "f4"}; }, false},
      {"a place outside the flats", [](Day& d) { d.rounds[0].flats << AssignmentFlat{.id = "p-out", .flatId = "gone"}; }, false},
      {"nothing changed", [](Day&) {}, false},
      {"a round is added", [](Day& d) { d.rounds << DailyAssignment{.id = "a3", .housekeeperId = "h3", .flats = {AssignmentFlat{.id = "p30", .flatId = "f5"}}}; }, true},
      {"rounds swap places", [](Day& d) { d.rounds.swapItemsAt(0, 1); }, true},
      {"a round is taken away", [](Day& d) { d.rounds.removeAt(3); }, true},
      {"a job starts", [](Day& d) { d.jobs[0].progress = JobProgress::inProgress; }, true},
      {"a status is set", [](Day& d) { d.statuses.insert("f2", DayStatus::checkout); }, true},
      {"a flat is added to the list", [](Day& d) { d.flats << flat({"f6"}); }, true},
      {"a flat is listed twice", [](Day& d) { d.flats << d.flats[1]; }, true},
      {"and a round changes after that", [](Day& d) { d.rounds[0].flats[0].progress = Progress::finished; }, true},
  };
  // The first update is made before the loop starts counting, so the full build it needs is not
  // charged to a case.
  DayListRowsCache kept;
  (void)kept.update(day.rounds, day.flats, day.jobs, day.statuses);
  for (const Case& k : cases) {
    // The counter is compared by difference: 1 means the rows were all built again, 0 means the
    // cheap path was taken. Checking the rows alone would not notice if the cache had stopped
    // saving work.
    const int builds = kept.fullBuilds();
    k.change(day);
    const QList<DayListRow> shown = kept.update(day.rounds, day.flats, day.jobs, day.statuses);
    EXPECT_EQ(shown, buildDayListRows(day.rounds, day.flats, day.jobs, day.statuses)) << k.name;
    EXPECT_EQ(kept.fullBuilds() - builds, k.full ? 1 : 0) << k.name;
  }
  // Clearing drops the kept rows at once, without waiting for the next update.
  kept.clear();
  EXPECT_TRUE(kept.rows().isEmpty());
}

// A row with an arrival time comes before those without one, whatever its status: the empty flat
// at 8:30 leads a turnover that has no time. With equal times or none, the status rank decides,
// then the sort order, and at last the place in the input, which is why a stays ahead of c at sort
// order 1.
TEST(DayListRows, OrderByTimeThenStatusThenSortThenInput) {
  struct Case {
    const char* name;
    QList<DayListRow> rows;
    QStringList want;
  };
  const std::vector<Case> cases{
      {"times first, earlier first",
       {row({"turn"}, DayStatus::turnover), row({"in9"}, DayStatus::checkin, QTime(9, 0)),
        row({"empty830"}, DayStatus::empty, QTime(8, 30))},
       {"empty830", "in9", "turn"}},
      {"status rank",
       {row({"none"}), row({"empty"}, DayStatus::empty), row({"stay"}, DayStatus::staying), row({"in"}, DayStatus::checkin),
        row({"out"}, DayStatus::checkout), row({"svc"}, DayStatus::service), row({"turn"}, DayStatus::turnover)},
       {"turn", "svc", "out", "in", "stay", "empty", "none"}},
      {"sort order, then input", {row({"b", {}, {}, 2}), row({"a", {}, {}, 1}), row({"c", {}, {}, 1})}, {"a", "c", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(orderDayListRows(c.rows)), c.want) << c.name;
}

// Three helpers for the list on screen. The search trims its text, ignores case and looks at name
// and address: "sEa" finds "Seaview 1" by name and "Oak" by "2 Sea Lane".
TEST(DayListRows, SearchDragAndPendingOrder) {
  const QList<DayListRow> rows{row({"Seaview 1"}), row({"Oak", {}, {}, 0, "2 Sea Lane"}), row({"Elm"})};
  EXPECT_EQ(ids(filterDayListRows(rows, "  sEa ")), QStringList({"Seaview 1", "Oak"}));
  EXPECT_EQ(ids(filterDayListRows(rows, "   ")), ids(rows));

  const QList<DayListRow> day{row({"t"}, DayStatus::turnover, QTime(8, 0)), row({"o1"}, DayStatus::checkout),
                              row({"o2"}, DayStatus::checkout), row({"i"}, DayStatus::checkin)};
  // A dragged row may not leave its group, so the target is pulled back to the nearest place
  // inside it. Row t is alone and stays at 0. The two checkouts hold places 1 and 2, so dragging
  // o2 to 0 ends at 1 and dragging o1 to 3 ends at 2.
  EXPECT_EQ(clampToStatusGroup(day, 0, 3), 0);
  EXPECT_EQ(clampToStatusGroup(day, 2, 0), 1);
  EXPECT_EQ(clampToStatusGroup(day, 1, 3), 2);

  // For an id named twice the last mention counts, so i lands behind o1. Rows the order does not
  // name follow in their old sequence, here t and o2, and so are not lost when the order is out of
  // date.
  EXPECT_EQ(ids(applyOptimisticOrder(day, QStringList({"i", "o1", "i"}))), QStringList({"o1", "i", "t", "o2"}));
  EXPECT_EQ(ids(applyOptimisticOrder(day, std::nullopt)), ids(day));
}

TEST(DayListRows, GroupingKeepsLooseRunsInPlace) {
  // Gives the rows the ids 0, 1, 2 and so on, in the order of the buildings, so the expected
  // strings show where each row went. An empty name makes a flat without a building, which shape()
  // prints as "-".
  const auto keyed = [](std::initializer_list<const char*> buildings) {
    QList<DayListRow> rows;
    int i = 0;
    for (const char* b : buildings) rows << row({QString::number(i++), b});
    return groupDayListRows(rows);
  };
  const auto shape = [](const QList<DayListSection>& sections) {
    QStringList out;
    for (const DayListSection& s : sections) out << s.title.value_or("-") + ":" + ids(s.rows).join(",");
    return out;
  };
  // Building names are compared without outer spaces or case, so row 2 joins row 0 under the first
  // spelling. That leaves rows 1 and 3 next to each other, and they become one run. In the second
  // list Block B stands between them, so they stay two runs.
  EXPECT_EQ(shape(keyed({"Block A", "", " block a ", ""})), QStringList({"Block A:0,2", "-:1,3"}));
  EXPECT_EQ(shape(keyed({"Block A", "", "Block B", ""})), QStringList({"Block A:0", "-:1", "Block B:2", "-:3"}));

  // The outer level here is the area. Area n holds a Mill section and a loose one, and area s has
  // a Mill section of its own: the same building in two areas is not merged.
  const QList<DayListRow> rows{row({"1", "Mill", "n"}), row({"2", {}, "n"}), row({"3", "Mill", "s"})};
  const auto nested = groupNestedDayListRows(rows, [](const DayListRow& r) { return r.flat.areaOptionId(); });
  ASSERT_EQ(nested.size(), 2);
  EXPECT_EQ(nested[0].rowCount(), 2);
  EXPECT_EQ(nested[0].sections.size(), 2);
  EXPECT_EQ(knownBuildings({flat({"a", "Mill "}), flat({"b", "mill"}), flat({"c"}), flat({"d", "Oak"})}),
            QStringList({"Mill", "Oak"}));
}

// With no flats the summary is a plain sentence, unless there are building rounds to count. With
// flats the parts come in a fixed order: flats, assigned, buildings, empty.
TEST(DayListRows, SummaryAndWorkerOrder) {
  EXPECT_EQ(dayListSummary({}, en(), 0), "No flats yet.");
  EXPECT_EQ(dayListSummary({}, en(), 2), en().dayBuildingCount(2));
  const QList<DayListRow> rows{row({"a"}, DayStatus::empty), row({"b"}, {}, {}, {person("h")})};
  EXPECT_EQ(dayListSummary(rows, en(), 1), QStringList({en().dayListFlatsCount(2), en().dayListAssignedCount(1),
                                                        en().dayBuildingCount(1), en().dayListEmptyCount(1)})
                                               .join(" · "));
  const QList<QString> items{"x", "y", "z"};
  const std::function<std::optional<QString>(const QString&)> idOf = [](const QString& s) { return s; };
  const QHash<QString, QTime> etas{{"z", QTime(8, 0)}, {"y", QTime(9, 0)}};
  // Items with a time come first, earliest first, so z at 8:00 leads y at 9:00 and x without a
  // time goes last. With the last argument true, the times are ignored and the given order stands.
  EXPECT_EQ(orderForWorker(items, etas, idOf, false), QList<QString>({"z", "y", "x"}));
  EXPECT_EQ(orderForWorker(items, etas, idOf, true), items);
}

// One list feeds several counts that differ on purpose. Five of the six rows have people, yet four
// count as flats and three as cleanings, so the totals cannot be derived from one another.
TEST(DayListTotals, CountsWorkLinenAndFlatKinds) {
  DayTotalsInput in;
  in.options = {{"t", FlatOption{.id = "t", .kind = FlatOptionKind::type, .label = "Studio"}}};
  // The rule is for type "t" with no number given and asks for two of set s1. Set s1 itself has no
  // contents listed, which is what setsWithoutContents reports below.
  in.rules = {{LinenRuleKey{"t", std::nullopt}, {LinenLine{"s1", 2}}}};
  in.sets = {LinenSet{.id = "s1", .name = "Double"}};
  in.rows = {row({"clean", {}, {}, 0, {}, "t"}, DayStatus::turnover, {}, {person("h")}),
             row({"in", {}, {}, 0, {}, "t"}, DayStatus::checkin, {}, {person("h")}),
             row({"empty"}, DayStatus::empty, {}, {person("h")}),
             row({"bare"}, {}, {}, {person("h")}),
             row({"both"}, DayStatus::service, {}, {person("h"), person("m", AssigneeKind::maintenance)}),
             row({"nobody"}, DayStatus::turnover)};
  const DayTotals t = buildDayTotals(in, en());
  EXPECT_EQ(t.rowCount, 4);
  // The checkin is part of the flat count but not of the cleanings, so Studio appears twice among
  // the flats and once among the cleanings. That one cleaning needs two Double sets. The other two
  // cleanings have no type, so they appear under "Not set" and are also counted as lacking a linen
  // rule.
  EXPECT_EQ(t.cleanings, 3);
  EXPECT_EQ(t.jobs, 1);
  EXPECT_EQ(t.needBoth, 1);
  EXPECT_EQ(t.withoutLinenRule, 2);
  EXPECT_EQ(t.cleaningsWithoutType, 2);
  EXPECT_EQ(t.linenSets, QList<TotalLine>({{"Double", 2}}));
  EXPECT_EQ(t.setsWithoutContents, 1);
  EXPECT_EQ(t.flatCombos, QList<TotalLine>({{"Studio", 2}}));
  EXPECT_EQ(t.cleaningCombos, QList<TotalLine>({{"Studio", 1}, {"Not set", 2}}));

  // Planning counts a turnover without people, never a checkin; hiding ready leaves out finished flats.
  in.planning = true;
  EXPECT_EQ(buildDayTotals(in, en()).cleanings, 4);
  in.planning = false;
  // Flat "done" is finished and drops out when ready flats are hidden. Flat "half" has its
  // cleaning finished but its maintenance job still open, so it remains with no cleanings and one
  // job.
  in.rows = {row({"done"}, {}, {}, {person("h", AssigneeKind::cleaning, true)}),
             row({"half"}, {}, {}, {person("h", AssigneeKind::cleaning, true), person("m", AssigneeKind::maintenance)})};
  in.hideReady = true;
  const DayTotals hidden = buildDayTotals(in, en());
  EXPECT_EQ(hidden.rowCount, 1);
  EXPECT_EQ(hidden.cleanings, 0);
  EXPECT_EQ(hidden.jobs, 1);
  // An input with nothing in it gives totals that call themselves empty, and not an error.
  EXPECT_TRUE(buildDayTotals({}, en()).isEmpty());
}

// Handymen are the second argument of planBulkAssign and cleaners the third. A person counts as
// present per kind of work: H already cleans flat a, so a gains only M, while on b H is there for
// maintenance and can still be added for cleaning.
TEST(DayListBulk, PlansOnlyNewPeoplePerKind) {
  const QList<DayListRow> rows{row({"a"}, DayStatus::turnover, {}, {person("H")}),
                               row({"b"}, DayStatus::checkout, {}, {person("H", AssigneeKind::maintenance)}),
                               row({"c"})};
  // Flat c has neither a status nor people and is not offered for assigning. The plan below does
  // not filter again: it takes the rows it is given, so c is included when the caller passes it.
  EXPECT_EQ(ids(assignableRows(rows)), QStringList({"a", "b"}));
  const BulkAssignPlan plan = planBulkAssign(rows, {"M"}, {"H"});
  EXPECT_EQ(plan.flatIds, QStringList({"a", "b", "c"}));
  ASSERT_EQ(plan.additions["a"].size(), 1);
  EXPECT_EQ(plan.additions["a"][0].kind, AssigneeKind::maintenance);
  EXPECT_EQ(plan.additions["b"][0].personId, "H");
  EXPECT_EQ(plan.additions["b"][0].kind, AssigneeKind::cleaning);
  // Planned people carry the record id "pending" in place of a saved one, so they can be shown
  // before the write returns.
  EXPECT_EQ(plan.additions["b"][0].recordId, "pending");
  // When the people are already there in that kind, the plan is empty, so a caller can see that
  // there is nothing to write.
  EXPECT_TRUE(planBulkAssign({row({"x"}, {}, {}, {person("H")})}, {}, {"H"}).isEmpty());
  // A flat without a status is treated as a turnover when an occupancy is needed.
  EXPECT_EQ(occupancyFor(std::nullopt), Occupancy::turnover);
  EXPECT_EQ(occupancyFor(DayStatus::staying), Occupancy::staying);
}

namespace {

// A flat in an area and/or a building (by option id).
Flat placed(const QString& id, const QString& area, const QString& building) {
  QJsonObject r{{"id", id}, {"org_id", "o"}, {"name", id}};
  if (!area.isEmpty()) r.insert("area_option_id", area);
  if (!building.isEmpty()) r.insert("building_option_id", building);
  return Flat::fromJson(r);
}

// The start is given in UTC and the end is fixed, later than the starts used below, so it plays no
// part in the choice. A null worker makes an open shift that nobody has taken.
PlannedShift shift(const char* worker, const char* startsUtc, const QString& kind, QStringList areas,
                   QStringList buildings = {}) {
  QJsonObject r{{"id", QString("s-") + worker + startsUtc}, {"org_id", "o"}, {"starts_at", startsUtc},
                {"ends_at", "2031-06-03T23:00:00Z"}, {"assign_kind", kind},
                {"area_option_ids", QJsonArray::fromStringList(areas)},
                {"building_option_ids", QJsonArray::fromStringList(buildings)}};
  r.insert("worker_id", worker ? QJsonValue(worker) : QJsonValue());
  return PlannedShift::fromJson(r);
}

}  // namespace

// Null lists are read as empty, and an unknown kind falls back to cleaning. The start at 23:30 UTC
// is 01:30 in Berlin, which is two hours ahead in June, so the shift belongs to 3 June there and
// to 2 June in UTC.
TEST(PlannedShiftRecords, ReadPlacesKindTasksAndTheirDay) {
  const PlannedShift bare = PlannedShift::fromJson(
      {{"id", "s"}, {"org_id", "o"}, {"starts_at", "2031-06-02T23:30:00Z"}, {"ends_at", "2031-06-03T02:00:00Z"},
       {"planned_shift_tasks", QJsonValue()}, {"area_option_ids", QJsonValue()}, {"assign_kind", "elsewhere"}});
  EXPECT_TRUE(bare.tasks.isEmpty());
  EXPECT_TRUE(bare.areaOptionIds.isEmpty());
  EXPECT_FALSE(bare.coversAnyPlace());
  EXPECT_EQ(bare.breakMinutes, 0);
  EXPECT_EQ(bare.assignKind, ShiftAssignKind::cleaning);
  // The start's calendar day in the zone, not in UTC.
  EXPECT_EQ(bare.dayIn("Europe/Berlin"), QDate(2031, 6, 3));
  EXPECT_EQ(bare.dayIn("UTC"), QDate(2031, 6, 2));

  // The tasks are sorted by their sort order, 5 before 200. The task without one lands between
  // them, so a missing value is not treated as 0. The break of 30.7 minutes is cut to 30, not
  // rounded up.
  const PlannedShift full = PlannedShift::fromJson(
      {{"id", "s"}, {"org_id", "o"}, {"starts_at", "2031-06-02T08:00:00Z"}, {"ends_at", "2031-06-02T12:00:00Z"},
       {"break_minutes", 30.7}, {"assign_kind", "both"}, {"building_option_ids", QJsonArray{"b1"}},
       {"planned_shift_tasks", QJsonArray{QJsonObject{{"id", "t1"}, {"label", "Keys"}, {"sort_order", 200}},
                                          QJsonObject{{"id", "t2"}, {"label", "Bins"}},
                                          QJsonObject{{"id", "t3"}, {"label", "Post"}, {"sort_order", 5}}}}});
  QStringList order;
  for (const ShiftTask& t : full.tasks) order << t.id;
  EXPECT_EQ(order, QStringList({"t3", "t2", "t1"}));
  EXPECT_EQ(full.breakMinutes, 30);
  EXPECT_EQ(full.assignKind, ShiftAssignKind::both);
  EXPECT_TRUE(full.coversAnyPlace());
  // A missing end is refused, as is plain text where a list of areas belongs. Null was accepted
  // for the same field above, so absence is fine but a wrong type is not.
  EXPECT_THROW((void)PlannedShift::fromJson({{"id", "s"}, {"org_id", "o"}, {"starts_at", "2031-06-02T08:00:00Z"}}),
               PlannedShiftFormatError);
  EXPECT_THROW((void)PlannedShift::fromJson({{"id", "s"}, {"org_id", "o"}, {"starts_at", "2031-06-02T08:00:00Z"},
                                             {"ends_at", "2031-06-02T12:00:00Z"}, {"area_option_ids", "a1"}}),
               PlannedShiftFormatError);
}

TEST(DayListBulk, PlannedShiftsPickWhoCoversAFlat) {
  const QDate day(2031, 6, 2);
  // The three flats differ in what can reach them: the first has an area and a building, the
  // second a building alone, the third neither.
  const Flat inArea = placed("f", "A", "B");
  const Flat inBuilding = placed("g", "", "B");
  const Flat loose = placed("h", "", "");
  // The two expected lists come from the same shifts and the same people to leave out. The flags
  // matter for handymen only, who are chosen when the flat has its maintenance reminder.
  struct Case {
    const char* name;
    Flat flat;
    QList<PlannedShift> shifts;
    QStringList leaveOut;
    DayFlags flags;
    QStringList housekeepers;
    QStringList handymen;
  };
  const DayFlags fix{.maintenance = true};
  // A shift reaches a flat through its area or through its building; one match is enough. In the
  // case of two shifts for h1, one matches by area and the other by building, and h1 is still
  // listed once. Worker b1 has the kind "both" and shows up in both lists when the reminder is
  // set.
  const QList<Case> cases{
      {"by area", inArea, {shift("h1", "2031-06-02T08:00:00Z", "cleaning", {"A"})}, {}, {}, {"h1"}, {}},
      {"by building when the area is not covered", inArea,
       {shift("h1", "2031-06-02T08:00:00Z", "cleaning", {"Z"}, {"B"})}, {}, {}, {"h1"}, {}},
      {"a flat with neither is reached by nobody", loose,
       {shift("h1", "2031-06-02T08:00:00Z", "both", {"A"}, {"B"})}, {}, fix, {}, {}},
      {"a building flat is not reached by areas", inBuilding,
       {shift("h1", "2031-06-02T08:00:00Z", "cleaning", {"A"})}, {}, {}, {}, {}},
      {"two shifts of one worker take them once", inArea,
       {shift("h1", "2031-06-02T08:00:00Z", "cleaning", {"A"}), shift("h1", "2031-06-02T14:00:00Z", "cleaning", {}, {"B"})},
       {}, {}, {"h1"}, {}},
      {"open shifts and people already there are left out", inArea,
       {shift(nullptr, "2031-06-02T08:00:00Z", "cleaning", {"A"}), shift("h1", "2031-06-02T08:00:00Z", "cleaning", {"A"}),
        shift("h2", "2031-06-02T09:00:00Z", "cleaning", {"A"})},
       {"h1"}, {}, {"h2"}, {}},
      {"both works either way, maintenance only with the reminder", inArea,
       {shift("b1", "2031-06-02T08:00:00Z", "both", {"A"}), shift("m1", "2031-06-02T08:00:00Z", "maintenance", {"A"})},
       {}, fix, {"b1"}, {"b1", "m1"}},
      {"no reminder, no handymen", inArea, {shift("m1", "2031-06-02T08:00:00Z", "maintenance", {"A"})}, {}, {}, {}, {}},
      // 23:30 in Berlin is the next day in UTC; the day in the organisation's zone counts.
      {"a late start belongs to its own day", inArea,
       {shift("h1", "2031-06-02T21:30:00Z", "cleaning", {"A"}), shift("h2", "2031-06-02T22:30:00Z", "cleaning", {"A"})},
       {}, {}, {"h1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zone decides the day of a shift. In the last case 21:30 UTC is 23:30 on 2 June in Berlin
    // and counts, while 22:30 UTC is 00:30 on 3 June and does not, although both starts fall on 2
    // June in UTC.
    EXPECT_EQ(autoAssignHousekeepers(c.leaveOut, day, c.flat, c.shifts, "Europe/Berlin"), c.housekeepers);
    EXPECT_EQ(autoAssignHandymen(c.leaveOut, day, c.flags, c.flat, c.shifts, "Europe/Berlin"), c.handymen);
  }
}

// When a shift is given places, these functions pick the flats to add to its work. Flat "none" has
// a status but no area or building, so no shift can reach it, and z lies in an area that is not
// asked for.
TEST(AreaBackfill, PicksFlatsWithAPlanThatTheShiftCovers) {
  const QList<Flat> flats{placed("a1", "A", ""), placed("b1", "", "B"), placed("ab", "A", "B"), placed("none", "", ""),
                          placed("z", "Z", "")};
  const QHash<QString, DayStatus> statuses{{"a1", DayStatus::staying}, {"b1", DayStatus::turnover},
                                           {"ab", DayStatus::checkout}, {"none", DayStatus::turnover},
                                           {"z", DayStatus::turnover}};
  // Areas only: flats of the area; a building flat without the area is not reached.
  EXPECT_EQ(backfillCleaningPicks(flats, statuses, {}, {"A"}, {}), QStringList({"a1", "ab"}));
  // Flat ab is found by its building here and by its area above. The result follows the order of
  // the flats: b1 comes before ab.
  EXPECT_EQ(backfillCleaningPicks(flats, statuses, {}, {}, {"B"}), QStringList({"b1", "ab"}));
  // Already in the round, or without a status: not added.
  EXPECT_EQ(backfillCleaningPicks(flats, {{"a1", DayStatus::staying}, {"b1", DayStatus::turnover}}, {"a1"}, {"A"}, {"B"}),
            QStringList({"b1"}));
  // For maintenance the reminder takes the place of the status. Flat b1 is in a covered building
  // but is marked for deep cleaning only, so it is not picked; "none" has the reminder but no
  // place.
  const QList<FlatDayStatusRow> rows{{"a1", {.maintenance = true}, {}, {}}, {"b1", {.deepCleaning = true}, {}, {}},
                                     {"none", {.maintenance = true}, {}, {}}, {"ab", {.maintenance = true}, {}, {}}};
  EXPECT_EQ(backfillMaintenancePicks(flats, rows, {"A"}, {"B"}), QStringList({"a1", "ab"}));
  // A shift without places reaches nothing. An empty list must not be read as no restriction, or a
  // new shift would take over all flagged flats.
  EXPECT_TRUE(backfillMaintenancePicks(flats, rows, {}, {}).isEmpty());
}

namespace {

// The keys name the kind of entry and what it stands for, so comparing them checks order, headings
// and cards in one go.
QStringList keysOf(const DayListBody& body) {
  QStringList out;
  for (const DayListEntry& e : body.entries) out << e.key;
  return out;
}

}  // namespace

// One input is changed step by step, and later steps keep what earlier ones set. Flats b and c
// have no building, so they follow the Mill group without a heading.
TEST(DayListBody, FiltersGroupsAndEmptyStates) {
  DayListBodyInput in;
  in.rows = {row({"a", "Mill"}, DayStatus::turnover), row({"b"}, DayStatus::checkin, {}, {person("h")}), row({"c"})};
  in.groupBy = DayListGroupBy::building;
  EXPECT_EQ(keysOf(dayListBody(in, en())),
            QStringList({"section-Mill", "flat-card-a", "flat-card-b", "flat-card-c"}));

  // This view keeps planned flats that still need someone. Flat b has a person and c has no
  // status, so a alone is left, and the summary says 1 of 3. Once a has a person too, the body
  // says that all is covered instead of showing a blank list.
  in.groupBy = DayListGroupBy::unassigned;
  DayListBody body = dayListBody(in, en());
  EXPECT_EQ(keysOf(body), QStringList({"flat-card-a"}));
  EXPECT_EQ(body.summary, en().listShownOfTotal(1, 3));
  in.rows[0].assignees = {person("h")};
  EXPECT_EQ(dayListBody(in, en()).empty, DayListEmpty::allCovered);

  in.groupBy = DayListGroupBy::none;
  // The reasons for an empty list are ranked. A flat without a status gives "nothing planned";
  // adding a search that fails gives "no match" instead; and with no rows at all "no flats" wins,
  // although the search is still set.
  in.workOnly = true;
  in.rows = {row({"c"})};
  EXPECT_EQ(dayListBody(in, en()).empty, DayListEmpty::nothingPlanned);
  in.query = "zz";
  EXPECT_EQ(dayListBody(in, en()).empty, DayListEmpty::noMatch);
  in.rows.clear();
  EXPECT_EQ(dayListBody(in, en()).empty, DayListEmpty::noFlats);
}

// Building rounds are shown as cards beside the flats, and their place depends on the grouping. By
// area and building, both cards stand at the top. By building, the Mill card moves under the Mill
// heading, and Dock, which has no flats in the list, stays on top.
TEST(DayListBody, NestedAreasAndBuildingCards) {
  DayListBodyInput in;
  in.areaLabels = {{"n", "North"}};
  in.rows = {row({"a", "Mill", "n"}, DayStatus::turnover), row({"b", {}, "n"}), row({"c", "Oak"})};
  in.buildingEntries = {{AssigneeKind::cleaning, "Mill", "h", Progress::notStarted, "p"},
                        {AssigneeKind::cleaning, "Dock", "h", Progress::notStarted, "q"}};
  in.groupBy = DayListGroupBy::areaBuilding;
  // Missing values still need distinct keys: flat b has an area but no building and gets "none",
  // while c has no area and gets "null" in its place.
  EXPECT_EQ(keysOf(dayListBody(in, en())),
            QStringList({"building-round-Mill", "building-round-Dock", "section-North", "subsection-North-Mill",
                         "flat-card-a", "subsection-North-none", "flat-card-b", "subsection-null-Oak", "flat-card-c"}));
  in.groupBy = DayListGroupBy::building;
  const DayListBody body = dayListBody(in, en());
  EXPECT_EQ(keysOf(body), QStringList({"building-round-Dock", "section-Mill", "building-round-Mill", "flat-card-a",
                                       "flat-card-b", "section-Oak", "flat-card-c"}));
  // Entry 1 is the Mill heading, which offers assigning because flat a has a status. Entry 5 is
  // the Oak heading, whose one flat has no status, so there is nothing to assign. For the same
  // reason a alone can be selected.
  EXPECT_EQ(body.entries[1].assignKey, "section-assign-Mill");
  EXPECT_TRUE(body.entries[5].assignKey.isEmpty());
  EXPECT_EQ(body.selectableIds, QStringList({"a"}));
}

// A live change of one flat patches its entry and its groups' headings; the body must then equal the
// one made again from scratch. A change that moves the flat is refused and leaves the body alone.
TEST(DayListBody, APatchedFlatMatchesTheBodyMadeAgain) {
  // Flat d has an arrival time, for the cases about minutes, and c has a person, for the case that
  // finishes the work. The other two cover a nested group and a flat without a building.
  DayListBodyInput base;
  base.areaLabels = {{"n", "North"}};
  base.rows = {row({"a", "Mill", "n"}, DayStatus::turnover), row({"b", {}, "n"}),
               row({"c", "Oak"}, DayStatus::checkin, {}, {person("h")}),
               row({"d", "Mill"}, DayStatus::turnover, QTime(9, 0))};
  // The field at is the index in the base rows of the flat that changes. shown is false when the
  // patch succeeds but the search hides the flat, so no entry on screen is touched.
  struct Case {
    const char* name;
    DayListGroupBy groupBy;
    QString query;
    int at;
    std::function<void(DayListRow&)> change;
    bool patched;
    bool shown = true;
  } cases[] = {
      {"a reminder on a flat of a nested group", DayListGroupBy::areaBuilding, "", 0,
       [](DayListRow& r) { r.flags.lateCheckout = true; }, true},
      {"the person on a flat finishes", DayListGroupBy::building, "", 2,
       [](DayListRow& r) { r.assignees[0].finished = true; }, true},
      {"a flat the search hides", DayListGroupBy::building, "c", 0,
       [](DayListRow& r) { r.flags.deepCleaning = true; }, true, false},
      {"the arrival within its minute", DayListGroupBy::none, "", 3,
       [](DayListRow& r) { r.eta = QTime(9, 0, 30); }, true},
      {"a new status", DayListGroupBy::building, "", 1, [](DayListRow& r) { r.status = DayStatus::turnover; }, false},
      {"the arrival a minute later", DayListGroupBy::none, "", 3, [](DayListRow& r) { r.eta = QTime(9, 1); }, false},
      {"the first person on a flat", DayListGroupBy::unassigned, "", 0,
       [](DayListRow& r) { r.assignees = {person("h")}; }, false},
      {"another building", DayListGroupBy::building, "", 0, [](DayListRow& r) { r.flat = flat({"a", "Oak", "n"}); },
       false},
      {"a flat not on the list", DayListGroupBy::building, "", 0, [](DayListRow& r) { r = row({"z"}); }, false},
  };
  for (const Case& c : cases) {
    DayListBodyInput in = base;
    in.groupBy = c.groupBy;
    in.query = c.query;
    DayListBody body = dayListBody(in, en());
    // Copied before the patch, as it serves twice: to prove that a refused patch changed nothing,
    // and to work out which entries an accepted one should have touched.
    const DayListBody before = body;
    DayListRow changed = in.rows[c.at];
    c.change(changed);
    QList<int> touched;
    ASSERT_EQ(patchDayListBody(body, changed, &touched), c.patched) << c.name;
    // After a refusal the old body must be intact, because the caller still shows it until a full
    // build replaces it.
    if (!c.patched) {
      EXPECT_EQ(body.allRows, before.allRows) << c.name;
      EXPECT_EQ(keysOf(body), keysOf(before)) << c.name;
      continue;
    }
    in.rows[c.at] = changed;
    const DayListBody again = dayListBody(in, en());
    EXPECT_EQ(body.allRows, again.allRows) << c.name;
    EXPECT_EQ(body.shownRows, again.shownRows) << c.name;
    EXPECT_EQ(body.summary, again.summary) << c.name;
    EXPECT_EQ(body.selectableIds, again.selectableIds) << c.name;
    // This one stops the test on failure, since the loop below uses the same index in both bodies
    // and would run past the end if their lengths differed.
    ASSERT_EQ(keysOf(body), keysOf(again)) << c.name;
    for (int i = 0; i < body.entries.size(); ++i) {
      EXPECT_EQ(body.entries[i].signature(), again.entries[i].signature()) << c.name << " " << i;
      EXPECT_EQ(body.entries[i].groupRows, again.entries[i].groupRows) << c.name << " " << i;
      EXPECT_EQ(body.entries[i].assignKey, again.entries[i].assignKey) << c.name << " " << i;
      // Only the flat's entry and its headings are handed on.
      const bool differs = !(before.entries[i].row == again.entries[i].row) ||
                           before.entries[i].groupRows != again.entries[i].groupRows;
      EXPECT_EQ(touched.contains(i), differs) << c.name << " " << i;
    }
    // For a hidden flat touched stays empty, although allRows has already been updated. The change
    // is then there when the search is cleared.
    EXPECT_EQ(!touched.isEmpty(), c.shown) << c.name;
  }
}

// The rows get sort orders 0 to 49, so their order is fixed and a change in one row can be told
// apart from a move.
TEST(DayListModelTest, OneChangedFlatRepaintsOneEntry) {
  DayListBodyInput in;
  in.groupBy = DayListGroupBy::none;
  for (int i = 0; i < 50; ++i) in.rows << row({QString::number(i), {}, {}, i});
  DayListModel model;
  model.setEntries(dayListBody(in, en()).entries);
  // After the first fill lastChanged() is -1, which marks a list started over and not a count of
  // entries. The spies are made after this, so the first fill is not among their signals.
  EXPECT_EQ(model.lastChanged(), -1);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // Adding a person does not affect the order, so the keys match and a single dataChanged is
  // enough. A reset here would make the view drop its state, such as the scroll position, for one
  // changed card.
  in.rows[7].assignees = {person("h")};
  model.setEntries(dayListBody(in, en()).entries);
  EXPECT_EQ(model.lastChanged(), 1);
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(reset.size(), 0);
  // A new status moves the flat: the list starts over.
  in.rows[3].status = DayStatus::turnover;
  model.setEntries(dayListBody(in, en()).entries);
  EXPECT_EQ(reset.size(), 1);
  // A turnover ranks above flats without a status, so flat 3 moves from the fourth place to the
  // first.
  EXPECT_EQ(model.entry(0).key, "flat-card-3");
}

// No value for assigned means the count is not known yet, which must read differently from 0. With
// nobody assigned, the headline falls back to the buildings, or to everything being done when
// ready flats are hidden.
TEST(DayTotalsBarText, HeadlineAndContextLine) {
  struct Case {
    std::optional<int> assigned;
    int buildings, total;
    bool hidden;
    QString head, line;
  };
  // The building count is shown once: as the headline when no flat is assigned, and in the context
  // line when the headline is taken by the assigned flats.
  const std::vector<Case> cases{
      {std::nullopt, 0, 4, false, en().listWorkingItOut(), en().listOfTotal(4)},
      {0, 0, 0, false, en().listNobodyAssigned(), en().listOfTotal(0)},
      {0, 2, 5, false, en().dayBuildingCount(2), en().listOfTotal(5)},
      {0, 0, 5, true, en().listEverythingDone(), en().listOfTotalReadyHidden(5)},
      {3, 1, 5, false, en().listFlatsAssigned(3), en().listOfTotal(5) + " · " + en().dayBuildingCount(1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayTotalsBar::headline(en(), c.assigned, c.buildings, c.hidden), c.head);
    EXPECT_EQ(DayTotalsBar::contextLine(en(), c.assigned, c.buildings, c.total, c.hidden), c.line);
  }
  // The fraction is capped at 1, so 9 of 3 fills the bar and does not overrun it. With a total of
  // 0 there is no value at all, which avoids a division by zero.
  EXPECT_DOUBLE_EQ(*DayTotalsBar::fraction(5, 12), 5.0 / 12);
  EXPECT_DOUBLE_EQ(*DayTotalsBar::fraction(9, 3), 1.0);
  EXPECT_FALSE(DayTotalsBar::fraction(0, 0));
}
