// Steps and the nearest badges come from the backend's counters alone, so the cards, the watch and the
// sheet agree; rows of an unexpected shape are dropped, not guessed.
#include "app/core/data/json_row.h"
#include "app/core/domain/pride/data/badges.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace app {
namespace {

// An empty object reads as no progress at all, so callers pass at least one counter; the result is
// dereferenced unchecked.
BadgeProgress progress(const QJsonObject& o) { return *BadgeProgress::fromJson(o); }

TEST(Badges, WireNamesAreExactAndRoundTrip) {
  // Going out and back through the wire name must return the same kind, which also shows that no
  // two kinds share a name.
  for (BadgeKind k : badge_kinds::all()) EXPECT_EQ(badge_kinds::fromWire(badge_kinds::wireName(k)), k);
  EXPECT_EQ(badge_kinds::all().size(), badge_kinds::kCount);
  // Matching is case sensitive: the capital F alone makes the name unknown.
  EXPECT_EQ(badge_kinds::fromWire(QStringLiteral("Flats_100")), std::nullopt);
  EXPECT_EQ(badge_kinds::fromWire(QStringLiteral("tasks_given_200")), BadgeKind::tasksGiven200);
  // Planner kinds form a chain of levels in which 200 comes before 500. The flats kinds also
  // differ by a number but stand alone.
  EXPECT_EQ(badge_kinds::levelBefore(BadgeKind::planner500), BadgeKind::planner200);
  EXPECT_EQ(badge_kinds::levelBefore(BadgeKind::flats500), std::nullopt) << "the flats kinds are not levels";
}

TEST(Badges, StepsFollowTheCounters) {
  struct Case {
    const char* what;
    QJsonObject counters;
    BadgeKind kind;
    int value, target;
    double fraction;
  };
  // The day counters are held within 0 and the target, so 400 days give 7 of 7 and -4 gives 0 of
  // 7. Month badges have a moving target: 1 late and 3 on time make 3 of 4, and with no ratings
  // the target is 0 and the fraction 0 instead of a division by zero. The levelled planner counter
  // is capped above only: 230 becomes 200, while -3 stays -3 with a fraction of 0. A count of 41.9
  // loses its decimals and reads 41.
  const std::vector<Case> cases = {
      {"three days in", {{"days_in", 3}}, BadgeKind::firstWeek, 3, 7, 3.0 / 7},
      {"three days of a year", {{"days_in", 3}}, BadgeKind::oneYear, 3, 365, 3.0 / 365},
      {"a week run past", {{"days_in", 400}}, BadgeKind::firstWeek, 7, 7, 1.0},
      {"a year run past", {{"days_in", 400}}, BadgeKind::oneYear, 365, 365, 1.0},
      {"negative days", {{"days_in", -4}}, BadgeKind::firstWeek, 0, 7, 0.0},
      {"no ratings this month", {{"month_ratings", 0}, {"month_five", 0}}, BadgeKind::fiveStarsMonth, 0, 0, 0.0},
      {"more fives than ratings", {{"month_ratings", 4}, {"month_five", 6}}, BadgeKind::fiveStarsMonth, 4, 4, 1.0},
      {"late and on time", {{"month_late", 1}, {"month_on_time", 3}}, BadgeKind::neverLateMonth, 3, 4, 0.75},
      {"flats over time", {{"month_flats_within", 2}, {"month_flats_over", 2}}, BadgeKind::perfectMonth, 2, 4, 0.5},
      {"flats past the target", {{"flats", 130}}, BadgeKind::flats100, 100, 100, 1.0},
      {"a truncated count", {{"flats", 41.9}}, BadgeKind::flats100, 41, 100, 0.41},
      {"planner capped", {{"planned_days", 230}}, BadgeKind::planner200, 200, 200, 1.0},
      {"a negative levelled counter stays", {{"planned_days", -3}}, BadgeKind::planner50, -3, 50, 0.0},
      {"quick answers clamped", {{"quick_answers", 25}}, BadgeKind::quickAnswer, 20, 20, 1.0},
  };
  for (const Case& c : cases) {
    const BadgeStep s = progress(c.counters).stepOf(c.kind);
    EXPECT_EQ(s.value, c.value) << c.what;
    EXPECT_EQ(s.target, c.target) << c.what;
    EXPECT_DOUBLE_EQ(s.fraction(), c.fraction) << c.what;
  }
}

TEST(Badges, NearestKeepsLevelsInOrderAndOnlyWhatAppliesToTheMember) {
  // With 230 planned days, level 200 is full at 200 of 200 and so comes first once 50 is earned.
  // Level 500 stays out until 200 is earned too.
  const BadgeProgress planner = progress({{"planned_days", 230}, {"days_in", 1}});
  QList<BadgeKind> withFifty = planner.nearest({BadgeKind::planner50}, AppRole::manager, false, false);
  EXPECT_EQ(withFifty.first(), BadgeKind::planner200);
  EXPECT_FALSE(withFifty.contains(BadgeKind::planner500));
  // With nothing earned only the lowest level is offered, although the counter has already passed
  // 200.
  QList<BadgeKind> fresh = planner.nearest({}, AppRole::manager, false, false);
  EXPECT_EQ(fresh.first(), BadgeKind::planner50);
  EXPECT_FALSE(fresh.contains(BadgeKind::planner200));

  // Equal fractions keep declaration order.
  const QList<BadgeKind> zero = progress({{"flats", 0}}).nearest({}, AppRole::worker, true, true);
  // Both flats kinds show up together, since neither waits for the other as the planner levels do.
  EXPECT_EQ(zero.mid(0, 3), (QList<BadgeKind>{BadgeKind::firstWeek, BadgeKind::flats100, BadgeKind::flats500}));

  // With both flags off, a worker is left with the two kinds that count days. One day is 1/7 of
  // the week but 1/365 of the year, hence the order.
  const QList<BadgeKind> bare = progress({{"days_in", 1}}).nearest({}, AppRole::worker, false, false);
  EXPECT_EQ(bare, (QList<BadgeKind>{BadgeKind::firstWeek, BadgeKind::oneYear}));

  // The first flag alone brings in the kinds listed below for a manager, but the two about being
  // on time stay out for this role.
  const QList<BadgeKind> office = progress({{"days_in", 1}}).nearest({}, AppRole::manager, true, false);
  EXPECT_FALSE(office.contains(BadgeKind::neverLateMonth));
  EXPECT_FALSE(office.contains(BadgeKind::thirtyOnTime));
  for (BadgeKind k : {BadgeKind::tenInRow, BadgeKind::flats100, BadgeKind::perfectMonth, BadgeKind::quickAnswer})
    EXPECT_TRUE(office.contains(k)) << badge_kinds::wireName(k).toStdString();
  // At 1/7 this badge would otherwise lead the list, so its absence comes from its being earned.
  EXPECT_FALSE(progress({{"days_in", 1}}).nearest({BadgeKind::firstWeek}, AppRole::worker, false, false)
                   .contains(BadgeKind::firstWeek));
}

TEST(Badges, RowsAndCountersReadTolerantlyButNotWrongly) {
  // The row has neither a created_at nor a month, which the first checks rely on.
  const QJsonObject good{{"id", "b1"}, {"user_id", "u1"}, {"badge", "first_week"}, {"earned_on", "2031-02-03"}};
  const std::optional<EarnedBadge> b = EarnedBadge::fromJson(good);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->createdAt.toDateTime().date(), QDate(2031, 2, 3)) << "created at falls back to earned on";
  EXPECT_FALSE(b->month);

