/*
 * Picks the wording by the member's pay basis, turning a missing amount into a muted line;
 * per-flat pay reads no amount.
 */
#include "app/core/domain/people/logic/pay_line.h"

#include "app/core/money/money.h"
#include "app/l10n/app_localizations.h"

namespace app {

PayLine payLineOf(const AppLocalizations& t, const Profile& m) {
  switch (m.payBasis()) {
    case PayBasis::salary:
      return m.salary() ? PayLine{t.salaryPerPeriod(moneyIn(t, *m.salary()))} : PayLine{t.workersNoSalary(), true};
    case PayBasis::perDay:
      return m.dayRate() ? PayLine{t.ratePerDay(moneyIn(t, *m.dayRate()))} : PayLine{t.workersNoDayRate(), true};
    case PayBasis::perFlat: return PayLine{t.profilePayBasisPerFlat()};
    case PayBasis::hourly: break;
  }
  // Present is not enough here: an hourly rate of 0 falls through to the muted line.
  if (m.hourlyRate() && *m.hourlyRate() > 0) return PayLine{t.ratePerHour(moneyIn(t, *m.hourlyRate()))};
  return PayLine{t.workersNoRate(), true};
}

}  // namespace app
