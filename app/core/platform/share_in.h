#pragma once
// Sharing into the app from other apps. The desktop has no share extension: binding the member and
// clearing the shared state do nothing, and never fail.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class ShareInPlatform {
 public:
  static ShareInPlatform& instance();
  // Told at start-up and on every sign-in state event who is signed in.
  QCoro::Task<void> personIs(std::optional<QString> memberId);
  void clearAccount();
  void clearShared();
  [[nodiscard]] const std::optional<QString>& person() const { return person_; }

 private:
  std::optional<QString> person_;
};

class ShareKeyKeeper {
 public:
  ShareKeyKeeper() = delete;
  static QCoro::Task<void> revoke();
};

class ShareSuggestions {
 public:
  ShareSuggestions() = delete;
  static void forget();
};

}  // namespace app
