// What is still to be approved: the search's first day, the paid-through date, where unapproved pay
// starts, and the organisation's overview of every active worker.
#include "app/core/domain/timesheets/data/pay_overview_providers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace app;

namespace pay_overview_tests {

// The running Monday-to-Sunday week is 16 to 22 June and the last full one is 9 to 15 June. The
// expected dates below are counted from this day, so moving it means working them out again.
const QDate kToday(2025, 6, 18);  // a Wednesday

Profile member(const char* id, QJsonObject extra = {}) {
  QJsonObject r{{"id", id}, {"org_id", "o"}, {"full_name", id}, {"active", true}, {"pay_basis", "hourly"},
                {"pay_cycle_type", "weeks"}, {"pay_cycle_n", 1}, {"pay_cycle_anchor", "2025-01-06"}};
  // Inserting under a key that is already there replaces its value, so extras can override the
  // defaults: "salaried" swaps the pay basis and "gone" clears the active flag.
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return Profile::fromJson(r);
}

// Periods are locked, that is approved, unless a test says otherwise.
PayPeriod period(const char* worker, QDate s, QDate e, PayPeriodStatus status = PayPeriodStatus::locked) {
  PayPeriod p;
  p.workerId = worker;
  p.startDate = s;
  p.endDate = e;
  p.status = status;
  return p;
}


TEST(PayOverview, SearchStartsAtTheJoinDayButNeverBeyondTheLookBack) {
  struct Case {
    const char* name;
    std::optional<QString> memberSince;
    QDate expected;
  };
  // The look-back is 730 days, which from 18 June 2025 reaches 19 June 2023, since 2024 had a leap
  // day. The five-year member would start in 2020 without that limit.
  const QList<Case> cases{
      {"joined ten days ago", "2025-06-08T12:00:00Z", QDate(2025, 6, 8)},
      {"joined five years ago", "2020-06-18T12:00:00Z", kToday.addDays(-730)},
      {"no join day", std::nullopt, kToday.addDays(-730)},
  };
  for (const Case& c : cases) {
    QJsonObject extra;
    // Without a join day the column is left out of the row altogether, not written as null.
    if (c.memberSince) extra.insert("member_since", *c.memberSince);
    EXPECT_EQ(payJoinDateOf(member("w", extra), kToday), c.expected) << c.name;
  }
  // Having no profile at all falls back to the same look-back as a profile without a join day.
  EXPECT_EQ(payJoinDateOf(std::nullopt, kToday), kToday.addDays(-730));
}

TEST(PayOverview, PaidThroughIsTheLatestLockedEnd) {
  EXPECT_EQ(paidThroughOf({}), std::nullopt);
  EXPECT_EQ(paidThroughOf({period("w", QDate(2025, 6, 2), QDate(2025, 6, 8), PayPeriodStatus::unlocked)}),
            std::nullopt);
  // The unlocked week ends latest, on 8 June, yet doesn't count. Of the two locked ones the later
  // end wins wherever it stands in the list, so the answer is 1 June.
  EXPECT_EQ(paidThroughOf({period("w", QDate(2025, 5, 26), QDate(2025, 6, 1)),
                           period("w", QDate(2025, 6, 2), QDate(2025, 6, 8), PayPeriodStatus::unlocked),
                           period("w", QDate(2025, 5, 19), QDate(2025, 5, 25))}),
            QDate(2025, 6, 1));
}

TEST(PayOverview, UnapprovedPayStartsAfterThePaidThroughDate) {
  const PayCadence weekly(PayCycle::weeks, 1, QDate(2025, 1, 6));
  struct Case {
    const char* name;
    std::optional<QDate> paidThrough;
    QDate expected;
  };
  // The start is the day after the paid-through date, held at the look-back for very old
  // approvals. When today is already paid the start falls on tomorrow, which leaves no unapproved
  // day up to today.
  const QList<Case> cases{
      {"never approved: the running period's first day", std::nullopt, QDate(2025, 6, 16)},
      {"approved through last Sunday", QDate(2025, 6, 15), QDate(2025, 6, 16)},
      {"approved through today: after today", kToday, kToday.addDays(1)},
      {"approved long ago: the look-back", QDate(2022, 1, 1), kToday.addDays(-730)},
  };
  for (const Case& c : cases) EXPECT_EQ(unapprovedFromOf(c.paidThrough, weekly, kToday), c.expected) << c.name;
}

TEST(PayOverview, UnapprovedPayCountsFromTheFirstDayNoApprovalCovers) {
  const QDate from(2025, 6, 2);
  Timesheet approved;
  approved.approved = period("w", from, kToday);
  // A fully approved range gives a known zero, which must stay distinct from the empty amount
  // further down.
  EXPECT_EQ(unapprovedPayOf(approved, from, kToday), (UnapprovedPay{from, 0, kToday}));

  Timesheet partly;
  partly.notApproved = NotApprovedPay{4200, {{QDate(2025, 6, 9), kToday}}};
  // The start moves from 2 June to 9 June, the first day of the uncovered range, and the amount is
  // passed on unchanged.
  EXPECT_EQ(unapprovedPayOf(partly, from, kToday), (UnapprovedPay{QDate(2025, 6, 9), 4200, kToday}));

  Timesheet unknown;
  unknown.notApproved = NotApprovedPay{std::nullopt, {{from, kToday}}};
  // Pay that can't be worked out stays empty, so it can't be mistaken for nothing owed.
  EXPECT_EQ(unapprovedPayOf(unknown, from, kToday), (UnapprovedPay{from, std::nullopt, kToday}));
}

TEST(PayOverview, EveryActiveWorkerGetsCadencePendingAndBalance) {
  const Profile hourly = member("hourly", {{"member_since", "2025-05-01T12:00:00Z"}});
  const Profile idle = member("idle", {{"member_since", "2025-05-01T12:00:00Z"}});
  const Profile salaried = member("salaried", {{"member_since", "2025-05-01T12:00:00Z"}, {"pay_basis", "salary"}});
  const Profile gone = member("gone", {{"active", false}});
  const QList<PayPeriod> periods{period("hourly", QDate(2025, 6, 2), QDate(2025, 6, 8)),
                                 period("gone", QDate(2025, 6, 2), QDate(2025, 6, 8))};
  const QHash<QString, WorkerPayBalance> balances{{"hourly", WorkerPayBalance{5000, 2000}}};
  // The inactive worker has both a locked period and a worked day, so only the active flag can
  // keep them out of the result.
  const QHash<QString, QSet<QDate>> days{{"hourly", {QDate(2025, 6, 4), QDate(2025, 6, 10)}},
                                         {"gone", {QDate(2025, 6, 10)}}};

  const OrgPayOverview o = buildOrgPayOverview({gone, hourly, idle, salaried}, periods, balances, days, kToday, 1);

  EXPECT_EQ(o.workers.size(), 3);
  EXPECT_FALSE(o.workers.contains("gone"));

  const WorkerPayOverview& h = o.workers["hourly"];
  EXPECT_EQ(h.cadence, PayCadence(PayCycle::weeks, 1, QDate(2025, 1, 6)));
  EXPECT_EQ(h.paidThrough, QDate(2025, 6, 8));
  // The approved week holds the 4th; the 10th lies in last week, not approved; this week never counts.
  EXPECT_EQ(h.pending, (QList<DateRange>{{QDate(2025, 6, 10), QDate(2025, 6, 10)}}));
  // Stops the test here if there is no balance, since the next line dereferences it.
  ASSERT_TRUE(h.balance);
  EXPECT_EQ(h.balance->owed, 5000);

  EXPECT_TRUE(o.workers["idle"].pending.isEmpty());
  EXPECT_FALSE(o.workers["idle"].balance.has_value());
  EXPECT_EQ(o.workers["idle"].paidThrough, std::nullopt);

  // Salary is owed for every past week since joining, worked or not.
  const QList<DateRange>& s = o.workers["salaried"].pending;
  ASSERT_FALSE(s.isEmpty());
  // Pending ranges run newest first. The running week from 16 June is left out, so 9 to 15 June
  // leads.
  EXPECT_EQ(s.first(), (DateRange{QDate(2025, 6, 9), QDate(2025, 6, 15)}));
  // The oldest range is cut at the join day: 1 May was a Thursday, and its full week would start
  // on 28 April.
  EXPECT_EQ(s.last().start, QDate(2025, 5, 1));
}

}  // namespace pay_overview_tests
