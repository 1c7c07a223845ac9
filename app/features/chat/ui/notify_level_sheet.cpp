/*
 * Turns choices from a chat's menu into repository writes and tells the member how they went.
 * deleteChatForMe() and runChatRowAction() wait for the write, then give a haptic and invalidate
 * the chat data. The calling widget may vanish during a wait, so both hold it in a QPointer and
 * test that before using it for feedback or a refresh. A change of level is asked for through
 * showNotifyLevelSheet(), while deletion has its own path with a confirmation first.
 */
#include "app/features/chat/ui/notify_level_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/l10n/app_localizations.h"

#include <QPointer>

namespace app {

// There is no default case, so a compiler can warn when a level is added without a label. A value
// outside the enum ends in an empty string.
QString chatNotifyLevelLabel(const AppLocalizations& t, ChatNotifyLevel level) {
  switch (level) {
    case ChatNotifyLevel::all: return t.chatNotifyLevelAll();
    case ChatNotifyLevel::mentions: return t.chatNotifyLevelMentions();
    case ChatNotifyLevel::none: return t.chatNotifyLevelNone();
  }
  return {};
}

// The order here is also the order of the menu entries.
QList<ChatNotifyLevel> notifyLevelsFor(bool direct) {
  if (direct) return {ChatNotifyLevel::all, ChatNotifyLevel::none};
  return {ChatNotifyLevel::all, ChatNotifyLevel::mentions, ChatNotifyLevel::none};
}

QCoro::Task<std::optional<ChatNotifyLevel>> showNotifyLevelSheet(QWidget* context, ChatNotifyLevel current, bool direct) {
  const AppLocalizations& t = uiTexts(context);
  std::vector<SheetMenuEntry<ChatNotifyLevel>> entries;
  for (ChatNotifyLevel level : notifyLevelsFor(direct)) {
    // Only the current level gets a tick. A direct chat whose current level is `mentions` shows no
    // tick, as that level isn't listed for it.
    entries.push_back({.value = level,
                       .label = chatNotifyLevelLabel(t, level),
                       .glyph = level == current ? std::optional(LumoGlyph::tickBold) : std::nullopt,
                       .key = QStringLiteral("chat-notify-") + wireOf(level)});
  }
  auto asking = showSheetMenu(context, std::move(entries), t.quickNotifTitle());
  co_return co_await std::move(asking);
}

// The chat id is copied into the coroutine, but `container` stays a reference and is read again
// after the confirmation, so it must outlive the task.
QCoro::Task<bool> deleteChatForMe(QWidget* context, pobi::ProviderContainer& container, QString chatId) {
  QPointer<QWidget> view(context);
  const auto me = container.read(profileProvider);
  const ProfileValue* value = me.valueOrNull();
  if (!value || !*value || !view) co_return false;
  const QString orgId = (*value)->orgId();
  const AppLocalizations& t = uiTexts(context);
  auto asking = showSheetConfirm(context, {.title = t.chatDeleteChatTitle(),
                                           .message = t.chatDeleteChatBody(),
                                           .confirmLabel = t.commonDelete(),
                                           .danger = true});
  const bool confirmed = co_await std::move(asking);
  // A confirmation that arrives after the view has gone deletes nothing.
  if (!confirmed || !view) co_return false;
  // Taken now, so a failure still shows after the view has gone.
  ToastHost* toasts = ToastHost::of(view);
  const QString offline = t.commonOffline();
  const QString failed = t.chatDeleteFailed();
  try {
    const auto repo = container.read(chatRepositoryProvider);
    auto writing = repo->deleteChatForMe(chatId, orgId);
    co_await std::move(writing);
  } catch (...) {
    // An error that looks like a lost connection gets the offline text, any other the general one;
    // both end in false.
    const std::exception_ptr e = std::current_exception();
    AppFeedback::withMessenger(toasts, looksOffline(e) ? offline : failed, FeedbackKind::error);
    co_return false;
  }
  AppHaptics::commit();
  // The write stands whether or not the view is still there, so only the refresh depends on it and
  // the result is true either way.
  if (view) invalidateChat(view);
  co_return true;
}

// An action whose write succeeds leaves the switch by break and reaches the haptic and refresh at
// the end. A co_return inside the switch means that nothing was written.
QCoro::Task<void> runChatRowAction(QWidget* context, pobi::ProviderContainer& container, ChannelSummary summary,
                                   ChatRowAction action) {
  if (action == ChatRowAction::deleteChat) co_return;
  QPointer<QWidget> view(context);
  const AppLocalizations& t = uiTexts(context);
  try {
    const auto repo = container.read(chatRepositoryProvider);
    const QString id = summary.channelId;
    switch (action) {
      case ChatRowAction::markRead: {
        auto writing = repo->markRead(id);
        co_await std::move(writing);
        break;
      }
      case ChatRowAction::markUnread: {
        auto writing = repo->markUnread(id);
        (void)co_await std::move(writing);
        break;
      }
      // Both directions share one call: the comparison gives true for archive and false for
      // unarchive. Pinning works the same way.
      case ChatRowAction::archive:
      case ChatRowAction::unarchive: {
        auto writing = repo->setArchived(id, action == ChatRowAction::archive);
        co_await std::move(writing);
        break;
      }
      case ChatRowAction::pin:
      case ChatRowAction::unpin: {
        auto writing = repo->setPinned(id, action == ChatRowAction::pin);
        co_await std::move(writing);
        break;
      }
      case ChatRowAction::notifications: {
        auto asking = showNotifyLevelSheet(context, summary.notifyLevel, summary.kind == ChannelKind::dm);
        const std::optional<ChatNotifyLevel> level = co_await std::move(asking);
        // Closing the menu or choosing the level already set ends here, without a write, haptic or
        // refresh.
        if (!level || *level == summary.notifyLevel) co_return;
        auto writing = repo->setNotifyLevel(id, *level);
        co_await std::move(writing);
        break;
      }
      case ChatRowAction::deleteChat:
        co_return;
    }
  } catch (...) {
    // Covers the level menu as well as the writes. The report and the haptic go out in either
    // case; only the message needs a live view.
    const std::exception_ptr e = std::current_exception();
    CrashReporting::report(QStringLiteral("chat_row_action:") + chatRowActionName(action), e);
    AppHaptics::failure();
    if (view) AppFeedback::error(view, looksOffline(e) ? t.commonOffline() : t.chatActionFailed());
    co_return;
  }
  AppHaptics::commit();
  if (view) invalidateChat(view);
}

}  // namespace app
