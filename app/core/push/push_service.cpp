/*
 * Drives the push registration, the opening of a tapped push and the record of an app open.
 * runPushRegistration() watches the profile and the chosen language and lets a shared latch decide
 * when to call the push service, whose own methods here finish at once without doing anything. A
 * tapped push goes from PendingPushTap::park() through claim() to openParkedTap(), which waits for
 * a shell and hands the target to PushTapRoad. Work that needs the container after a wait holds it
 * weakly and looks it up again, since it may be gone by then.
 */
#include "app/core/push/push_service.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/update/patch_service.h"
#include "app/core/update/update_providers.h"
#include "app/core/support/crash_reporting.h"
#include "platform/async/clock.h"

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QLocale>
#include <QJsonObject>

#include <stdexcept>

namespace app {

bool PushService::available() const { return false; }
QCoro::Task<std::optional<bool>> PushService::allowed() { co_return std::nullopt; }
// True counts as registered, so registerOnce() keeps the latch and further profile values of the
// same member do not register again.
QCoro::Task<bool> PushService::registerDevice(bool) { co_return true; }
QCoro::Task<void> PushService::unregister() { co_return; }
QCoro::Task<void> PushService::init() { co_return; }
QCoro::Task<void> PushService::refile() { co_return; }

std::shared_ptr<PushService> makePushService(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // Both callbacks look the container up on each call. The weak pointer keeps the service from
  // holding the core alive; once the container is gone they answer with no client and "en".
  return std::make_shared<PushService>(
      [core]() -> pobi::BackendClient* {
        auto c = core.lock();
        if (!c || c->disposed || !c->owner) return nullptr;
        return c->owner->read(supabaseClientProvider);
      },
      [core]() -> QString {
        auto c = core.lock();
        if (!c || c->disposed || !c->owner) return QStringLiteral("en");
        return appLanguageOf(*c->owner);
      });
}

// A read that throws counts as no value, so resolveLocale() still runs with the system's languages
// and whatever else could be read.
QString appLanguageOf(pobi::ProviderContainer& container) {
  std::optional<QString> chosen;
  try {
    chosen = container.read(chosenLanguageProvider);
  } catch (...) {
    chosen.reset();
  }
  std::optional<QString> profileLanguage;
  try {
    const auto profile = container.read(profileProvider);
    // Two layers are tested: whether the provider has a value yet, and whether that value holds a
    // profile.
    if (const ProfileValue* value = profile.valueOrNull(); value && *value) profileLanguage = (*value)->language();
  } catch (...) {
    profileLanguage.reset();
  }
  return resolveLocale(chosen, QLocale::system().uiLanguages(), profileLanguage).languageCode();
}

// True means the caller should register now. The sequence A, A, B, none, B answers true, false,
// true, false, true: losing the member clears the latch, so the same one registers again on
// return.
bool PushRegistrationLatch::claim(const std::optional<QString>& userId) {
  if (!userId) {
    userId_.reset();
    return false;
  }
  if (userId_ == userId) return false;
  userId_ = userId;
  return true;
}

// Missing or failing preferences answer false, which makes runPushRegistration() pass prompt as
// true.
bool notifCardPendingIn(pobi::ProviderContainer& container) {
  try {
    pobi::Prefs* prefs = container.read(sharedPreferencesProvider);
    return prefs && OnboardingFlags(*prefs).notifCardPending();
  } catch (...) {
    return false;
  }
}

namespace {

// The shared pointers are taken by value so that the service and the latch outlive the wait, even
// if the listener that started it is gone.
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

// Files the registration again when the app's language code changed since it was last filed.
void refileIfLanguageChanged(pobi::ProviderContainer& c, const PushRegistrationLatch& latch,
                             std::optional<QString>& lastFiled) {
  if (!latch.holdsMember()) return;
  const QString language = appLanguageOf(c);
  if (lastFiled == language) return;
  // Noted before the service is read, so a session without a service does not try again for the
  // same language.
  lastFiled = language;
  try {
    if (std::shared_ptr<PushService> push = c.read(pushServiceProvider)) (void)push->refile();
  } catch (...) {
    // No service in this session: nothing to file.
  }
}

}  // namespace

std::monostate runPushRegistration(pobi::Ref& ref) {
  // Both listeners outlive this function and must see the same member and language, hence the
  // shared pointers.
  auto latch = std::make_shared<PushRegistrationLatch>();
  auto lastFiled = std::make_shared<std::optional<QString>>();
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  ref.listen(
      profileProvider,
      [core, latch, lastFiled](const pobi::AsyncValue<ProfileValue>& next) {
        auto c = core.lock();
        if (!c || c->disposed || !c->owner) return;
        const ProfileValue* profile = next.valueOrNull();
        std::optional<QString> member = profile && *profile ? std::optional<QString>((*profile)->id()) : std::nullopt;
        // While loading or after a failure the member stays the one of the last value.
        if (!profile && (next.isLoading() || next.hasError()) && latch->holdsMember()) return;
        // A refused claim means either the same member or none. In the second case the latch holds
        // nobody and the refile call returns at once.
        if (!latch->claim(member)) {
          refileIfLanguageChanged(*c->owner, *latch, *lastFiled);
          return;
        }
        *lastFiled = appLanguageOf(*c->owner);
        const bool prompt = !notifCardPendingIn(*c->owner);
        std::shared_ptr<PushService> push;
        try {
          push = c->owner->read(pushServiceProvider);
        } catch (...) {
        }
        // The member is already claimed at this point; without the release, the next profile value
        // would count as handled.
        if (!push) {
          latch->release();
          return;
        }
        registerOnce(std::move(push), latch, prompt);
      },
      true);
  // A language change before a member is known does nothing, because the latch is still empty; the
  // first registration notes the language itself.
  ref.listen(chosenLanguageProvider, [core, latch, lastFiled] {
    auto c = core.lock();
    if (!c || c->disposed || !c->owner) return;
    refileIfLanguageChanged(*c->owner, *latch, *lastFiled);
  });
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

// One tap for the whole process, kept outside any container so that it survives a rebuild of the
// tree.
ParkedTap& parked() {
  static ParkedTap tap;
  return tap;
}

}  // namespace

// Replaces an earlier tap as a whole, so the claimed mark and the open count start afresh.
void PendingPushTap::park(Target target, qint64 atMs) { parked() = ParkedTap{std::move(target), atMs, false, 0}; }

PendingPushTap::Target PendingPushTap::claim(qint64 nowMs) {
  ParkedTap& tap = parked();
  // A tap parked at 0 can still be claimed at 120'000 ms; at 120'001 it is cleared.
  if (tap.target && tap.atMs && nowMs - *tap.atMs > kTapKeptMs) {
    clear();
    return nullptr;
  }
  // The tap is marked but stays parked, so a provider rebuilt before the opening is finished can
  // claim it again. takeIf() is what removes it.
  if (tap.target) tap.claimed = true;
  return tap.target;
}

bool PendingPushTap::takeIf(const Target& target) {
  // The comparison keeps a run that finishes late from clearing a newer tap parked in the
  // meantime.
  if (!target || parked().target != target) return false;
  clear();
  return true;
}

bool PendingPushTap::claimed() { return parked().claimed; }

PendingPushTap::Target PendingPushTap::parkedNow() { return parked().target; }

int PendingPushTap::countOpen() { return ++parked().opens; }

void PendingPushTap::clear() { parked() = ParkedTap{}; }

QCoro::Task<bool> waitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout) {
  // Rounds up to whole steps of 100 ms: 250 ms gives (250'000 + 99'999) / 100'000 = 3 rounds. A
  // timeout of zero gives none and leaves just the final test.
  const qint64 rounds = (std::chrono::duration_cast<std::chrono::microseconds>(timeout).count() + 99'999) / 100'000;
  for (qint64 i = 0; i < rounds; ++i) {
    if (condition()) co_return true;
    co_await pobi::Clock::instance().sleep(100);
  }
  // Tested once more, since the condition may have come true during the last sleep.
  co_return condition();
}

bool isInsideShell(const QString& path) {
  return path.startsWith(QLatin1String("/admin")) || path.startsWith(QLatin1String("/worker"));
}

PushTapRoad& PushTapRoad::instance() {
  static PushTapRoad road;
  return road;
}

namespace {

constexpr auto kParkedShellWait = std::chrono::seconds(60);
constexpr qint64 kTakeAfterOpenMs = 3'000;

// The tap road's view of its provider: alive until the provider is rebuilt or its container goes.
struct TapScope {
  std::weak_ptr<pobi::ContainerCore> core;
  std::shared_ptr<bool> alive;
  [[nodiscard]] pobi::ProviderContainer* live() const {
    auto c = core.lock();
    if (!*alive || !c || c->disposed || !c->owner) return nullptr;
    return c->owner;
  }
};

QString pathIn(const TapScope& scope) {
  pobi::ProviderContainer* c = scope.live();
  const PushTapRoad& road = PushTapRoad::instance();
  return c && road.path ? road.path(*c) : QString();
}

// The root navigator's context once a shell shows; none when the provider went or no shell came.
QCoro::Task<QPointer<QObject>> shellContext(TapScope scope, std::chrono::milliseconds limit, bool report) {
  if (!scope.live()) co_return QPointer<QObject>();
  // The wait also ends when the provider goes, so true does not yet mean that a shell shows; the
  // live() test after it tells the two apart.
  QCoro::Task<bool> waiting = waitUntil([scope] { return !scope.live() || isInsideShell(pathIn(scope)); }, limit);
  const bool shown = co_await std::move(waiting);
  if (!scope.live()) co_return QPointer<QObject>();
  if (shown) {
    co_await pobi::Clock::instance().sleep(100);
    // Looked up again after the pause, because the container may have gone during it. The QPointer
    // turns null if the context object is destroyed later.
    pobi::ProviderContainer* c = scope.live();
    const PushTapRoad& road = PushTapRoad::instance();
    if (!c || !road.context) co_return QPointer<QObject>();
    co_return QPointer<QObject>(road.context(*c));
  }
  // Reached only when the time ran out while the provider was still alive.
  if (report) {
    const QString at = pathIn(scope);
    const std::runtime_error noShell(QStringLiteral("no shell after %1s at %2")
                                         .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())
                                         .arg(at)
                                         .toStdString());
    CrashReporting::report(QStringLiteral("push_tap_no_shell"), noShell);
  }
  co_return QPointer<QObject>();
}

QCoro::Task<void> openParkedTap(TapScope scope, PendingPushTap::Target target) {
  QCoro::Task<QPointer<QObject>> finding = shellContext(scope, kParkedShellWait, true);
  const QPointer<QObject> context = co_await std::move(finding);
  // With the provider gone, the tap is left parked for the one that replaces it.
  if (!context) {
    // No shell in time: the tap is dropped.
    if (scope.live()) PendingPushTap::takeIf(target);
    co_return;
  }
  // Another tap was parked meanwhile: that one is its own provider's business.
  if (PendingPushTap::parkedNow() != target) co_return;
  // The count belongs to the parked tap and not to this run, so a second opening after a rebuild
  // is noticed. It is reported, and the tap is opened all the same.
  if (PendingPushTap::countOpen() > 1) {
    const std::runtime_error again("the tree was rebuilt under an opened parked tap");
    CrashReporting::report(QStringLiteral("push_tap_reopened"), again);
  }
  pobi::ProviderContainer* c = scope.live();
  const PushTapRoad& road = PushTapRoad::instance();
  if (c && road.open) (void)road.open(context.data(), *c, target);
  // The tap stays parked for three seconds after opening. If the tree is rebuilt within that time,
  // the new provider claims the tap and opens it again instead of losing it.
  co_await pobi::Clock::instance().sleep(kTakeAfterOpenMs);
  if (scope.live()) PendingPushTap::takeIf(target);
}

}  // namespace

std::monostate runPushTap(pobi::Ref& ref) {
  TapScope scope{ref.container().core(), std::make_shared<bool>(true)};
  // Copies of the scope share this flag, so a rebuild of the provider stops an older run at its
  // next live() test even though the container lives on.
  ref.onDispose([alive = scope.alive] { *alive = false; });
  PendingPushTap::Target target = PendingPushTap::claim(pobi::Clock::instance().nowMs());
  if (target) (void)openParkedTap(std::move(scope), std::move(target));
  return {};
}

AppOpenRecorder makeRecordAppOpen(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  // The coroutine reads the captured pointer after its first wait, and captures live in the
  // closure, so the recorder must outlive the task it returned.
  return [core]() -> QCoro::Task<void> {
    try {
      bool whole = false;
      // The flag stays false for a text that is not a whole number, such as "12a", and p_build is
      // then sent as null.
      const int build = appBuildNumberText().toInt(&whole);
      const std::optional<int> patch = co_await PatchService::currentPatchNumber();
      // Locked only after the wait, so the core is not kept alive while the patch number is
      // fetched.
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
