/*
 * Watches the application for widgets that gain focus by Tab or Shift+Tab and then adjusts the
 * nearest scroll area around them. The filter does not consume the event; it posts the adjustment,
 * which measures the widget in content coordinates and moves the vertical bar just when an edge is
 * covered.
 */
#include "app/core/ui/behaviour/foot_clear.h"

#include "app/core/ui/shell/page_width.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

class TabReveal : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    // After the scroll view's own reveal, which runs once the focus has moved.
    QPointer<QWidget> w(static_cast<QWidget*>(watched));
    QTimer::singleShot(0, w, [w] {
      if (w) revealClearOfFoot(w);
    });
    return false;
  }
};

}  // namespace

bool revealClearOfFoot(QWidget* w, int margin) {
  if (!w) return false;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(p);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(w)) continue;
    QScrollBar* bar = area->verticalScrollBar();
    const int view = area->viewport()->height();
    const int foot = int(std::ceil(FootReserve::of(w)));
    const int head = TopReserve::of(area);
    const int top = w->mapTo(area->widget(), QPoint(0, 0)).y();
    const int bottom = top + w->height();
    int value = bar->value();
    // With a view of 600, a foot of 80 and a margin of 20, the bottom must lie within 500: a
    // bottom of 900 at value 300 shows at 600, so the value becomes 400.
    if (bottom - value > view - foot - margin) value = bottom - (view - foot - margin);
    // Checked second, against the value just set, so the top has the last word.
    if (top - value < head + margin) value = top - head - margin;
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    return true;
  }
  return false;
}

void FootClear::install() {
  static QPointer<TabReveal> filter;
  if (filter || !qApp) return;
  filter = new TabReveal(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace app
