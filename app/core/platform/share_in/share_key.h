#pragma once
// The share key: on iOS the share panel sends into chats by itself, with an account that holds a key
// the backend mints for this device and member. The keeper gets such a key, hands it straight to the
// phone side (which keeps it in the system's keychain; the app never stores, logs or shows it), mints
// a fresh one when the account is another member's or session's or 30 days old, and revokes it at
// sign-out. Everywhere else, the desktop included, it does nothing.

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ShareInPlatform;

inline constexpr qint64 kShareKeyFreshSeconds = 2'592'000;  // 30 days

// Whether the account the phone side keeps ("user/session/saved at", seconds since 1970 UTC) is this
// member's, for this session, and saved less than 30 days before `nowSeconds`.
[[nodiscard]] bool shareKeyHolds(const std::optional<QString>& account, const QString& userId,
                                 const std::optional<QString>& sessionId, qint64 nowSeconds);

class ShareKeyKeeper {
 public:
  struct Backend {
    QString url;  // the backend's base address
    QString key;  // its publishable client key
  };
  struct Deps {
    // A backend procedure's answer.
    std::function<QCoro::Task<QJsonValue>(QString name, QJsonObject params)> rpc;
    // The current session's user and session ids; none without a session.
    std::function<std::optional<QString>()> userId;
    std::function<std::optional<QString>()> sessionId;
    std::function<std::optional<Backend>()> config;
    std::function<qint64()> nowSeconds;  // since 1970 UTC
  };

  ShareKeyKeeper(ShareInPlatform& platform, Deps deps);

  [[nodiscard]] bool holds(const std::optional<QString>& account, const QString& userId,
                           const std::optional<QString>& sessionId) const;
  // Makes sure the phone side holds a fresh account for this member; never fails. A call while one
  // runs returns at once.
  QCoro::Task<void> ensure(QString userId);
  // Revokes the device's key (giving up after 5 s) and clears the phone side's account; never fails.
  QCoro::Task<void> revoke();

  // Shared with the calls under way, which may outlive the keeper's session.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace app
