// Pay records read from backend rows: required columns, money in pence, nulls, and the balance sums.
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/domain/timesheets/logic/pay_terms.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Text that doesn't parse gives an empty object and no error, so a typo in a literal shows up as
// missing columns.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// The row is taken by value, so each caller gets a changed copy and can reuse its own row for the
// next case.
QJsonObject with(QJsonObject row, const QString& key, const QJsonValue& v) {
  row.insert(key, v);
  return row;
}

// A valid locked week with the awkward values built in: fractional minutes and null money columns.
// Tests change one column at a time, so a failure points at that column.
QJsonObject periodRow() {
  return obj(R"({"id":"p1","org_id":"o","worker_id":"w","start_date":"2024-03-04","end_date":"2024-03-10",
    "status":"locked","hourly_rate_snapshot":null,"total_minutes":95.7,"total_pay":null,"deductions_total":null,
    "net_pay":null,"basis_snapshot":"hourly","breakdown":{"a":1},"locked_by":"m","locked_at":"2024-03-11T09:00:00Z",
    "bonuses_total":3,"carried_in":0})");
}

QJsonObject adjustmentRow() {
  return obj(R"({"id":"a1","org_id":"o","worker_id":"w","work_date":"2024-03-05","direction":"bonus",
    "kind":"amount","amount":12,"percent":null,"reason":null,"created_by":"m","created_at":"2024-03-05T10:00:00Z"})");
}

}  // namespace

TEST(PayRecords, PayPeriodColumns) {
  const PayPeriod p = PayPeriod::fromJson(periodRow());
  EXPECT_EQ(p.startDate, QDate(2024, 3, 4));
  EXPECT_EQ(p.status, PayPeriodStatus::locked);
  EXPECT_EQ(p.deductionsTotal, 0) << "a null deductions total is none taken";
  // Null pay stays empty because it means unknown, while the null deductions total above turns
  // into zero.
  EXPECT_FALSE(p.totalPay);
  EXPECT_FALSE(p.netPay);
  EXPECT_FALSE(p.hourlyRateSnapshot);
  // Fractional minutes are cut off, not rounded: 95.7 becomes 95, where rounding would give 96.
  EXPECT_EQ(p.totalMinutes, 95);
  ASSERT_TRUE(p.breakdown);
  EXPECT_EQ(p.breakdown->value("a").toInt(), 1);
  ASSERT_TRUE(p.lockedAt);
  // A breakdown that is not an object is dropped, and the rest of the row is still read.
  EXPECT_FALSE(PayPeriod::fromJson(with(periodRow(), "breakdown", QJsonArray{})).breakdown);
  EXPECT_EQ(PayPeriod::fromJson(with(periodRow(), "status", "unlocked")).status, PayPeriodStatus::unlocked);

  // Each of these fails the whole row.
  const std::pair<const char*, QJsonValue> bad[] = {
      {"status", "archived"},  {"status", QJsonValue::Null}, {"id", QJsonValue::Null},
      {"org_id", 7},           {"start_date", "2024-03"},    {"end_date", "2024-xx-01"},
      {"total_minutes", "95"}, {"locked_at", "yesterday"},   {"basis_snapshot", 3},
      {"locked_by", true},
  };
  // Only one column is wrong in each round, so the throw must come from that column. Minutes given
  // as the text "95" fail here, although money columns elsewhere accept numeric text.
  for (const auto& [key, value] : bad)
    EXPECT_THROW((void)PayPeriod::fromJson(with(periodRow(), key, value)), RowFormatError) << key;
}

TEST(PayRecords, DatesAndCovers) {
  // Month and day need no leading zero, and a further part after another dash is ignored.
  EXPECT_EQ(PayPeriod::parseDate("2024-3-5-extra"), QDate(2024, 3, 5));
  // A time attached to the day is refused, so a timestamp can't pass for a plain date.
  EXPECT_THROW((void)PayPeriod::parseDate("2024-03-05T10:00:00Z"), RowFormatError);
  // The date must exist in the calendar: February 2024 had 29 days.
  EXPECT_THROW((void)PayPeriod::parseDate("2024-02-30"), RowFormatError);
  const PayPeriod p = PayPeriod::fromJson(periodRow());
  // Both ends of the period are inclusive whole days, so the last minute of 10 March is covered
  // and the midnight that follows is not.
  EXPECT_TRUE(p.covers(QDateTime(QDate(2024, 3, 4), QTime(0, 0))));
  EXPECT_TRUE(p.covers(QDateTime(QDate(2024, 3, 10), QTime(23, 59))));
  EXPECT_FALSE(p.covers(QDateTime(QDate(2024, 3, 11), QTime(0, 0))));
}

