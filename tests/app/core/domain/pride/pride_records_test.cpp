// Milestones, streaks and birthdays as the pride procedures send them: the next milestone, capped
// steps, streaks that broke today and birthdays on 29 February.
#include "app/core/data/json_row.h"
#include "app/core/domain/pride/data/pride_records.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace app {
namespace {

// The outer object has its two keys even when counts is empty, so the reading yields a value and
// can be dereferenced.
OrgMilestones milestones(const QJsonObject& counts, const QJsonArray& reached = {}) {
  return *OrgMilestones::fromJson(QJsonObject{{"counts", counts}, {"reached", reached}});
}

QJsonObject reachedRow(const char* wire) { return {{"milestone", wire}, {"reached_on", "2031-03-02"}}; }

TEST(PrideRecords, TheNextMilestoneIsTheNearestUnreachedOne) {
  // Against their targets these give people 12 of 10, clock-ins 500 of 1,000 and flats 90 of 100;
  // the cases below rest on those fractions.
  const QJsonObject counts{{"people", 12}, {"clock_ins", 500}, {"flats", 90},
                           {"five_star", 0}, {"clean_days", 0}, {"org_days", 40}};
  // Built from the declared kinds, so a kind added later is marked as reached here without
  // touching the test.
  QJsonArray all;
  for (MilestoneKind k : milestone_kinds::all()) all << reachedRow(milestone_kinds::wireName(k).toLatin1().constData());
  struct Case {
    const char* what;
    OrgMilestones m;
    std::optional<MilestoneKind> next;
  };
  // People 10 is full and leads while unreached. Once it is reached, people 50 stands at 0.24,
  // clock-ins at 0.5 and flats at 0.9, so flats 100 is next. When all are at zero the tie goes to
  // the first declared kind, and with everything reached there is no next one.
  const std::vector<Case> cases = {
      {"a full one first", milestones(counts), MilestoneKind::people10},
      {"then the highest fraction", milestones(counts, {reachedRow("people_10")}), MilestoneKind::flats100},
      {"all at nothing: the first", milestones({}), MilestoneKind::people10},
      {"all reached", milestones(counts, all), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m.next(), c.next) << c.what;

  const OrgMilestones m = milestones(counts);
  EXPECT_EQ(m.stepOf(MilestoneKind::people10), 10) << "never past the target";
  EXPECT_DOUBLE_EQ(m.fractionOf(MilestoneKind::people10), 1.0);
  EXPECT_DOUBLE_EQ(m.fractionOf(MilestoneKind::clockIns1000), 0.5);

  // Counts and reached of the wrong type read as empty, but a wrong type inside counts throws, as
  // the last check of this group shows.
  const auto badCounts = OrgMilestones::fromJson(QJsonObject{{"counts", "many"}, {"reached", "none"}});
  ASSERT_TRUE(badCounts);
  EXPECT_EQ(badCounts->stepOf(MilestoneKind::flats100), 0);
  EXPECT_TRUE(badCounts->reached.isEmpty());
  EXPECT_FALSE(OrgMilestones::fromJson(QJsonObject{}));
  EXPECT_THROW((void)OrgMilestones::fromJson(QJsonObject{{"counts", QJsonObject{{"people", "ten"}}}}), RowFormatError);

  // Unknown kinds and rows without a day are dropped, the date keeps its day only.
  const QList<OrgMilestone> list = OrgMilestone::listFromJson(QJsonArray{
      reachedRow("people_10"), QJsonObject{{"milestone", "people_11"}, {"reached_on", "2031-03-02"}},
      QJsonObject{{"milestone", "clean_30"}}, QJsonObject{{"milestone", "clean_30"}, {"reached_on", "2031-03-04T22:10:00Z"}}});
  // Of four rows two are left: people_11 is no known kind, and the first clean_30 has no day.
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[1], (OrgMilestone{MilestoneKind::clean30, QDate(2031, 3, 4)}));
}

TEST(PrideRecords, StreaksReadTolerantlyAndBreakOnlyOnTheirDay) {
  const auto map = Streak::mapFromJson(QJsonObject{
      {"five_star", QJsonObject{{"current", 0}, {"best", 9}, {"last_on", "2031-03-05"}}},
      {"on_time", QJsonObject{{"current", 4}}},  // no best: dropped
      {"perfect", QJsonObject{{"current", 1}, {"best", 1}}},
  });
  // Only five_star survives. The perfect entry has both its figures, so it is its name that isn't
  // known as a streak.
  ASSERT_EQ(map.size(), 1);
  const Streak s = map.value(StreakKind::fiveStar);
  EXPECT_EQ(s.best, 9);
  EXPECT_EQ(s.monthBest, std::nullopt);
  // A streak broke on a day when its current run is 0 and its last day is that very day; the
  // checks below change one of the two at a time.
  EXPECT_TRUE(s.brokeOn(QDate(2031, 3, 5)));
  EXPECT_FALSE(s.brokeOn(QDate(2031, 3, 6))) << "broke yesterday";
  Streak running = s;
  running.current = 2;
  EXPECT_FALSE(running.brokeOn(QDate(2031, 3, 5))) << "still running";
  EXPECT_TRUE(Streak::mapFromJson(QJsonArray{}).isEmpty());
  // A missing figure drops the streak, a figure sent as text throws.
  EXPECT_THROW((void)Streak::mapFromJson(QJsonObject{{"on_time", QJsonObject{{"current", "4"}, {"best", 4}}}}),
               RowFormatError);
}

TEST(PrideRecords, BirthdaysOnTheTwentyNinthAndNames) {
  struct Case {
    QDate today;
    bool shows;
  };
  // In 2031, which has no 29 February, the birthday shows on the 28th and not on 1 March. In the
  // leap year 2032 it shows on the 29th alone, so it doesn't appear twice.
  const QDate leapling(1992, 2, 29);
  for (const Case& c : std::vector<Case>{{QDate(2031, 2, 28), true},
                                         {QDate(2032, 2, 29), true},
                                         {QDate(2032, 2, 28), false},
                                         {QDate(2031, 3, 1), false}})
    EXPECT_EQ(isBirthdayOn(leapling, c.today), c.shows) << c.today.toString(Qt::ISODate).toStdString();
  EXPECT_TRUE(isBirthdayOn(QDate(1990, 7, 4), QDate(2031, 7, 4)));

  // The text "true" doesn't count as consent to show the birthday; a value of the wrong type falls
  // back to hidden.
  const auto b = Birthday::fromJson(QJsonObject{{"date_of_birth", "1992-02-29"}, {"visible", "true"}, {"by_admin", true}});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->dateOfBirth, leapling);
  EXPECT_FALSE(b->visible) << "only the boolean true";
  EXPECT_TRUE(b->byAdmin);
  // An empty object is no record, whereas a null date is a record without a birthday. Callers have
  // to tell the two apart.
  EXPECT_FALSE(Birthday::fromJson(QJsonObject{}));
  EXPECT_EQ(Birthday::fromJson(QJsonObject{{"date_of_birth", QJsonValue::Null}})->dateOfBirth, std::nullopt);

  // Runs of spaces and tabs count as one gap and the ends are trimmed. The initials come from the
  // first two words, not the first and last, so the three words give HM and not HB; the first name
  // keeps its small letter.
  const PrideName name = prideNameOf(QStringLiteral("  hannah \t  mae   brook "));
  EXPECT_EQ(name.first, QStringLiteral("hannah"));
  EXPECT_EQ(name.initials, QStringLiteral("HM"));
  EXPECT_EQ(prideNameOf(QStringLiteral("   ")).initials, QString());
}

}  // namespace
}  // namespace app
