#include "app/core/push/push_service.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/update/patch_service.h"
#include "app/core/update/update_providers.h"

#include <QDebug>
#include <QJsonObject>

namespace app {

bool PushService::available() const { return false; }
QCoro::Task<std::optional<bool>> PushService::allowed() { co_return std::nullopt; }
QCoro::Task<bool> PushService::registerDevice(bool) { co_return true; }
QCoro::Task<void> PushService::unregister() { co_return; }
QCoro::Task<void> PushService::init() { co_return; }
QCoro::Task<void> PushService::refile() { co_return; }

std::shared_ptr<PushService> makePushService(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return std::make_shared<PushService>([core]() -> pobi::BackendClient* {
    auto c = core.lock();
    if (!c || c->disposed || !c->owner) return nullptr;
    return c->owner->read(supabaseClientProvider);
  });
}

bool PushRegistrationLatch::claim(const std::optional<QString>& userId) {
  if (!userId) {
    userId_.reset();
    return false;
  }
  if (userId_ == userId) return false;
  userId_ = userId;
  return true;
}

bool notifCardPendingIn(pobi::ProviderContainer& container) {
  try {
    pobi::Prefs* prefs = container.read(sharedPreferencesProvider);
    return prefs && OnboardingFlags(*prefs).notifCardPending();
  } catch (...) {
    return false;
  }
}

namespace {

QCoro::Task<void> registerOnce(std::shared_ptr<PushService> push, std::shared_ptr<PushRegistrationLatch> latch,
                               bool prompt) {
  bool registered = false;
  try {
    registered = co_await push->registerDevice(prompt);
  } catch (...) {
    // Counts as not registered: the next profile value tries again.
  }
  if (!registered) latch->release();
}

}  // namespace

std::monostate runPushRegistration(pobi::Ref& ref) {
  auto latch = std::make_shared<PushRegistrationLatch>();
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  ref.listen(
      profileProvider,
      [core, latch](const pobi::AsyncValue<ProfileValue>& next) {
        auto c = core.lock();
        if (!c || c->disposed || !c->owner) return;
        const ProfileValue* profile = next.valueOrNull();
        const std::optional<QString> member =
            profile && *profile ? std::optional<QString>((*profile)->id()) : std::nullopt;
        if (!latch->claim(member)) return;
        const bool prompt = !notifCardPendingIn(*c->owner);
        std::shared_ptr<PushService> push;
        try {
          push = c->owner->read(pushServiceProvider);
        } catch (...) {
        }
        if (!push) {
          latch->release();
          return;
        }
        registerOnce(std::move(push), latch, prompt);
      },
      true);
  return {};
}

namespace {

constexpr qint64 kTapKeptMs = 120'000;

struct ParkedTap {
  PendingPushTap::Target target;
  std::optional<qint64> atMs;
  bool claimed = false;
  int opens = 0;
};

ParkedTap& parked() {
  static ParkedTap tap;
  return tap;
}

}  // namespace

void PendingPushTap::park(Target target, qint64 atMs) { parked() = ParkedTap{std::move(target), atMs, false, 0}; }

PendingPushTap::Target PendingPushTap::claim(qint64 nowMs) {
  ParkedTap& tap = parked();
  if (tap.target && tap.atMs && nowMs - *tap.atMs > kTapKeptMs) {
    clear();
    return nullptr;
  }
  if (tap.target) tap.claimed = true;
  return tap.target;
}

bool PendingPushTap::takeIf(const Target& target) {
  if (!target || parked().target != target) return false;
  clear();
  return true;
}

bool PendingPushTap::claimed() { return parked().claimed; }

int PendingPushTap::countOpen() { return ++parked().opens; }

void PendingPushTap::clear() { parked() = ParkedTap{}; }

AppOpenRecorder makeRecordAppOpen(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() -> QCoro::Task<void> {
    try {
      bool whole = false;
      const int build = appBuildNumberText().toInt(&whole);
      const std::optional<int> patch = co_await PatchService::currentPatchNumber();
      auto c = core.lock();
      if (!c || c->disposed || !c->owner) co_return;
      pobi::BackendClient* client = c->owner->read(supabaseClientProvider);
      if (!client) co_return;
      const QJsonObject args{{QStringLiteral("p_build"), whole ? QJsonValue(build) : QJsonValue()},
                             {QStringLiteral("p_patch"), patch ? QJsonValue(*patch) : QJsonValue()},
                             {QStringLiteral("p_platform"), QStringLiteral("macos")}};
      const pobi::PostgrestQuery call = client->rpc(QStringLiteral("record_app_open_v2"), args);
      co_await call.execute();
    } catch (const std::exception& e) {
      qDebug().noquote() << "Recording app open failed:" << e.what();
    } catch (...) {
      qDebug().noquote() << "Recording app open failed";
    }
  };
}

}  // namespace app
