/*
 * Runs a result-less action under the one-at-a-time flag and keeps the records behind the
 * recent-tap queries. An application-wide event filter notes presses, releases and window repaints
 * in one shared state, and justNow measures the last release against it. Until ensureListening has
 * run with an application object in place, only direct calls to recordRelease and countFrame feed
 * that state.
 */
#include "app/core/ui/behaviour/action_guards.h"

#include "app/core/i18n/ui_texts.h"

#include <QApplication>
#include <QMouseEvent>

namespace app {

QCoro::Task<bool> OneAtATime::run(std::function<QCoro::Task<void>()> action) {
  if (*busy_) co_return false;
  // The coroutine keeps its own reference to the flag, so clearing it after the await stays valid
  // even if the guard is destroyed meanwhile.
  auto busy = busy_;
  *busy = true;
  try {
    co_await action();
  } catch (...) {
    *busy = false;
    throw;
  }
  *busy = false;
  co_return true;
}

namespace {

struct TapState {
  bool listening = false;
  qint64 frame = 0;
  std::optional<qint64> releaseFrame;
  QElapsedTimer sinceRelease;
  std::optional<QPointF> lastDown;
  std::function<qint64()> elapsedOverride;
};
TapState& tap() {
  static TapState s;
  return s;
}

class TapListener : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin:
        if (e->type() == QEvent::MouseButtonPress)
          tap().lastDown = static_cast<QMouseEvent*>(e)->globalPosition();
        break;
      case QEvent::MouseButtonRelease:
      case QEvent::TouchEnd:
        if (e != last_) RecentTap::recordRelease();
        last_ = e;
        break;
      case QEvent::UpdateRequest:
        // A window repaint is a frame.
        if (watched->isWindowType()) RecentTap::countFrame();
        break;
      default:
        break;
    }
    // False lets the event go on to its receiver; the filter only watches.
    return false;
  }

 private:
  const QEvent* last_ = nullptr;
};

}  // namespace

void RecentTap::ensureListening() {
  if (tap().listening || !qApp) return;
  tap().listening = true;
  qApp->installEventFilter(new TapListener);
}

void RecentTap::countFrame() { ++tap().frame; }
qint64 RecentTap::frames() { return tap().frame; }
std::optional<QPointF> RecentTap::lastDown() { return tap().lastDown; }

void RecentTap::recordRelease() {
  tap().releaseFrame = tap().frame;
  tap().sinceRelease.restart();
}

void RecentTap::setElapsedForTest(std::function<qint64()> msSinceRelease) {
  tap().elapsedOverride = std::move(msSinceRelease);
}

bool RecentTap::justNow() {
  const TapState& s = tap();
  if (!s.releaseFrame) return false;
  const qint64 ms = s.elapsedOverride ? s.elapsedOverride() : s.sinceRelease.elapsed();
  // Both limits must hold: after a release at frame 10, frame 13 at 500 ms still counts, frame 14
  // or 501 ms does not.
  return s.frame - *s.releaseFrame <= 3 && ms <= 500;
}

const AppLocalizations& detail::guardTexts() { return uiTexts(); }

}  // namespace app
