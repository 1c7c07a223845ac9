/*
 * Builds the menu of a shift row and runs the chosen action. A locked shift gets just the audit
 * entry; an unlocked one also gets edit above it and remove below it. The answer, true for a
 * changed shift, is passed on from the edit sheet or from deletePunch. The calling widget is held
 * in a QPointer, because it can be destroyed while a sheet is open.
 */
#include "app/core/widgets/timeclock/shift_row_menu.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timeclock/logic/manual_punch.h"
#include "app/core/widgets/timeclock/manual_punch_sheet.h"
#include "app/core/widgets/timesheets/shift_changes_sheet.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>

namespace app {

QCoro::Task<bool> showShiftRowMenu(QWidget* context, QDate day, Shift shift, bool locked) {
  QPointer<QWidget> caller = context;
  const AppLocalizations& t = uiTexts(context);
  std::vector<SheetMenuEntry<ShiftMenuAction>> entries;
  if (!locked) {
    SheetMenuEntry<ShiftMenuAction> edit;
    edit.value = ShiftMenuAction::edit;
    edit.label = t.commonEdit();
    edit.glyph = LumoGlyph::pencil;
    edit.key = QStringLiteral("shift-menu-edit");
    entries.push_back(edit);
  }
  SheetMenuEntry<ShiftMenuAction> audit;
  audit.value = ShiftMenuAction::audit;
  audit.label = t.punchViewAudit();
  audit.glyph = LumoGlyph::historyClock;
  audit.key = QStringLiteral("shift-menu-audit");
  entries.push_back(audit);
  if (!locked) {
    SheetMenuEntry<ShiftMenuAction> remove;
    remove.value = ShiftMenuAction::remove;
    remove.label = t.commonDelete();
    remove.glyph = LumoGlyph::trash;
    remove.danger = true;
    remove.key = QStringLiteral("shift-menu-delete");
    entries.push_back(remove);
  }
  const std::optional<ShiftMenuAction> picked = co_await showSheetMenu<ShiftMenuAction>(context, std::move(entries));
  if (!picked || !caller) co_return false;
  if (*picked == ShiftMenuAction::edit) co_return co_await showManualPunchSheet(caller, day, shift);
  if (*picked == ShiftMenuAction::audit) {
    // Looking at the changes alters nothing, so the answer is false however the sheet ends.
    auto showing = showShiftChangesSheet(caller, ProvidersOf::providers(caller), true, shift);
    co_await std::move(showing);
    co_return false;
  }
  co_return co_await deletePunch(caller, day, shift);
}

QCoro::Task<bool> deletePunch(QWidget* context, QDate day, Shift shift) {
  QPointer<QWidget> caller = context;
  pobi::ProviderContainer& c = ProvidersOf::providers(context);
  const std::optional<QString> reason = co_await askRemoveReason(context);
  // An empty reason still confirms the removal; a missing one means the question was cancelled.
  if (!reason || !caller) co_return false;
  try {
    co_await c.read(shiftRepositoryProvider)->removeShift(shift.id(), trimmedOrNone(*reason));
  } catch (...) {
    if (caller) AppFeedback::error(caller, uiTexts(caller).punchDeleteFailed());
    co_return false;
  }
  // Reached after a successful removal alone. The shift may stand in the day's list and in the
  // running one, so both are dropped. This goes through the container, not the widget, so it
  // happens even when the caller has closed meanwhile.
  c.invalidate(orgTodayShiftsProvider(day));
  c.invalidate(orgRunningShiftsProvider);
  co_return true;
}

}  // namespace app
