#include "app/core/ui/fields/keyboard_guard.h"

#include "app/core/ui/fields/keyboard_dismiss.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>

namespace app {

namespace {

std::function<void()>& hideAction() {
  static std::function<void()> hide;
  return hide;
}

// Runs its check when its event comes: posted below the priority of the repaints already asked
// for, it comes after the frame they make.
class AfterFrame : public QObject {
 public:
  static AfterFrame& instance() {
    static auto* one = new AfterFrame(QCoreApplication::instance());
    return *one;
  }
  void ask() {
    if (asked_) return;
    asked_ = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority - 1);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    asked_ = false;
    if (KeyboardGuard::focusedFieldExists()) return true;
    if (hideAction()) hideAction()();
    else QGuiApplication::inputMethod()->hide();
    return true;
  }

 private:
  using QObject::QObject;
  bool asked_ = false;
};

}  // namespace

void KeyboardGuard::observe(pobi::Navigator* navigator) {
  if (!navigator) return;
  QObject::connect(navigator, &pobi::Navigator::didPop, navigator, &KeyboardGuard::afterGone);
  QObject::connect(navigator, &pobi::Navigator::didRemove, navigator, &KeyboardGuard::afterGone);
}

void KeyboardGuard::afterGone(pobi::Route* route) {
  // A route with a closing transition stays on screen until it has run; its widgets go with it.
  if (route && route->isModal() && route->transition()) {
    QObject::connect(route, &QObject::destroyed, &AfterFrame::instance(), [] { hideIfOrphaned(); });
    return;
  }
  hideIfOrphaned();
}

void KeyboardGuard::hideIfOrphaned() {
  if (QCoreApplication::instance()) AfterFrame::instance().ask();
}

bool KeyboardGuard::focusedFieldExists() {
  const QWidget* focused = QApplication::focusWidget();
  // A field hidden with a closed route has no place on screen.
  return focused && focused->isVisible() && KeyboardDismiss::isEditableText(focused);
}

void KeyboardGuard::setHide(std::function<void()> hide) { hideAction() = std::move(hide); }

}  // namespace app
