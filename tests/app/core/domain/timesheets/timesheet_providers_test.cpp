// The plain choices the pay providers and screens make: whose profile stands for a worker's pay,
// which locked period covers a day or may be unlocked, and a range's instants across a clock change.
#include "app/core/domain/timesheets/data/timesheet_providers.h"

#include <gtest/gtest.h>

namespace timesheet_providers_test {

using namespace app;
using namespace app::timesheet_providers;

// No name is set: the rules below are checked by id alone.
Profile member(const char* id, bool active = true) {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o"}, {"role", "worker"}, {"active", active}});
}

// The worker and the pay stay at their defaults, so the rules under test must get by on dates and
// status.
PayPeriod period(const char* id, QDate start, QDate end, PayPeriodStatus status = PayPeriodStatus::locked) {
  PayPeriod p;
  p.id = QString::fromLatin1(id);
  p.startDate = start;
  p.endDate = end;
  p.status = status;
  return p;
}

TEST(TimesheetProviderRules, PayProfileIsTheOwnOneElseAnActiveMember) {
  // The signed-in person is left out of this list on purpose. Their profile comes in as a separate
  // argument, while another worker has to be found among the members; if neither gives a profile,
  // the result is empty.
  const QList<Profile> members{member("a"), member("b")};
  EXPECT_EQ(payProfileFor(QString("me"), member("me"), members, "me")->id(), "me") << "not in the list, still own";
  EXPECT_EQ(payProfileFor(QString("me"), member("me"), members, "b")->id(), "b");
  EXPECT_FALSE(payProfileFor(QString("me"), member("me"), members, "gone"));
  EXPECT_FALSE(payProfileFor(QString("me"), std::nullopt, members, "me")) << "own profile not loaded";
}

TEST(TimesheetProviderRules, LockedPeriodsCoverTheirEdgesAndTheLatestMayBeUnlocked) {
  const QDate m1(2024, 3, 1);
  // The unlocked period runs from 1 to 31 March and so ends last. A rule that forgot the status
  // would pick it as the latest and would also find it for every day tried below.
  const QList<PayPeriod> periods{period("open", m1, m1.addDays(30), PayPeriodStatus::unlocked),
                                 period("first", m1, m1.addDays(6)), period("same-end", m1.addDays(3), m1.addDays(6))};
  EXPECT_EQ(unlockablePeriod(periods)->id, "first") << "of two ending together, the first listed";
  EXPECT_FALSE(unlockablePeriod({periods[0]}));
  EXPECT_FALSE(unlockablePeriod({}));
  const struct {
    QDate day;
    // Both edges count: 1 and 7 March are covered, 8 March is not. On 7 March two locked periods
    // match and the first listed wins; 21 March lies only in the unlocked one.
    std::optional<QString> found;
  } cases[] = {{m1, "first"}, {m1.addDays(6), "first"}, {m1.addDays(7), std::nullopt}, {m1.addDays(20), std::nullopt}};
  for (const auto& c : cases) {
    const auto got = lockedPeriodCovering(periods, c.day);
    EXPECT_EQ(got ? std::optional(got->id) : std::nullopt, c.found) << c.day.toString().toStdString();
  }
}

TEST(TimesheetProviderRules, ARangeIsWholeLocalDaysAcrossTheSpringChange) {
  // The end instant is the local midnight after the last day. London moves to UTC+1 on 31 March
  // 2024, so midnight of 1 April is 23:00Z on 31 March, and the range is one hour shorter than 31
  // times 24 hours.
  const auto [a, b] = rangeToUtc(QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("Europe/London"));
  EXPECT_EQ(a.toString(), pobi::Instant::parse(QStringLiteral("2024-03-01T00:00:00Z"))->toString());
  EXPECT_EQ(b.toString(), pobi::Instant::parse(QStringLiteral("2024-03-31T23:00:00Z"))->toString());
  EXPECT_THROW((void)rangeToUtc(QDate(2024, 3, 1), QDate(2024, 3, 2), QStringLiteral("Mars/Base")), UnknownTimeZone);
  // Equal queries must compare equal for use as a key.
  EXPECT_EQ(TimesheetQuery({"w", QDate(2024, 3, 1), QDate(2024, 3, 7)}),
            TimesheetQuery({"w", QDate(2024, 3, 1), QDate(2024, 3, 7)}));
  // A hash does not promise different values for different keys; for this pair it shows that the
  // end date takes part in the hash.
  EXPECT_NE(qHash(TimesheetQuery{"w", QDate(2024, 3, 1), QDate(2024, 3, 7)}),
            qHash(TimesheetQuery{"w", QDate(2024, 3, 1), QDate(2024, 3, 8)}));
}

}  // namespace timesheet_providers_test
