// The day list's edit rules and pieces without a backend: what the list shows ahead of a bulk
// write, who may check a flat, which flats can be cleared, what the assign sheet answers, the time
// dial and boxes, the status sheet, the reminder tags and the check stamp.
#include <gtest/gtest.h>

#include "app/core/auth/profile.h"
#include "app/core/theme/day_list_look.h"
#include "app/core/widgets/day_list/widgets/eta_chip.h"
#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/widgets/day_list/widgets/reminder_tags.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/day_list/logic/day_list_edit_rules.h"
#include "app/features/day_list/ui/status_sheet.h"
#include "app/features/day_list/ui/widgets/assign_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

using namespace app;

namespace {

// Switches the global texts to English for one test and puts the earlier ones back when the scope
// ends. The tests that need it declare it first, so it is destroyed last, after the widgets
// declared below it.
struct English {
  // This initialiser runs before the constructor's body, so it holds the texts that were current
  // before the switch. Shared ownership keeps them alive until the destructor hands them back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  English() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
  }
  ~English() { AppLocalizations::setCurrent(before); }
};

// The id doubles as the name, so a test can tell flats apart by one string.
Flat flat(const QString& id) { return Flat::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"name", id}}); }

// Without a name the full_name key is left out of the row altogether. The people search test
// relies on this to get a person who has no name.
Profile profile(const QString& id, const QString& role, std::optional<QString> name = std::nullopt) {
  QJsonObject row{{"id", id}, {"org_id", "o"}, {"role", role}};
  if (name) row.insert("full_name", *name);
  return Profile::fromJson(row);
}

// Builds a signed check. With fixed set, the remarks count as dealt with 60 seconds after the
// signature; otherwise fixedAt stays unset and remarks read as open.
FlatCheck checkBy(const QString& who, QDateTime at = QDateTime(QDate(2031, 6, 2), QTime(14, 5), QTimeZone::utc()),
                  CheckVerdict verdict = CheckVerdict::ok, std::optional<QString> note = {}, bool fixed = false) {
  FlatCheck c;
  c.verdict = verdict;
  c.note = note;
  c.checkedBy = who;
  c.checkedAt = pobi::Instant::fromDateTime(at);
  if (fixed) c.fixedAt = pobi::Instant::fromDateTime(at.addSecs(60));
  return c;
}

// The record id is "af-" plus the person, so cleaner("hana") can be expected as "af-hana" in check
// targets and pending checks. Finished also sets started; a test that needs work begun but not
// done sets started itself afterwards. finishedBy is separate from the assigned person, because
// someone else may have closed the work.
DayListAssignee cleaner(const QString& who, bool finished = false, std::optional<FlatCheck> check = {},
                        std::optional<QString> finishedBy = {}) {
  return {.check = check, .finishedBy = finishedBy, .personId = who, .kind = AssigneeKind::cleaning,
          .recordId = "af-" + who, .started = finished, .finished = finished};
}

// The arrival is fixed at 9:00 on purpose: a row that has been cleared must lose it, and that
// shows only if there was a time to lose.
DayListRow row(const QString& id, QList<DayListAssignee> people = {}, std::optional<DayStatus> status = {},
               DayFlags flags = {}) {
  return {.flat = flat(id), .flags = flags, .status = status, .eta = QTime(9, 0), .assignees = people};
}

}  // namespace

