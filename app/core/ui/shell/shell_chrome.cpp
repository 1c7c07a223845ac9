/*
 * Carries two signals between pages and the shell. A screen's wish to hide the chrome goes through
 * a shared provider, written from a zero-delay timer rather than directly, and the screen listens
 * to that provider to learn when someone else shows the chrome again. Scroll bar changes reach the
 * tracker, which keeps one offset per tab and emits the current tab's.
 */
#include "app/core/ui/shell/shell_chrome.h"

#include "app/core/ui/behaviour/small_rules.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

const pobi::NotifierProvider<ShellChromeHidden> shellChromeHiddenProvider{QStringLiteral("shellChromeHiddenProvider")};

void HidesShellChrome::syncShellChrome(bool hide, std::function<void()> onShownElsewhere) {
  onShownElsewhere_ = std::move(onShownElsewhere);
  if (!sub_.isActive()) {
    sub_ = container_.listen(shellChromeHiddenProvider, [this](const bool* previous, const bool& next) {
      // When the screen itself asks to show the chrome, hides_ is already false by the time the
      // provider changes, so the callback runs just for changes made elsewhere. Clearing hides_
      // first also makes a syncShellChrome(false) from inside the callback return early.
      if (previous && *previous && !next && hides_) {
        hides_ = false;
        if (onShownElsewhere_) onShownElsewhere_();
      }
    });
  }
  if (hide == hides_) return;
  hides_ = hide;
  auto alive = alive_;
  QTimer::singleShot(0, [alive, this, hide] {
    if (!*alive) return;
    try {
      container_.notifier(shellChromeHiddenProvider).set(hide);
    } catch (...) {
    }
  });
}

HidesShellChrome::~HidesShellChrome() {
  *alive_ = false;
  if (!hides_) return;
  // The object is gone when the timer fires, so the lambda holds the container's address and uses
  // it only while the weak core reference has not expired.
  pobi::ProviderContainer* c = &container_;
  auto core = std::weak_ptr<pobi::ContainerCore>(container_.core());
  QTimer::singleShot(0, [c, core] {
    if (core.expired()) return;
    try {
      c->notifier(shellChromeHiddenProvider).set(false);
    } catch (...) {
    }
  });
}

void TopBarScrollTracker::wrap(int index, QAbstractScrollArea* scroll, std::function<double()> barBottom) {
  barBottoms_.insert(scroll, std::move(barBottom));
  QPointer<QAbstractScrollArea> area(scroll);
  auto follow = [this, index, area] {
    if (area) onScrolled(index, area, area->verticalScrollBar()->value());
  };
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
  // A range change can come without a new value, for example after a relayout, so the position is
  // judged again.
  connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, follow);
  // The map is keyed by raw pointer; dropping the entry keeps a later area at the same address
  // from inheriting this bar bottom.
  connect(scroll, &QObject::destroyed, this, [this, scroll] { barBottoms_.remove(scroll); });
}

void TopBarScrollTracker::onScrolled(int index, QAbstractScrollArea* scroll, double position) {
  // Only a scroll view that starts behind the bar moves it.
  if (!scroll || !scroll->isVisible() || scroll->width() <= 0) return;
  const double top = scroll->mapTo(scroll->window(), QPoint(0, 0)).y();
  const auto box = routeBoxOf(scroll);
  const double inRoute = box ? top - box->top() : top;
  const auto it = barBottoms_.find(scroll);
  const double barBottom = it != barBottoms_.end() && *it ? (*it)() : 0;
  // With a bar ending at 56, a list starting at 0 passes and one starting at 56 does not, as 56 is
  // not below 55.
  if (!(inRoute < barBottom - 1)) return;
  // Overscroll of -10 becomes 0 and a position of 300 becomes 89.6. The result is kept for hidden
  // tabs too, ready for select().
  const double o = std::clamp(position, 0.0, kMax);
  offsets_.insert(index, o);
  if (index == current_) setOffset(o);
}

void TopBarScrollTracker::select(int index) {
  current_ = index;
  setOffset(offsets_.value(index, 0.0));
}

void TopBarScrollTracker::setOffset(double o) {
  if (o == offset_) return;
  offset_ = o;
  emit offsetChanged(o);
}

}  // namespace app