  struct Dropped {
    const char* what;
    const char* key;
    QJsonValue value;
  };
  for (const Dropped& d : std::vector<Dropped>{{"an unknown badge", "badge", "First_week"},
                                               {"no id", "id", QJsonValue::Null},
                                               {"no member", "user_id", QJsonValue()},
                                               {"no earned day", "earned_on", "soon"}}) {
    // Each case starts from the good row and changes a single key, so the drop can be put down to
    // that key.
    QJsonObject row = good;
    if (d.value.isUndefined()) row.remove(QString::fromLatin1(d.key));
    else row.insert(QString::fromLatin1(d.key), d.value);
    EXPECT_FALSE(EarnedBadge::fromJson(row)) << d.what;
  }
  QJsonObject numericId = good;
  // A missing or null id drops the row, but an id of the wrong type throws: a broken contract is
  // reported, not hidden as a shorter list.
  numericId.insert(QStringLiteral("id"), 7);
  EXPECT_THROW((void)EarnedBadge::fromJson(numericId), RowFormatError);

  // An empty object and a list both mean no progress, which differs from progress with every
  // counter at zero.
  EXPECT_FALSE(BadgeProgress::fromJson(QJsonObject{}));
  EXPECT_FALSE(BadgeProgress::fromJson(QJsonArray{1}));
  // A counter holding text throws, while a null counter on the next line is accepted and the rest
  // of the object is still read.
  EXPECT_THROW((void)BadgeProgress::fromJson(QJsonObject{{"flats", "many"}}), RowFormatError);
  EXPECT_EQ(progress({{"flats", QJsonValue::Null}, {"joined", "2030-05-06"}}).joined, QDate(2030, 5, 6));
}

}  // namespace
}  // namespace app
