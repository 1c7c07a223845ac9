#pragma once
// A worker's pay over a date range: cut where the terms change, each piece priced on its own basis.

#include "app/core/domain/timesheets/logic/pay_engine.h"
#include "app/core/domain/timesheets/logic/pay_math.h"

#include <QHash>

namespace app {

// A flat finished by a worker, on the date it was finished.
struct FinishedFlat {
  QDate date;
  std::optional<QString> typeId;
  QString workerId;
};

struct PaySegment {
  QDate start;
  QDate end;
  PayTerms terms;
  qint64 minutes = 0;
  std::optional<qint64> pence;       // none: cannot be worked out
  std::optional<PayResult> result;   // per day and salary
  std::optional<PerFlatPay> flatPay;  // per flat
};

struct WorkerPay {
  QList<PaySegment> segments;  // in date order, without gaps

  // None as soon as one segment's pay is unknown.
  [[nodiscard]] std::optional<qint64> grossPence() const;
  [[nodiscard]] bool hasPerFlat() const;
  // None unless some segment is per flat.
  [[nodiscard]] std::optional<int> finishedFlats() const;
  [[nodiscard]] int unpricedFlats() const;
  // The last segment's; hourly without segments.
  [[nodiscard]] PayBasis basis() const;
  // The last segment's rate, when it is hourly.
  [[nodiscard]] std::optional<qint64> hourlyRatePence() const;
  // The per-day and salary results, merged when there are several.
  [[nodiscard]] std::optional<PayResult> result() const;
};

struct WorkerPayInputs {
  QList<Shift> shifts;
  QList<PlannedShift> planned;  // needed for per-day pay
  QList<FinishedFlat> flats;    // needed for per-flat pay
  QHash<QString, qint64> typePrices;
  std::optional<QHash<QString, qint64>> ownRates;
  std::optional<PayCadence> cadence;  // needed for salary
};

[[nodiscard]] WorkerPay computeWorkerPay(const QDate& start, const QDate& end, const PayTermsTimeline& timeline,
                                         const PayTerms& fallback, const WorkerPayInputs& in, const QString& zone,
                                         const pobi::Instant& now = pobi::Instant::now());

// At least two results; counts and money add up, the breakdowns are listed under "segments".
[[nodiscard]] PayResult mergePayResults(const QList<PayResult>& results);

}  // namespace app
