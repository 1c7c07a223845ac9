/*
 * Turns pay figures that are already worked out into one short line of text; it formats and joins
 * but calculates no pay. payFormula describes a live timesheet and hands over to payBasisLine
 * where a rate times a count cannot be written. approvedFormula reads what was stored with the
 * period instead, so it does not follow later changes of rate. An empty optional means there is
 * nothing to say, and the caller is expected to leave the line out. The functions share no state
 * beyond two constant strings.
 */
#include "app/features/timesheets/ui/widgets/pay_lines.h"

#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>

namespace app::pay_lines {

namespace {

const QString kJoin = QStringLiteral(" \u00B7 ");
const QString kMinus = QStringLiteral("\u2212");

// Gives none instead of an empty text, so a caller that tests the optional does not add a blank
// line.
std::optional<QString> joined(const QStringList& pieces) {
  if (pieces.isEmpty()) return std::nullopt;
  return pieces.join(kJoin);
}

// JSON numbers arrive as doubles, and the cast cuts the fraction towards zero: 7.9 gives 7. A
// missing value or a number stored as text gives none, not 0.
std::optional<int> wholeOf(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  return int(v.toDouble());
}

}  // namespace

QString signedMinutes(qint64 minutes) {
  // The sign is written separately and the size is formatted without it: -45 gives the minus sign
  // followed by formatMinutes(45).
  return (minutes < 0 ? kMinus : QStringLiteral("+")) + formatMinutes(minutes < 0 ? -minutes : minutes);
}

std::optional<QString> payBasisLine(const AppLocalizations& t, const Timesheet& ts) {
  if (!ts.result) return std::nullopt;
  const PayResult& r = *ts.result;
  if (ts.basis == PayBasis::perDay) {
    // The days piece is always present, so the list is never empty and can be joined directly
    // below.
    QStringList pieces{t.homeAgeDays(r.daysWorked)};
    const bool netting = r.breakdown.value(QStringLiteral("net_over_under")).toBool(false);
    // Without netting, or with no short and no extra minutes, the two sides stay separate and a
    // side with no pence is left out. With underPence 300 and overPence 0 the line is the days and
    // the short amount.
    if (!netting || (r.underMinutes == 0 && r.overMinutes == 0)) {
      if (r.underPence > 0) pieces << t.tsUnderShort(moneyIn(t, r.underPence));
      if (r.overPence > 0) pieces << t.tsOverShort(moneyIn(t, r.overPence));
    } else {
      std::optional<QString> money;
      // Netting shows one amount at most, and the extra side is tested first. With overPence 0,
      // underPence 250 and netMinutes -30, both the minutes and the money carry a minus sign.
      if (r.overPence >= 1) money = QStringLiteral("+") + moneyIn(t, r.overPence);
      else if (r.underPence >= 1) money = kMinus + moneyIn(t, r.underPence);
      pieces << (money ? t.tsNetShort(signedMinutes(r.netMinutes), *money) : t.tsNetNone(signedMinutes(r.netMinutes)));
    }
    return pieces.join(kJoin);
  }
  if (ts.basis == PayBasis::salary) {
    if (!r.rangeDays || !r.periodDays) return std::nullopt;
    return t.tsSalaryDays(QString::number(*r.rangeDays), QString::number(*r.periodDays));
  }
  return std::nullopt;
}

std::optional<QString> payFormula(const AppLocalizations& t, const Timesheet& ts, std::optional<qint64> dayRate) {
  if (ts.payUnknown()) return std::nullopt;
  // With fewer than two segments the timesheet's own basis and totals describe the pay. From two
  // on, each segment is described under its own terms, and dayRate is not used.
  if (ts.segments.size() < 2) {
    switch (ts.basis) {
      case PayBasis::perDay:
        // Without a rate or a result the line falls back to payBasisLine, which gives none when
        // the result is missing.
        if (dayRate && ts.result) return t.tsPayFormulaDay(moneyIn(t, *dayRate), ts.result->daysWorked);
        return payBasisLine(t, ts);
      case PayBasis::salary:
        return payBasisLine(t, ts);
      case PayBasis::perFlat:
        return t.notifRoundFlats(ts.finishedFlats.value_or(0));
      case PayBasis::hourly:
        if (!ts.hourlyRatePence) return std::nullopt;
        return t.tsPayFormulaHour(moneyIn(t, *ts.hourlyRatePence), formatMinutesClock(ts.totalMinutes));
    }
    return std::nullopt;
  }
  QStringList pieces;
  for (const PaySegment& s : ts.segments) {
    switch (s.terms.basis) {
      case PayBasis::salary:
        // A salary segment shows its gross as a plain amount. A segment without the figures it
        // needs is skipped, and the others still make a line.
        if (s.result && s.result->grossPence) pieces << moneyIn(t, *s.result->grossPence);
        break;
      case PayBasis::perDay:
        if (s.terms.dayRatePence && s.result)
          pieces << t.tsPayFormulaDay(moneyIn(t, *s.terms.dayRatePence), s.result->daysWorked);
        break;
      case PayBasis::perFlat:
        // A flats segment adds its piece even when nothing was counted, as 0 flats.
        pieces << t.notifRoundFlats(s.flatPay ? s.flatPay->flats : 0);
        break;
      case PayBasis::hourly:
        if (s.terms.hourlyRatePence)
          pieces << t.tsPayFormulaHour(moneyIn(t, *s.terms.hourlyRatePence), formatMinutesClock(s.minutes));
        break;
    }
  }
  return joined(pieces);
}

std::optional<QString> approvedFormula(const AppLocalizations& t, const PayPeriod& period) {
  const QJsonObject breakdown = period.breakdown.value_or(QJsonObject());
  const QJsonArray contracts = breakdown.value(QStringLiteral("contracts")).toArray();
  // A missing array reads as empty, so it takes the single-basis path below, as one contract does.
  if (contracts.size() > 1) {
    QStringList pieces;
    for (const QJsonValue& v : contracts) {
      if (!v.isObject()) continue;
      const QJsonObject c = v.toObject();
      const std::optional<qint64> rate = penceFromDb(c.value(QStringLiteral("rate")));
      const std::optional<qint64> gross = penceFromDb(c.value(QStringLiteral("gross")));
      const std::optional<int> minutes = wholeOf(c.value(QStringLiteral("minutes")));
      // An hourly contract lacking its rate or minutes falls back to its gross, like the other
      // bases. With no gross either, it is left out.
      if (c.value(QStringLiteral("basis")).toString() == QStringLiteral("hourly") && rate && minutes)
        pieces << t.tsPayFormulaHour(moneyIn(t, *rate), formatMinutesClock(*minutes));
      else if (gross)
        pieces << moneyIn(t, *gross);
    }
    // When no contract gave a piece, the basis snapshot below still gets its chance.
    if (!pieces.isEmpty()) return pieces.join(kJoin);
  }
  const QString basis = period.basisSnapshot.value_or(QString());
  if (basis == QStringLiteral("per_flat")) {
    const std::optional<int> flats = wholeOf(breakdown.value(QStringLiteral("flats")));
    return flats ? std::optional(t.notifRoundFlats(*flats)) : std::nullopt;
  }
  if (basis == QStringLiteral("per_day")) {
    const std::optional<qint64> rate = penceFromDb(breakdown.value(QStringLiteral("day_rate")));
    const std::optional<int> days = wholeOf(breakdown.value(QStringLiteral("days_worked")));
    return rate && days ? std::optional(t.tsPayFormulaDay(moneyIn(t, *rate), *days)) : std::nullopt;
  }
  // A missing basis is treated as hourly, so the stored rate and minutes can still make a line.
  // Another basis, such as salary, gets none.
  if (!basis.isEmpty() && basis != QStringLiteral("hourly")) return std::nullopt;
  if (!period.hourlyRateSnapshot || !period.totalMinutes) return std::nullopt;
  return t.tsPayFormulaHour(moneyIn(t, *period.hourlyRateSnapshot), formatMinutesClock(*period.totalMinutes));
}

QString payDayLine(const AppLocalizations& t, const PayDay& day, bool markUnplanned) {
  switch (day.kind) {
    case PayDayKind::missed:
      return t.tsDayMissed(formatMinutes(day.expectedMinutes));
    case PayDayKind::planned:
      return t.prideOfPlanned(formatMinutes(day.workedMinutes), formatMinutes(day.expectedMinutes));
    case PayDayKind::unplanned:
      break;
  }
  // Planned and unplanned days share the same wording; the suffix is added only when the caller
  // asks for it.
  QString line = t.prideOfPlanned(formatMinutes(day.workedMinutes), formatMinutes(day.expectedMinutes));
  if (markUnplanned) line += kJoin + t.tsDayUnplanned();
  return line;
}

}  // namespace app::pay_lines
