#pragma once
// How a worker is paid, and the dated changes of it: which terms hold on a date, and a date range
// cut into pieces with one set of terms each.

#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/logic/pay_cadence.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

struct PayTerms {
  PayBasis basis = PayBasis::hourly;
  std::optional<qint64> hourlyRatePence;
  std::optional<qint64> dayRatePence;
  std::optional<int> dayStandardMinutes;
  UnderPolicy underPolicy = UnderPolicy::ignore;
  std::optional<qint64> underRatePence;  // per hour
  OverPolicy overPolicy = OverPolicy::ignore;
  std::optional<qint64> overRatePence;  // per hour
  bool netOverUnder = false;
  std::optional<qint64> salaryPence;  // per pay period of the worker's cadence

  // The member's current terms: the fallback before their first dated change.
  [[nodiscard]] static PayTerms of(const Profile& profile);
  bool operator==(const PayTerms&) const = default;
};

// One row of "pay_terms".
struct PayTermsRow {
  QString id;
  QString workerId;
  QDate effectiveFrom;
  PayTerms terms;

  // Throws RowFormatError when "id", "org_id", "worker_id" or "effective_from" is not text.
  [[nodiscard]] static PayTermsRow fromJson(const QJsonObject& row);
};

struct TermsSegment {
  DateRange range;
  PayTerms terms;
  bool operator==(const TermsSegment&) const = default;
};

class PayTermsTimeline {
 public:
  PayTermsTimeline() = default;
  // One worker's rows, in any order.
  explicit PayTermsTimeline(QList<PayTermsRow> rows);

  [[nodiscard]] const QList<PayTermsRow>& rows() const { return rows_; }
  // None before the first row, or without rows.
  [[nodiscard]] std::optional<PayTerms> on(const QDate& date) const;
  // [from, to] in date order; `fallback` covers the days before the first row.
  [[nodiscard]] QList<TermsSegment> segments(const QDate& from, const QDate& to, const PayTerms& fallback) const;

 private:
  QList<PayTermsRow> rows_;
};

}  // namespace app
