// Organisation time: zone changes, conversions across daylight-saving changes, day boundaries and the
// organisation's date on a hand-driven clock.
#include "app/core/time/follow_today.h"
#include "app/core/time/org_today.h"
#include "app/core/time/timezone_prefill.h"
#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"

#include <gtest/gtest.h>

#include "tests/app/core/time/time_test_support.h"

using namespace app;
using timetest::utc;

namespace {

// The text has no offset, so Qt parses it as the machine's local time. Only the calendar fields
// are taken, which keeps the machine's zone out of the result.
WallTime wall(const char* iso) { return WallTime::fieldsOf(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)); }

// Keeps the organisation zone of one test from leaking into the next.
class OrgZoneScope : public ::testing::Test {
 protected:
  // Set before the test as well as after, so that it starts from the default even if a test
  // outside this fixture left another zone.
  void SetUp() override { OrgClock::setTimezone(QString::fromLatin1(kDefaultOrgZone)); }
  void TearDown() override { OrgClock::setTimezone(QString::fromLatin1(kDefaultOrgZone)); }
};

using OrgClockZone = OrgZoneScope;

// setTimezone ignores a name it does not know, including an empty one or a path, and the last good
// zone stays in force. The conversions that are handed a zone throw for an unknown name instead.
TEST_F(OrgClockZone, RefusesUnknownNamesAndKeepsThePreviousZone) {
  EXPECT_EQ(OrgClock::timezone(), "Europe/London");
  OrgClock::setTimezone("Mars/Olympus");
  EXPECT_EQ(OrgClock::timezone(), "Europe/London");
  // A zone other than the default, so that "kept the previous zone" can be told from "fell back to
  // London".
  OrgClock::setTimezone("America/New_York");
  OrgClock::setTimezone("");
  OrgClock::setTimezone("../../etc/passwd");
  EXPECT_EQ(OrgClock::timezone(), "America/New_York");
  EXPECT_THROW((void)OrgClock::toUtcFrom(wall("2025-01-01T09:00:00"), QString("Mars/Olympus")), UnknownTimeZone);
  EXPECT_THROW((void)OrgClock::inZone(utc("2025-01-01T09:00:00"), QString("Mars/Olympus")), UnknownTimeZone);
}

// The label is what follows the last slash, with underscores as spaces; a name without a slash is
// its own label.
TEST(ShortZoneName, LastPieceWithSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"America/New_York", "New York"},
      {"America/Argentina/Buenos_Aires", "Buenos Aires"},
      {"UTC", "UTC"},
      {"Europe/London", "London"},
  };
  for (auto [zone, label] : cases) EXPECT_EQ(shortZoneName(zone), label) << zone;
}

