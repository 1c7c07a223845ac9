/*
 * Decides at construction whether the first-run questions come first, then leaves the switching to
 * render(). The WatchScope runs render() again when the profile changes, so two flags keep
 * repeated runs harmless: showQuickThings_ says the questions are still wanted, quickShown_ that
 * they are on screen. Finishing them leads to quickThingsDone(), which brings in the content,
 * clears the stored onboarding flags and starts the timer that arms the clock-in tip. Once the
 * content is on screen, later renders change nothing.
 */
#include "app/root/shells/worker_shell.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/onboarding/pointer_tips.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/motion/cross_fade.h"
#include "app/features/auth/ui/two_quick_things_screen.h"
#include "app/features/timeclock/ui/location_compliance_watcher.h"
#include "platform/async/microtask.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/watch_scope.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// Admins and managers never see the first-run questions; a profile not loaded yet does not stop them.
bool loadedWithAdminAccess(const pobi::AsyncValue<ProfileValue>& profile) {
  const ProfileValue* value = profile.valueOrNull();
  return value && *value && (*value)->hasAdminAccess();
}

}  // namespace

// In microseconds: an overlay of 300 ms, say, gives 300,000 + 66,668 = 366,668.
qint64 WorkerShell::tipDelayMicros(bool reducedMotion) {
  const PobiMotion motion = reducedMotion ? PobiMotion::reducedMotion() : PobiMotion::normal();
  return qint64(motion.overlay) * 1000 + 4 * 16'667;
}

WorkerShell::WorkerShell(pobi::ProviderContainer& container, QWidget* content, QWidget* parent)
    : QWidget(parent), container_(container), content_(content) {
  // Parented at once, so the content is destroyed with the shell even if the questions are still
  // open then.
  content_->setObjectName(QStringLiteral("worker-shell"));
  content_->setParent(this);
  content_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  switcher_ = new CrossFadeSwitcher(nullptr, this);
  layout->addWidget(new LocationComplianceWatcher(container_, switcher_));

  pobi::Prefs* prefs = container_.read(optionalPreferencesProvider);
  bool joined = false;
  // A store that cannot be read counts as not just joined, and the shell opens on its content.
  try {
    joined = prefs && OnboardingFlags(*prefs).justJoined();
  } catch (...) {
  }
  // A profile still loading passes this test, so render() checks again and swaps the questions for
  // the content if an admin profile arrives later.
  if (joined && !loadedWithAdminAccess(container_.read(profileProvider))) {
    flagsStore_ = prefs;
    showQuickThings_ = true;
  }
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void WorkerShell::render() {
  const bool admin = loadedWithAdminAccess(watch_->watch(profileProvider));
  const bool first = !switcher_->current();
  if (first && showQuickThings_ && !admin) {
    auto* quick = new TwoQuickThingsScreen(container_, [this] { quickThingsDone(); });
    quick->setObjectName(QStringLiteral("worker-quick-things"));
    // The first page appears without a fade, as there is nothing to fade from.
    switcher_->switchTo(quick, 0);
    switcher_->finish();
    quickShown_ = true;
    return;
  }
  if (!first && !quickShown_) return;
  // The questions are still open: a profile change must not take them away half answered.
  if (quickShown_ && showQuickThings_ && !admin) return;
  // The shell's own content; it never goes back to the questions.
  quickShown_ = false;
  if (first) {
    switcher_->switchTo(content_, 0);
    switcher_->finish();
  } else {
    switcher_->switchTo(content_, PobiMotion::of(this).overlay, QEasingCurve::InOutCubic);
  }
}

void WorkerShell::quickThingsDone() {
  if (!showQuickThings_) return;
  // Must be false before render(), which would otherwise return early and leave the questions up.
  showQuickThings_ = false;
  render();
  if (pobi::Prefs* store = std::exchange(flagsStore_, nullptr)) {
    try {
      OnboardingFlags flags(*store);
      flags.clearJoined();
      flags.clearNotifCard();
    } catch (...) {
      CrashReporting::report(QStringLiteral("onboarding flag clear"), std::current_exception());
    }
  }
  pobi::microtask(this, [this] { startTip(); });
}

void WorkerShell::startTip() {
  std::optional<QString> pendingKey;
  pobi::Prefs* store = nullptr;
  try {
    const std::optional<QString> userId = container_.read(currentUserIdProvider);
    const pobi::AsyncValue<ProfileValue> profile = container_.read(profileProvider);
    const ProfileValue* value = profile.valueOrNull();
    store = container_.read(optionalPreferencesProvider);
    // Without an identity no key is stored, but the tip is still armed.
    if (const auto identity = pointerIdentity(userId, value && *value ? &**value : nullptr))
      pendingKey = pointerPendingKey(PointerId::clockIn, identity->memberId, identity->orgId);
  } catch (...) {
    pendingKey.reset();
  }
  // A new start discards the earlier timer together with the key it captured.
  delete tipTimer_;
  tipTimer_ = new QTimer(this);
  tipTimer_->setSingleShot(true);
  // Rounded to the nearest millisecond: 366,668 µs becomes 367 ms.
  tipTimer_->setInterval(std::chrono::milliseconds((tipDelayMicros(PobiMotion::isReduced()) + 500) / 1000));
  connect(tipTimer_, &QTimer::timeout, this, [this, pendingKey, store] {
    container_.notifier(pointerArmedProvider).arm();
    if (pendingKey && store) store->setBool(*pendingKey, true);
  });
  tipTimer_->start();
}

bool WorkerShell::tipPending() const { return tipTimer_ && tipTimer_->isActive(); }

}  // namespace app
