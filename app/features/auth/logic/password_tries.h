#pragma once
// Wrong passwords in a row, shared by every place a password is typed to sign in: the fifth locks
// password sign-in for a minute with a countdown. Kept for the run of the app only.

#include "platform/async/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class AppLocalizations;

class PasswordLock : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTriesBeforeLock = 5;
  static constexpr int kLockSeconds = 60;

  [[nodiscard]] static PasswordLock& instance();
  // Tests start each case from a fresh run.
  static void forgetForTests();

  [[nodiscard]] int lockLeft() const { return lockLeft_; }
  [[nodiscard]] int tries() const { return tries_; }
  [[nodiscard]] bool locked() const { return lockLeft_ > 0; }

  // One more wrong password; the fifth in a row starts the lock.
  void countWrong();
  // After a successful sign-in.
  void reset();

 signals:
  void lockLeftChanged(int secondsLeft);

 private:
  PasswordLock() = default;
  void startLock();
  void stopLock();
  void tick();
  void setLockLeft(int seconds);

  int lockLeft_ = 0;
  int tries_ = 0;
  pobi::Timer timer_;
};

// A screen's share of the lock: its own mark of the last wrong password, and a rebuild on every
// second of the lock. The screen owns one for its lifetime.
class PasswordTries {
 public:
  PasswordTries(QObject* screen, std::function<void()> rebuild);
  ~PasswordTries();
  PasswordTries(const PasswordTries&) = delete;
  PasswordTries& operator=(const PasswordTries&) = delete;

  void wrongPassword();
  void resetTries();
  // The member edited the password.
  void typedAgain();
  // passwordLocked while a lock runs, passwordWrong after a wrong password, else none.
  [[nodiscard]] std::optional<QString> triesError(const AppLocalizations& texts) const;
  [[nodiscard]] bool locked() const { return PasswordLock::instance().locked(); }
  [[nodiscard]] bool wrong() const { return wrong_; }

 private:
  QPointer<QObject> screen_;
  std::function<void()> rebuild_;
  bool wrong_ = false;
  QMetaObject::Connection link_;
};

// A refusal that says the password is wrong ("invalid_credentials", or "invalid login" in its text).
[[nodiscard]] bool isWrongPassword(std::exception_ptr error);

}  // namespace app
