// The planning screens' rules: a calendar day's numbers and bar, month steps, the day builder's
// search, round sizes, who added a place, the lines that date unfinished work, and the day the
// occupancy sheet asks about.
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/logic/day_plan.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/features/housekeeping/ui/screens/admin_day_builder_screen.h"
#include "tests/app/features/housekeeping/hk_test_support.h"

using namespace app;
using namespace hktest;

namespace {

// The flat's id is derived from the place's id, so two places made with "a" stand for the same
// flat "f-a". The test of flats shared between rounds relies on this.
AssignmentFlat flatPlace(const QString& id, const QString& name, std::optional<QString> createdBy = {}) {
  AssignmentFlat p;
  p.id = id;
  p.flatId = QStringLiteral("f-") + id;
  p.flat = Flat::fromJson(QJsonObject{{"id", *p.flatId}, {"org_id", "o"}, {"name", name}});
  p.createdBy = createdBy;
  return p;
}

// A place that is a building has an option id and a label but no flat. Code that sizes or searches
// rounds has to cope with the missing flat.
AssignmentFlat buildingPlace(const QString& id, const QString& label) {
  AssignmentFlat p;
  p.id = id;
  p.buildingOptionId = QStringLiteral("b-") + id;
  p.buildingLabel = label;
  return p;
}

// Places keep the order given. Without a createdBy the round has no known author, which matters to
// addedByName.
DailyAssignment roundOf(const QString& id, const QString& housekeeper, QList<AssignmentFlat> places,
                        std::optional<QString> createdBy = {}) {
  DailyAssignment r;
  r.id = id;
  r.housekeeperId = housekeeper;
  r.flats = std::move(places);
  r.createdBy = createdBy;
  return r;
}

Profile person(const QString& id, const QString& name) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"role", "worker"}, {"full_name", name}});
}

}  // namespace

