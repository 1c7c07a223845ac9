// The week board's rules without views: which shifts stand together on a day, what a clash with time
// off reads, who is away on which day and how that is worded, and the week's summary and totals.
#include "app/core/time/work_clock.h"
#include "app/features/scheduling/logic/week_board_rules.h"
#include "app/l10n/app_localizations.h"

#include "tests/app/features/scheduling/scheduling_test_support.h"


#include <gtest/gtest.h>

namespace {

using namespace app;
using schedtest::at;
using schedtest::planned;
using std::chrono::hours;
using std::chrono::minutes;

const QString kLondon = QStringLiteral("Europe/London");
const QString kNewYork = QStringLiteral("America/New_York");
const AppLocalizations& en() { return AppLocalizations::of(); }

Unavailability entry(const char* worker, const char* start, const char* end, RequestStatus status,
                     UnavailabilityKind kind = UnavailabilityKind::timeOff) {
  Unavailability u;
  u.id = QStringLiteral("u-%1-%2").arg(QString::fromLatin1(worker), QString::fromLatin1(start));
  u.workerId = QString::fromLatin1(worker);
  u.kind = kind;
  u.startsAt = at(start);
  u.endsAt = at(end);
  u.status = status;
  return u;
}

PlannedShift grouped(PlannedShift s, const char* group) {
  s.groupId = QString::fromLatin1(group);
  return s;
}

QStringList idsOf(const QList<QList<PlannedShift>>& groups) {
  QStringList out;
  for (const auto& g : groups) {
    QStringList ids;
    for (const PlannedShift& s : g) ids << s.id;
    out << ids.join(QLatin1Char('+'));
  }
  return out;
}

TEST(WeekBoardRules, ShiftsOfADayAndTheirGroups) {
  OrgClock::setTimezone(kLondon);
  const QList<PlannedShift> week{
      grouped(planned("a", "w1", "2026-03-03T09:00:00Z", "2026-03-03T13:00:00Z"), "g"),
      planned("b", "w2", "2026-03-03T10:00:00Z", "2026-03-03T12:00:00Z"),
      grouped(planned("c", "w3", "2026-03-03T09:00:00Z", "2026-03-03T13:00:00Z"), "g"),
      grouped(planned("d", "w4", "2026-03-03T14:00:00Z", "2026-03-03T18:00:00Z"), "g"),  // same group, other times
      planned("night", "w5", "2026-03-03T22:00:00Z", "2026-03-04T06:00:00Z"),            // stays on its first day
  };
  EXPECT_EQ(idsOf(dayGroups(week, QDate(2026, 3, 3), kLondon, std::nullopt)),
            QStringList({"a+c", "b", "d", "night"}));
  EXPECT_TRUE(dayGroups(week, QDate(2026, 3, 4), kLondon, std::nullopt).isEmpty());
  // Seen from New York the night shift starts on the 3rd at 17:00 and the morning ones at 04:00.
  EXPECT_EQ(idsOf(dayGroups(week, QDate(2026, 3, 3), kNewYork, std::nullopt)).size(), 4);
  // The filter narrows by worker or by colour.
  PlannedShift coloured = planned("e", "w1", "2026-03-03T15:00:00Z", "2026-03-03T16:00:00Z");
  coloured.colour = QStringLiteral("teal");
  const QList<PlannedShift> two{coloured, week[1]};
  EXPECT_EQ(idsOf(dayGroups(two, QDate(2026, 3, 3), kLondon, QStringLiteral("colour:teal"))), QStringList{"e"});
  EXPECT_EQ(idsOf(dayGroups(two, QDate(2026, 3, 3), kLondon, QStringLiteral("worker:w2"))), QStringList{"b"});
  // The whole week at once gives each day what the day alone gives, in either zone and with a filter;
  // a shift of another week is on none of its days.
  QList<PlannedShift> more = week;
  more << coloured << planned("next", "w1", "2026-03-09T09:00:00Z", "2026-03-09T13:00:00Z")
       << planned("late", "w2", "2026-03-09T02:00:00Z", "2026-03-09T06:00:00Z");
  for (const QString& zone : {kLondon, kNewYork})
    for (const std::optional<QString>& filter : {std::optional<QString>(), std::optional<QString>("worker:w1")}) {
      const auto days = weekDayGroups(more, QDate(2026, 3, 2), zone, filter);
      int shown = 0;
      for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(idsOf(days[size_t(i)]), idsOf(dayGroups(more, QDate(2026, 3, 2).addDays(i), zone, filter)))
            << zone.toStdString() << " day " << i;
        shown += int(days[size_t(i)].size());
      }
      EXPECT_GT(shown, 0);
    }
  // At 02:00 on the next Monday in London, it is still Sunday evening in New York.
  EXPECT_EQ(idsOf(weekDayGroups(more, QDate(2026, 3, 2), kNewYork, std::nullopt)[6]), QStringList{"late"});
  EXPECT_TRUE(weekDayGroups(more, QDate(2026, 3, 2), kLondon, std::nullopt)[6].isEmpty());
}

