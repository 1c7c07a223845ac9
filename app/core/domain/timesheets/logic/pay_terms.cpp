/*
 * Reads dated pay terms and tells which hold on a date or across a range. The timeline sorts its
 * rows once, on construction, and both on and segments rely on that order. A row holds from its
 * date until a later row replaces it, and before the first row the caller's fallback applies.
 */
#include "app/core/domain/timesheets/logic/pay_terms.h"

#include "app/core/data/json_row.h"
#include "app/core/domain/timesheets/data/pay_records.h"
#include "app/core/money/money.h"

#include <algorithm>

namespace app {

PayTerms PayTerms::of(const Profile& p) {
  // Filled by position, so the order must match the fields of PayTerms; swapping two of the same
  // type, such as the hourly and day rates, would still compile.
  return {p.payBasis(),    p.hourlyRate(), p.dayRate(),      p.dayStandardMinutes(), p.underPolicy(),
          p.underRate(),   p.overPolicy(), p.overRate(),     p.netOverUnder(),       p.salary()};
}

PayTermsRow PayTermsRow::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "pay_terms row");
  PayTermsRow out;
  // The text fields are required; org_id is read only for that check and its value is dropped.
  out.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  out.workerId = r.text(QStringLiteral("worker_id"));
  out.effectiveFrom = PayPeriod::parseDate(r.text(QStringLiteral("effective_from")));
  PayTerms& t = out.terms;
  const QJsonValue basis = r.value(QStringLiteral("pay_basis"));
  // A missing or unknown basis becomes hourly; the policies below likewise fall back to ignore.
  t.basis = basis == QJsonValue(QStringLiteral("per_flat"))  ? PayBasis::perFlat
            : basis == QJsonValue(QStringLiteral("per_day")) ? PayBasis::perDay
            : basis == QJsonValue(QStringLiteral("salary"))  ? PayBasis::salary
                                                             : PayBasis::hourly;
  t.hourlyRatePence = penceFromDb(r.value(QStringLiteral("hourly_rate")));
  t.dayRatePence = penceFromDb(r.value(QStringLiteral("day_rate")));
  t.dayStandardMinutes = r.optWholeNumber(QStringLiteral("day_standard_minutes"));
  t.underPolicy = r.value(QStringLiteral("under_policy")) == QJsonValue(QStringLiteral("deduct")) ? UnderPolicy::deduct
                                                                                                  : UnderPolicy::ignore;
  t.underRatePence = penceFromDb(r.value(QStringLiteral("under_rate")));
  t.overPolicy =
      r.value(QStringLiteral("over_policy")) == QJsonValue(QStringLiteral("pay")) ? OverPolicy::pay : OverPolicy::ignore;
  t.overRatePence = penceFromDb(r.value(QStringLiteral("over_rate")));
  t.netOverUnder = r.flag(QStringLiteral("net_over_under"), false);
  t.salaryPence = penceFromDb(r.value(QStringLiteral("salary")));
  return out;
}

PayTermsTimeline::PayTermsTimeline(QList<PayTermsRow> rows) : rows_(std::move(rows)) {
  // A stable sort keeps rows of the same date in the order given, so the last of them wins in both
  // lookups.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const PayTermsRow& a, const PayTermsRow& b) { return a.effectiveFrom < b.effectiveFrom; });
}

std::optional<PayTerms> PayTermsTimeline::on(const QDate& date) const {
  std::optional<PayTerms> found;
  for (const PayTermsRow& row : rows_) {
    // Stopping here is right only because the rows are sorted; found then holds the latest row on
    // or before the date.
    if (row.effectiveFrom > date) break;
    found = row.terms;
  }
  return found;
}

QList<TermsSegment> PayTermsTimeline::segments(const QDate& from, const QDate& to, const PayTerms& fallback) const {
  QList<TermsSegment> out;
  // This already covers a row that takes effect exactly on from, which is why the loop skips rows
  // up to and including that date.
  PayTerms current = on(from).value_or(fallback);
  QDate start = from;
  for (const PayTermsRow& row : rows_) {
    const QDate f = row.effectiveFrom;
    if (f <= from || f > to) continue;
    // For 1 to 31 May, a row of 10 May closes the piece 1 to 9 May. A second row of 10 May finds f
    // equal to start, so it only replaces the terms and no empty piece appears.
    if (f > start) out << TermsSegment{{start, f.addDays(-1)}, current};
    current = row.terms;
    start = f;
  }
  // The last piece has no later row to close it, so it is added here; the result thus has at least
  // one piece, even without rows.
  out << TermsSegment{{start, to}, current};
  return out;
}

}  // namespace app
