/*
 * Times the start of the application by stamping paint events from an application-wide event
 * filter, while a 50 ms poll decides when painting has gone quiet. The filter only records; the
 * poll reads the same stamps, prints the result line and quits. Without the environment variable
 * nothing is installed.
 */
#include "host/startup_probe.h"

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace host {

namespace {

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The memory the process has in use now (VmRSS), in KiB.
long residentKib() {
  // A line such as "VmRSS:   51234 kB" loses its label, is trimmed and split at the space, giving
  // 51234. An unreadable file or a missing line gives 0.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

class StartupProbe : public QObject {
 public:
  StartupProbe(QWidget* window, QString settledOn) : window_(window), settledOn_(std::move(settledOn)) {
    qApp->installEventFilter(this);
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] { check(); });
    poll_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = qobject_cast<QWidget*>(watched);
      // Only the first matching paint counts. lastPaint_ still holds the end of the previous frame
      // here, because the queued call below has yet to update it; it is -1 if no frame has ended.
      if (shown_ < 0 && w && window_ && w->window() == window_ && paintsTarget(w)) {
        shown_ = monotonicMs();
        before_ = lastPaint_;
      }
      // One frame paints many widgets, so pending_ folds their events into a single queued call.
      if (w && window_ && w->window() == window_ && !pending_) {
        // Runs once the whole paint has been handled and flushed.
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
          pending_ = false;
          lastPaint_ = monotonicMs();
          if (firstFrame_ < 0) firstFrame_ = lastPaint_;
        });
      }
    }
    return false;
  }

 private:
  // `w` is the named widget or lies inside it.
  bool paintsTarget(const QWidget* w) const {
    for (; w; w = w->parentWidget())
      if (w->objectName() == settledOn_) return true;
    return false;
  }

  void check() {
    if (firstFrame_ < 0 || !window_) return;
    auto* target = window_->findChild<QWidget*>(settledOn_);
    // findChild looks at descendants only, so the window itself needs its own test.
    if (!target && window_->objectName() == settledOn_) target = window_;
    // With the last paint at 1200 ms, a check at 1650 waits and one at 1700 goes on. The quiet
    // time is not reported, since lastPaint_ is what gets printed.
    if (!target || !target->isVisible() || monotonicMs() - lastPaint_ < 500) return;
    poll_.stop();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // User plus system time in milliseconds: 1 s and 250000 us count as 1250.
    const double cpu = use.ru_utime.tv_sec * 1e3 + use.ru_utime.tv_usec / 1e3 + use.ru_stime.tv_sec * 1e3 +
                       use.ru_stime.tv_usec / 1e3;
    std::printf("startup-probe first-frame=%.1f settled=%.1f cpu=%.1f peak-rss=%ld shown=%.1f rss=%ld before=%.1f\n",
                firstFrame_, lastPaint_, cpu, use.ru_maxrss, shown_, residentKib(), before_);
    std::fflush(stdout);
    QApplication::quit();
  }

  // Turns null if the window is destroyed, and check() then does nothing.
  QPointer<QWidget> window_;
  QString settledOn_;
  QTimer poll_;
  bool pending_ = false;
  double firstFrame_ = -1;
  double lastPaint_ = -1;
  double shown_ = -1;
  double before_ = -1;  // the end of the last frame before the named widget's first
};

}  // namespace

void installStartupProbe(QWidget* window) {
  const QString settledOn = qEnvironmentVariable("POBI_STARTUP_PROBE");
  if (settledOn.isEmpty()) return;
  new StartupProbe(window, settledOn);  // lives as long as the application
}

}  // namespace host
