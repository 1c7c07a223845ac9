// The clock's pure rules: the manager's day, the plan that allows a clock-in, what a failed clock-in
// tells the member, punch distances and the words for shifts the backend ended by itself.
#include "app/core/orgs/org_settings.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/domain/timeclock/logic/auto_end_words.h"
#include "app/core/domain/timeclock/logic/punch_distance.h"
#include "app/features/timeclock/logic/clock_day.h"
#include "app/features/timeclock/logic/clock_in_plan.h"
#include "app/features/timeclock/logic/clock_in_rules.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "platform/location/location.h"

#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using timeclocktest::at;

using app::PlannedShift;
using app::Shift;
using pobi::Instant;

// Builds a shift row through the same fromJson path as backend data. A clock-out time also
// switches the status: with out null the row is "active" and has no clock_out_at key, otherwise it
// is "completed". A completed row without a clock-out can't be made here and has to be written by
// hand.
Shift shift(const char* id, const char* worker, const char* in, const char* out = nullptr) {
  QJsonObject r{{"id", id},        {"org_id", "o1"},           {"worker_id", worker}, {"clock_in_at", in},
                {"source", "app"}, {"created_at", in},          {"status", out ? "completed" : "active"}};
  if (out) r.insert("clock_out_at", out);
  return Shift::fromJson(r);
}

// A null worker gives a plan assigned to nobody, and published = false leaves publishedAt empty,
// which makes it a draft. The id comes from the start time, so two plans with the same start share
// an id; the tests therefore tell plans apart by start time.
PlannedShift plan(const char* worker, const char* start, const char* end, bool published = true,
                  const char* missed = nullptr) {
  PlannedShift p{QStringLiteral("p-") + start, "o1", worker ? std::optional<QString>(worker) : std::nullopt,
                 at(start), at(end), std::nullopt, std::nullopt};
  if (published) p.publishedAt = at("2026-03-01T12:00:00Z");
  if (missed) p.missedAt = at(missed);
  return p;
}

// The active flag matters to the missed list, which leaves out a member who is no longer active.
app::Profile member(const char* id, const char* name, bool active = true) {
  return app::Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"full_name", name}, {"active", active}});
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
QStringList ids(const QList<Shift>& shifts) {
  QStringList out;
  for (const Shift& s : shifts) out << s.id();
  return out;
}

TEST(ClockDay, SortsRunningAndFinishedShiftsAndFlagsLongOnes) {
  // The input order differs from both expected orders, so a build that merely kept it would fail.
  // The last row is completed without a clock-out, which the helper can't express.
  const QList<Shift> shifts{
      shift("late", "a", "2026-03-02T10:00:00Z"),
      shift("early", "b", "2026-03-01T18:00:00Z"),
      shift("sixteen", "c", "2026-03-01T18:00:01Z"),
      shift("done-noon", "d", "2026-03-02T08:00:00Z", "2026-03-02T12:00:00Z"),
      shift("done-late", "e", "2026-03-02T07:00:00Z", "2026-03-02T15:00:00Z"),
      Shift::fromJson(QJsonObject{{"id", "done-no-out"}, {"org_id", "o1"}, {"worker_id", "f"},
                                  {"clock_in_at", "2026-03-02T13:00:00Z"}, {"status", "completed"},
                                  {"source", "app"}, {"created_at", "2026-03-02T13:00:00Z"}}),
  };
  // The day is read at 10:00 with a limit of 16 hours. No viewer, plans or members are given,
  // because the running and finished lists need just the shifts.
  const auto day = app::ClockDay::build(QDate(2026, 3, 2), 16, std::nullopt, at("2026-03-02T10:00:00Z"), {}, {},
                                        shifts, "Europe/London");
  // Running shifts stand oldest clock-in first, and a shift begun the evening before still belongs
  // to the day while it runs.
  EXPECT_EQ(ids(day.running()), QStringList({"early", "sixteen", "late"}));
  // Finished shifts go the other way, latest end first: 15:00, then 13:00, then 12:00. The row
  // without a clock-out takes its place by 13:00, its clock-in.
  EXPECT_EQ(ids(day.finished()), QStringList({"done-late", "done-no-out", "done-noon"}));
  // The limit itself counts as long: 18:00:00 to 10:00:00 is exactly 16 hours. One second less,
  // from 18:00:01, does not.
  EXPECT_TRUE(day.isLong(shifts[1])) << "16 h 0 min";
  EXPECT_FALSE(day.isLong(shifts[2])) << "15 h 59 min 59 s";
  EXPECT_EQ(day.longShifts(), 1);
}

