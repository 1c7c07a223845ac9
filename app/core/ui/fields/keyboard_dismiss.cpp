#include "app/core/ui/fields/keyboard_dismiss.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace app {

namespace {

class PressBesideField : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !KeyboardDismiss::isEditableText(focused)) return false;
    auto* target = static_cast<QWidget*>(watched);
    if (focused == target || focused->isAncestorOf(target)) return false;
    // A press that gives the focus to something else moves it there itself.
    for (QWidget* w = target; w; w = w->parentWidget()) {
      if (w->focusPolicy() & Qt::ClickFocus) return false;
      if (w->isWindow()) break;
    }
    focused->clearFocus();
    return false;
  }
};

}  // namespace

bool KeyboardDismiss::isEditableText(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (auto* line = qobject_cast<const QLineEdit*>(p)) return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(p)) return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(p)) return !rich->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(p)) return true;
  }
  return false;
}

bool KeyboardDismiss::focusedFieldExists() { return isEditableText(QApplication::focusWidget()); }

void KeyboardDismiss::install() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new PressBesideField);
}

}  // namespace app
