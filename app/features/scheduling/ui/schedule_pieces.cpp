#include "app/features/scheduling/ui/schedule_pieces.h"

#include <algorithm>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

void keepScrollPlace(QWidget* from, QWidget* to) {
  if (!from || !to) return;
  auto* before = from->findChild<QScrollArea*>();
  if (!before) return;
  const int offset = before->verticalScrollBar()->value();
  if (offset <= 0) return;
  auto* after = to->findChild<QScrollArea*>();
  if (!after) return;
  QScrollBar* bar = after->verticalScrollBar();
  // The new list has no height until it is laid out: wait for its range to take the offset.
  auto* once = new QObject(bar);
  QObject::connect(bar, &QScrollBar::rangeChanged, once, [bar, once, offset](int, int max) {
    bar->setValue(std::min(offset, max));
    if (max >= offset) once->deleteLater();
  });
  QTimer::singleShot(1000, once, &QObject::deleteLater);
}

}  // namespace app
