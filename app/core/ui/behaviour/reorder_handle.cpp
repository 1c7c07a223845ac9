/*
 * Turns arrow keys and left-button drags on a small grip into two callbacks: a step of -1 or 1, or
 * the global point where a drag ended. A press only records its point, a long enough move starts
 * the drag and the release reports it, so a plain click reports nothing. The rows themselves are
 * left to the callbacks.
 */
#include "app/core/ui/behaviour/reorder_handle.h"

#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

namespace app {

ReorderHandle::ReorderHandle(const QString& key, const QString& name, std::function<void(int)> step,
                             std::function<void(QPoint)> drop, QWidget* parent)
    : QWidget(parent), step_(std::move(step)), drop_(std::move(drop)) {
  setObjectName(key);
  setFixedSize(int(AppMetrics::kReorderHandleWidth), int(AppMetrics::kReorderHandleHeight));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  setAccessibleName(name);
  setAccessibleRole(this, QAccessible::Grip);
}

void ReorderHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  LumoIcon::paint(p, QRectF(rect()), LumoGlyph::dragDots, dragging_ ? AppTheme::colors().accent : AppTheme::colors().faint, 18);
  paintFocusRing(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 8);
}

void ReorderHandle::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up) return step_(-1);
  if (e->key() == Qt::Key_Down) return step_(1);
  QWidget::keyPressEvent(e);
}

void ReorderHandle::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  pressAt_ = e->globalPosition().toPoint();
  dragging_ = false;
}

void ReorderHandle::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  // The distance is the sum of both axes: 2 across and 2 down make 4 and still count as a click, 3
  // and 2 make 5 and start the drag.
  if (!dragging_ && (e->globalPosition().toPoint() - pressAt_).manhattanLength() > 4) {
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    update();
  }
}

void ReorderHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_) return;
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  update();
  drop_(e->globalPosition().toPoint());
}

int rowIndexAt(const std::vector<QWidget*>& rows, QPoint global) {
  int index = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QWidget* row = rows[i];
    const int top = row->mapToGlobal(QPoint(0, 0)).y();
    // The last row starting at or above the point wins, so a gap belongs to the row before it:
    // with tops at 100, 150 and 200, y 170 gives 1, 90 gives 0.
    if (global.y() >= top) index = int(i);
  }
  return index;
}

}  // namespace app
