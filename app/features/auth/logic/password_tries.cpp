/*
 * Counts wrong passwords in one lock shared by the whole process and lets screens follow it. A
 * wrong password reported through PasswordTries raises the count; once the lock runs, a timer of
 * one second lowers the time left, and each change is signalled to every PasswordTries, which
 * rebuilds its screen.
 */
#include "app/features/auth/logic/password_tries.h"

#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

namespace app {

namespace {
PasswordLock* g_lock = nullptr;
}

PasswordLock& PasswordLock::instance() {
  if (!g_lock) g_lock = new PasswordLock;
  return *g_lock;
}

void PasswordLock::forgetForTests() {
  delete g_lock;
  g_lock = nullptr;
}

void PasswordLock::countWrong() {
  ++tries_;
  if (tries_ >= kTriesBeforeLock) startLock();
}

void PasswordLock::reset() {
  tries_ = 0;
  stopLock();
}

void PasswordLock::startLock() {
  timer_.cancel();
  setLockLeft(kLockSeconds);
  timer_.start(pobi::Clock::instance(), 1000, [this] { tick(); });
}

void PasswordLock::stopLock() {
  timer_.cancel();
  setLockLeft(0);
}

// The timer is started anew for each second. From 60 it counts down to 1; the next tick ends the
// lock and clears the count, so five fresh tries follow.
void PasswordLock::tick() {
  const int next = lockLeft_ - 1;
  if (next <= 0) {
    stopLock();
    tries_ = 0;
    return;
  }
  setLockLeft(next);
  timer_.start(pobi::Clock::instance(), 1000, [this] { tick(); });
}

void PasswordLock::setLockLeft(int seconds) {
  // Signals real changes only, so reset() with no lock running rebuilds no screen.
  if (seconds == lockLeft_) return;
  lockLeft_ = seconds;
  emit lockLeftChanged(seconds);
}

PasswordTries::PasswordTries(QObject* screen, std::function<void()> rebuild)
    : screen_(screen), rebuild_(std::move(rebuild)) {
  link_ = QObject::connect(&PasswordLock::instance(), &PasswordLock::lockLeftChanged, screen, [this](int left) {
    if (!screen_) return;
    if (left < 1) wrong_ = false;
    if (rebuild_) rebuild_();
  });
}

// The connection belongs to the screen, yet its lambda captures this object; without the
// disconnect, a later tick could call into a destroyed one.
PasswordTries::~PasswordTries() { QObject::disconnect(link_); }

void PasswordTries::wrongPassword() {
  PasswordLock::instance().countWrong();
  if (!screen_) return;
  wrong_ = true;
  if (rebuild_) rebuild_();
}

void PasswordTries::resetTries() {
  PasswordLock::instance().reset();
  wrong_ = false;
}

void PasswordTries::typedAgain() {
  if (!wrong_ || !screen_) return;
  wrong_ = false;
  if (rebuild_) rebuild_();
}

std::optional<QString> PasswordTries::triesError(const AppLocalizations& texts) const {
  const int left = PasswordLock::instance().lockLeft();
  if (left > 0) return texts.passwordLocked(left);
  if (wrong_) return texts.passwordWrong();
  return std::nullopt;
}

bool isWrongPassword(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const pobi::AuthException& e) {
    return e.code == QStringLiteral("invalid_credentials") ||
           e.message.toLower().contains(QStringLiteral("invalid login"));
  } catch (...) {
  }
  return false;
}

}  // namespace app
