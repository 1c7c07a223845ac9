#include "app/core/ui/fields/keyboard_dismiss.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <optional>
#include <utility>

namespace app {

namespace {

// A lift this close to where a touch went down was a tap; farther, it was a scroll.
constexpr double kTapSlop = 18;

// Touches reach the views as the mouse presses the toolkit makes of them, from the touch screen.
bool isTouch(const QMouseEvent* e) {
  const QPointingDevice* device = e->pointingDevice();
  return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

// A pointer that goes down beside the focused field: a mouse, trackpad or pen takes the focus from
// it at once; a touch only notes where it went down, and takes the focus when it lifts close by.
class PressBesideField : public QObject {
 public:
  std::optional<QPointF> touchDown;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!watched->isWidgetType()) return false;
    // A second press soon after the first comes as a double click.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
      down(static_cast<QWidget*>(watched), static_cast<const QMouseEvent*>(e));
    if (e->type() == QEvent::MouseButtonRelease) up(static_cast<const QMouseEvent*>(e));
    return false;
  }

 private:
  using Mark = std::pair<quint64, QPointF>;

  // A press nobody takes climbs from the view under the pointer to the window, a copy at each
  // step: only the view it landed on says whether it gave the focus to a field.
  static bool seen(const QMouseEvent* e, Mark& last) {
    const Mark mark{e->timestamp(), e->globalPosition()};
    if (mark == last) return true;
    last = mark;
    return false;
  }

  void down(QWidget* target, const QMouseEvent* e) {
    if (seen(e, lastDown_)) return;
    const bool touch = isTouch(e);
    if (!touch) touchDown.reset();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !KeyboardDismiss::isEditableText(focused)) return;
    if (focused == target || focused->isAncestorOf(target)) return;
    if (touch) {
      touchDown = e->globalPosition();
      return;
    }
    // A press that gives the focus to something else moves it there itself.
    for (QWidget* w = target; w; w = w->parentWidget()) {
      if (w->focusPolicy() & Qt::ClickFocus) return;
      if (w->isWindow()) break;
    }
    focused->clearFocus();
  }

  void up(const QMouseEvent* e) {
    if (seen(e, lastUp_) || !touchDown) return;
    const QPointF from = *std::exchange(touchDown, std::nullopt);
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !KeyboardDismiss::isEditableText(focused)) return;
    const QPointF at = e->globalPosition();
    if (focused->rect().contains(focused->mapFromGlobal(at).toPoint())) return;  // lifted on the field
    if (QLineF(from, at).length() < kTapSlop) focused->clearFocus();
  }

  Mark lastDown_{0, QPointF(-1e9, -1e9)};
  Mark lastUp_{0, QPointF(-1e9, -1e9)};
};

PressBesideField*& pressBesideField() {
  static PressBesideField* filter = nullptr;
  return filter;
}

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
  if (pressBesideField() || !qApp) return;
  pressBesideField() = new PressBesideField;
  qApp->installEventFilter(pressBesideField());
}

std::optional<QPointF> KeyboardDismiss::touchDown() {
  return pressBesideField() ? pressBesideField()->touchDown : std::nullopt;
}

}  // namespace app
