#pragma once
// The manager home's notifications question: once per session, after the member created or joined
// a team and once the home's counts are known, a sheet asks to turn notifications on.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

// Whether the question was asked in this session.
class AskNotifShown : public pobi::Notifier<bool> {
 public:
  bool build() override { return false; }
  void mark() { setState(true); }
};
extern const pobi::NotifierProvider<AskNotifShown> askNotifShownProvider;

// Registers the device for push; throws when it cannot (a device without push).
using AskNotificationsAction = std::function<QCoro::Task<bool>()>;
extern const pobi::Provider<AskNotificationsAction> askNotificationsProvider;

// The sheet: true to turn on, false for "Not now" or the close button, none when dismissed.
QCoro::Task<std::optional<bool>> showKnowWhenItMatters(QWidget* context);

// Watches over the home: `check` runs on every build of the home with its all-counts-known flag.
class NotificationsAskHost : public QObject {
  Q_OBJECT
 public:
  NotificationsAskHost(QWidget* home, pobi::ProviderContainer& container);
  void check(bool ready);
  [[nodiscard]] bool due(bool ready) const;

 private:
  QCoro::Task<void> open();
  QPointer<QWidget> home_;
  pobi::ProviderContainer& container_;
  bool scheduled_ = false;
  bool ready_ = false;
};

}  // namespace app