// Five rows meet one overlay each: a is cleared, b gets a new status with a reminder, c gets a
// reminder alone, d gets two planned people and e gets a check that the server has not sent back
// yet.
TEST(DayListEditRules, OverlaysShowBulkChangesAhead) {
  const DayFlags late{.lateCheckout = true};
  DayListOverlays o;
  o.clearedFlats = {"a"};
  o.statusOverrides.insert("b", {DayStatus::checkout, DayFlags{.maintenance = true}});
  o.statusOverrides.insert("c", {std::nullopt, DayFlags{.deepCleaning = true}});
  // Hana already cleans flat d and ivo does not, so from two planned people the row should gain
  // one.
  o.addedAssignees.insert("d", {{.personId = "hana", .recordId = "pending"}, {.personId = "ivo", .recordId = "pending"}});
  // Pending checks are keyed by the record of the cleaning, not by the flat: "af-ivo" is the
  // record that cleaner("ivo") creates on row e.
  o.pendingChecks.insert("af-ivo", checkBy("mila"));
  const QList<DayListRow> shown = applyDayListOverlays(
      {row("a", {cleaner("hana")}, DayStatus::turnover, late), row("b", {}, DayStatus::turnover, late),
       row("c", {}, DayStatus::staying, late), row("d", {cleaner("hana")}), row("e", {cleaner("ivo", true)})},
      o);
  // Cleared: the flat alone.
  EXPECT_FALSE(shown[0].status || shown[0].eta || shown[0].flags.any() || shown[0].hasAssignees());
  // An override's status wins; without one the row keeps its own; reminders add up.
  EXPECT_EQ(shown[1].status, DayStatus::checkout);
  // The override carries maintenance alone, and late checkout comes from the row. An override that
  // replaced the flags instead of merging them would lose the row's reminder here.
  EXPECT_EQ(shown[1].flags, (DayFlags{.maintenance = true, .lateCheckout = true}));
  EXPECT_EQ(shown[2].status, DayStatus::staying);
  EXPECT_EQ(shown[2].flags, (DayFlags{.deepCleaning = true, .lateCheckout = true}));
  // A planned person already on the flat in that kind is not shown twice.
  ASSERT_EQ(shown[3].assignees.size(), 2);
  // The planned person comes after those already on the flat, and carries the record id given in
  // the overlay, since no saved record exists for him yet.
  EXPECT_EQ(shown[3].assignees[1].personId, QString("ivo"));
  EXPECT_EQ(shown[3].assignees[1].recordId, QString("pending"));
  // A pending check stands on its cleaning until the server's arrives.
  ASSERT_TRUE(shown[4].latestCheck());
  EXPECT_EQ(shown[4].latestCheck()->checkedBy, QString("mila"));

  // The second half covers how pending checks end. Both places have one waiting, but in the round
  // that was read only p1 carries a check, so p1 is dropped and p2 must keep waiting. Dropping p2
  // as well would make its check vanish from the list before the server's version arrives.
  QHash<QString, FlatCheck> pending;
  pending.insert("p1", checkBy("mila"));
  pending.insert("p2", checkBy("mila"));
  DailyAssignment round;
  AssignmentFlat p1;
  p1.id = "p1";
  p1.check = checkBy("mila");
  AssignmentFlat p2;
  p2.id = "p2";
  round.flats = {p1, p2};
  dropConfirmedChecks(pending, {round});
  EXPECT_EQ(pending.keys(), QStringList({"p2"}));
}

// Runs the three check rules over the same rows: canCheckRow for a first check, canOpenCheckRow
// for one that is already there, and checkTargets for the records it concerns and whether the
// viewer may sign. Mila is the manager looking at the list and hana the worker.
TEST(DayListEditRules, NobodyChecksTheirOwnCleaning) {
  const Profile mila = profile("mila", "manager");
  const Profile hana = profile("hana", "worker");
  // An empty targets list stands for no targets at all: the loop turns a missing answer into an
  // empty list before it compares. In the same way maySign is false when there is nothing to sign.
  struct Case {
    const char* name;
    DayListRow row;
    bool canCheck;
    bool canOpen;
    QStringList targets;
    bool maySign;
  };
  // Signed by zoe, who is neither the manager nor a cleaner in these rows, so the outcomes depend
  // on who did the work and not on who signed the earlier check.
  const FlatCheck old = checkBy("zoe");
  // Being assigned and having finished both count as own work: in the third row hana is assigned
  // but mila finished it, and mila is still refused. Once a check exists, mila may open it even on
  // her own work, where targets name "af-mila" but maySign stays false.
  const QList<Case> cases{
      {"someone else's finished cleaning", row("f", {cleaner("hana", true)}), true, false, {"af-hana"}, true},
      {"the manager cleaned it", row("f", {cleaner("mila", true)}), false, false, {}, false},
      {"the manager finished it", row("f", {cleaner("hana", true, {}, "mila")}), false, false, {}, false},
      {"checked, by another's work", row("f", {cleaner("hana", true, old)}), false, true, {"af-hana"}, true},
      {"checked, only the manager's own work", row("f", {cleaner("mila", true, old)}), false, true, {"af-mila"}, false},
      {"not finished yet", row("f", {cleaner("hana")}), false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canCheckRow(c.row, &mila), c.canCheck);
    EXPECT_EQ(canOpenCheckRow(c.row, &mila), c.canOpen);
    const auto targets = checkTargets(c.row, mila);
    EXPECT_EQ(targets ? targets->recordIds : QStringList(), c.targets);
    EXPECT_EQ(targets && targets->maySign, c.maySign);
    // A worker may do neither.
    EXPECT_FALSE(canCheckRow(c.row, &hana));
    EXPECT_FALSE(canOpenCheckRow(c.row, &hana));
  }
  // Without a profile the answer is no. The row is the one mila could check, so the missing
  // profile alone makes the difference.
  EXPECT_FALSE(canCheckRow(cases[0].row, nullptr));
}

