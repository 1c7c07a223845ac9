/*
 * Prices a date range piece by piece, one piece for each stretch of unchanged terms, and combines
 * the pieces into totals. computeWorkerPay takes the pieces from the timeline, picks the work that
 * falls in each and hands it to the calculation for that basis. A piece that cannot be priced
 * keeps an empty pence, which makes the total unknown while its minutes and counts stay usable.
 * The WorkerPay methods only read the finished segments, and result merges several engine results
 * into one.
 */
#include "app/core/domain/timesheets/logic/pay_segments.h"

#include <QJsonArray>

namespace app {

namespace {

// One unknown makes the sum unknown, so a partial total is never passed off as the full pay.
std::optional<qint64> sumKnown(std::optional<qint64> a, std::optional<qint64> b) {
  if (!a || !b) return std::nullopt;
  return *a + *b;
}

}  // namespace

WorkerPay computeWorkerPay(const QDate& start, const QDate& end, const PayTermsTimeline& timeline,
                           const PayTerms& fallback, const WorkerPayInputs& in, const QString& zone,
                           const pobi::Instant& now) {
  WorkerPay pay;
  for (const TermsSegment& t : timeline.segments(start, end, fallback)) {
    PaySegment seg;
    seg.start = t.range.start;
    seg.end = t.range.end;
    seg.terms = t.terms;
    QList<Shift> mine;
    for (const Shift& s : in.shifts) {
      // This is the same day rule as in computePerDay, so a shift that runs past midnight into new
      // terms is paid wholly under the terms of the day it began.
      const QDate day = dateIn(s.clockInAt(), zone);
      if (day < seg.start || day > seg.end) continue;
      mine << s;
      // Collected for every basis, though only hourly pay is worked out from it.
      seg.minutes += shiftMinutes(s, now);
    }
    switch (t.terms.basis) {
      case PayBasis::hourly:
        // A missing or non-positive rate leaves pence empty, meaning unknown; a valid rate with no
        // minutes gives a known 0.
        if (t.terms.hourlyRatePence && *t.terms.hourlyRatePence >= 1)
          seg.pence = payPence(seg.minutes, t.terms.hourlyRatePence);
        break;
      case PayBasis::perFlat: {
        // Flats are chosen by date alone and workerId is not checked, so the caller must pass only
        // this worker's flats.
        FlatCounts counts;
        for (const FinishedFlat& f : in.flats)
          if (f.date >= seg.start && f.date <= seg.end) counts[f.typeId] += 1;
        seg.flatPay = perFlatPayPence(counts, in.typePrices, in.ownRates);
        // A single unpriced flat makes the pay unknown, while flatPay still holds the money of the
        // priced ones. No flats at all is a known 0.
        if (seg.flatPay->unpriced == 0) seg.pence = seg.flatPay->pence;
        break;
      }
      case PayBasis::perDay:
        // The plans go in unfiltered because computePerDay skips those outside the segment's dates
        // itself.
        seg.result = computePerDay(seg.start, seg.end, mine, in.planned, t.terms, zone, now);
        seg.pence = seg.result->grossPence;
        break;
      case PayBasis::salary:
        if (in.cadence) {
          seg.result = computeSalary(*in.cadence, seg.start, seg.end, t.terms);
          seg.pence = seg.result->grossPence;
        }
        break;
    }
    pay.segments << seg;
  }
  return pay;
}

std::optional<qint64> WorkerPay::grossPence() const {
  // Starts from a known 0, since sumKnown could never recover from an empty start; no segments
  // therefore means 0.
  std::optional<qint64> sum = 0;
  for (const PaySegment& s : segments) sum = sumKnown(sum, s.pence);
  return sum;
}

bool WorkerPay::hasPerFlat() const {
  return std::any_of(segments.begin(), segments.end(),
                     [](const PaySegment& s) { return s.terms.basis == PayBasis::perFlat; });
}

std::optional<int> WorkerPay::finishedFlats() const {
  if (!hasPerFlat()) return std::nullopt;
  int flats = 0;
  for (const PaySegment& s : segments)
    if (s.flatPay) flats += s.flatPay->flats;
  return flats;
}

int WorkerPay::unpricedFlats() const {
  int n = 0;
  for (const PaySegment& s : segments)
    if (s.flatPay) n += s.flatPay->unpriced;
  return n;
}

PayBasis WorkerPay::basis() const { return segments.isEmpty() ? PayBasis::hourly : segments.last().terms.basis; }

std::optional<qint64> WorkerPay::hourlyRatePence() const {
  // The emptiness check is needed as well, because basis answers hourly when there is no last
  // segment to read.
  if (segments.isEmpty() || basis() != PayBasis::hourly) return std::nullopt;
  return segments.last().terms.hourlyRatePence;
}

std::optional<PayResult> WorkerPay::result() const {
  QList<PayResult> results;
  for (const PaySegment& s : segments)
    if (s.result) results << *s.result;
  if (results.isEmpty()) return std::nullopt;
  // A lone result is returned untouched, so its breakdown keeps its full detail and has no
  // "segments" list.
  if (results.size() == 1) return results.front();
  return mergePayResults(results);
}

PayResult mergePayResults(const QList<PayResult>& results) {
  PayResult m;
  m.grossPence = 0;
  m.rangeDays = 0;
  QJsonArray segments;
  for (const PayResult& r : results) {
    m.grossPence = sumKnown(m.grossPence, r.grossPence);
    m.days << r.days;
    m.daysWorked += r.daysWorked;
    m.daysPlanned += r.daysPlanned;
    m.daysUnplanned += r.daysUnplanned;
    m.daysMissed += r.daysMissed;
    m.underMinutes += r.underMinutes;
    m.overMinutes += r.overMinutes;
    m.netMinutes += r.netMinutes;
    m.underPence += r.underPence;
    m.overPence += r.overPence;
    // Per-day results carry no range length, so one of them empties the merged value for good;
    // salary pieces of 15 and 16 days give 31.
    m.rangeDays = (m.rangeDays && r.rangeDays) ? std::optional<int>(*m.rangeDays + *r.rangeDays) : std::nullopt;
    segments.append(r.breakdown);
  }
  if (!results.isEmpty()) m.periodDays = results.front().periodDays;
  QJsonObject& b = m.breakdown;
  // Mixed per-day and salary results are labelled with the last one's basis; each keeps its own
  // inside "segments".
  b.insert("basis", results.isEmpty() ? QJsonValue() : results.last().breakdown.value("basis"));
  b.insert("days_worked", m.daysWorked);
  b.insert("days_planned", m.daysPlanned);
  b.insert("days_unplanned", m.daysUnplanned);
  b.insert("days_missed", m.daysMissed);
  b.insert("under_pence", m.underPence);
  b.insert("over_pence", m.overPence);
  b.insert("segments", segments);
  return m;
}

}  // namespace app