TEST(PayRecords, AdjustmentMoneyAndWords) {
  struct Case {
    const char* key;
    QJsonValue value;
    std::optional<qint64> amount, percent;
  };
  // Amounts arrive in whole currency units and are kept in pence, so 12.5 becomes 1250. An amount
  // that can't be read as a number is left empty and doesn't fail the row.
  const Case money[] = {
      {"amount", 12, 1200, std::nullopt},
      {"amount", 12.5, 1250, std::nullopt},
      {"amount", "abc", std::nullopt, std::nullopt},
      {"amount", true, std::nullopt, std::nullopt},
  };
  for (const Case& c : money) {
    const PayAdjustment a = PayAdjustment::fromJson(with(adjustmentRow(), c.key, c.value));
    EXPECT_EQ(a.amount, c.amount) << c.key;
  }
  // Percentages are scaled by a hundred in the same way, so "12.5" is stored as 1250. Numeric text
  // is accepted here.
  EXPECT_EQ(PayAdjustment::fromJson(with(adjustmentRow(), "percent", "12.5")).percent, 1250);
  EXPECT_EQ(PayAdjustment::fromJson(adjustmentRow()).direction, AdjustmentDirection::bonus);
  // Only the exact lower-case word "bonus" makes a bonus. A capital letter or a null falls to
  // deduction without an error.
  for (const QJsonValue& d : {QJsonValue("Bonus"), QJsonValue(QJsonValue::Null), QJsonValue("deduction")})
    EXPECT_EQ(PayAdjustment::fromJson(with(adjustmentRow(), "direction", d)).direction, AdjustmentDirection::deduction);
  // The kind is strict, unlike the direction: an unknown word fails the row. It decides whether
  // the amount or the percentage applies.
  EXPECT_THROW((void)PayAdjustment::fromJson(with(adjustmentRow(), "kind", "fixed")), RowFormatError);
  EXPECT_THROW((void)PayAdjustment::fromJson(with(adjustmentRow(), "org_id", QJsonValue::Null)), RowFormatError);
  EXPECT_THROW((void)PayAdjustment::fromJson(with(adjustmentRow(), "created_at", "soon")), RowFormatError);
}

TEST(PayRecords, SettlementBalancesAndAudit) {
  const QJsonObject paid = obj(
      R"({"id":"s","org_id":"o","worker_id":"w","period_id":null,"amount":null,"paid_at":"2024-03-12T08:00:00+01:00",
          "note":null,"paid_by":null})");
  const PaySettlement s = PaySettlement::fromJson(paid);
  EXPECT_EQ(s.amount, 0);
  // The offset is honoured: 08:00 at +01:00 is the instant 07:00 UTC.
  EXPECT_EQ(s.paidAt, *pobi::Instant::parse("2024-03-12T07:00:00Z"));
  EXPECT_THROW((void)PaySettlement::fromJson(with(paid, "paid_at", QJsonValue::Null)), RowFormatError);
  // The payer may be null, as in the row above, but a value of the wrong type still fails.
  EXPECT_THROW((void)PaySettlement::fromJson(with(paid, "paid_by", 4)), RowFormatError);

  const QJsonObject bal = obj(R"({"period_id":"p","org_id":"o","worker_id":"w","start_date":"2024-03-04",
      "end_date":"2024-03-10","owed":"100.50","paid":null,"remaining":100.5})");
  const PeriodBalance b = PeriodBalance::fromJson(bal);
  // Owed comes as the text "100.50" and remaining as the number 100.5, and both must give 10050
  // pence.
  EXPECT_EQ(b.owed, 10050);
  EXPECT_EQ(b.paid, 0);
  EXPECT_EQ(b.remaining, 10050);
  EXPECT_THROW((void)PeriodBalance::fromJson(with(bal, "period_id", QJsonValue::Null)), RowFormatError);

  const WorkerPayBalance wb = WorkerPayBalance::fromJson(obj(R"({"worker_id":"w","owed":7,"paid":null})"));
  EXPECT_EQ(wb.owed, 700);
  EXPECT_EQ(wb.paid, 0);
  // A balance without a worker can't be assigned to anyone, so the whole row is refused.
  EXPECT_THROW((void)WorkerPayBalance::fromJson(obj(R"({"owed":7})")), RowFormatError);

  // A missing action reads as empty text, whereas one of the wrong type throws.
  EXPECT_EQ(PayPeriodAuditEntry::fromJson(obj(R"({"note":"late"})")).action, "");
  EXPECT_THROW((void)PayPeriodAuditEntry::fromJson(obj(R"({"action":1})")), RowFormatError);
}