// Work that has begun must survive a bulk clear. Flat a is started and d is finished, which
// cleaner() also marks as started, so both are kept. Flat b has a person who has not begun and c
// has nobody, so both may be cleared. Each half keeps the input order.
TEST(DayListEditRules, StartedFlatsAreKeptWhenClearing) {
  DayListAssignee started = cleaner("hana");
  started.started = true;
  const ClearSplit split = splitForClearing({row("a", {started}), row("b", {cleaner("ivo")}), row("c"),
                                             row("d", {cleaner("zoe", true)})});
  EXPECT_EQ(reorderedFlatIds(split.kept), QStringList({"a", "d"}));
  EXPECT_EQ(reorderedFlatIds(split.toClear), QStringList({"b", "c"}));
}

// The result is the difference between the people on the flat when the sheet opened and the ticks
// when it closed. Cleaners and handymen are compared separately, and the note travels beside the
// difference without being part of it.
TEST(DayListEditRules, AssignResultNamesOnlyChanges) {
  DayListAssignee started = cleaner("hana");
  started.started = true;
  const DayListAssignee job{.personId = "max", .kind = AssigneeKind::maintenance, .recordId = "job-1"};
  // The seed mixes both kinds: hana has started cleaning, ivo has not, and max holds a maintenance
  // job. Max stays ticked in the first two calls, so he is neither added nor removed there.
  const QList<DayListAssignee> seed{started, cleaner("ivo"), job};
  // Unticking a started person removes nobody; unticking ivo removes him; ticking zoe adds her.
  AssignResult r = assignResultOf(seed, {"zoe"}, {"max"}, "  ");
  EXPECT_EQ(r.housekeepersAdded, QStringList({"zoe"}));
  EXPECT_TRUE(r.handymenAdded.isEmpty());
  ASSERT_EQ(r.removed.size(), 1);
  EXPECT_EQ(r.removed[0].personId, QString("ivo"));
  // A note of two spaces counts as no note, because it is trimmed before the test for empty. The
  // last call shows the same trimming on " Fix the tap ".
  EXPECT_FALSE(r.jobNote);
  // Ticks as they were: nothing at all, and a note alone changes nothing.
  r = assignResultOf(seed, {"hana", "ivo"}, {"max"}, "Fix the tap");
  // isEmpty() looks at the people alone, so a caller that needs the note must read jobNote as
  // well.
  EXPECT_TRUE(r.isEmpty());
  EXPECT_EQ(r.jobNote, QString("Fix the tap"));
  // Several flats: no seed, every tick is new, in the order ticked.
  r = assignResultOf({}, {"ivo", "hana"}, {"max"}, " Fix the tap ");
  EXPECT_EQ(r.housekeepersAdded, QStringList({"ivo", "hana"}));
  EXPECT_EQ(r.handymenAdded, QStringList({"max"}));
  EXPECT_EQ(r.jobNote, QString("Fix the tap"));
}

// Blank input returns everyone, and letter case does not matter: "HOR" finds Ivo Horvat in the
// middle of his full name. The third person has no name yet is found by "unnamed", so the search
// also covers the text that stands in for a missing name.
TEST(DayListEditRules, PeopleSearchMatchesAnyPartOfTheName) {
  const QList<Profile> people{profile("a", "worker", "Hana Novak"), profile("b", "worker", "Ivo Horvat"),
                              profile("c", "worker")};
  const auto ids = [](const QList<Profile>& ps) {
    QStringList out;
    for (const Profile& p : ps) out << p.id();
    return out;
  };
  EXPECT_EQ(ids(matchingPeople(people, "  ")), QStringList({"a", "b", "c"}));
  EXPECT_EQ(ids(matchingPeople(people, "HOR")), QStringList({"b"}));
  EXPECT_EQ(ids(matchingPeople(people, "unnamed")), QStringList({"c"}));
  EXPECT_TRUE(matchingPeople(people, "zed").isEmpty());
}