// Waiting places are work still to come, so they count today and later but not for past days.
// Today, 3 planned and 1 waiting make 4, and 2 finished of 4 give 0.5. In the past, 5 waiting are
// ignored and 3 of 4 give 0.75. A past day with nothing but waiting places has no numbers at all.
TEST(DayPlan, ACalendarDayCountsWaitingPlacesOnlyFromTodayOn) {
  const QDate today(2026, 3, 10);
  struct Case {
    const char* what;
    std::optional<DaySummary> summary;
    QDate date;
    std::optional<MonthStat> stat;
  };
  const Case cases[] = {
      {"no summary", std::nullopt, today, std::nullopt},
      {"future, only waiting", DaySummary{.waiting = 3}, today.addDays(2), MonthStat{.count = 3, .progress = 0}},
      {"today, half done", DaySummary{.flats = 3, .housekeepers = 2, .finished = 2, .waiting = 1}, today,
       MonthStat{.count = 4, .people = 2, .progress = 0.5}},
      {"past, planned only", DaySummary{.flats = 4, .housekeepers = 1, .finished = 3, .waiting = 5}, today.addDays(-1),
       MonthStat{.count = 4, .people = 1, .progress = 0.75}},
      {"past, only waiting", DaySummary{.waiting = 2}, today.addDays(-3), std::nullopt},
      {"nothing at all", DaySummary{}, today.addDays(1), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cleaningStatOf(c.summary, c.date, today), c.stat) << c.what;
}

// Past days are judged and others are not: 0.75 is behind and 1 is done, yet a day that is not
// past reads as ahead even at full progress. A missed day stays missed although its progress is 1.
TEST(DayPlan, BarsReadBrassForCleanedAndRedForLeftUndone) {
  struct Case {
    bool past;
    MonthStat stat;
    MonthBar bar;
  };
  const Case cases[] = {
      {true, {.count = 4, .progress = 0.75}, MonthBar::behind},
      {true, {.count = 4, .progress = 1}, MonthBar::done},
      {true, {.progress = 1, .missed = true}, MonthBar::missed},
      {false, {.count = 2, .progress = 0}, MonthBar::ahead},
      {false, {.count = 6, .people = 1, .progress = 1}, MonthBar::ahead},
  };
  for (const Case& c : cases) EXPECT_EQ(monthBarOf(c.past, c.stat), c.bar) << int(c.bar);
}

// A day outside the month draws the bar a day inside it would draw, at half strength over what lies
// under its dashed frame: tomorrow in the next month with none of its flats finished is no full bar.
TEST(DayPlan, ADayOutsideTheMonthDrawsItsOwnBarFaded) {
  struct Case {
    const char* what;
    QDate outside;
    QDate inside;  // a day inside the month on the same side of today
    MonthStat stat;
  };
  const QDate today(2026, 12, 31);
  const Case cases[] = {
      {"tomorrow, nothing finished", QDate(2027, 1, 1), today, {.count = 6, .people = 1, .progress = 0}},
      {"tomorrow, a third finished", QDate(2027, 1, 1), today, {.count = 6, .people = 1, .progress = 1.0 / 3}},
      {"past, half finished", QDate(2026, 11, 30), QDate(2026, 12, 1), {.count = 4, .people = 2, .progress = 0.5}},
      {"past, all finished", QDate(2026, 11, 30), QDate(2026, 12, 1), {.count = 4, .people = 2, .progress = 1}},
  };
  for (const Case& c : cases) {
    // Both days of a case get the same numbers, so the one inside the month serves as the
    // reference for the faded one. December 2026 begins on a Tuesday and ends on a Thursday, so 30
    // November and 1 January fall into its first and last weeks.
    MonthGrid grid({.statFor = [&](const QDate& d) { return d == c.outside || d == c.inside ? std::optional(c.stat) : std::nullopt; },
                    .days = monthGridDates(QDate(2026, 12, 1)),
                    .month = QDate(2026, 12, 1),
                    .today = today});
    // The grid is never shown, so it needs its size set by hand before grab() can draw it with
    // laid-out cells.
    grid.resize(420, grid.heightForWidth(420));
    const QImage image = grid.grab().toImage();
    const QRect out = grid.cellOf(c.outside)->geometry();
    const QRect in = grid.cellOf(c.inside)->geometry();
    const int y = 8;  // from the cell's foot: the middle of the bar
    // Two samples in each half, so a bar filled to a third or a half is tested both on its filled
    // part and on the rest.
    for (const double at : {0.1, 0.25, 0.75, 0.9}) {
      // Leaves 5 pixels out at each side of the cell. In a cell 60 wide, 0.25 gives 5 + int(50 *
      // 0.25) = 17.
      const int dx = 5 + int((out.width() - 10) * at);
      // Three pixels above the foot lies below the bar, so this is the background alone.
      // QRect::bottom() is the last row inside the rectangle, hence the + 1 to count from the
      // edge.
      const QColor under = image.pixelColor(out.left() + dx, out.bottom() + 1 - 3);
      const QColor own = image.pixelColor(in.left() + dx, in.bottom() + 1 - y);
      const QColor shown = image.pixelColor(out.left() + dx, out.bottom() + 1 - y);
      // Blending and integer division round differently, so each channel may be off by 3. For 200
      // over 100 the expected 150 accepts 147 to 153.
      const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
      EXPECT_TRUE(near(shown.red(), (own.red() + under.red()) / 2) && near(shown.green(), (own.green() + under.green()) / 2) &&
                  near(shown.blue(), (own.blue() + under.blue()) / 2))
          << c.what << " at " << at << ": " << shown.name().toStdString() << " for " << own.name().toStdString()
          << " over " << under.name().toStdString();
    }
  }
}

TEST(DayPlan, MonthsStepAcrossYearEndsAndGridsHoldWholeWeeks) {
  EXPECT_EQ(shiftMonth(QDate(2026, 1, 1), -1), QDate(2025, 12, 1));
  EXPECT_EQ(shiftMonth(QDate(2025, 12, 1), 1), QDate(2026, 1, 1));
  // Steps may exceed a year: month 3 plus 14 is 17, which is May of the next year.
  EXPECT_EQ(shiftMonth(QDate(2026, 3, 1), 14), QDate(2027, 5, 1));
  // June 2026 starts on a Monday: the grid starts on the 1st.
  const QList<QDate> june = monthGridDates(QDate(2026, 6, 1));
  EXPECT_EQ(june.first(), QDate(2026, 6, 1));
  EXPECT_EQ(june.size() % 7, 0);
  // Qt counts Monday as 1 and Sunday as 7. June 2026 ends on a Tuesday, so the grid has to run
  // into July to close the week.
  EXPECT_EQ(june.last().dayOfWeek(), 7);
}

TEST(DayPlan, SearchKeepsWholeRoundsByPersonOrPlace) {
  const auto t = english();
  ProfilesById people(QList<Profile>{person("h1", "Hana"), person("h2", "Ivo")});
  // The third round belongs to someone who is not in the list of people. It must still appear when
  // nothing is searched for.
  const QList<DailyAssignment> rounds{roundOf("r1", "h1", {flatPlace("a", "Rose 1"), flatPlace("b", "Oak 2")}),
                                      roundOf("r2", "h2", {buildingPlace("c", "Tower")}),
                                      roundOf("r3", "gone", {flatPlace("d", "Elm 4")})};
  const auto ids = [&](const QString& q) {
    QStringList out;
    for (const DailyAssignment& r : visibleRounds(rounds, people, q, *t)) out << r.id;
    return out;
  };
  EXPECT_EQ(ids(""), QStringList({"r1", "r2", "r3"}));
  // Surrounding spaces and letter case are ignored, and a match may come from a flat, a person or
  // a building's label.
  EXPECT_EQ(ids(" oak "), QStringList({"r1"}));
  EXPECT_EQ(ids("IVO"), QStringList({"r2"}));
  EXPECT_EQ(ids("tower"), QStringList({"r2"}));
  EXPECT_EQ(ids("nobody"), QStringList());
  // A match on one place keeps its neighbours: searching for Oak 2 still returns the round with
  // Rose 1 in it.
  EXPECT_EQ(visibleRounds(rounds, people, "oak", *t).first().flats.size(), 2);
}

TEST(DayPlan, RoundSizesAndAddedByLines) {
  const auto t = english();
  // A kind with no places is left out of the text, except that an empty round reads as "0 flats"
  // and not as nothing.
  EXPECT_EQ(roundSizeText(roundOf("r", "h", {flatPlace("a", "A"), flatPlace("b", "B"), buildingPlace("c", "C")}), *t),
            "2 flats · 1 building");
  EXPECT_EQ(roundSizeText(roundOf("r", "h", {buildingPlace("a", "A"), buildingPlace("b", "B")}), *t), "2 buildings");
  EXPECT_EQ(roundSizeText(roundOf("r", "h", {}), *t), "0 flats");

  ProfilesById people(QList<Profile>{person("m1", "Mila"), person("m2", "Noor")});
  const DailyAssignment round = roundOf("r", "h", {}, QStringLiteral("m1"));
  // A name is given just when a known person other than the round's author added the place. The
  // author, an unknown id and a missing author each give no name.
  EXPECT_EQ(addedByName(flatPlace("a", "A", QStringLiteral("m1")), round, people), std::nullopt);
  EXPECT_EQ(addedByName(flatPlace("a", "A", QStringLiteral("m2")), round, people), QString("Noor"));
  EXPECT_EQ(addedByName(flatPlace("a", "A", QStringLiteral("stranger")), round, people), std::nullopt);
  EXPECT_EQ(addedByName(flatPlace("a", "A"), round, people), std::nullopt);

  // r1 and r2 share flat "f-a", and r2's housekeeper is unknown, so the fallback "Someone" stands
  // in for the name. Since r3 is the round being edited, its own "f-b" is not reported as taken by
  // others.
  const QList<DailyAssignment> day{roundOf("r1", "m1", {flatPlace("a", "A")}), roundOf("r2", "x", {flatPlace("a", "A")}),
                                   roundOf("r3", "m2", {flatPlace("b", "B")})};
  const QHash<QString, QStringList> others = othersOnDay(day, "r3", people, "Someone");
  EXPECT_EQ(others.value("f-a"), QStringList({"Mila", "Someone"}));
  EXPECT_FALSE(others.contains("f-b"));
}

TEST(DayPlan, UnfinishedWorkIsDatedByLatenessAndOldestDay) {
  const auto t = english();
  const QDate today(2026, 3, 10);
  EXPECT_EQ(lateLabel(today.addDays(-1), today, *t), "Yesterday");
  EXPECT_EQ(lateLabel(today.addDays(-3), today, *t), "3 days ago");
  // Work due today is not late, and lateness cannot be told when today is unknown. Both give an
  // empty text.
  EXPECT_EQ(lateLabel(today, today, *t), "");
  EXPECT_EQ(lateLabel(today.addDays(-3), std::nullopt, *t), "");

  const QDate mon(2026, 3, 9);
  // The wording depends on how many dates there are and whether they agree: none, one, two alike,
  // or more alike. Once they differ, the earliest is named, here 9 March minus 2 days.
  EXPECT_EQ(notDoneLine(*t, {}), "");
  EXPECT_EQ(notDoneLine(*t, {mon}), "From Mon 9 Mar");
  EXPECT_EQ(notDoneLine(*t, {mon, mon}), "Both from Mon 9 Mar");
  EXPECT_EQ(notDoneLine(*t, {mon, mon, mon}), "All from Mon 9 Mar");
  EXPECT_EQ(notDoneLine(*t, {mon, mon.addDays(-2)}), "Oldest from Sat 7 Mar");
}

TEST(DayPlan, TheOccupancySheetAsksAboutTheDayItIsFor) {
  const auto t = english();
  const QDate today(2026, 3, 2);
  // The question and its rows' help lines name the same day.
  struct Case {
    QDate day;
    // Empty while the organisation's today is not known. The last case uses it: even for the same
    // date the sheet then names the date, since it cannot claim "today".
    std::optional<QDate> today;
    const char* want;
    const char* turnover;
    const char* checkin;
  } cases[] = {
      {today, today, "What's happening there today?", "Checkout and a new check-in today",
       "Check-in only — prep for today's arrival"},
      {today.addDays(1), today, "What's happening there tomorrow?", "Checkout and a new check-in tomorrow",
       "Check-in only — prep for tomorrow's arrival"},
      {today.addDays(2), today, "What's happening there on Wed 4 Mar?", "Checkout and a new check-in that day",
       "Check-in only — prep for that day's arrival"},
      {today.addDays(-1), today, "What's happening there on Sun 1 Mar?", "Checkout and a new check-in that day",
       "Check-in only — prep for that day's arrival"},
      {today, std::nullopt, "What's happening there on Mon 2 Mar?", "Checkout and a new check-in that day",
       "Check-in only — prep for that day's arrival"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    EXPECT_EQ(occupancyQuestion(*t, k.day, k.today), QString(k.want));
    EXPECT_EQ(OccupancyX::descriptionOn(Occupancy::turnover, *t, k.day, k.today), QString::fromUtf8(k.turnover));
    EXPECT_EQ(OccupancyX::descriptionOn(Occupancy::checkin, *t, k.day, k.today), QString::fromUtf8(k.checkin));
    // The service help mentions no day, so it must equal the plain text in every case.
    EXPECT_EQ(OccupancyX::descriptionOn(Occupancy::service, *t, k.day, k.today), t->occServiceHelp()) << "no day in it";
  }
}
