/*
 * Turns backend rows for pay periods, adjustments, settlements, balances and audit entries into
 * typed records, then sums balances for display. Each fromJson checks its columns through a
 * JsonRow, so a row with a wrong type is refused, not half loaded. Several columns are read and
 * dropped purely for that check. Money passes through penceFromDb, and the choice between zero and
 * none for a missing sum is made column by column. The period_balance functions work on records
 * already parsed.
 */
#include "app/core/domain/timesheets/data/pay_records.h"

#include "app/core/money/money.h"

#include <QStringList>

namespace app {

namespace {

// For sums where a missing value may count as nothing. Columns where unknown must stay apart from
// zero call penceFromDb directly and keep none.
qint64 penceOrZero(const JsonRow& r, const QString& key) { return penceFromDb(r.value(key)).value_or(0); }

QDate dateColumn(const JsonRow& r, const QString& key) { return PayPeriod::parseDate(r.text(key)); }

}  // namespace

// The words returned here are the ones PayPeriod::fromJson accepts, so the two must change
// together.
QString payPeriodStatusName(PayPeriodStatus v) {
  return v == PayPeriodStatus::locked ? QStringLiteral("locked") : QStringLiteral("unlocked");
}

QString adjustmentDirectionName(AdjustmentDirection v) {
  return v == AdjustmentDirection::bonus ? QStringLiteral("bonus") : QStringLiteral("deduction");
}

// These are the words PayAdjustment::fromJson accepts for kind, where any other word is an error.
QString adjustmentKindName(AdjustmentKind v) {
  return v == AdjustmentKind::amount ? QStringLiteral("amount") : QStringLiteral("percent");
}

// Reads year, month and day from the first three pieces between dashes and ignores further pieces.
// A time attached to the day fails, because that piece is then no longer a number. 30 February
// splits into three good numbers and is caught by the validity check at the end.
QDate PayPeriod::parseDate(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('-'));
  if (pieces.size() < 3) throw RowFormatError("date \"" + text.toStdString() + "\" has no day");
  int parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    parts[i] = pieces[i].toInt(&ok, 10);
    if (!ok) throw RowFormatError("date \"" + text.toStdString() + "\" is not year-month-day");
  }
  const QDate date(parts[0], parts[1], parts[2]);
  if (!date.isValid()) throw RowFormatError("date \"" + text.toStdString() + "\" does not exist");
  return date;
}

// Takes the date as the moment carries it, without converting zones, so the caller must pass a
// time already in the zone the period's days are meant in.
bool PayPeriod::covers(const QDateTime& moment) const { return covers(moment.date()); }

PayPeriod PayPeriod::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_periods row");
  PayPeriod p;
  p.id = r.text(QStringLiteral("id"));
  p.orgId = r.text(QStringLiteral("org_id"));
  p.workerId = r.text(QStringLiteral("worker_id"));
  p.startDate = dateColumn(r, QStringLiteral("start_date"));
  p.endDate = dateColumn(r, QStringLiteral("end_date"));
  // An unknown status is refused because locked periods decide the paid-through date; a silent
  // default would shift where unapproved pay begins.
  const QString status = r.text(QStringLiteral("status"));
  if (status == QLatin1String("locked")) p.status = PayPeriodStatus::locked;
  else if (status == QLatin1String("unlocked")) p.status = PayPeriodStatus::unlocked;
  else r.fail(QStringLiteral("status"), "\"locked\" or \"unlocked\"");
  // The rate, total and net pay stay none when the row has no value, while missing deductions
  // count as zero.
  p.hourlyRateSnapshot = penceFromDb(r.value(QStringLiteral("hourly_rate_snapshot")));
  p.totalMinutes = r.optWholeNumber(QStringLiteral("total_minutes"));
  p.totalPay = penceFromDb(r.value(QStringLiteral("total_pay")));
  p.deductionsTotal = penceOrZero(r, QStringLiteral("deductions_total"));
  p.netPay = penceFromDb(r.value(QStringLiteral("net_pay")));
  p.basisSnapshot = r.optText(QStringLiteral("basis_snapshot"));
  // A breakdown that is missing or not an object is left unset and does not fail the row.
  if (const QJsonValue b = r.value(QStringLiteral("breakdown")); b.isObject()) p.breakdown = b.toObject();
  p.lockedBy = r.optText(QStringLiteral("locked_by"));
  p.lockedAt = r.optInstant(QStringLiteral("locked_at"));
  return p;
}

