/*
 * Stores the lite amount and glass flag as dynamic properties on widgets, so a lookup climbs the
 * parent chain and the closest marked ancestor wins. The scope marks itself once, at 1.0 without
 * glass, and that mark does not depend on the notifier. Beside it, the scope passes the device's
 * low-power state to the notifier, which stores it and publishes it until a one-second timer
 * freezes the published value.
 */
#include "app/core/ui/shell/render_lite.h"

#include "app/core/session/app_providers.h"
#include "app/core/platform/power_mode.h"
#include "platform/prefs/prefs.h"

#include <QVBoxLayout>

namespace app {

namespace {
const char* kAmount = "pobiRenderLiteAmount";
const char* kGlass = "pobiRenderLiteGlass";

const QWidget* nearestMark(const QWidget* place) {
  for (const QWidget* w = place; w; w = w->parentWidget())
    if (w->property(kAmount).isValid()) return w;
  return nullptr;
}

// One listener shared by all lookups, constructed on first use, so it exists whichever caller
// comes first.
RenderLite::FullLookListener& fullLookListener() {
  static RenderLite::FullLookListener listener;
  return listener;
}

// What a view was answered: anything short of the scope's "lightest, no glass" is reported.
void noteAnswer(const QWidget* place, const QWidget* mark) {
  if (!fullLookListener()) return;
  // An amount of 1 without glass stays silent; 1 with glass, 0.5 without glass, or no mark at all
  // is reported.
  if (mark && mark->property(kAmount).toDouble() >= 1 && !mark->property(kGlass).toBool()) return;
  fullLookListener()(place);
}
}  // namespace

void RenderLite::setFullLookListener(FullLookListener listener) { fullLookListener() = std::move(listener); }

const pobi::NotifierProvider<RenderLiteNotifier> renderLiteProvider{QStringLiteral("renderLiteProvider")};

void RenderLite::mark(QWidget* w, double amount, bool glass) {
  w->setProperty(kAmount, amount);
  w->setProperty(kGlass, glass);
}

std::optional<double> RenderLite::maybeAmountOf(const QWidget* place) {
  const QWidget* m = nearestMark(place);
  noteAnswer(place, m);
  if (m) return m->property(kAmount).toDouble();
  return std::nullopt;
}

bool RenderLite::glassOf(const QWidget* place) {
  const QWidget* m = nearestMark(place);
  noteAnswer(place, m);
  if (m) return m->property(kGlass).toBool();
  return true;
}

// If reading the preferences throws, prefs_ becomes null, and setLowPower then still updates the
// state but stores nothing.
bool RenderLiteNotifier::build() {
  try {
    prefs_ = ref().read(sharedPreferencesProvider);
    if (prefs_) {
      slow_ = prefs_->getBool(QString::fromLatin1(kSlowKey)).value_or(false);
      lowPower_ = prefs_->getBool(QString::fromLatin1(kLowPowerKey)).value_or(false);
    }
  } catch (...) {
    prefs_ = nullptr;
  }
  return slow_ || lowPower_;
}

// The flag is stored even once the run is fixed, so a later build() starts from it while the
// current state stays put. A slow device keeps the state true when low power ends: false || true.
void RenderLiteNotifier::setLowPower(bool lowPower) {
  lowPower_ = lowPower;
  if (prefs_) prefs_->setBool(QString::fromLatin1(kLowPowerKey), lowPower);
  if (!fixed_) setState(lowPower_ || slow_);
}

bool RenderLiteNotifier::fixForRun() {
  fixed_ = true;
  return true;
}

RenderLiteScope::RenderLiteScope(QWidget* child, pobi::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("render-lite-scope"));
  RenderLite::mark(this, 1.0, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);
  // Without a container the mark above still applies, but no timer starts and settled() stays
  // false.
  if (!container_) return;
  try {
    (void)container_->read(renderLiteProvider);
  } catch (...) {
  }
  fixTimer_.start(container_->clock(), 1000, [this] {
    // Set before the notifier is reached, so a throwing provider cannot keep the scope from
    // settling.
    settled_ = true;
    try {
      container_->notifier(renderLiteProvider).fixForRun();
    } catch (...) {
    }
  });
  askLowPower();
  powerChanges_ = lowPowerChanges().listen([this](bool lowPower) {
    try {
      container_->notifier(renderLiteProvider).setLowPower(lowPower);
    } catch (...) {
    }
  });
}

RenderLiteScope::~RenderLiteScope() {
  *alive_ = false;
  powerChanges_.cancel();
}

QCoro::Task<void> RenderLiteScope::askLowPower() {
  // The scope may be destroyed while this coroutine is suspended. The local copies stay readable
  // then, whereas touching a member would not be valid, so the flag is checked before going on.
  auto alive = alive_;
  auto* container = container_;
  bool lowPower = false;
  try {
    lowPower = co_await isLowPower();
  } catch (...) {
    co_return;
  }
  if (!*alive) co_return;
  try {
    container->notifier(renderLiteProvider).setLowPower(lowPower);
  } catch (...) {
  }
}

}  // namespace app
