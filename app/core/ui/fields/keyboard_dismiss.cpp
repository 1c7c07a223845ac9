#include "app/core/ui/fields/keyboard_dismiss.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <utility>

namespace app {

namespace {

class PressBesideField : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    // A press nobody takes climbs from the view under the pointer to the window, a copy at each
    // step: only the view it landed on says whether it gave the focus to a field.
    const auto* me = static_cast<const QMouseEvent*>(e);
    const std::pair<quint64, QPointF> mark{me->timestamp(), me->globalPosition()};
    if (mark == last_) return false;
    last_ = mark;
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

 private:
  std::pair<quint64, QPointF> last_{0, QPointF(-1e9, -1e9)};
};

// Holds the focus of a disabled field: an empty view inside the field that swallows keys, so Enter
// presses nothing while the app works. It remembers which part of the field had the focus.
class HeldFocus : public QWidget {
 public:
  explicit HeldFocus(QWidget* field) : QWidget(field) {
    setObjectName(QStringLiteral("held-focus"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    show();
  }
  QPointer<QWidget> part;

 protected:
  void keyPressEvent(QKeyEvent* e) override { e->accept(); }
};

}  // namespace

void KeyboardDismiss::setEnabledHoldingFocus(QWidget* field, const QList<QWidget*>& parts, bool enabled) {
  if (!field) return;
  // Found by name: a cast by type would take any child view for one.
  auto* held = dynamic_cast<HeldFocus*>(
      field->findChild<QWidget*>(QStringLiteral("held-focus"), Qt::FindDirectChildrenOnly));
  if (!enabled) {
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* part : parts) {
      if (!part || !focused || (focused != part && !part->isAncestorOf(focused))) continue;
      if (!held) held = new HeldFocus(field);
      held->part = focused;
      held->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* part : parts)
      if (part) part->setEnabled(false);
    return;
  }
  for (QWidget* part : parts)
    if (part) part->setEnabled(true);
  if (!held) return;
  const QPointer<QWidget> part = held->part;
  const bool waiting = held->hasFocus();
  held->deleteLater();
  held->clearFocus();
  if (part && waiting && part->isEnabled() && part->isVisible()) part->setFocus(Qt::OtherFocusReason);
}

void KeyboardDismiss::refocus(QWidget* part) {
  if (part && part->isVisible() && part->isEnabled()) part->setFocus(Qt::OtherFocusReason);
}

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

void KeyboardDismiss::focusOnTap(QWidget* row, QWidget* field) {
  if (!row || !field) return;
  // A field that is a box of parts: the text entry among them.
  if (!isEditableText(field) && !field->focusProxy()) {
    for (QWidget* part : field->findChildren<QWidget*>()) {
      if (isEditableText(part) && (part->focusPolicy() & Qt::ClickFocus)) {
        field = part;
        break;
      }
    }
  }
  // The toolkit gives a click to the nearest view that takes the focus on a click, and the proxy
  // hands it on to the field.
  row->setFocusPolicy(Qt::ClickFocus);
  row->setFocusProxy(field);
}

void KeyboardDismiss::install() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new PressBesideField);
}

}  // namespace app