PayAdjustment PayAdjustment::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_deductions row");
  PayAdjustment a;
  a.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  a.workerId = r.text(QStringLiteral("worker_id"));
  a.workDate = dateColumn(r, QStringLiteral("work_date"));
  // Only the exact wire word is a bonus: anything else takes money away, the safer reading.
  a.direction = r.value(QStringLiteral("direction")) == QJsonValue(QStringLiteral("bonus"))
                    ? AdjustmentDirection::bonus
                    : AdjustmentDirection::deduction;
  const QString kind = r.text(QStringLiteral("kind"));
  if (kind == QLatin1String("amount")) a.kind = AdjustmentKind::amount;
  else if (kind == QLatin1String("percent")) a.kind = AdjustmentKind::percent;
  else r.fail(QStringLiteral("kind"), "\"amount\" or \"percent\"");
  // Neither column is checked against kind, so an "amount" row without an amount still loads, with
  // none in it. The percentage takes the same conversion as money and so has the same scale as the
  // pence.
  a.amount = penceFromDb(r.value(QStringLiteral("amount")));
  a.percent = penceFromDb(r.value(QStringLiteral("percent")));
  a.reason = r.optText(QStringLiteral("reason"));
  a.createdBy = r.optText(QStringLiteral("created_by"));
  (void)r.instant(QStringLiteral("created_at"));
  return a;
}

PaySettlement PaySettlement::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_settlements row");
  PaySettlement s;
  s.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  s.workerId = r.text(QStringLiteral("worker_id"));
  s.periodId = r.optText(QStringLiteral("period_id"));
  s.amount = penceOrZero(r, QStringLiteral("amount"));
  s.paidAt = r.instant(QStringLiteral("paid_at"));
  s.note = r.optText(QStringLiteral("note"));
  (void)r.optText(QStringLiteral("paid_by"));
  return s;
}

PeriodBalance PeriodBalance::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_period_balances row");
  PeriodBalance b;
  (void)r.text(QStringLiteral("period_id"));
  (void)r.text(QStringLiteral("org_id"));
  b.workerId = r.text(QStringLiteral("worker_id"));
  b.startDate = dateColumn(r, QStringLiteral("start_date"));
  b.endDate = dateColumn(r, QStringLiteral("end_date"));
  b.owed = penceOrZero(r, QStringLiteral("owed"));
  b.paid = penceOrZero(r, QStringLiteral("paid"));
  b.remaining = penceOrZero(r, QStringLiteral("remaining"));
  return b;
}

// The worker id is checked but not kept, so whoever calls this has to hold the balance beside its
// worker. The braces fill the struct by position: owed first, then paid.
WorkerPayBalance WorkerPayBalance::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "worker_pay_balances row");
  (void)r.text(QStringLiteral("worker_id"));
  return {penceOrZero(r, QStringLiteral("owed")), penceOrZero(r, QStringLiteral("paid"))};
}

PayPeriodAuditEntry PayPeriodAuditEntry::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_period_audit row");
  PayPeriodAuditEntry e;
  // A missing action becomes an empty text and a missing time stays none, so an incomplete audit
  // entry can still be listed.
  e.action = r.optText(QStringLiteral("action")).value_or(QString());
  e.changedBy = r.optText(QStringLiteral("changed_by"));
  e.changedAt = r.optInstant(QStringLiteral("changed_at"));
  e.note = r.optText(QStringLiteral("note"));
  return e;
}

namespace period_balance {

// Adds up the remaining figure of each row instead of taking paid from owed, so the total follows
// what the backend gave for each period.
PaidSplit paidSplitOf(const QList<PeriodBalance>& balances) {
  PaidSplit s;
  for (const PeriodBalance& b : balances) {
    s.owed += b.owed;
    s.paid += b.paid;
    s.remaining += b.remaining;
  }
  return s;
}

// A worker without any balance row gets none, which callers can tell apart from a split whose sums
// are zero.
std::optional<PaidSplit> paidSplitFor(const QList<PeriodBalance>& balances, const QString& workerId) {
  QList<PeriodBalance> mine;
  for (const PeriodBalance& b : balances)
    if (b.workerId == workerId) mine << b;
  if (mine.isEmpty()) return std::nullopt;
  return paidSplitOf(mine);
}

// Matches a displayed row of days to pay periods. For days 1 to 14, the periods 1 to 7 and 8 to 14
// lie inside and are summed. For days 3 to 5, the period 1 to 7 covers the row. Covering looks
// only at the row's first day, so that period also covers days 5 to 10. A period 5 to 10 against
// days 1 to 7 is neither and is left out.
std::optional<RowSplit> rowSplitFor(const QList<PeriodBalance>& balances, const QString& workerId, const QDate& start,
                                    const QDate& end) {
  QList<PeriodBalance> inside;
  // Points into the caller's list, which stays unchanged during the call, and keeps the first
  // match in list order.
  const PeriodBalance* covering = nullptr;
  for (const PeriodBalance& b : balances) {
    if (b.workerId != workerId) continue;
    if (b.startDate >= start && b.endDate <= end) inside << b;
    else if (!covering && b.startDate <= start && b.endDate >= start) covering = &b;
  }
  // Periods inside the row win over a covering one, and no single period is then named in the
  // result.
  if (!inside.isEmpty()) return RowSplit{std::nullopt, paidSplitOf(inside)};
  // The sums are those of the full covering period, not a share for the row's days, so the period
  // is returned with them.
  if (covering) return RowSplit{*covering, paidSplitOf({*covering})};
  return std::nullopt;
}

}  // namespace period_balance

}  // namespace app
