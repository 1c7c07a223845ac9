/*
 * Offers edit and delete for one shift of a clock day and carries out the choice. showShiftRowMenu
 * passes an edit to showManualPunchSheet and a delete to deletePunch, and their answer becomes its
 * own. deletePunch asks for a reason, removes the shift and then invalidates that day's shifts;
 * backing out or a failed removal gives false.
 */
#include "app/features/timeclock/ui/shift_row_menu.h"

#include "app/core/data/providers_of.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/features/timeclock/logic/manual_punch.h"
#include "app/features/timeclock/ui/manual_punch_sheet.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>

namespace app {

QCoro::Task<bool> showShiftRowMenu(QWidget* context, QDate day, Shift shift, bool locked) {
  // A locked row answers false before any menu appears.
  if (locked) co_return false;
  QPointer<QWidget> caller = context;
  const AppLocalizations& t = uiTexts(context);
  std::vector<SheetMenuEntry<ShiftMenuAction>> entries(2);
  entries[0].value = ShiftMenuAction::edit;
  entries[0].label = t.commonEdit();
  entries[0].glyph = LumoGlyph::pencil;
  entries[0].key = QStringLiteral("shift-menu-edit");
  entries[1].value = ShiftMenuAction::remove;
  entries[1].label = t.commonDelete();
  entries[1].glyph = LumoGlyph::trash;
  entries[1].danger = true;
  entries[1].key = QStringLiteral("shift-menu-delete");
  const std::optional<ShiftMenuAction> picked = co_await showSheetMenu<ShiftMenuAction>(context, std::move(entries));
  // The widget may have been destroyed while the menu was open; the guarded pointer is then null
  // and the pick is dropped.
  if (!picked || !caller) co_return false;
  if (*picked == ShiftMenuAction::edit) co_return co_await showManualPunchSheet(caller, day, shift);
  co_return co_await deletePunch(caller, day, shift);
}

QCoro::Task<bool> deletePunch(QWidget* context, QDate day, Shift shift) {
  QPointer<QWidget> caller = context;
  pobi::ProviderContainer& c = ProvidersOf::providers(context);
  const std::optional<QString> reason = co_await askRemoveReason(context);
  if (!reason || !caller) co_return false;
  try {
    co_await c.read(shiftRepositoryProvider)->removeShift(shift.id(), trimmedOrNone(*reason));
  } catch (...) {
    if (caller) AppFeedback::error(caller, uiTexts(caller).punchDeleteFailed());
    co_return false;
  }
  // Reached only when the removal did not throw. The provider is keyed by day, so day has to be
  // the one whose list holds this shift.
  c.invalidate(orgTodayShiftsProvider(day));
  co_return true;
}

}  // namespace app
