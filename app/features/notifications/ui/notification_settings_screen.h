#pragma once
// What the member hears of in the current organisation: the master switch, chat, and one switch per
// category. A switch changes at once, writes in the background (only the newest value once a write is
// running) and falls back to the last value the server took when a write fails.

#include "app/core/domain/notifications/data/app_notification.h"
#include "app/core/time/pause_caption.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;


class NotificationSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationSettingsScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<bool> shownMaster() const { return master_; }
  [[nodiscard]] const QSet<NotificationCategory>& shownMuted() const { return muted_; }

  QCoro::Task<void> setEnabled(bool on);
  QCoro::Task<void> setMuted(NotificationCategory category, bool mute);
  QCoro::Task<void> setChatOn(bool on);

 private:
  void render();
  std::optional<pobi::Instant> chatPauseEnd() const;

  pobi::ProviderContainer& container_;
  std::optional<bool> master_;
  QSet<NotificationCategory> muted_;
  bool chatOverride_ = false;
  std::optional<pobi::Instant> chatOverrideValue_;
  std::optional<pobi::Instant> profilePause_;
  std::optional<LatestWrite<bool>> masterWriter_;
  std::optional<LatestWrite<std::optional<pobi::Instant>>> chatWriter_;
  std::optional<LatestWrite<QList<NotificationCategory>>> mutedWriter_;
  QWidget* body_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
