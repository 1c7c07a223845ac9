#include "app/core/platform/share_in.h"

namespace app {

namespace {
QString channelName() { return QString::fromLatin1(pobi::channel::kShareIn); }
}  // namespace

ShareInPlatform& ShareInPlatform::instance() {
  static ShareInPlatform platform;
  return platform;
}

bool ShareInPlatform::active() const {
  return pobi::Channels::instance().hasMethodHandler(channelName(), QStringLiteral("take"));
}

QCoro::Task<QVariant> ShareInPlatform::call(QString method, QVariant args) {
  try {
    auto calling = pobi::Channels::instance().invokeMethod(channelName(), method, args);
    co_return co_await std::move(calling);
  } catch (const pobi::MissingPlugin&) {
    co_return QVariant();
  }
}

QCoro::Task<std::optional<ShareTake>> ShareInPlatform::take() {
  auto calling = call(QStringLiteral("take"));
  const QVariant answer = co_await std::move(calling);
  co_return ShareTake::fromPlatform(answer);
}

QCoro::Task<void> ShareInPlatform::done(QString folder) {
  auto calling = call(QStringLiteral("done"), QVariantMap{{QStringLiteral("folder"), folder}});
  co_await std::move(calling);
}

QCoro::Task<QVariantList> ShareInPlatform::leftovers() {
  auto calling = call(QStringLiteral("leftovers"));
  const QVariant answer = co_await std::move(calling);
  co_return answer.toList();
}

pobi::EventSubscription ShareInPlatform::listen(std::function<void()> arrivals, std::function<void()> arriving) {
  return pobi::Channels::instance().listen(channelName(), {}, [arrivals, arriving](const QVariant& event) {
    const QString what = event.toString();
    if (what == QLatin1String("arrivals") && arrivals) arrivals();
    else if (what == QLatin1String("arriving") && arriving) arriving();
  });
}

QCoro::Task<void> ShareInPlatform::personIs(std::optional<QString> memberId) {
  person_ = std::move(memberId);
  co_return;
}

void ShareInPlatform::clearAccount() {}
void ShareInPlatform::clearShared() {}
QCoro::Task<void> ShareKeyKeeper::revoke() { co_return; }
void ShareSuggestions::forget() {}
void ShareSuggestions::forgetOne(const QString&) {}

}  // namespace app
