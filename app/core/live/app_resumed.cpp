/*
 * Turns Qt's application state signal into a count of returns. AppResumed owns a listener through
 * its dispose callback, and the listener calls back into it for each return, until stop() cuts the
 * connection.
 */
#include "app/core/live/app_resumed.h"

#include <QGuiApplication>

#include <memory>

namespace app {

namespace {
Qt::ApplicationState currentState() {
  // Without a GUI application there is no state to ask for, so the listener starts as inactive.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::applicationState()
                                                                      : Qt::ApplicationInactive;
}
}  // namespace

AppLifecycleListener::AppLifecycleListener(std::function<void()> onResumed, QObject* parent)
    : QObject(parent), onResumed_(std::move(onResumed)), last_(currentState()), wasActive_(last_ == Qt::ApplicationActive) {
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connection_ = connect(gui, &QGuiApplication::applicationStateChanged, this, &AppLifecycleListener::stateChanged);
}

void AppLifecycleListener::stop() {
  disconnect(connection_);
  onResumed_ = nullptr;
}

void AppLifecycleListener::stateChanged(Qt::ApplicationState state) {
  // Must be worked out before the two fields change. From an inactive start, active gives no
  // return because wasActive_ is still false; inactive and then active again gives one.
  const bool returned = state == Qt::ApplicationActive && last_ != Qt::ApplicationActive && wasActive_;
  if (state == Qt::ApplicationActive) wasActive_ = true;
  last_ = state;
  if (returned && onResumed_) onResumed_();
}

int AppResumed::build() {
  auto listener = std::make_shared<AppLifecycleListener>([this] { setState(state() + 1); });
  ref().onDispose([listener] { listener->stop(); });
  return 0;
}

}  // namespace app
