/*
 * Pushes a new clock day screen for the given date and person and completes with the result of
 * that page; without a context widget it completes at once with an empty result.
 */
#include "app/features/timeclock/ui/open_clock_day.h"

#include "app/core/data/providers_of.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/timeclock/ui/admin_clock_day_screen.h"
#include "app/l10n/app_localizations.h"

namespace app {

QCoro::Task<pobi::RouteResult> openClockDay(QWidget* context, QDate date, Profile person) {
  if (!context) co_return pobi::RouteResult{};
  auto* screen = new AdminTodayScreen(ProvidersOf::providers(context), date, std::move(person));
  QCoro::Task<pobi::RouteResult> pushing = pushPage(context, screen, &AppLocalizations::clockCardTitle);
  co_return co_await std::move(pushing);
}

}  // namespace app
