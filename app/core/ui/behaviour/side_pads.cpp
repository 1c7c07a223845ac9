/*
 * Keeps a layout's margins in step with its host's direction through a helper object that is both
 * a child and an event filter of the host, so it goes when the host does.
 */
#include "app/core/ui/behaviour/side_pads.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace app {

namespace {

class SidePads : public QObject {
 public:
  SidePads(QWidget* host, QLayout* layout) : QObject(host), host_(host), layout_(layout) {
    host->installEventFilter(this);
  }
  [[nodiscard]] QLayout* layout() const { return layout_; }
  void set(QMargins pads) {
    pads_ = pads;
    apply();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutDirectionChange) apply();
    return false;
  }

 private:
  void apply() {
    if (layout_) layout_->setContentsMargins(startEndMargins(pads_, host_->layoutDirection()));
  }
  QWidget* host_;
  // Turns null if the layout is deleted before the host, and apply() then does nothing.
  QPointer<QLayout> layout_;
  QMargins pads_;
};

}  // namespace

QMargins startEndMargins(QMargins pads, Qt::LayoutDirection dir) {
  // Right to left, a start of 16 and an end of 4 become left 4 and right 16.
  return dir == Qt::RightToLeft ? QMargins(pads.right(), pads.top(), pads.left(), pads.bottom()) : pads;
}

void setStartEndMargins(QWidget* host, QLayout* layout, QMargins pads) {
  SidePads* keeper = nullptr;
  for (QObject* child : host->children()) {
    auto* kept = dynamic_cast<SidePads*>(child);
    // One keeper per layout: a second would set its own old pads again at the next direction
    // change.
    if (kept && kept->layout() == layout) keeper = kept;
  }
  if (!keeper) keeper = new SidePads(host, layout);
  keeper->set(pads);
}

}  // namespace app
