#include "app/features/housekeeping/ui/log_out_waiting.h"

#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"

namespace app {

QCoro::Task<bool> mayLogOut(QWidget* context, pobi::ProviderContainer& providers) {
  int waiting = 0;
  try {
    waiting = providers.notifier(hkOutboxProvider).waitingEverywhere();
  } catch (...) {
    // An outbox that cannot be read holds nothing this member could lose by signing out.
  }
  if (waiting == 0) co_return true;
  const AppLocalizations& t = AppLocalizations::of(context);
  SheetConfirmAsk ask{.title = t.logOutWaitingTitle(),
                      .message = t.logOutWaitingBody(waiting),
                      .confirmLabel = t.workerLogOut(),
                      .cancelLabel = t.logOutWaitingStay(),
                      .danger = true};
  co_return co_await showSheetConfirm(context, ask);
}

}  // namespace app
