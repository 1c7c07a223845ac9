/*
 * Keeps the share account on an iOS phone in step with the signed-in member. ensure reads the
 * stored account and, when shareKeyHolds rejects it, has the backend mint a key and passes it to
 * the phone side. revoke asks the backend to withdraw the key and then clears the account whatever
 * came of that. Both run as free coroutines that hold State by shared pointer, so the keeper may
 * go first, but the ShareInPlatform it points to must outlive them.
 */
#include "app/core/platform/share_in/share_key.h"

#include "app/core/net/offline.h"
#include "app/core/platform/share_in.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/timeout.h"

#include <QStringList>

#include <stdexcept>

namespace app {

namespace {

constexpr qint64 kRevokeLimitMs = 5000;

void reportKeyFailure(const QString& what, std::exception_ptr error) {
  // Being offline is expected here, so such failures are dropped without a report.
  if (!looksOffline(error)) CrashReporting::report(what, error);
}

}  // namespace

bool shareKeyHolds(const std::optional<QString>& account, const QString& userId,
                   const std::optional<QString>& sessionId, qint64 nowSeconds) {
  // No account splits into one empty part and fails the count, as does an id that contains a
  // slash. A missing session matches only an empty middle part, as in "u//1000".
  const QStringList parts = account.value_or(QString()).split(QLatin1Char('/'));
  if (parts.size() != 3) return false;
  if (parts.at(0) != userId || parts.at(1) != sessionId.value_or(QString())) return false;
  bool whole = false;
  // The whole part must be a number: "12x" clears the flag. Zero and negative times are refused as
  // well.
  const qint64 savedAt = parts.at(2).toLongLong(&whole);
  if (!whole || savedAt <= 0) return false;
  // A save time ahead of the clock counts as fresh.
  return nowSeconds - savedAt < kShareKeyFreshSeconds;
}

struct ShareKeyKeeper::State {
  ShareInPlatform* platform;
  Deps deps;
  bool busy = false;
};

namespace {

using State = ShareKeyKeeper::State;

QCoro::Task<void> mintAndSave(std::shared_ptr<State> s, QString userId) {
  // Read before the first wait, so that the check after minting can tell whether the session
  // changed meanwhile.
  const std::optional<QString> session = s->deps.sessionId();
  auto reading = s->platform->accountUser();
  const std::optional<QString> account = co_await std::move(reading);
  if (shareKeyHolds(account, userId, session, s->deps.nowSeconds())) co_return;
  const std::optional<ShareKeyKeeper::Backend> backend = s->deps.config();
  auto asking = s->platform->deviceId();
  const std::optional<QString> device = co_await std::move(asking);
  // Checked before minting, so no key is made that could not be saved.
  if (!backend || !device || !session) co_return;
  auto minting = s->deps.rpc(QStringLiteral("mint_share_key_v1"), QJsonObject{{QStringLiteral("p_device"), *device}});
  const QJsonValue key = co_await std::move(minting);
  // Signed out or switched while the backend minted: the key is dropped.
  if (!key.isString() || s->deps.userId() != userId || s->deps.sessionId() != session) co_return;
  // The first argument is the backend's client key; the minted key comes third.
  auto saving = s->platform->saveAccount(backend->key, backend->url + QStringLiteral("/functions/v1/share-in"),
                                         key.toString(), *session, userId);
  const bool saved = co_await std::move(saving);
  if (!saved)
    CrashReporting::report(QStringLiteral("share key save"), std::runtime_error("the Keychain refused the share key"));
}

QCoro::Task<void> ensureWith(std::shared_ptr<State> s, QString userId) {
  if (s->platform->phone() != SharePhone::ios || s->busy) co_return;
  // Set before the first wait, so an overlapping call sees it. The catch below lets the flag be
  // cleared after a failure too.
  s->busy = true;
  try {
    auto running = mintAndSave(s, userId);
    co_await std::move(running);
  } catch (...) {
    reportKeyFailure(QStringLiteral("share key mint"), std::current_exception());
  }
  s->busy = false;
}

QCoro::Task<void> revokeWith(std::shared_ptr<State> s) {
  if (s->platform->phone() != SharePhone::ios) co_return;
  try {
    auto asking = s->platform->deviceId();
    const std::optional<QString> device = co_await std::move(asking);
    if (device) {
      // The limit covers the backend call alone. Running out of time is not reported and goes on
      // to the clearing.
      auto revoking = pobi::withTimeout(
          s->deps.rpc(QStringLiteral("revoke_share_key_v1"), QJsonObject{{QStringLiteral("p_device"), *device}}),
          kRevokeLimitMs);
      co_await std::move(revoking);
    }
  } catch (const pobi::TimeoutException&) {
  } catch (...) {
    reportKeyFailure(QStringLiteral("share key revoke"), std::current_exception());
  }
  // Whatever the backend said, the panel stops sending as this member.
  try {
    // Kept in its own try, so a failed revoke cannot skip it.
    auto clearing = s->platform->clearAccount();
    co_await std::move(clearing);
  } catch (...) {
    // This call goes to the phone side and not over the network, so the offline filter does not
    // apply.
    CrashReporting::report(QStringLiteral("share key clear"), std::current_exception());
  }
}

}  // namespace

ShareKeyKeeper::ShareKeyKeeper(ShareInPlatform& platform, Deps deps)
    : state_(std::make_shared<State>(State{&platform, std::move(deps)})) {}

bool ShareKeyKeeper::holds(const std::optional<QString>& account, const QString& userId,
                           const std::optional<QString>& sessionId) const {
  return shareKeyHolds(account, userId, sessionId, state_->deps.nowSeconds());
}

QCoro::Task<void> ShareKeyKeeper::ensure(QString userId) { return ensureWith(state_, std::move(userId)); }

QCoro::Task<void> ShareKeyKeeper::revoke() { return revokeWith(state_); }

}  // namespace app
