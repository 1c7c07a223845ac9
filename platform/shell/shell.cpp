#include "platform/shell/shell.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace pobi {

namespace {
QPointer<QMainWindow>& shellWindow() {
  static QPointer<QMainWindow> w;
  return w;
}
QPointer<QWidget>& shellRoot() {
  static QPointer<QWidget> r;
  return r;
}
// Waits for the first paint inside `window`, then runs its work on the next turn, once the frame
// is out. A window that never paints (minimised) does not hold the work back for long.
class FirstFrame : public QObject {
 public:
  static constexpr int kLongestWaitMs = 500;

  FirstFrame(QWidget* window, std::function<void()> then) : window_(window), then_(std::move(then)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kLongestWaitMs, this, [this] { fire(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !fired_) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && (!window_ || w->window() == window_)) QTimer::singleShot(0, this, [this] { fire(); });
    }
    return false;
  }

 private:
  void fire() {
    if (std::exchange(fired_, true)) return;
    qApp->removeEventFilter(this);
    auto then = std::move(then_);
    deleteLater();
    then();
  }

  QPointer<QWidget> window_;
  std::function<void()> then_;
  bool fired_ = false;
};

}  // namespace

void Shell::afterFirstFrame(std::function<void()> then) {
  QMainWindow* w = shellWindow();
  if (!w || !w->isVisible() || !qApp) {
    then();
    return;
  }
  new FirstFrame(w, std::move(then));  // deletes itself once it has run
}

void Shell::setWindow(QMainWindow* window) { shellWindow() = window; }

QMainWindow* Shell::window() { return shellWindow(); }

void Shell::setRoot(QWidget* root) {
  QPointer<QWidget>& current = shellRoot();
  if (current == root) return;
  QWidget* old = current;
  current = root;
  QMainWindow* w = shellWindow();
  if (w && root) {
    QWidget* central = w->centralWidget();
    w->setCentralWidget(root);  // deletes `central` (deferred)
    if (old && old != central) delete old;
    return;
  }
  delete old;
}

QWidget* Shell::root() { return shellRoot(); }

}  // namespace pobi