// Points are in the coordinates of a 250 by 250 dial, so its centre is (125, 125). In hour mode
// the distance from the centre chooses the ring: straight up, 100 away gives 0 and 60 away gives
// 12. The angle then gives the place on the ring.
TEST(EtaDialTest, PointsMapToValuesAndBack) {
  const QPointF c(125, 125);
  struct Case {
    QPointF at;
    bool minutes;
    int value;
  };
  // The edge cases are a point 87 from the centre, which still belongs to the outer ring, and one
  // a pixel left of straight up, which must round to 0 and not wrap to a twelfth step. For
  // minutes, straight left is 45 and straight down is 30.
  const QList<Case> cases{{c + QPointF(0, -100), false, 0},    {c + QPointF(0, -60), false, 12},
                          {c + QPointF(0, -87), false, 0},     {c + QPointF(-1, -100), false, 0},
                          {c + QPointF(100, 0), false, 3},     {c + QPointF(0, 60), false, 18},
                          {c + QPointF(-100, 0), true, 45},    {c + QPointF(0, 100), true, 30}};
  for (const Case& k : cases) EXPECT_EQ(EtaDial::valueAt(k.at, k.minutes), k.value) << k.at.x() << "," << k.at.y();
  // Each label's own point gives its value back; a minute off the fives sits on the five below.
  for (int h = 0; h < 24; ++h) EXPECT_EQ(EtaDial::valueAt(EtaDial::offsetFor(h, true), false), h);
  // The flags of the two functions are opposite: true means minutes in valueAt and hours in
  // offsetFor. Here 33 minutes shares the spot of 30.
  EXPECT_EQ(EtaDial::offsetFor(33, false), EtaDial::offsetFor(30, false));
}

