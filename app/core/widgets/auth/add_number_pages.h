#pragma once
// Adding a mobile number to the account (or replacing it): the number, the code texted to it, and a
// done face. While the code is verified the password gate is held off; when the marker that keeps
// it off for this session cannot be written for a member without a password, the gate stays held
// and the marker is retried until it is written.
#include "app/core/auth/auth_providers.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace app {

class AppLocalizations;

// 5, 10, 20, 40 s, then 60 s for every later attempt.
[[nodiscard]] qint64 gateHoldRetryMs(int attempt);

// Keeps the phone-change flag raised and retries the gate-skip marker until it is written.
class AddNumberGateHold {
 public:
  explicit AddNumberGateHold(std::weak_ptr<pobi::ContainerCore> core) : core_(std::move(core)) {}
  void hold();
  QCoro::Task<void> retryNow();
  void dispose();
  [[nodiscard]] bool held() const { return held_; }
  [[nodiscard]] int attempts() const { return attempts_; }
  [[nodiscard]] bool timerPending() const { return timer_.isActive(); }

 private:
  void schedule();
  std::weak_ptr<pobi::ContainerCore> core_;
  pobi::Timer timer_;
  int attempts_ = 0;
  bool held_ = false;
  bool running_ = false;
  bool disposed_ = false;
};

inline const pobi::Provider<std::shared_ptr<AddNumberGateHold>> addNumberGateHoldProvider{
    QStringLiteral("addNumberGateHoldProvider"), [](pobi::Ref& ref) {
      auto hold = std::make_shared<AddNumberGateHold>(ref.container().core());
      ref.onDispose([hold] { hold->dispose(); });
      return hold;
    }};

// The member already has a password: the marker says so, or the account signs in by username only.
[[nodiscard]] bool hasPasswordFor(const std::optional<pobi::AuthUser>& user);
// The resend button while it counts: "Resend code in 0:42" up to two minutes, the wait sentence above.
[[nodiscard]] QString resendLabelFor(int secondsLeft, const AppLocalizations& texts);

// Pushes the pages; true when the member leaves the done face, none from the number step.
QCoro::Task<std::optional<bool>> showAddNumber(QWidget* context);

}  // namespace app