// A wall time skipped by a change-over is read with the offset in force before it: 02:30 in New
// York on 9 March uses UTC-5, giving 07:30 UTC. A time that occurs twice takes the earlier
// instant: 01:30 on 2 November uses UTC-4, giving 05:30 UTC.
TEST(ZoneConversion, WallToInstantAcrossChangeOvers) {
  struct Case {
    const char* zone;
    const char* wall;
    const char* utc;
  } cases[] = {
      {"Europe/London", "2025-07-01T09:00:00", "2025-07-01T08:00:00"},
      {"Europe/London", "2025-01-15T09:00:00", "2025-01-15T09:00:00"},
      // Spring forward: 01:30 does not exist; it reads as 02:30 BST.
      {"Europe/London", "2025-03-30T01:30:00", "2025-03-30T01:30:00"},
      {"Europe/London", "2025-03-30T02:00:00", "2025-03-30T01:00:00"},
      // Fall back: 01:30 happens twice; the first (BST) wins.
      {"Europe/London", "2025-10-26T01:30:00", "2025-10-26T00:30:00"},
      {"Europe/London", "2025-10-26T02:00:00", "2025-10-26T02:00:00"},
      {"America/New_York", "2025-03-09T02:30:00", "2025-03-09T07:30:00"},
      {"America/New_York", "2025-11-02T01:30:00", "2025-11-02T05:30:00"},
      // Ireland keeps winter as its "negative" daylight time in the database.
      {"Europe/Dublin", "2025-07-01T09:00:00", "2025-07-01T08:00:00"},
      {"Europe/Dublin", "2025-12-01T09:00:00", "2025-12-01T09:00:00"},
      // Brazil used to change at midnight: the day began at 01:00.
      {"America/Sao_Paulo", "2018-11-04T00:00:00", "2018-11-04T03:00:00"},
      {"Asia/Kolkata", "2025-01-01T00:00:00", "2024-12-31T18:30:00"},
      {"Australia/Lord_Howe", "2025-01-10T12:00:00", "2025-01-10T01:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrgClock::toUtcFrom(wall(c.wall), QString(c.zone)), utc(c.utc)) << c.zone << " " << c.wall;
  }
}

// This direction has no gaps or doubles, as an instant has exactly one wall time. Two instants can
// share one, though: 00:30 and 01:30 UTC on 26 October both read 01:30 in London, so the later one
// does not survive a round trip through toUtcFrom.
TEST(ZoneConversion, InstantToWallAcrossChangeOvers) {
  struct Case {
    const char* zone;
    const char* utc;
    const char* wall;
  } cases[] = {
      {"Europe/London", "2025-01-15T23:30:00", "2025-01-15T23:30:00"},
      {"Europe/London", "2025-07-15T23:30:00", "2025-07-16T00:30:00"},
      {"Europe/London", "2025-03-30T00:59:59", "2025-03-30T00:59:59"},
      {"Europe/London", "2025-03-30T01:00:00", "2025-03-30T02:00:00"},
      {"Europe/London", "2025-10-26T00:30:00", "2025-10-26T01:30:00"},
      {"Europe/London", "2025-10-26T01:30:00", "2025-10-26T01:30:00"},
      {"America/New_York", "2025-11-02T06:30:00", "2025-11-02T01:30:00"},
      {"Pacific/Kiritimati", "2025-06-01T12:00:00", "2025-06-02T02:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrgClock::inZone(utc(c.utc), QString(c.zone)), wall(c.wall)) << c.zone << " " << c.utc;
    // orgLocal must agree with inZone, and 999 extra microseconds must not show in the wall time.
    EXPECT_EQ(orgLocal(pobi::Instant::fromDateTime(utc(c.utc)).addMicros(999), c.zone), wall(c.wall));
  }
}

// The calls without a zone argument follow the zone set on OrgClock, and follow it again as soon
// as it changes.
TEST_F(OrgClockZone, TheOrganisationZoneDrivesLocalToUtcAndToday) {
  EXPECT_EQ(OrgClock::toUtc(wall("2025-07-01T09:00:00")), utc("2025-07-01T08:00:00"));
  EXPECT_EQ(OrgClock::local(utc("2025-07-15T23:30:00")), wall("2025-07-16T00:30:00"));
  pobi::FakeClock clock(utc("2025-07-15T23:30:00"));
  // While this object lives, the code under test takes its current time from the fake clock.
  pobi::ScopedClock scoped(clock);
  // 23:30 UTC is 00:30 on the 16th in London's summer time, but 19:30 on the 15th in New York, so
  // the same moment has two dates.
  EXPECT_EQ(OrgClock::today(), QDate(2025, 7, 16));
  OrgClock::setTimezone("America/New_York");
  EXPECT_EQ(OrgClock::today(), QDate(2025, 7, 15));
  EXPECT_EQ(OrgClock::zoneLabel(), "New York");
  EXPECT_EQ(OrgClock::zoneLabel(QString("Asia/Ho_Chi_Minh")), "Ho Chi Minh");
  EXPECT_FALSE(OrgClock::toUtcFromOrNull(std::nullopt, std::nullopt).has_value());
  // An absent instant gives an absent result before the zone matters, so even an unknown zone does
  // not throw here.
  EXPECT_FALSE(OrgClock::inZoneOrNull(std::nullopt, QString("Mars/Olympus")).has_value());
}

TEST(OrgDay, DayLengthsAndTheWaitForTheNextMidnight) {
  // A day in the zone runs from its midnight to the next one: 23 or 25 hours on change-over days.
  auto dayHours = [](const char* zone, QDate d) {
    // Both midnights are converted on their own and the instants subtracted. Adding 24 hours to
    // the first would miss the change-over.
    return OrgClock::toUtcFrom(WallTime(d), QString(zone)).secsTo(OrgClock::toUtcFrom(WallTime(d.addDays(1)), QString(zone))) /
           3600.0;
  };
  // London's 30 March runs from 00:00 to 23:00 UTC, as the next midnight is already in summer
  // time.
  EXPECT_EQ(dayHours("Europe/London", QDate(2025, 3, 30)), 23);
  EXPECT_EQ(dayHours("Europe/London", QDate(2025, 10, 26)), 25);
  EXPECT_EQ(dayHours("Europe/London", QDate(2025, 6, 1)), 24);
  // Midnight itself is skipped here. The day starts at 03:00 UTC and ends at 02:00 UTC on the 5th,
  // once the offset has gone from -3 to -2.
  EXPECT_EQ(dayHours("America/Sao_Paulo", QDate(2018, 11, 4)), 23);

  struct Case {
    const char* zone;
    const char* now;
    qint64 waitSeconds;
  } cases[] = {
      {"Europe/London", "2025-07-15T22:59:59", 1},  // 23:59:59 BST
      {"Europe/London", "2025-07-15T23:00:00", 86400},  // exactly midnight: a whole day, never zero
      {"Europe/London", "2025-03-30T00:00:00", 23 * 3600},
      {"Europe/London", "2025-10-25T23:00:00", 25 * 3600},
      {"America/Sao_Paulo", "2018-11-03T15:00:00", 12 * 3600},
      {"Mars/Olympus", "2025-07-15T22:59:59", 1},  // unknown zones count as London
  };
  // The wait is in milliseconds and the table in seconds. For Sao Paulo, 15:00 UTC is noon, and
  // the next day starts at 03:00 UTC, 12 hours on. Unlike the conversions, this call accepts an
  // unknown zone.
  for (const auto& c : cases) EXPECT_EQ(untilNextOrgMidnight(utc(c.now), c.zone), c.waitSeconds * 1000) << c.zone << " " << c.now;
}

// The day is turned into its span of instants and read in the other zone. London's 1 June is 11:00
// on 1 June to 11:00 on 2 June in Auckland, hence two dates. Kiritimati and Pago Pago are 25 hours
// apart, so neither of the two dates is the day asked for.
TEST(OrgDay, ADayOfOneZoneOverlapsTheDaysOfAnotherThatItsHoursFallOn) {
  struct Case {
    const char* zone;
    const char* other;
    QDate day;
    QList<QDate> expected;
  } cases[] = {
      {"Europe/London", "Europe/London", QDate(2025, 3, 30), {QDate(2025, 3, 30)}},  // a 23-hour day
      {"Europe/London", "Europe/Dublin", QDate(2025, 6, 1), {QDate(2025, 6, 1)}},
      {"Europe/London", "Pacific/Auckland", QDate(2025, 6, 1), {QDate(2025, 6, 1), QDate(2025, 6, 2)}},
      {"Pacific/Auckland", "Europe/London", QDate(2024, 2, 29), {QDate(2024, 2, 28), QDate(2024, 2, 29)}},
      {"Pacific/Kiritimati", "Pacific/Pago_Pago", QDate(2025, 1, 1), {QDate(2024, 12, 30), QDate(2024, 12, 31)}},
  };
  // The closing midnight belongs to the next day: a zone compared with itself gives one date, not
  // two.
  for (const Case& c : cases)
    EXPECT_EQ(datesOverlapping(c.day, c.zone, c.other), c.expected) << c.zone << " in " << c.other;
  // An unknown zone throws even when both names are the same, so equal names must not skip the
  // check.
  for (const char* zone : {"Mars/Olympus", "Europe/London"})
    EXPECT_THROW((void)datesOverlapping(QDate(2025, 6, 1), "Mars/Olympus", zone), UnknownTimeZone) << zone;
}

// The clock starts at 22:00 UTC, which is 23:00 in London, one hour before the first midnight.
TEST(OrgDay, TheDateStreamTicksAtEachMidnightUntilCancelled) {
  pobi::FakeClock clock(utc("2025-07-15T22:00:00"));
  pobi::ScopedClock scoped(clock);
  std::vector<QDate> dates;
  {
    auto sub = orgTodayStream("Europe/London").listen([&](const QDate& d) { dates.push_back(d); });
    // Listening alone delivers nothing; the current date arrives once the clock's pending work is
    // flushed.
    EXPECT_TRUE(dates.empty());
    clock.flush();
    // One minute short of midnight, so no date may be added yet.
    clock.advance(59 * 60 * 1000);  // 23:59 BST
    clock.advance(60 * 1000);       // midnight
    // A full day later comes the next date, which shows that the stream sets a new timer after
    // each tick.
    clock.advance(86'400'000);
    EXPECT_EQ(dates, (std::vector<QDate>{QDate(2025, 7, 15), QDate(2025, 7, 16), QDate(2025, 7, 17)}));
  }
  // The subscription ended with the block and must take its midnight timer with it.
  EXPECT_EQ(clock.pendingTimers(), 0);
}

// Worked time is out minus in, less the paused seconds, cut down to whole minutes and held at
// zero. A running shift uses the current time as its end and also loses the open pause: 60 minutes
// since 09:00, less 10 since 09:50, less 5 before that, leaves 45.
TEST(OrgDay, ShiftMinutesAreWholeAndNeverNegative) {
  const auto at = [](const char* iso) { return pobi::Instant::fromDateTime(utc(iso)); };
  const auto in = at("2025-07-01T09:00:00");
  struct Case {
    const char* what;
    std::optional<pobi::Instant> out;
    std::optional<pobi::Instant> pauseStart;
    qint64 pausedSeconds;
    qint64 minutes;
  } cases[] = {
      {"finished", at("2025-07-01T17:30:00"), std::nullopt, 0, 510},
      {"out before in", at("2025-07-01T08:00:00"), std::nullopt, 0, 0},
      {"59 seconds", at("2025-07-01T09:00:59"), std::nullopt, 0, 0},
      {"paused longer than worked", at("2025-07-01T09:10:00"), std::nullopt, 3600, 0},
      {"finished shift ignores a pause start", at("2025-07-01T10:00:00"), at("2025-07-01T09:30:00"), 300, 55},
      // Running since 09:00, now 10:00, paused since 09:50 and 5 minutes before that.
      {"running with a pause", std::nullopt, at("2025-07-01T09:50:00"), 300, 45},
      {"running", std::nullopt, std::nullopt, 0, 60},
  };
  // A finished shift counts only the recorded pause: 09:00 to 10:00 less 300 seconds is 55,
  // although a pause start is present.
  for (const auto& c : cases)
    EXPECT_EQ(shiftDurationMinutes(in, c.out, c.pauseStart, c.pausedSeconds, at("2025-07-01T10:00:00")), c.minutes)
        << c.what;
  pobi::FakeClock clock(utc("2025-07-01T09:30:00"));
  pobi::ScopedClock scoped(clock);
  // With the last argument left out, the current time comes from the scoped clock: 09:00 to 09:30
  // is 30 minutes.
  EXPECT_EQ(shiftDurationMinutes(in, std::nullopt, std::nullopt, 0), 30);
}

// A move happens only when both dates are known, they differ, and the screen shows the old one. An
// empty shown date stands for "on today", so it follows as well.
TEST(FollowOrgToday, MovesOnlyAScreenThatShowsTheOldToday) {
  const QDate d15(2025, 7, 15), d16(2025, 7, 16), d10(2025, 7, 10);
  struct Case {
    std::optional<QDate> previous, next, shown, moved;
  } cases[] = {
      {d15, d16, std::nullopt, d16},
      {d15, d16, d15, d16},
      {d15, d16, d10, std::nullopt},
      {d15, d15, std::nullopt, std::nullopt},
      {std::nullopt, d16, std::nullopt, std::nullopt},
      {d15, std::nullopt, std::nullopt, std::nullopt},
  };
  // An empty result means the screen stays where it is.
  for (const auto& c : cases) EXPECT_EQ(orgTodayMove(c.previous, c.next, c.shown), c.moved);

  // Declared before the provider and the container, because the provider's callback holds it by
  // reference.
  pobi::StreamController<QDate> days;
  const pobi::StreamProvider<QDate> today{"testOrgToday", [&days](pobi::Ref&) { return days.stream(); }};
  pobi::ProviderContainer container;
  std::optional<QDate> shown;
  std::vector<QDate> moves;
  {
    // The shown date is passed as a callback, not a value, so that each new date is judged against
    // what the screen shows at that moment.
    auto sub = followOrgToday(container, today, [&](QDate d) { moves.push_back(d); }, [&] { return shown; });
    // The first date has no predecessor, so it moves nothing.
    days.add(d15);
    days.add(d16);  // a screen on today follows
    shown = d10;
    days.add(QDate(2025, 7, 17));  // the member looks at another day
    // Only the step from the 15th to the 16th moved the screen; at the 17th it was showing the
    // 10th.
    EXPECT_EQ(moves, std::vector<QDate>{d16});
  }
  days.add(QDate(2025, 7, 18));
  EXPECT_EQ(moves.size(), 1u);
}

// An empty member zone counts as none. A zone the member already has is never replaced, and a
// device zone that fails the check gives no suggestion.
TEST(TimezonePrefill, OnlyAKnownDeviceZoneForAMemberWithout) {
  const auto known = [](const QString& z) { return isKnownZone(z); };
  struct Case {
    std::optional<QString> member, device, prefill;
  } cases[] = {
      {std::nullopt, QString("Europe/Paris"), QString("Europe/Paris")},
      {QString(""), QString("Europe/Paris"), QString("Europe/Paris")},
      {QString("Europe/London"), QString("Europe/Paris"), std::nullopt},
      {std::nullopt, QString("Mars/Olympus"), std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(timezoneToPrefill(c.member, c.device, known), c.prefill);
}

}  // namespace
