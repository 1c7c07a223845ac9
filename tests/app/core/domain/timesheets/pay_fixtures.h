/*
 * Builds shifts, plans and pay terms from a few arguments, so that a test spells out little beyond
 * the values it checks. Shifts and plans are made by fromJson from a JSON object, while terms are
 * set directly on a default PayTerms. Everything is inline, so several test sources can include it
 * without duplicate definitions.
 */
#pragma once
// Small builders of clocked and planned shifts for the pay rule tests. Times are UTC texts.
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timesheets/logic/pay_terms.h"

#include <QJsonObject>

namespace paytest {

inline app::Shift clocked(const char* in, const char* out, const char* worker = "w", int pausedSeconds = 0) {
  // Counts up across calls, so each shift gets its own id.
  static int next = 0;
  QJsonObject r{{"id", QStringLiteral("s%1").arg(++next)},
                {"org_id", "o"},
                {"worker_id", worker},
                {"clock_in_at", in},
                {"source", "app"},
                {"created_at", in},
                {"paused_seconds", pausedSeconds},
                {"status", out ? "completed" : "active"}};
  // A null out leaves the shift open: status active and no clock-out time.
  if (out) r.insert("clock_out_at", out);
  return app::Shift::fromJson(r);
}

inline app::PlannedShift planned(const char* start, const char* end, int breakMinutes = 0, const char* worker = "w") {
  static int next = 0;
  QJsonObject r{{"id", QStringLiteral("p%1").arg(++next)},
                {"org_id", "o"},
                {"starts_at", start},
                {"ends_at", end},
                {"break_minutes", breakMinutes}};
  // A null worker leaves the key out, which makes an unassigned plan.
  if (worker) r.insert("worker_id", worker);
  return app::PlannedShift::fromJson(r);
}

inline app::PayTerms hourly(std::optional<qint64> rate) {
  app::PayTerms t;
  t.hourlyRatePence = rate;
  return t;
}

inline app::PayTerms perDay(std::optional<qint64> dayRate, std::optional<int> standard = 480) {
  app::PayTerms t;
  t.basis = app::PayBasis::perDay;
  // No rates for short or extra minutes are set here, so their money follows from the day rate.
  t.dayRatePence = dayRate;
  t.dayStandardMinutes = standard;
  t.underPolicy = app::UnderPolicy::deduct;
  t.overPolicy = app::OverPolicy::pay;
  return t;
}

inline app::PayTerms salary(std::optional<qint64> pence) {
  app::PayTerms t;
  t.basis = app::PayBasis::salary;
  t.salaryPence = pence;
  return t;
}

inline app::PayTerms perFlat() {
  app::PayTerms t;
  t.basis = app::PayBasis::perFlat;
  return t;
}

inline app::PayTermsRow termsFrom(QDate from, app::PayTerms terms) { return {"t", "w", from, terms}; }

inline const QString kZone = QStringLiteral("Europe/London");
// The parse result is dereferenced unchecked, so the text must stay valid.
inline const pobi::Instant kNow = *pobi::Instant::parse("2024-12-01T12:00:00Z");

}  // namespace paytest
