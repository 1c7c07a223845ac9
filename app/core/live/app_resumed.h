#pragma once
// One counter of returns to the app, so the parts that act on a return (the live watchdog, the
// offline strip, chat) watch a value instead of the application's lifecycle each. On the desktop a
// return is the window being activated again after it was inactive or minimised.

#include "platform/state/provider.h"

#include <QObject>

#include <functional>

namespace app {

// Reports returns to the foreground: the application becoming active again after it was active
// once and then was not. Its first activation at start-up is no return.
class AppLifecycleListener : public QObject {
  Q_OBJECT
 public:
  explicit AppLifecycleListener(std::function<void()> onResumed, QObject* parent = nullptr);

  // What the platform reported; the listener follows the application's own signal.
  void stateChanged(Qt::ApplicationState state);
  // Hears nothing more.
  void stop();

 private:
  QMetaObject::Connection connection_;
  std::function<void()> onResumed_;
  Qt::ApplicationState last_;
  bool wasActive_;
};

// The count of returns since the provider was built; watchers react to its increase only.
class AppResumed : public pobi::Notifier<int> {
 public:
  int build() override;
};

inline const pobi::NotifierProvider<AppResumed> appResumedProvider{QStringLiteral("appResumedProvider")};

}  // namespace app