TEST(WeekBoardRules, HoursLines) {
  struct Case {
    const char* start;
    const char* end;
    int breakMinutes;
    const char* line;
  } cases[] = {
      {"2026-03-03T22:00:00Z", "2026-03-04T06:00:00Z", 0, "8h"},
      {"2026-03-03T09:00:00Z", "2026-03-03T16:30:00Z", 30, "7h · 30 min break"},
      {"2026-03-03T09:00:00Z", "2026-03-03T09:30:00Z", 45, "0h · 45 min break"},  // break longer than the shift
      {"2026-03-03T09:00:00Z", "2026-03-03T13:20:00Z", 0, "4.3h"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shiftHoursLine(en(), planned("s", "w", c.start, c.end, c.breakMinutes)), QString::fromUtf8(c.line))
        << c.line;
  }
}

TEST(WeekBoardRules, ClashLineReadsTheEntryThatDecides) {
  OrgClock::setTimezone(kLondon);
  const PlannedShift shift = planned("s", "w1", "2026-03-03T10:00:00Z", "2026-03-03T12:00:00Z");
  using S = RequestStatus;
  using K = UnavailabilityKind;
  const Unavailability asked = entry("w1", "2026-03-03T09:00:00Z", "2026-03-03T17:00:00Z", S::requested);
  const Unavailability off = entry("w1", "2026-03-03T09:00:00Z", "2026-03-03T17:00:00Z", S::approved);
  const Unavailability cantWork = entry("w1", "2026-03-03T08:00:00Z", "2026-03-03T13:00:00Z", S::approved, K::unavailable);
  const Unavailability declined = entry("w1", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", S::declined);
  const Unavailability dayOff = entry("w1", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", S::approved);
  const Unavailability dayAsked = entry("w1", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", S::requested);
  // Midnight to midnight in New York: whole days for its worker, seen from London.
  const Unavailability nyDay = entry("w1", "2026-03-03T05:00:00Z", "2026-03-04T05:00:00Z", S::approved);
  const Unavailability other = entry("w2", "2026-03-03T09:00:00Z", "2026-03-03T17:00:00Z", S::approved);
  struct Case {
    const char* name;
    QList<Unavailability> entries;
    std::optional<QString> line;
  } cases[] = {
      {"nobody away", {}, std::nullopt},
      {"another worker", {other}, std::nullopt},
      {"declined only", {declined}, std::nullopt},
      {"asked, part day", {asked}, QString::fromUtf8("Asked to be off 09:00–17:00")},
      {"asked, whole day", {dayAsked}, QStringLiteral("Asked for this day off")},
      {"time off, part day", {off}, QString::fromUtf8("Off 09:00–17:00")},
      {"time off, whole day", {dayOff}, QStringLiteral("Has this day off")},
      {"asked then approved can't work", {asked, cantWork}, QString::fromUtf8("Can't work 08:00–13:00")},
      {"two approved: the later", {cantWork, off}, QString::fromUtf8("Off 09:00–17:00")},
      {"whole in the worker's zone", {nyDay}, QStringLiteral("Has this day off")},
  };
  QHash<QString, std::optional<QString>> zones{{"w1", kNewYork}};
  for (const Case& c : cases) EXPECT_EQ(clashLine(en(), shift, c.entries, kLondon, zones), c.line) << c.name;
  PlannedShift open = shift;
  open.workerId.reset();
  EXPECT_EQ(clashLine(en(), open, {dayOff}, kLondon, zones), std::nullopt);
}

// Publishing names the drafts that put someone on their time off, by start; published shifts and
// shifts of people who are there are not named, and a long list ends in a count.
TEST(WeekBoardRules, ThePublishQuestionNamesTheDraftsOverTimeOff) {
  OrgClock::setTimezone(kLondon);
  const auto draft = [](PlannedShift s) {
    s.publishedAt.reset();
    return s;
  };
  const ProfilesById people(QList<Profile>{
      Profile::fromJson({{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Hannah Price"}}),
      Profile::fromJson({{"id", "w2"}, {"org_id", "o1"}, {"role", "worker"}, {"full_name", "Harry Cole"}})});
  // Hannah has Thursday 7 and Friday 8 January off; Harry asked for Friday morning.
  const QList<Unavailability> away{
      entry("w1", "2027-01-07T00:00:00Z", "2027-01-09T00:00:00Z", RequestStatus::approved),
      entry("w2", "2027-01-08T08:00:00Z", "2027-01-08T12:00:00Z", RequestStatus::requested)};
  const QList<PlannedShift> week{
      draft(planned("fri", "w1", "2027-01-08T09:00:00Z", "2027-01-08T17:00:00Z")),
      draft(planned("wed", "w1", "2027-01-06T09:00:00Z", "2027-01-06T17:00:00Z")),
      draft(planned("thu", "w1", "2027-01-07T09:00:00Z", "2027-01-07T17:00:00Z")),
      planned("thuPublished", "w1", "2027-01-07T18:00:00Z", "2027-01-07T20:00:00Z"),
      draft(planned("harry", "w2", "2027-01-08T09:00:00Z", "2027-01-08T13:00:00Z")),
      draft(planned("open", nullptr, "2027-01-07T09:00:00Z", "2027-01-07T17:00:00Z")),
  };
  const QString body = en().schedPublishBody();
  // Names stand isolated, so that a Latin name does not turn an Arabic line around.
  const auto named = [](const char* name) { return QChar(0x2068) + QString::fromLatin1(name) + QChar(0x2069); };
  EXPECT_EQ(publishBody(en(), week, away, kLondon, {}, people),
            body + QStringLiteral("\n\n3 of them fall while their worker is away:\n") + named("Hannah Price") +
                QString::fromUtf8(" · Thu 7 Jan · Has this day off\n") + named("Hannah Price") +
                QString::fromUtf8(" · Fri 8 Jan · Has this day off\n") + named("Harry Cole") +
                QString::fromUtf8(" · Fri 8 Jan · Asked to be off 08:00–12:00"));
  EXPECT_EQ(publishBody(en(), week, {}, kLondon, {}, people), body) << "nobody away";
  // Hannah's first `n` half-hours over her two days off.
  const auto many = [&](int n) {
    QList<PlannedShift> drafts;
    for (int day = 7; day <= 8; ++day)
      for (int hour = 6; hour < 10 && drafts.size() < n; ++hour) {
        const auto at = [&](int minute) {
          return QStringLiteral("2027-01-%1T%2:%3:00Z")
              .arg(day, 2, 10, QLatin1Char('0'))
              .arg(hour, 2, 10, QLatin1Char('0'))
              .arg(minute, 2, 10, QLatin1Char('0'))
              .toLatin1();
        };
        drafts << draft(planned(QStringLiteral("d%1-%2").arg(day).arg(hour).toLatin1().constData(), "w1",
                                at(0).constData(), at(30).constData()));
      }
    return drafts;
  };
  // Six are all named; past six the rest are counted.
  const struct {
    int drafts;
    int lines;
    const char* last;
  } lists[] = {
      {6, 9, "Fri 8 Jan"},
      {8, 10, "and 2 more"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.drafts);
    const QStringList lines = publishBody(en(), many(l.drafts), away, kLondon, {}, people).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), l.lines);
    EXPECT_EQ(lines[2], QStringLiteral("%1 of them fall while their worker is away:").arg(l.drafts));
    EXPECT_TRUE(lines.last().contains(QString::fromLatin1(l.last))) << lines.last().toStdString();
  }
}

TEST(WeekBoardRules, WholeDaysAndTheDaysAnEntryIsAwayOn) {
  OrgClock::setTimezone(kLondon);
  using S = RequestStatus;
  struct Whole {
    const char* start;
    const char* end;
    bool whole;
  } wholes[] = {
      {"2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", true},
      {"2026-03-29T00:00:00Z", "2026-03-29T23:00:00Z", true},   // the day the clocks go forward: 23 hours
      {"2026-03-03T00:00:00Z", "2026-03-03T23:59:00Z", false},  // ends before midnight
      {"2026-03-03T00:00:00Z", "2026-03-03T00:00:00Z", false},  // no length
      {"2026-03-03T09:00:00Z", "2026-03-04T09:00:00Z", false},
  };
  for (const Whole& c : wholes)
    EXPECT_EQ(wholeDays(entry("w", c.start, c.end, S::approved), kLondon), c.whole) << c.start << " " << c.end;

  // A Tuesday off in New York, seen from London, blocks Tuesday and Wednesday but counts on Tuesday.
  const Unavailability ny = entry("w1", "2026-03-03T05:00:00Z", "2026-03-04T05:00:00Z", S::approved);
  const QHash<QString, std::optional<QString>> zones{{"w1", kNewYork}};
  EXPECT_EQ(awayEntriesOn({ny}, QDate(2026, 3, 3), kLondon, zones).size(), 1);
  EXPECT_TRUE(awayEntriesOn({ny}, QDate(2026, 3, 4), kLondon, zones).isEmpty());
  // A part day across midnight counts on both days.
  const Unavailability late = entry("w1", "2026-03-03T22:00:00Z", "2026-03-04T02:00:00Z", S::approved);
  EXPECT_EQ(awayEntriesOn({late}, QDate(2026, 3, 3), kLondon, zones).size(), 1);
  EXPECT_EQ(awayEntriesOn({late}, QDate(2026, 3, 4), kLondon, zones).size(), 1);
  // The Sunday before the week, off in New York, reaches into Monday in London but not into its week.
  const Unavailability sunday = entry("w1", "2026-03-01T05:00:00Z", "2026-03-02T05:00:00Z", S::approved);
  EXPECT_TRUE(weekAway({sunday}, QDate(2026, 3, 2), kLondon, zones).isEmpty());
  EXPECT_EQ(weekAway({sunday, ny}, QDate(2026, 3, 2), kLondon, zones).size(), 1);
}

TEST(WeekBoardRules, WhenSomeoneIsAwayReads) {
  OrgClock::setTimezone(kLondon);
  using S = RequestStatus;
  struct Case {
    const char* start;
    const char* end;
    S status;
    const char* when;
  } cases[] = {
      {"2026-03-02T00:00:00Z", "2026-03-04T00:00:00Z", S::approved, "Mon–Tue"},
      {"2026-03-02T00:00:00Z", "2026-03-08T00:00:00Z", S::approved, "Mon–Sat"},
      {"2026-03-02T00:00:00Z", "2026-03-09T00:00:00Z", S::approved, "2 Mar–8 Mar"},
      {"2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", S::approved, "All day"},
      {"2026-03-03T09:00:00Z", "2026-03-03T12:00:00Z", S::approved, "09:00–12:00"},
      {"2026-03-03T09:00:00Z", "2026-03-03T12:00:00Z", S::requested, "Waiting for you"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(awayWhen(en(), entry("w", c.start, c.end, c.status), kLondon, std::nullopt), QString::fromUtf8(c.when))
        << c.when;
  Unavailability rule = entry("w", "2026-03-03T09:00:00Z", "2026-03-03T12:00:00Z", S::approved,
                              UnavailabilityKind::unavailable);
  rule.weekday = 2;
  EXPECT_EQ(awayWhenShort(en(), rule, kLondon, std::nullopt), QString::fromUtf8("Every Tue · 09:00–12:00"));
}

TEST(WeekBoardRules, SummaryAndTotals) {
  OrgClock::setTimezone(kLondon);
  PlannedShift draft = planned("d", "w1", "2026-03-02T09:00:00Z", "2026-03-02T13:00:00Z");
  draft.publishedAt.reset();
  PlannedShift openShift = planned("o", nullptr, "2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z");
  // 48 hours exactly for w2, 48 hours and a minute for w3.
  QList<PlannedShift> week{draft, openShift};
  for (int i = 0; i < 4; ++i) {
    const QString day = QStringLiteral("2026-03-0%1").arg(2 + i);
    PlannedShift a = planned("x", "w2", "2026-03-02T00:00:00Z", "2026-03-02T12:00:00Z");
    a.id = QStringLiteral("w2-%1").arg(i);
    a.startsAt = at(qPrintable(day + "T06:00:00Z"));
    a.endsAt = at(qPrintable(day + "T18:00:00Z"));
    PlannedShift b = a;
    b.id = QStringLiteral("w3-%1").arg(i);
    b.workerId = QStringLiteral("w3");
    if (i == 3) b.endsAt = b.endsAt.addSecs(60);
    week << a << b;
  }
  const WeekSummary s = weekSummaryOf(week, {entry("w4", "2026-03-02T00:00:00Z", "2026-03-03T00:00:00Z", RequestStatus::requested)});
  EXPECT_EQ(s.drafts, 1);
  EXPECT_EQ(s.planned, hours(96) + minutes(1));  // the open shift is not counted
  EXPECT_EQ(s.people, QStringList({"w2", "w3"}));
  EXPECT_EQ(s.awayPeople, 0);
  EXPECT_EQ(s.waiting, 1);
  EXPECT_EQ(publishedHeadline(week), hours(104) + minutes(1));  // but the headline counts it

  const QList<TotalsRow> rows = totalsRowsOf(week, kLondon);
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].workerId, "w3");
  EXPECT_TRUE(rows[0].over());
  EXPECT_EQ(rows[1].workerId, "w2");
  EXPECT_FALSE(rows[1].over());
  EXPECT_EQ(rows[1].days.size(), 4);
  EXPECT_EQ(rows[2].workerId, "w1");  // drafts only
  EXPECT_EQ(rows[2].published, hours(0));
  EXPECT_EQ(rows[2].draft, hours(4));
  EXPECT_TRUE(rows[2].days.isEmpty());
}

TEST(WeekBoardRules, ApprovingASwapAsksAboutAClashFirst) {
  OrgClock::setTimezone(kLondon);
  const QList<PlannedShift> week{planned("s", "w1", "2026-03-03T09:00:00Z", "2026-03-03T17:00:00Z"),
                                 planned("other", "w2", "2026-03-03T16:00:00Z", "2026-03-03T20:00:00Z"),
                                 planned("later", "w3", "2026-03-03T17:00:00Z", "2026-03-03T20:00:00Z")};
  const Unavailability w2off = entry("w2", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z", RequestStatus::approved);
  const Unavailability w4off = entry("w4", "2026-03-03T12:00:00Z", "2026-03-03T13:00:00Z", RequestStatus::requested);
  const Unavailability w5declined = entry("w5", "2026-03-03T12:00:00Z", "2026-03-03T13:00:00Z", RequestStatus::declined);
  const SwapRequest request{.id = "r", .shiftId = "s", .fromWorker = "w1", .toWorker = std::nullopt};
  struct Case {
    const char* taker;
    std::optional<QString> line;
  } cases[] = {
      {"w2", QStringLiteral("Pat already has a shift then.")},  // both hold: the shift is asked about
      {"w3", std::nullopt},                                      // touching ends do not clash
      {"w4", QStringLiteral("Pat is marked unavailable then.")},
      {"w5", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(swapClash(en(), request, c.taker, "Pat", week, {w2off, w4off, w5declined}, kLondon), c.line) << c.taker;
  const SwapRequest elsewhere{.id = "r", .shiftId = "not-this-week", .fromWorker = "w1", .toWorker = std::nullopt};
  EXPECT_EQ(swapClash(en(), elsewhere, "w2", "Pat", week, {w2off}, kLondon), std::nullopt);
}

TEST(WeekBoardRules, ACopyKeepsItsKeyUntilItLands) {
  const QDate week(2026, 3, 9);
  int made = 0;
  const auto newKey = [&made] { return QStringLiteral("k%1").arg(++made); };
  PlannedShift landed = planned("c", "w1", "2026-03-09T09:00:00Z", "2026-03-09T10:00:00Z");
  landed.groupId = QStringLiteral("k1");
  struct Step {
    const char* what;
    bool retry;
    QList<PlannedShift> loaded;
    const char* sent;
  } steps[] = {
      {"first copy", false, {}, "k1"},
      {"retry after a lost answer", true, {}, "k1"},
      {"asked again, the first not landed", false, {}, "k1"},
      {"a retry even once it landed", true, {landed}, "k1"},
      {"asked again once it landed", false, {landed}, "k2"},
  };
  QHash<QDate, QString> keys;
  for (const Step& s : steps) EXPECT_EQ(copyKeyToSend(keys, week, s.retry, s.loaded, newKey), s.sent) << s.what;
  // Another week keeps a key of its own.
  EXPECT_EQ(copyKeyToSend(keys, week.addDays(7), false, {}, newKey), "k3");
  EXPECT_EQ(keys.value(week), "k2");
}

TEST(WeekBoardRules, TimesStayLeftToRightInArabic) {
  const auto ar = lookupAppLocalizations(L10nLocale(QStringLiteral("ar")));
  EXPECT_EQ(ltrRun(*ar, QStringLiteral("09:00")), QString(QChar(0x2066)) + "09:00" + QChar(0x2069));
  EXPECT_EQ(ltrRun(en(), QStringLiteral("09:00")), QStringLiteral("09:00"));
  // A shift into the next day: the weekday stays before its end time.
  const QString friday = QStringLiteral("\u0627\u0644\u062C\u0645\u0639\u0629");
  const QString range = QStringLiteral("22:00 \u2013 ") + friday + QStringLiteral(" 06:00 London");
  const QString kept = QStringLiteral("\u206622:00 \u2013 \u2067") + friday + QStringLiteral("\u2069 06:00 London\u2069");
  EXPECT_EQ(ltrRun(*ar, range), kept);
  // The planner's name is a run of its own in either direction.
  const QString isolated = QString(QChar(0x2068)) + "Max Field" + QChar(0x2069);
  EXPECT_EQ(plannerLine(*ar, QStringLiteral("Max Field")), ar->schedPlannedBy(isolated));
  EXPECT_EQ(plannerLine(en(), QStringLiteral("Max Field")), "Planned by " + isolated);
}

}  // namespace
