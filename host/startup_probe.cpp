#include "host/startup_probe.h"

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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
    if (event->type() == QEvent::Paint && !pending_) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && window_ && w->window() == window_) {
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
  void check() {
    if (firstFrame_ < 0 || !window_) return;
    auto* target = window_->findChild<QWidget*>(settledOn_);
    if (!target && window_->objectName() == settledOn_) target = window_;
    if (!target || !target->isVisible() || monotonicMs() - lastPaint_ < 500) return;
    poll_.stop();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const double cpu = use.ru_utime.tv_sec * 1e3 + use.ru_utime.tv_usec / 1e3 + use.ru_stime.tv_sec * 1e3 +
                       use.ru_stime.tv_usec / 1e3;
    std::printf("startup-probe first-frame=%.1f settled=%.1f cpu=%.1f peak-rss=%ld\n", firstFrame_, lastPaint_, cpu,
                use.ru_maxrss);
    std::fflush(stdout);
    QApplication::quit();
  }

  QPointer<QWidget> window_;
  QString settledOn_;
  QTimer poll_;
  bool pending_ = false;
  double firstFrame_ = -1;
  double lastPaint_ = -1;
};

}  // namespace

void installStartupProbe(QWidget* window) {
  const QString settledOn = qEnvironmentVariable("POBI_STARTUP_PROBE");
  if (settledOn.isEmpty()) return;
  new StartupProbe(window, settledOn);  // lives as long as the application
}

}  // namespace host