TEST(ClockDay, MissedClockInsWaitFifteenMinutesUnlessMarked) {
  // Apart from Amy and Zoe, the members here each have a reason to stay off the list: one is the
  // viewer, one is inactive, one has clocked in that day and one has just a draft plan.
  app::ProfilesById members({member("zoe", "zoe"), member("amy", "Amy"), member("viewer", "Me"),
                             member("gone", "Gone", false), member("came", "Came"), member("draft", "Draft")});
  // Amy's plan starts at 12:00 but carries a missed mark from 08:00, so it needs no waiting. The
  // second "came" plan, at 08:30, starts after that member's shift ended at 08:00 and is still not
  // reported. Zoe's second plan lies on the next day.
  const QList<PlannedShift> plans{
      plan("zoe", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z"),
      plan("amy", "2026-03-02T12:00:00Z", "2026-03-02T17:00:00Z", true, "2026-03-02T08:00:00Z"),
      plan("viewer", "2026-03-02T08:00:00Z", "2026-03-02T10:00:00Z"),
      plan("gone", "2026-03-02T08:00:00Z", "2026-03-02T10:00:00Z"),
      plan("came", "2026-03-02T07:00:00Z", "2026-03-02T08:00:00Z"),
      plan("came", "2026-03-02T08:30:00Z", "2026-03-02T09:00:00Z"),
      plan("draft", "2026-03-02T07:00:00Z", "2026-03-02T08:00:00Z", false),
      plan("zoe", "2026-03-03T01:00:00Z", "2026-03-03T05:00:00Z"),
  };
  const QList<Shift> shifts{shift("c1", "came", "2026-03-02T06:55:00Z", "2026-03-02T08:00:00Z")};
  // Rebuilds the day for another moment over the same plans and shifts, so a difference between
  // two results comes from the time alone. Each entry reads as member id and start time, for
  // example "zoe@09:00".
  auto missedAt = [&](const char* now) {
    QStringList out;
    const auto day = app::ClockDay::build(QDate(2026, 3, 2), 16, QString("viewer"), at(now), plans, members, shifts,
                                          "Europe/London");
    for (const auto& m : day.missed()) out << m.profile.id() + "@" + m.plannedShift.startsAt.toDateTime().toString("HH:mm");
    return out;
  };
  EXPECT_EQ(missedAt("2026-03-02T09:14:59Z"), QStringList({"amy@12:00"})) << "marked missed: listed at once";
  // Zoe's 09:00 start plus fifteen minutes is 09:15:00, and that second is already included. Amy
  // comes first although her plan starts three hours later, so the order is not by start time.
  EXPECT_EQ(missedAt("2026-03-02T09:15:00Z"), QStringList({"amy@12:00", "zoe@09:00"})) << "ordered by name";
}

TEST(ClockInPlan, AllowsFromTheEarlyMinutesUpToTheEnd) {
  // Both assigned plans overlap and the one that starts first is listed second, which shows that
  // the choice does not follow list order. The unassigned and the draft plan run 06:00 to 20:00
  // and would cover all the moments below, so wrongly accepting either would show at once.
  const QList<PlannedShift> plans{plan("w", "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z"),
                                  plan("w", "2026-03-02T08:45:00Z", "2026-03-02T12:00:00Z"),
                                  plan(nullptr, "2026-03-02T06:00:00Z", "2026-03-02T20:00:00Z"),
                                  plan("w", "2026-03-02T06:00:00Z", "2026-03-02T20:00:00Z", false)};
  struct Case {
    const char* now;
    // With 30 early minutes the 08:45 plan opens at 08:15:00 exactly. At 10:00 both plans allow it
    // and the earlier start wins. After 12:00 that plan is over and the 09:00 one takes its place,
    // up to and including 17:00:00.
    const char* startOfPlan;  // nullptr: none allows it
  } cases[] = {{"2026-03-02T08:14:59Z", nullptr},
               {"2026-03-02T08:15:00Z", "08:45"},
               {"2026-03-02T10:00:00Z", "08:45"},
               {"2026-03-02T12:00:01Z", "09:00"},
               {"2026-03-02T17:00:00Z", "09:00"},
               {"2026-03-02T17:00:01Z", nullptr}};
  for (const Case& c : cases) {
    // Both sides become optional strings, so "no plan" and "the wrong plan" fail with readable
    // values.
    const auto allowed = app::planForClockIn(plans, at(c.now), 30);
    EXPECT_EQ(allowed ? std::optional<QString>(allowed->startsAt.toDateTime().toString("HH:mm")) : std::nullopt,
              c.startOfPlan ? std::optional<QString>(c.startOfPlan) : std::nullopt)
        << c.now;
  }
}

TEST(ClockInRules, EachRefusalIsReadByItsCodeAndTellsTheMemberItsOwnWords) {
  using Step = app::ClockInFailureStep;
  const auto en = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  // Wraps a backend error as an exception_ptr, the form clockInFailure takes. Most rows keep the
  // default message, which shows that their code alone decides.
  auto refusal = [](const char* code, const char* message = "refused") {
    return std::make_exception_ptr(pobi::PostgrestException(QString(message), QString(code)));
  };
  // Code and text are set against each other in pairs. The no-plan sentence under P0001 stays
  // unexpected, because words alone don't count. A 23505 is the exception: the code is the same
  // for all unique keys, so the index name in the message separates a shift already running from
  // another duplicate. Steps without words of their own expect an empty message.
  struct Case {
    const char* what;
    std::exception_ptr error;
    Step step;
    bool haptic;
    QString words;
  } cases[] = {
      {"no plan in reach", refusal("SH005", "You have no scheduled shift right now."), Step::noPlan, false,
       en->clockNoPlan()},
      {"an approved pay period", refusal("PL001"), Step::periodLocked, true, en->clockPeriodLocked()},
      {"a shift running already", refusal("SH004"), Step::alreadyRunning, false, {}},
      {"the device found one running", std::make_exception_ptr(app::ShiftStateError("Already clocked in.")),
       Step::refresh, false, {}},
      {"no position in time", std::make_exception_ptr(app::LocationFixUnavailable()), Step::noFix, true,
       en->clockNoFix()},
      {"a position source that fails", std::make_exception_ptr(pobi::PositionError("no source")), Step::noFix, true,
       en->clockNoFix()},
      {"the no-plan words without their code", refusal("P0001", "You have no scheduled shift right now."),
       Step::unexpected, true, {}},
      {"the one-running index's duplicate key",
       refusal("23505", "duplicate key value violates unique constraint \"shifts_one_active_per_worker\""),
       Step::alreadyRunning, false, {}},
      {"another key's duplicate", refusal("23505", "duplicate key value violates unique constraint \"shifts_pkey\""),
       Step::unexpected, true, {}},
      {"an overlap", refusal("SH001"), Step::unexpected, true, {}},
      {"a time-out", std::make_exception_ptr(pobi::TimeoutException(15'000)), Step::unexpected, true, {}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure report, since the three checks below look the same for each row.
    SCOPED_TRACE(c.what);
    const app::ClockInFailure failure = app::clockInFailure(c.error, *en);
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.haptic, c.haptic);
    EXPECT_EQ(failure.message, c.words);
  }
  // A failed switch away from a shift elsewhere is not the clock-in's own refusal.
  EXPECT_EQ(app::clockInOtherFailure(refusal("PL001"), *en).step, Step::unexpected);
  EXPECT_EQ(app::clockInOtherFailure(refusal("SH004"), *en).step, Step::unexpected);
  // A shift state error found on the device still asks for a refresh here, while the backend codes
  // PL001 and SH004 lose the special meaning they have for a plain clock-in.
  EXPECT_EQ(app::clockInOtherFailure(std::make_exception_ptr(app::ShiftStateError("x")), *en).step, Step::refresh);
}

TEST(ClockInRules, PermissionAndPlanSettingsDecideTheWayIn) {
  using app::LocationPermissionResult;
  using app::PermissionStep;
  // Permission while in use is enough to go on with a location. An approximate one leads to its
  // own step, and the two denials and a switched-off service share one explanation.
  const std::pair<LocationPermissionResult, PermissionStep> steps[] = {
      {LocationPermissionResult::granted, PermissionStep::withLocation},
      {LocationPermissionResult::whileInUseOnly, PermissionStep::withLocation},
      {LocationPermissionResult::approximateOnly, PermissionStep::askForPrecise},
      {LocationPermissionResult::deniedRetryable, PermissionStep::explainRefusal},
      {LocationPermissionResult::deniedForever, PermissionStep::explainRefusal},
      {LocationPermissionResult::serviceOff, PermissionStep::explainRefusal},
  };
  for (const auto& [result, step] : steps) EXPECT_EQ(app::permissionStep(result), step) << int(result);

  // Both settings carry the same 45 early minutes, so just the clock_in_needs_plan flag can
  // explain a different answer.
  const auto settings = [](bool needsPlan) {
    return app::OrgSettings::fromJson(
        QJsonObject{{"org_id", "o1"}, {"clock_in_needs_plan", needsPlan}, {"clock_in_early_minutes", 45}});
  };
  const app::OrgSettings asks = settings(true), free = settings(false);
  // The result is the number of early minutes to check a plan with, or nothing when no plan is
  // needed. The second argument is true for those who may pass without one.
  EXPECT_EQ(app::planWindowFor(&asks, false), 45);
  EXPECT_EQ(app::planWindowFor(&asks, true), std::nullopt) << "admins and managers pass without a plan";
  EXPECT_EQ(app::planWindowFor(&free, false), std::nullopt);
  EXPECT_EQ(app::planWindowFor(nullptr, false), std::nullopt) << "settings not read yet check nothing";
}

TEST(PunchDistance, KnownPlacesNearestAndWords) {
  const auto places = app::knownPlacesOf({{0.0, 0.0, "null island"},
                                          {91.0, 0.0, "beyond the pole"},
                                          {51.5, std::nullopt, "no longitude"},
                                          {std::numeric_limits<double>::infinity(), 1.0, "infinite"},
                                          {0.0, 5.0, "on the equator"},
                                          {51.5, -0.12, "London"},
                                          {51.5, -0.12, "London again"}});
  // Three of seven remain. Dropped are 0,0, a latitude over 90, a missing longitude and an
  // infinite latitude. A single zero is fine, as the place on the equator shows, and two places
  // with equal coordinates both stay.
  ASSERT_EQ(places.size(), 3);
  EXPECT_EQ(places[0].name, "on the equator");
  // One degree of latitude on a sphere of radius 6,371 km: 6,371,000 × π / 180 ≈ 111,195 m.
  EXPECT_NEAR(app::distanceMetres(50, 0, 51, 0), 111'195, 1);
  EXPECT_EQ(app::nearestPlace(51.5, -0.1, places)->second.name, "London") << "the first of equals stays";
  // The position asked about is held to the same rule as the places, so 0,0 finds nothing even
  // though valid places exist. An empty list or a missing coordinate also gives no result.
  EXPECT_FALSE(app::nearestPlace(0.0, 0.0, places));
  EXPECT_FALSE(app::nearestPlace(51.5, -0.1, {}));
  EXPECT_FALSE(app::nearestPlace(std::nullopt, -0.1, places));

  const auto en = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  // Below 1000 the label is in whole metres, so 999.4 reads "999 m". From 1000 on it is in
  // kilometres with at most one decimal, and a zero decimal is dropped: 1234 gives "1.2 km",
  // 25,000 gives "25 km".
  struct Case {
    double metres;
    const char* words;
  } cases[] = {{0, "0 m"}, {999.4, "999 m"}, {1000, "1 km"}, {1234, "1.2 km"}, {25'000, "25 km"}, {123456, "123.5 km"}};
  for (const Case& c : cases) EXPECT_EQ(app::distanceLabel(*en, c.metres), c.words) << c.metres;
}

TEST(AutoEndWords, OnlyTheKnownReasonsHaveWords) {
  const auto en = app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en")));
  EXPECT_EQ(app::autoEndReasonLabel(*en, QString("location_unavailable")), "location switched off");
  EXPECT_EQ(app::autoEndReasonLabel(*en, QString("location_approximate")), "approximate location only");
  EXPECT_EQ(app::autoEndReasonLabel(*en, QString("location_permission_downgraded")), "location no longer “Always”");
  EXPECT_EQ(app::autoEndReasonLabel(*en, QString("long_shift")), "Long shift");
  // The match is exact, including case. An unknown or absent reason returns no label at all, so
  // the caller has to handle that case.
  EXPECT_EQ(app::autoEndReasonLabel(*en, QString("LONG_SHIFT")), std::nullopt);
  EXPECT_EQ(app::autoEndReasonLabel(*en, std::nullopt), std::nullopt);
}

}  // namespace
