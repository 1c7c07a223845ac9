#include "app/core/ui/paint/focus_ring.h"

#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/paint/ui_paint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

bool navigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return false;
  }
}

FocusRing::Observer& observer() {
  static FocusRing::Observer o;
  return o;
}

// Sees every key, press and focus change first. A navigation key turns rings on, together with
// every focus move it causes (a list may move the focus itself on an arrow key); a press, a tap or
// a focus move that no such key caused turns them off.
class Watcher : public QObject {
 public:
  static Watcher* get() {
    static QPointer<Watcher> w;
    if (!w && qApp) {
      w = new Watcher(qApp);
      qApp->installEventFilter(w);
    }
    return w;
  }
  [[nodiscard]] bool keyboard() const { return keyboard_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
        if (navigationKey(static_cast<QKeyEvent*>(e)->key())) {
          set(true);
          if (!keyInFlight_) {
            keyInFlight_ = true;
            QTimer::singleShot(0, this, [this] { keyInFlight_ = false; });
          }
        }
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        set(false);
        break;
      case QEvent::WindowActivate:
        // Sent before the window's focus is given: a view focused by then gets it back (or was asked
        // for before the window showed); otherwise Qt picks the first one of the chain.
        if (watched->isWidgetType()) {
          const QWidget* focused = static_cast<QWidget*>(watched)->focusWidget();
          watched->setProperty(kPicksFirst, !(focused && focused->isVisible()));
        }
        break;
      case QEvent::FocusIn:
        if (watched->isWidgetType()) keepUnaskedFocusOff(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(e)->reason());
        switch (static_cast<QFocusEvent*>(e)->reason()) {
          case Qt::ActiveWindowFocusReason:
          case Qt::PopupFocusReason:
          case Qt::MenuBarFocusReason:
            break;  // the same focus coming back
          default:
            if (!keyInFlight_) set(false);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  using QObject::QObject;
  void set(bool keyboard) {
    if (keyboard_ == keyboard) return;
    keyboard_ = keyboard;
    // Rings may be painted by the focused view or by a view around it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
      w->update();
      if (w->isWindow()) break;
    }
  }

  static constexpr const char* kPicksFirst = "pobiActivationPicksFirst";

  // Qt hands the first field of a window the focus when the window turns active with nothing
  // focused, and the next one in the chain when the focused view is hidden (a page pushed over it):
  // a caret would blink in a field nobody chose. Such a focus goes to the window; Tab or a tap
  // still reach the field.
  void keepUnaskedFocusOff(QWidget* w, Qt::FocusReason reason) {
    bool unasked = false;
    if (reason == Qt::ActiveWindowFocusReason) unasked = w->window()->property(kPicksFirst).toBool();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) unasked = !keyInFlight_;
    if (!unasked || !KeyboardDismiss::isEditableText(w)) return;
    QPointer<QWidget> field(w);
    QTimer::singleShot(0, this, [this, field] {
      if (!field || !field->hasFocus() || keyInFlight_) return;
      if (QWidget* window = field->window()) window->setFocus(Qt::OtherFocusReason);
    });
  }

  bool keyboard_ = false;
  bool keyInFlight_ = false;
};

}  // namespace

void FocusRing::install() { Watcher::get(); }

bool FocusRing::shown() {
  Watcher* w = Watcher::get();
  return w && w->keyboard();
}

bool FocusRing::showsOn(const QWidget* focusOf) { return focusOf && focusOf->hasFocus() && shown(); }

bool FocusRing::paint(QPainter& p, const QWidget* view, const QRectF& r, double radius, const QWidget* focusOf) {
  if (!view || !showsOn(focusOf ? focusOf : view)) return false;
  const QRectF ring = r.intersected(QRectF(view->rect()));
  if (ring.isEmpty()) return false;
  strokeRounded(p, ring, radius, AppTheme::alpha(AppTheme::colors().accent, AppMetrics::kFocusRingOpacity),
                AppMetrics::kFocusRingWidth);
  if (observer()) observer()(view, ring);
  return true;
}

void FocusRing::setObserver(Observer o) { observer() = std::move(o); }

}  // namespace app
