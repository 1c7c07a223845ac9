/*
 * Turns a leading or trailing alignment into a fixed left or right edge that fits the widget's
 * layout direction. alignByLayout attaches one event filter object to a widget, and a direction
 * change runs the same read and apply steps as a direct call. The object remembers the alignment
 * it wrote last, which is how a later read tells the owner's choice from its own.
 */
#include "app/core/ui/text/layout_alignment.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <optional>

namespace app {

namespace {

Qt::Alignment alignmentOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->alignment();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->alignment();
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->document()->defaultTextOption().alignment();
  return {};
}

void setAlignmentOf(QWidget* w, Qt::Alignment a) {
  if (auto* label = qobject_cast<QLabel*>(w)) label->setAlignment(a);
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setAlignment(a);
  if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    QTextOption o = text->document()->defaultTextOption();
    o.setAlignment(a);
    text->document()->setDefaultTextOption(o);
  }
}

class LayoutAlignment : public QObject {
 public:
  explicit LayoutAlignment(QWidget* w) : QObject(w), w_(w) { w->installEventFilter(this); }
  // Reads the owner's alignment as the one to keep (unless it is the one set here last) and applies
  // it for the owner's direction.
  void take() {
    const Qt::Alignment a = alignmentOf(w_);
    // What apply() wrote is absolute. Taken for the owner's choice, it would clear trailing_ and
    // the text would stop following the direction.
    if (a != set_) {
      if (a & (Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignJustify))
        trailing_.reset();
      else
        trailing_ = bool(a & Qt::AlignTrailing);
    }
    apply();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) take();
    return false;
  }

 private:
  void apply() {
    if (!trailing_) return;
    // Trailing in a right-to-left layout compares true with true and goes left; leading there
    // compares true with false and goes right.
    const bool right = (w_->layoutDirection() == Qt::RightToLeft) != *trailing_;
    // The vertical flags are kept. AlignAbsolute stops Qt from mirroring the chosen edge again.
    set_ = (alignmentOf(w_) & ~Qt::AlignHorizontal_Mask) | (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    setAlignmentOf(w_, set_);
  }
  QWidget* w_;
  std::optional<bool> trailing_;
  Qt::Alignment set_;
};

}  // namespace

void alignByLayout(QWidget* w) {
  if (!qobject_cast<QLabel*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w)) return;
  // The property leads a repeated call to the keeper already there, so a widget never gets two
  // filters; as its child, the keeper dies with the widget.
  auto* keeper = static_cast<LayoutAlignment*>(w->property("pobiLayoutAlignment").value<QObject*>());
  if (!keeper) {
    keeper = new LayoutAlignment(w);
    w->setProperty("pobiLayoutAlignment", QVariant::fromValue<QObject*>(keeper));
  }
  keeper->take();
}

}  // namespace app
