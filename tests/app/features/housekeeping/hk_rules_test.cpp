// The board's order and search, the flats search, unfinished and ready flats, the task prefills and
// the small naming rules.
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/logic/attention_task.h"
#include "app/core/domain/housekeeping/logic/building_options.h"
#include "app/core/domain/housekeeping/logic/flat_bulk.h"
#include "app/core/domain/housekeeping/logic/unfinished_flats.h"
#include "app/features/housekeeping/logic/board_order.h"
#include "app/features/housekeeping/logic/board_search.h"
#include "app/features/housekeeping/logic/check_remarks.h"
#include "app/features/housekeeping/logic/flat_search.h"
#include "app/features/housekeeping/logic/ready_to_assign.h"
#include "tests/app/features/housekeeping/hk_test_support.h"

using namespace app;
using namespace hktest;

namespace {

// The row goes through Flat::fromJson instead of being put together field by field, so these tests
// read flats the way parsed rows give them. An address or building that isn't passed leaves its
// key out of the row altogether, which is how a flat without one is made here.
Flat flat(const QString& id, const QString& name, std::optional<QString> address = {},
          std::optional<QString> building = {}) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"name", name}};
  if (address) row.insert("address", *address);
  if (building) row.insert("building", *building);
  return Flat::fromJson(row);
}

// Without a flatId the place gets one built from its own id: place("a", 1) stands on flat
// "flat-a". The focus test and the last attention prefill count on that form, so changing the
// prefix breaks them.
AssignmentFlat place(const QString& id, int sort, Progress progress = Progress::notStarted,
                     std::optional<QString> flatId = {}) {
  AssignmentFlat p;
  p.id = id;
  p.sortOrder = sort;
  p.progress = progress;
  p.flatId = flatId ? flatId : std::optional<QString>(QStringLiteral("flat-") + id);
  return p;
}

// manualOrder is set on each round so that the search test has a flag to find again after a round
// has been cut down.
DailyAssignment round(const QString& id, const QString& housekeeper, QList<AssignmentFlat> places,
                      QDate day = QDate(2026, 3, 10)) {
  DailyAssignment r;
  r.id = id;
  r.orgId = QStringLiteral("o");
  r.workDate = day;
  r.housekeeperId = housekeeper;
  r.manualOrder = true;
  r.flats = std::move(places);
  return r;
}

QStringList ids(const QList<AssignmentFlat>& places) {
  QStringList out;
  for (const auto& p : places) out << p.id;
  return out;
}

// Writes a round as its id, a colon and its places, such as "r1:a,b", so one comparison covers
// which rounds are left, their order and what is left in them.
QStringList ids(const QList<DailyAssignment>& rounds) {
  QStringList out;
  for (const auto& r : rounds) out << r.id + ":" + ids(r.flats).join(',');
  return out;
}