TEST(PayRecords, BalanceSplits) {
  const auto bal = [](const char* worker, QDate s, QDate e, qint64 owed) {
    // Half of what is owed counts as paid and the rest as remaining, so the two add up even for
    // odd amounts: 5 gives 2 and 3.
    return PeriodBalance{worker, s, e, owed, owed / 2, owed - owed / 2};
  };
  const QDate mar1(2024, 3, 1), mar31(2024, 3, 31);
  // Summing an empty list gives zeros, whereas asking for a worker who has no balances, on the
  // next line, gives no split at all.
  EXPECT_EQ(period_balance::paidSplitOf({}), PaidSplit{});
  EXPECT_FALSE(period_balance::paidSplitFor({bal("x", mar1, mar31, 10)}, "w")) << "no balances is none, not zeros";
  // Only the balances of "w" are added: 10 and 4 owed make 14, with 5 and 2 paid making 7.
  // Counting the one of "x" would give 19.
  EXPECT_EQ(period_balance::paidSplitFor({bal("w", mar1, mar31, 10), bal("x", mar1, mar31, 5), bal("w", mar1, mar31, 4)},
                                         "w"),
            (PaidSplit{14, 7, 7}));

  // Starts before the range, ends inside: that balance with its own split.
  auto r = period_balance::rowSplitFor({bal("w", QDate(2024, 2, 20), QDate(2024, 3, 5), 10)}, "w", mar1, mar31);
  ASSERT_TRUE(r);
  // The covering balance is handed back too, so a caller can tell that the split belongs to a
  // period reaching outside the range asked for.
  ASSERT_TRUE(r->covering);
  EXPECT_EQ(r->split, (PaidSplit{10, 5, 5}));
  // Starts after the first day and ends after the last: nothing.
  EXPECT_FALSE(period_balance::rowSplitFor({bal("w", QDate(2024, 3, 2), QDate(2024, 4, 5), 10)}, "w", mar1, mar31));
  // Inside: no covering balance; the inside ones win over a covering one.
  r = period_balance::rowSplitFor({bal("w", QDate(2024, 2, 20), QDate(2024, 3, 5), 10),
                                   bal("w", QDate(2024, 3, 6), QDate(2024, 3, 12), 4)},
                                  "w", mar1, mar31);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->covering);
  // Just the inside balance counts. Adding the covering one would give 14 owed.
  EXPECT_EQ(r->split, (PaidSplit{4, 2, 2}));
}

TEST(PayTerms, RowReading) {
  const QJsonObject row = obj(R"({"id":"t","org_id":"o","worker_id":"w","effective_from":"2024-03-15",
      "pay_basis":"per_day","hourly_rate":null,"day_rate":"95.00","day_standard_minutes":450.9,
      "under_policy":"deduct","under_rate":12,"over_policy":"PAY","over_rate":null,"salary":null})");
  const PayTermsRow t = PayTermsRow::fromJson(row);
  EXPECT_EQ(t.effectiveFrom, QDate(2024, 3, 15));
  EXPECT_EQ(t.terms.basis, PayBasis::perDay);
  EXPECT_EQ(t.terms.dayRatePence, 9500);
  // Standard minutes are cut to whole ones, so 450.9 becomes 450.
  EXPECT_EQ(t.terms.dayStandardMinutes, 450);
  EXPECT_EQ(t.terms.underPolicy, UnderPolicy::deduct);
  EXPECT_EQ(t.terms.underRatePence, 1200);
  // Policy words are case-sensitive: "PAY" is not recognised and falls back to ignore, so no
  // overtime is paid by accident.
  EXPECT_EQ(t.terms.overPolicy, OverPolicy::ignore);
  // The row has no such column, and a missing flag reads as false.
  EXPECT_FALSE(t.terms.netOverUnder);
  EXPECT_FALSE(t.terms.hourlyRatePence);
  // An unknown basis falls back to hourly and doesn't fail the row. Only the identifying columns
  // and the start date, checked next, are required.
  EXPECT_EQ(PayTermsRow::fromJson(with(row, "pay_basis", "weekly")).terms.basis, PayBasis::hourly);
  for (const char* key : {"id", "org_id", "worker_id", "effective_from"})
    EXPECT_THROW((void)PayTermsRow::fromJson(with(row, key, QJsonValue::Null)), RowFormatError) << key;
}

TEST(PayTerms, FallbackFromTheProfile) {
  const Profile p = Profile::fromJson(obj(R"({"id":"w","org_id":"o","pay_basis":"per_day","hourly_rate":11,
      "day_rate":90,"day_standard_minutes":450,"under_policy":"deduct","under_rate":12,"over_policy":"pay",
      "over_rate":13,"net_over_under":true,"salary":2000})"));
  // Terms built from the profile must carry over each pay column in pence, as these serve when no
  // dated terms apply. The values all differ, so two swapped rates would show.
  const PayTerms t = PayTerms::of(p);
  EXPECT_EQ(t.basis, PayBasis::perDay);
  EXPECT_EQ(t.hourlyRatePence, 1100);
  EXPECT_EQ(t.dayRatePence, 9000);
  EXPECT_EQ(t.dayStandardMinutes, 450);
  EXPECT_EQ(t.underPolicy, UnderPolicy::deduct);
  EXPECT_EQ(t.underRatePence, 1200);
  EXPECT_EQ(t.overPolicy, OverPolicy::pay);
  EXPECT_EQ(t.overRatePence, 1300);
  EXPECT_TRUE(t.netOverUnder);
  EXPECT_EQ(t.salaryPence, 200000);
  // Terms built from nothing are hourly and ignore time over or under.
  EXPECT_EQ(PayTerms{}.basis, PayBasis::hourly);
  EXPECT_EQ(PayTerms{}.underPolicy, UnderPolicy::ignore);
  EXPECT_EQ(PayTerms{}.overPolicy, OverPolicy::ignore);
}
