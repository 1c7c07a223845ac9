#pragma once

#include <QObject>

namespace app {

// Asks SessionScope for a fresh provider container. One lives for the whole run.
class SessionRestart : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void call() { emit restartRequested(); }

 signals:
  void restartRequested();
};

// Raised by the app error box to throw the whole view tree away and build it again.
class AppEpoch : public QObject {
  Q_OBJECT
 public:
  static AppEpoch& instance();
  [[nodiscard]] int value() const { return value_; }
  void raise();

 signals:
  void changed(int epoch);

 private:
  int value_ = 0;
};

}  // namespace app
