/*
 * Holds back two things until a page has really appeared: keyboard focus traversal, and actions
 * such as taking the focus. The gate filters the whole application's key presses from its
 * construction until the turn after its first paint, then removes its filter. afterOpenSettles
 * posts an action to the next turn and checks again there that it still applies, and
 * focusWhenShown builds on it, with a helper that waits for the field's first Show.
 */
#include "app/core/ui/behaviour/first_frame.h"

#include "platform/ui/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

FirstFrameFocusGate::FirstFrameFocusGate(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("first-frame-focus-gate"));
  setFocusPolicy(Qt::NoFocus);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) l->addWidget(child);
  qApp->installEventFilter(this);
}

bool FirstFrameFocusGate::event(QEvent* e) {
  // The first paint of the gate is its first frame; it opens on the turn after.
  if (e->type() == QEvent::Paint && !ready_ && !waiting_) {
    // Further paints before the timer fires must not queue a second opening.
    waiting_ = true;
    QTimer::singleShot(0, this, [this] {
      ready_ = true;
      qApp->removeEventFilter(this);
    });
  }
  return QWidget::event(e);
}

bool FirstFrameFocusGate::eventFilter(QObject* watched, QEvent* e) {
  if (ready_ || e->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  const bool traversal = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Up ||
                         k->key() == Qt::Key_Down || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right;
  auto* w = qobject_cast<QWidget*>(watched);
  // The application filter sees keys sent to objects of other windows too; just the gate, its
  // descendants and the window holding it lose their traversal keys.
  return traversal && w && (w == window() || isAncestorOf(w) || w == this);
}

void afterOpenSettles(QWidget* context, std::function<bool()> stillWanted, std::function<void()> action) {
  QPointer<QWidget> ctx(context);
  QPointer<pobi::Route> route(context ? pobi::Route::of(context) : nullptr);
  // Noted now because a route destroyed before the timer fires leaves a null pointer, which would
  // otherwise look like a context that had no route.
  const bool hadRoute = !route.isNull();
  QTimer::singleShot(0, [ctx, route, hadRoute, stillWanted = std::move(stillWanted), action = std::move(action)] {
    if (!ctx || !stillWanted()) return;
    // Routes here open without a transition: an active route has finished opening.
    if (hadRoute && (!route || !route->isActive())) return;
    action();
  });
}

namespace {

class FocusOnShow : public QObject {
 public:
  explicit FocusOnShow(QWidget* field) : QObject(field), field_(field) { field->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == field_ && e->type() == QEvent::Show) {
      field_->removeEventFilter(this);
      QPointer<QWidget> field(field_);
      afterOpenSettles(
          field_, [field] { return field && field->isVisible() && field->isEnabled(); },
          [field] { field->setFocus(Qt::OtherFocusReason); });
      // Deferred, since this object is still running its own filter.
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* field_;
};

}  // namespace

void focusWhenShown(QWidget* field) {
  if (field) new FocusOnShow(field);
}

}  // namespace app