TEST(BoardOrder, FinishedSinkAndStartedRise) {
  const QList<AssignmentFlat> places{place("a", 1, Progress::finished), place("b", 2), place("c", 3, Progress::inProgress),
                                     place("d", 4), place("e", 5, Progress::inProgress)};
  auto finished = std::function<bool(const AssignmentFlat&)>([](const auto& p) { return p.progress == Progress::finished; });
  auto started = std::function<bool(const AssignmentFlat&)>([](const auto& p) { return p.progress == Progress::inProgress; });
  // Place a is finished and goes last although it came first. c and e are in progress and rise, c
  // still ahead of e, and b and d stay between them in the order given.
  EXPECT_EQ(ids(sinkFinished(places, finished, started)), QStringList({"c", "e", "b", "d", "a"}));
  // Finished wins over in progress; a list with neither keeps its order exactly.
  auto always = std::function<bool(const AssignmentFlat&)>([](const auto&) { return true; });
  auto never = std::function<bool(const AssignmentFlat&)>([](const auto&) { return false; });
  // With one answer for all the places they fall into a single group, and the order given must
  // come out again: the sort has to be stable.
  EXPECT_EQ(ids(sinkFinished(places, always, always)), QStringList({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(ids(sinkFinished(places, never, never)), QStringList({"a", "b", "c", "d", "e"}));

  // The finished round is listed first and the busy one third, so the input is out of order, and
  // the two idle rounds share an urgency to show that equals keep their order.
  const QList<std::pair<QString, BoardUrgency>> rounds{{"done", BoardUrgency::finished},
                                                       {"idle1", BoardUrgency::notStarted},
                                                       {"busy", BoardUrgency::inProgress},
                                                       {"idle2", BoardUrgency::notStarted}};
  const auto sorted = sortedByUrgency(
      rounds, std::function<BoardUrgency(const std::pair<QString, BoardUrgency>&)>([](const auto& r) { return r.second; }));
  QStringList order;
  for (const auto& r : sorted) order << r.first;
  EXPECT_EQ(order, QStringList({"busy", "idle1", "idle2", "done"}));
}

TEST(BoardSearch, HousekeeperNameKeepsWholeRoundsAndPlacesNarrowTheRest) {
  const QList<DailyAssignment> rounds{round("r1", "hannah", {place("a", 1), place("b", 2)}),
                                      round("r2", "harry", {place("c", 1), place("d", 2)}),
                                      round("r3", "max", {place("e", 1)})};
  // "max" has no known name, so round r3 can only be found through its places.
  const PersonNameOf names = [](const QString& id) -> std::optional<QString> {
    if (id == "hannah") return QStringLiteral("Hannah Hill");
    if (id == "harry") return QStringLiteral("Harry Lane");
    return std::nullopt;
  };
  const auto placeName = [](const AssignmentFlat& p) -> std::optional<QString> {
    return p.id == "d" ? QStringLiteral("Hilltop 4") : QStringLiteral("Loft ") + p.id;
  };
  // "  HILL " is trimmed and matched whatever its case. It hits Hannah Hill, so r1 stays whole
  // although neither of its places contains the word. Harry Lane doesn't match, so r2 shrinks to
  // d, which is Hilltop 4, and r3 has no match at all and drops out. A search of blanks only
  // filters nothing.
  struct Case {
    QString search;
    QStringList expected;
  } cases[] = {
      {"  HILL ", {"r1:a,b", "r2:d"}},
      {"loft e", {"r3:e"}},
      {"nowhere", {}},
      {"   ", {"r1:a,b", "r2:c,d", "r3:e"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ids(filterAssignments(rounds, names, placeName, c.search)), c.expected) << c.search.toStdString();
  // A cut-down round keeps everything else about it.
  const auto narrowed = filterAssignments(rounds, names, placeName, "hilltop");
  // An assertion that stops the test, because the lines after it read element 0.
  ASSERT_EQ(narrowed.size(), 1);
  EXPECT_EQ(narrowed[0].housekeeperId, "harry");
  EXPECT_TRUE(narrowed[0].manualOrder);
  EXPECT_EQ(narrowed[0].workDate, QDate(2026, 3, 10));
}

TEST(BoardSearch, FocusKeepsOnlyTheGivenFlats) {
  // A stop for a whole building: it has no flat id, only the building option "bo".
  AssignmentFlat building = place("b", 3);
  building.flatId.reset();
  building.buildingOptionId = QStringLiteral("bo");
  const QList<DailyAssignment> rounds{round("r1", "h", {place("a", 1), building}), round("r2", "h", {place("c", 1)})};
  // "bo" is among the ids asked for, yet the building's place b is not kept: the focus compares
  // flat ids only. Round r2 has nothing left and disappears instead of staying on as an empty
  // round.
  EXPECT_EQ(ids(keepAssignmentFlats(rounds, {"flat-a", "bo"})), QStringList({"r1:a"}));
  EXPECT_EQ(ids(keepAssignmentFlats(rounds, {"flat-c"})), QStringList({"r2:c"}));

  // The three jobs differ in what can find them: j1 has a flat and a handyman, j2 a building and
  // no handyman, j3 a flat that isn't in the focus and no handyman.
  MaintenanceJob onFlat;
  onFlat.id = QStringLiteral("j1");
  onFlat.flatId = QStringLiteral("flat-a");
  onFlat.handymanId = QStringLiteral("hugo");
  MaintenanceJob onBuilding;
  onBuilding.id = QStringLiteral("j2");
  onBuilding.buildingOptionId = QStringLiteral("bo");
  MaintenanceJob unassigned;
  unassigned.id = QStringLiteral("j3");
  unassigned.flatId = QStringLiteral("flat-z");
  const QList<MaintenanceJob> jobs{onFlat, onBuilding, unassigned};
  auto jobIds = [](const QList<MaintenanceJob>& list) {
    QStringList out;
    for (const auto& j : list) out << j.id;
    return out;
  };
  // Jobs follow the same rule as places: j2's building id doesn't count, and j3 stands on another
  // flat.
  EXPECT_EQ(jobIds(keepJobFlats(jobs, {"flat-a", "bo"})), QStringList({"j1"}));
  // The lookup answers "Hugo Hands" for whatever id it is given, so "hugo" finds j1 alone only if
  // jobs without a handyman are never looked up.
  const PersonNameOf names = [](const QString&) -> std::optional<QString> { return QStringLiteral("Hugo Hands"); };
  const auto where = [](const MaintenanceJob& j) -> std::optional<QString> {
    return j.id == "j2" ? QStringLiteral("Mill Court") : QStringLiteral("Loft");
  };
  EXPECT_EQ(jobIds(filterJobs(jobs, names, where, "hugo")), QStringList({"j1"}));
  EXPECT_EQ(jobIds(filterJobs(jobs, names, where, "MILL")), QStringList({"j2"}));
  EXPECT_EQ(jobIds(filterJobs(jobs, names, where, "")), QStringList({"j1", "j2", "j3"}));
}

TEST(FlatSearch, NameAddressAndBuildingLabel) {
  const QList<Flat> flats{flat("1", "Loft 1", QStringLiteral("3 Canal Road"), QStringLiteral("Mill Court")),
                          flat("2", "Studio"), flat("3", "Harbour 2", QStringLiteral("2 Quay Street"))};
  auto names = [](const QList<Flat>& list) {
    QStringList out;
    for (const auto& f : list) out << f.name();
    return out;
  };
  EXPECT_EQ(names(filterFlats(flats, "mill court")), QStringList({"Loft 1"}));
  // No single field holds this text: "loft 1" is the name and "3 canal" the start of the address,
  // so the fields have to be searched together.
  EXPECT_EQ(names(filterFlats(flats, "loft 1 3 canal")), QStringList({"Loft 1"}));
  EXPECT_EQ(names(filterFlats(flats, " STUDIO ")), QStringList({"Studio"}));
  EXPECT_EQ(names(filterFlats(flats, "")).size(), 3);
}

TEST(UnfinishedFlats, PastDaysOnlyInDayAndSortOrder) {
  const QDate today(2026, 3, 31);
  // The rounds come newest first and r2's places out of sort order, so the expected order can't
  // come from the input by chance.
  const QList<DailyAssignment> rounds{
      round("today", "h", {place("t", 1)}, today),
      round("r2", "harry", {place("late", 5), place("early", 1), place("done", 2, Progress::finished)}, QDate(2026, 3, 29)),
      round("r1", "hannah", {place("old", 9, Progress::inProgress)}, QDate(2026, 3, 20)),
  };
  const auto unfinished = unfinishedFlatsBefore(rounds, today);
  QStringList order;
  for (const auto& u : unfinished) order << u.flat.id + "@" + u.housekeeperId;
  // The day outranks the sort order: old has the highest sort, 9, but the earliest day. Work in
  // progress counts as unfinished, done is left out, and today's own round isn't late yet.
  EXPECT_EQ(order, QStringList({"old@hannah", "early@harry", "late@harry"}));
  const auto days = groupUnfinishedByDay(unfinished);
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[0].day, QDate(2026, 3, 20));
  EXPECT_EQ(days[1].flats.size(), 2);
  // Calendar days, whatever the clocks did in between (summer time began on 29 March 2026).
  EXPECT_EQ(unfinished[1].daysLate(today), 2);
  // From the 29th to the 30th is one day, and to the 31st two. Where the clocks went forward, two
  // midnights that far apart are only 47 hours from each other, so dividing hours by 24 would give
  // one day too few.
  EXPECT_EQ(unfinished[1].daysLate(QDate(2026, 3, 30)), 1);
}

TEST(ReadyToAssign, MovementsThatNeedACleanAndNotPlannedYet) {
  const QList<Flat> flats{flat("a", "A"), flat("b", "B"), flat("c", "C"), flat("d", "D"), flat("e", "E")};
  // Flat d has no status at all, and b's guest is staying; neither is to be offered.
  const QHash<QString, DayStatus> statuses{{"a", DayStatus::service},
                                           {"b", DayStatus::staying},
                                           {"c", DayStatus::checkout},
                                           {"e", DayStatus::turnover}};
  // The place's own id is "x" and its flat id is "c", so c counts as planned only when the flat
  // ids are compared. That leaves a and e of the three flats whose status asks for a clean.
  const QList<DailyAssignment> rounds{round("r", "h", {place("x", 1, Progress::notStarted, QStringLiteral("c"))})};
  QStringList ready;
  for (const auto& r : readyToAssign(rounds, flats, statuses)) ready << r.flat.id() + "=" + dayStatusName(r.status);
  EXPECT_EQ(ready, QStringList({"a=service", "e=turnover"}));
}

TEST(AttentionTask, NotesIssuesAndPrefills) {
  const auto texts = english();
  AssignmentFlat f = place("af1", 1, Progress::finished);
  f.buildingOptionId = QStringLiteral("bo1");
  f.flat = flat("f1", "Loft 3");
  f.finishedAt = at("2026-03-10T12:00:00Z");
  f.workerNote = QStringLiteral("   ");
  AssignmentChecklistItem bins;
  bins.label = QStringLiteral("Bins");
  // Each item starts as a copy of the one before: tap takes over the issue status from shower and
  // then drops the note, which gives an issue with a label and nothing else.
  AssignmentChecklistItem shower = bins;
  shower.label = QStringLiteral("Shower");
  shower.status = ChecklistStatus::issue;
  shower.issueNote = QStringLiteral(" drains slowly ");
  shower.issueAt = at("2026-03-10T11:00:00Z");
  AssignmentChecklistItem tap = shower;
  tap.label = QStringLiteral("Tap");
  tap.issueNote.reset();
  tap.issueAt = at("2026-03-10T11:30:00Z");

  // The last argument says whether the worker's note counts. Even with it on there is nothing to
  // raise here, since a note of blanks is no note and bins has no issue.
  EXPECT_FALSE(hasAttentionToRaise(f, {bins}, true));
  EXPECT_TRUE(hasAttentionToRaise(f, {bins, shower}, false));
  // With nothing flagged the finish time stands in, and when that is missing too there is no time.
  EXPECT_EQ(attentionFlaggedAt(f, {bins}, true), f.finishedAt);
  AssignmentFlat unfinished = f;
  unfinished.finishedAt.reset();
  EXPECT_EQ(attentionFlaggedAt(unfinished, {bins}, true), std::nullopt);
  // The later of the two issues wins, 11:30 over 11:00. The finish time of 12:00 is later still
  // and isn't taken: it is a fallback, not one of the candidates.
  EXPECT_EQ(attentionFlaggedAt(f, {shower, tap}, true), tap.issueAt);

  f.workerNote = QStringLiteral(" Key left inside ");
  f.workerNoteAt = at("2026-03-10T12:30:00Z");
  // The note comes first, then one line for each issue in list order, with notes trimmed. Bins has
  // no issue and is left out, and Tap without a note stands by its label.
  EXPECT_EQ(attentionDescription(*texts, f, {bins, shower, tap}, true),
            "Key left inside\nShower — drains slowly\nTap");
  EXPECT_EQ(attentionDescription(*texts, f, {bins, shower}, false), "Shower — drains slowly");
  // The note of 12:30 is later than the shower issue of 11:00 and sets the time.
  EXPECT_EQ(attentionFlaggedAt(f, {shower}, true), f.workerNoteAt);

  const TaskPrefill prefill = attentionPrefill(*texts, f, {shower}, true);
  EXPECT_EQ(prefill.title, "Loft 3 needs attention");
  EXPECT_EQ(prefill.attention, "af1");
  EXPECT_EQ(prefill.start, f.workerNoteAt);
  // The place has both a building and a flat id, and the building wins.
  EXPECT_EQ(prefill.places, QList<PlaceRef>({BuildingPlace{QStringLiteral("bo1")}}));
  EXPECT_FALSE(prefill.photoRequired);
  EXPECT_TRUE(prefill.assigneeIds.isEmpty() && prefill.steps.isEmpty());
  // Without the building the prefill falls back to the place's own flatId, "flat-af1", and not to
  // the id "f1" of the flat attached to it.
  f.buildingOptionId.reset();
  EXPECT_EQ(attentionPrefill(*texts, f, {}, true).places, QList<PlaceRef>({FlatPlace{QStringLiteral("flat-af1")}}));
}

TEST(CheckRemarks, RemarksBecomeTheDescription) {
  const auto texts = english();
  AssignmentFlat f = place("af2", 1, Progress::finished);
  f.flat = flat("f2", "Harbour 4");
  // A place nobody has checked yet gives an empty description and no start instead of failing.
  EXPECT_EQ(checkRemarksPrefill(*texts, f).description, "");
  EXPECT_EQ(checkRemarksPrefill(*texts, f).start, std::nullopt);
  f.check = FlatCheck{CheckVerdict::remarks, QStringLiteral("mirror\n\n  towels "), {}, at("2026-03-10T15:00:00Z"), {}, {}};
  const TaskPrefill prefill = checkRemarksPrefill(*texts, f);
  EXPECT_EQ(prefill.title, "Harbour 4: manager's remarks");
  // The remarks are split into lines, each is trimmed and the empty one is dropped.
  EXPECT_EQ(prefill.description, "mirror\ntowels");
  EXPECT_EQ(prefill.start, f.check->checkedAt);
  EXPECT_EQ(prefill.attention, "af2");
}

TEST(NamingRules, BuildingMatchAndBulkNames) {
  FlatOption harbour;
  harbour.label = QStringLiteral(" Harbour House ");
  FlatOption blank;
  blank.label = QStringLiteral("  ");
  // The label is compared trimmed and without regard to case, but the option comes back as stored,
  // blanks included. The blank option ahead of it is passed over.
  EXPECT_EQ(matchBuildingOption({blank, harbour}, "harbour house")->label, " Harbour House ");
  // An empty search is no special case: it matches the label that is empty once trimmed.
  EXPECT_EQ(matchBuildingOption({harbour, blank}, "")->label, "  ");
  EXPECT_EQ(matchBuildingOption({}, "Harbour House"), std::nullopt);

  // The name is trimmed before the number is added. A count of 0 or 1 gives the bare name without
  // a number, so a single flat isn't called "Loft 1".
  EXPECT_EQ(bulkFlatNames(" Loft ", 3), QStringList({"Loft 1", "Loft 2", "Loft 3"}));
  EXPECT_EQ(bulkFlatNames(" Loft ", 0), QStringList({"Loft"}));
  EXPECT_EQ(bulkFlatNames("Loft", 1), QStringList({"Loft"}));
  // The count is capped: 500 asked for gives 200 names, numbered from 1 up to "Loft 200".
  const QStringList many = bulkFlatNames("Loft", 500);
  EXPECT_EQ(many.size(), 200);
  EXPECT_EQ(many.last(), "Loft 200");
}

}  // namespace
