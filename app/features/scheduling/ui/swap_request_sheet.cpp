#include "app/features/scheduling/ui/swap_request_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/features/scheduling/data/scheduling_providers.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>
#include <QUuid>

namespace app {

QCoro::Task<bool> showSwapRequestSheet(QWidget* context, pobi::ProviderContainer& container, PlannedShift shift) {
  QPointer<QWidget> self(context);
  const AppLocalizations& t = uiTexts(context);
  const auto me = container.read(profileProvider);
  const ProfileValue* value = me.valueOrNull();
  if (!value || !*value || !shift.workerId) co_return false;
  const Profile viewer = **value;
  // Anyone first, then every colleague but the member.
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QString(), .label = t.swapAnyone(), .glyph = LumoGlyph::peopleGroup, .key = QStringLiteral("swap-anyone")}};
  const auto people = container.read(orgProfilesProvider);
  if (const ProfilesById* all = people.valueOrNull())
    for (const Profile& p : all->values())
      if (p.id() != viewer.id())
        entries.push_back({.value = p.id(), .label = p.displayName(t.punchUnknownWorker()), .glyph = LumoGlyph::person,
                           .key = QStringLiteral("swap-to-") + p.id()});
  const std::optional<QString> picked = co_await showSheetMenu<QString>(context, std::move(entries), t.swapWho());
  if (!picked || !self) co_return false;
  const std::optional<QString> to = picked->isEmpty() ? std::nullopt : std::optional(*picked);
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  try {
    co_await container.read(schedulingRepositoryProvider)
        .requestSwap(viewer.id(), id, std::nullopt, viewer.orgId(), shift.id, to);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    CrashReporting::report(QStringLiteral("schedule swap ask"), failure);
    AppHaptics::failure();
    if (self) AppFeedback::error(self, couldNotSave(uiTexts(self), failure));
    co_return false;
  }
  AppHaptics::commit();
  container.invalidate(openSwapsProvider);
  co_return true;
}

}  // namespace app