// The hand of an outer hour runs past the inner label on its spoke without striking it through; an
// inner hour's hand ends at its own label.
TEST(EtaDialTest, TheHandOfAnOuterHourLeavesTheInnerLabelWhole) {
  // Paints the dial off screen with one hour chosen and a callback that does nothing. The RGB32
  // format gives plain opaque colours that can be compared channel by channel.
  const auto drawn = [](int hour) {
    EtaDial dial(false, hour, [](int, bool) {});
    dial.resize(250, 250);
    return dial.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  // The point is in widget units but the image is in device pixels, hence the scaling. The three
  // channel differences may add up to just under 60, which leaves room for smoothed edges.
  const auto isHand = [](const QImage& shot, QPointF at) {
    const QColor c = shot.pixelColor((at * shot.devicePixelRatio()).toPoint());
    const QColor hand = DayListLook::accent();
    return std::abs(c.red() - hand.red()) + std::abs(c.green() - hand.green()) + std::abs(c.blue() - hand.blue()) < 60;
  };
  const QPointF centre(125, 125);
  const QPointF inner = EtaDial::offsetFor(21, true);  // on nine o'clock's spoke
  const QImage nine = drawn(9);
  // This spoke is horizontal, so the points 10 to the left and right of the inner label lie on the
  // line of the hand. The hand must show before and after the label but be absent at those two
  // points, which proves a gap around "21".
  EXPECT_TRUE(isHand(nine, (centre + inner) / 2)) << "the hand runs from the centre";
  EXPECT_TRUE(isHand(nine, (inner + EtaDial::offsetFor(9, true)) / 2)) << "on to the outer label";
  for (const double dx : {-10.0, 10.0}) EXPECT_FALSE(isHand(nine, inner + QPointF(dx, 0))) << "beside \"21\" " << dx;
  EXPECT_TRUE(isHand(drawn(21), (centre + inner) / 2)) << "an inner hour's own hand";
}

// The dial reports a value with done false while the pointer moves and with done true on release,
// and a haptic tick marks a changed value. The sink is global and captures a local counter by
// reference, so it is reset before the test ends; otherwise later haptics would write to a dead
// variable.
TEST(EtaDialTest, DragsReportWhileMovingAndOnceDone) {
  QList<std::pair<int, bool>> seen;
  int ticks = 0;
  AppHaptics::setSink([&](HapticKind) { ++ticks; });
  EtaDial dial(true, 0, [&](int v, bool done) { seen.append({v, done}); });
  dial.resize(250, 250);
  const auto minuteAt = [](int m) { return EtaDial::offsetFor(m, false).toPoint(); };
  QTest::mousePress(&dial, Qt::LeftButton, {}, minuteAt(0));
  for (int m : {0, 5, 10}) {
    // The move event is built by hand so that the left button is among the held buttons, as in a
    // real drag. A move has no button of its own that changes, hence NoButton before it.
    QMouseEvent move(QEvent::MouseMove, QPointF(minuteAt(m)) + QPointF(0, 0.5), dial.mapToGlobal(QPointF(minuteAt(m))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&dial, &move);
    // The test plays the owner of the dial here and feeds the last reported value back as the
    // state. The next move is then compared with it, so the repeated 0 makes no tick while 5 and
    // 10 do.
    dial.setState(true, seen.isEmpty() ? 0 : seen.last().first);
  }
  QTest::mouseRelease(&dial, Qt::LeftButton, {}, minuteAt(10));
  AppHaptics::setSink({});
  ASSERT_GE(seen.size(), 3);
  // Release repeats the last value: (10, false) comes from the final move and (10, true) from
  // letting go.
  EXPECT_EQ(seen.last(), std::make_pair(10, true));
  EXPECT_EQ(seen[seen.size() - 2], std::make_pair(10, false));
  EXPECT_EQ(ticks, 2);  // 5 and 10 changed the value; 0 did not
}

// Follows one sheet through both ways of setting a time. A released hour moves on to the minutes,
// and a second tap on the active box swaps the dial for two text fields. The steps share the
// sheet's state, so their order matters.
TEST(EtaTimeSheetTest, DialBoxesAndTyping) {
  English en;
  EtaTimeSheet sheet(QTime(15, 0));
  EXPECT_EQ(sheet.confirmLabel(), QString("Set 15:00"));
  sheet.pick(9, true);
  EXPECT_TRUE(sheet.minutesActive());
  EXPECT_TRUE(sheet.minuteBox()->selected());
  sheet.pick(30, true);
  EXPECT_EQ(sheet.confirmLabel(), QString("Set 09:30"));
  // An hour dragged over without release does not move on.
  sheet.tapBox(false);
  sheet.pick(11, false);
  EXPECT_FALSE(sheet.minutesActive());

  // The active box tapped again: both boxes become fields holding two digits.
  sheet.tapBox(false);
  ASSERT_TRUE(sheet.typing());
  EXPECT_EQ(sheet.hourBox()->field()->text(), QString("11"));
  EXPECT_EQ(sheet.minuteBox()->field()->text(), QString("30"));
  EXPECT_FALSE(sheet.dial()->isVisibleTo(&sheet));
  // An hour of 25 is out of range, so the last good hour, 11, stays. A single digit is accepted:
  // "7" turns the label into "Set 07:30".
  sheet.hourBox()->field()->setText("25");
  sheet.typed();
  EXPECT_EQ(sheet.hour(), 11);
  sheet.hourBox()->field()->setText("7");
  sheet.typed();
  EXPECT_EQ(sheet.confirmLabel(), QString("Set 07:30"));
  // While typing, the other box only takes the marker.
  sheet.tapBox(true);
  EXPECT_TRUE(sheet.typing());
  EXPECT_TRUE(sheet.minuteBox()->selected());

  // A field takes two digits at most and nothing else.
  QLineEdit* field = sheet.minuteBox()->field();
  // Cleared first, because the field already holds the two digits "30" and would take no more.
  // From "a4x56" the letters are dropped, 4 and 5 go in, and 6 is refused as a third digit.
  field->clear();
  QTest::keyClicks(field, "a4x56");
  EXPECT_EQ(field->text(), QString("45"));
}

// The chip exists in two forms. Without a callback it is read-only and has no child named
// "eta-chip"; with one it has that child and can be cleared.
TEST(EtaTimeSheetTest, BoxCornersFollowTheirHeight) {
  EXPECT_EQ(EtaTimeBox({.height = 84}).radius(), 20);
  EXPECT_EQ(EtaTimeBox({.height = 64}).radius(), 16);
  EXPECT_EQ(EtaChip::format(QTime(9, 5)), QString("09:05"));
  // A read-only chip without a time takes no space.
  EtaChip none(std::nullopt);
  EXPECT_TRUE(none.isHidden());
  EXPECT_FALSE(EtaChip(QTime(9, 5)).findChild<QWidget*>("eta-chip"));
  int cleared = 0;
  // The counter goes up only when the callback receives no time, so the final 1 proves that
  // clear() reports an empty time exactly once.
  EtaChip editable(QTime(9, 5), [&](std::optional<QTime> t) { cleared += !t; });
  ASSERT_TRUE(editable.findChild<QWidget*>("eta-chip"));
  editable.clear();
  EXPECT_EQ(cleared, 1);
}

// The sheet takes either one row or a list of rows, then the day it is for and today. Save depends
// on comparing the current reminders with the starting ones, not on whether something was touched:
// toggling maintenance on and off again hides it.
TEST(StatusSheetTest, SaveShowsOnlyForAChange) {
  English en;
  // One flat without a status: no clear row; save only while the reminders differ from the row's.
  const QDate day(2031, 6, 2);
  StatusSheet one(row("a", {}, std::nullopt, DayFlags{.earlyCheckin = true}), std::nullopt, day, day);
  EXPECT_FALSE(one.findChild<QWidget*>("status-clear"));
  EXPECT_FALSE(one.saveShown());
  one.toggle(1);
  EXPECT_TRUE(one.saveShown());
  EXPECT_EQ(one.flags(), (DayFlags{.maintenance = true, .earlyCheckin = true}));
  one.toggle(1);
  EXPECT_FALSE(one.saveShown());
  // One flat with a status offers to clear it.
  StatusSheet set(row("a", {}, DayStatus::turnover), std::nullopt, day, day);
  EXPECT_TRUE(set.findChild<QWidget*>("status-clear"));
  // Many flats: reminders start off, and save shows once one is on.
  StatusSheet many(std::nullopt, QList<DayListRow>{row("a", {}, DayStatus::turnover, DayFlags{.lateCheckout = true}), row("b")},
                   day, day);
  EXPECT_FALSE(many.findChild<QWidget*>("status-clear"));
  EXPECT_FALSE(many.flags().any());
  EXPECT_FALSE(many.saveShown());
  many.toggle(3);
  EXPECT_TRUE(many.saveShown());
}

// The movements' help lines say the day the sheet is for: a sheet of tomorrow says tomorrow, not today.
TEST(StatusSheetTest, HelpLinesNameTheDayTheSheetIsFor) {
  English en;
  const QDate today(2031, 6, 2);
  // Collects the texts inside the row with the given object name. The child is used without a null
  // check, so a renamed row crashes the test instead of failing an expectation.
  const auto lines = [](const StatusSheet& sheet, const char* key) {
    QStringList out;
    for (auto* text : sheet.findChild<QWidget*>(QLatin1String(key))->findChildren<StyledText*>()) out << text->text();
    return out;
  };
  // There are three wordings: today, tomorrow, and "that day" for the rest. A day in the past and
  // an unknown today both fall back to "that day", so the sheet does not claim a relation it
  // cannot work out.
  struct Case {
    const char* what;
    QDate day;
    std::optional<QDate> today;
    const char* turnover;
    const char* empty;
  } cases[] = {
      {"today", today, today, "Someone leaves and someone arrives today", "Nobody in it today"},
      {"tomorrow", today.addDays(1), today, "Someone leaves and someone arrives tomorrow", "Nobody in it tomorrow"},
      {"a later day", today.addDays(3), today, "Someone leaves and someone arrives that day", "Nobody in it that day"},
      {"a day gone", today.addDays(-1), today, "Someone leaves and someone arrives that day", "Nobody in it that day"},
      {"today not known", today, std::nullopt, "Someone leaves and someone arrives that day", "Nobody in it that day"},
  };
  // contains() on a string list looks for an entry that is equal, so the whole help line must
  // match, not just a part of it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatusSheet sheet(row("a"), std::nullopt, c.day, c.today);
    EXPECT_TRUE(lines(sheet, "status-turnover").contains(c.turnover)) << lines(sheet, "status-turnover").join(" | ").toStdString();
    EXPECT_TRUE(lines(sheet, "status-empty").contains(c.empty)) << lines(sheet, "status-empty").join(" | ").toStdString();
  }
}

TEST(AssignSheetTest, StartedPeopleStayAndTheNoteFollowsNewJobs) {
  English en;
  DayListAssignee started = cleaner("hana");
  started.started = true;
  AssignSheet sheet({row("a", {started, cleaner("ivo")})}, "Whose round", 
                    {profile("hana", "worker", "Hana"), profile("ivo", "worker", "Ivo")},
                    {profile("max", "worker", "Max")});
  // The object name is built from the kind of work and the person's id, so the same person could
  // have one row under cleaning and another under maintenance.
  auto* hana = sheet.findChild<AssignPersonRow*>("assign-person-cleaning-hana");
  ASSERT_TRUE(hana);
  EXPECT_TRUE(hana->ticked());
  EXPECT_FALSE(hana->isEnabled());
  EXPECT_EQ(hana->accessibleName(), QString("Hana, ") + uiTexts().listStartedCleaning());
  // Ticking off and on again leaves no trace, because the result is compared with the people who
  // were there at the start.
  sheet.toggle(AssigneeKind::cleaning, "ivo", false);
  sheet.toggle(AssigneeKind::cleaning, "ivo", true);
  EXPECT_TRUE(sheet.result().isEmpty());

  auto* note = sheet.findChild<QWidget*>("assign-job-note");
  EXPECT_FALSE(sheet.noteShown());
  sheet.toggle(AssigneeKind::maintenance, "max", true);
  EXPECT_TRUE(sheet.noteShown());
  sheet.setNote("Fix the tap");
  // Unticking the last new handyman hides the note field but does not erase the text. It comes
  // back in the result and would still be there if someone were ticked again.
  sheet.toggle(AssigneeKind::maintenance, "max", false);
  EXPECT_FALSE(sheet.noteShown());
  EXPECT_EQ(sheet.result().jobNote, QString("Fix the tap"));
  (void)note;

  // The message for no match exists only while the search finds nobody. A single space is trimmed
  // to nothing, which matches everyone and removes it.
  sheet.setSearch("zed");
  EXPECT_TRUE(sheet.findChild<QWidget*>("assign-no-match"));
  sheet.setSearch(" ");
  EXPECT_FALSE(sheet.findChild<QWidget*>("assign-no-match"));

  // Several flats: nobody ticked, whatever the flats have.
  AssignSheet many({row("a", {cleaner("hana")}), row("b")}, "2 flats", {profile("hana", "worker", "Hana")}, {});
  EXPECT_FALSE(many.findChild<AssignPersonRow*>("assign-person-cleaning-hana")->ticked());
}

// Covers the tags and the text of the check stamp. Without reminders the tags hide and ask for no
// height, so they leave no gap in a layout.
TEST(ReminderTagsTest, TagsInFixedOrderAndStampTexts) {
  English en;
  ReminderTags none({});
  EXPECT_TRUE(none.isHidden());
  EXPECT_EQ(none.heightForWidth(300), 0);
  EXPECT_EQ(ReminderTags(DayFlags{.lateCheckout = true}).texts(), QStringList({"Late checkout"}));
  EXPECT_EQ(ReminderTags(DayFlags{true, true, true, true}).texts(),
            QStringList({"Deep cleaning", "Maintenance", "Early check-in", "Late checkout"}));

  const ProfilesById people(QList<Profile>{profile("mila", "manager", "Mila")});
  // In the organisation's own zone no zone name follows the time.
  const QString zone = OrgClock::timezone();
  // The time is made in the organisation's zone, so 14:05 is the wall time there whatever zone the
  // machine runs in.
  const QDateTime at(QDate(2031, 6, 2), QTime(14, 5), QTimeZone(zone.toUtf8()));
  const AppLocalizations& t = uiTexts();
  EXPECT_EQ(checkStampText(checkBy("mila", at), people, zone, t, at.addSecs(3600)), QString("Checked by Mila · 14:05"));
  // Fixed remarks read as a plain check; open ones count the remarks.
  EXPECT_EQ(checkStampText(checkBy("mila", at, CheckVerdict::remarks, "Dust\nBins", true), people, zone, t,
                           at.addSecs(3600)),
            QString("Checked by Mila · 14:05"));
  // Remarks are counted by the lines of the note: "Dust\nBins" makes 2. This check has no fixedAt,
  // which is the one difference from the call above.
  EXPECT_EQ(checkStampText(checkBy("mila", at, CheckVerdict::remarks, "Dust\nBins"), people, zone, t, at.addSecs(3600)),
            QString("Checked · 2 remarks · Mila, 14:05"));
  // A signer no longer among the members; a check of yesterday carries its date.
  EXPECT_EQ(checkStampText(checkBy("gone", at), people, zone, t, at.addDays(1)), QString("Checked by Someone · 2 Jun, 14:05"));
}
