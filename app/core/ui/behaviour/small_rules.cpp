/*
 * Holds a list's temporary order while it is being saved, finds the box pages are drawn in, and
 * answers a few small questions about pills, nudges and keys. A move sets the local order,
 * announces it and starts the save; when the save ends, either way, the local order is dropped and
 * the list announced again.
 */
#include "app/core/ui/behaviour/small_rules.h"

#include "app/core/auth/profile.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/navigator.h"

#include <QFile>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace app {

OptimisticReorder::OptimisticReorder(Save save, QObject* parent) : QObject(parent), save_(std::move(save)) {}
OptimisticReorder::~OptimisticReorder() { *alive_ = false; }

void OptimisticReorder::setItems(QStringList ids) {
  items_ = std::move(ids);
  emit changed();
}

QStringList OptimisticReorder::shownIds() const {
  const std::vector<QString> items(items_.begin(), items_.end());
  // A local order that no longer names the same ids, say after setItems added one during a save,
  // is passed over and the owner's order shows.
  const auto shown = applyIdOrder(items, local_, [](const QString& id) { return id; });
  return QStringList(shown.begin(), shown.end());
}

void OptimisticReorder::move(int from, int to) {
  if (from == to) return;
  QStringList list = shownIds();
  if (from < 0 || from >= list.size()) return;
  const QString item = list.takeAt(from);
  // With A, B, C, moving 0 to 2 takes A out and inserts it after C, giving B, C, A.
  list.insert(std::clamp(to, 0, int(list.size())), item);
  local_ = list;
  emit changed();
  saveThenDrop(list);
}

QCoro::Task<void> OptimisticReorder::saveThenDrop(QStringList order) {
  // The coroutine's own copy of the flag can still be read if this object is destroyed during the
  // save.
  auto alive = alive_;
  try {
    co_await save_(order);
  } catch (...) {
    // The owner reports a failed save if it wants to; the list shows the owner's order again.
  }
  if (!*alive) co_return;
  local_.reset();
  emit changed();
}

std::optional<QRect> routeBoxOf(const QWidget* place) {
  pobi::Navigator* nav = place ? pobi::Navigator::maybeOf(place) : nullptr;
  if (!nav || !nav->isVisible() || nav->width() <= 0) return std::nullopt;
  return QRect(nav->mapTo(nav->window(), QPoint(0, 0)), nav->size());
}

QRect inRouteOf(const QWidget* place, const QRect& rect) {
  const auto box = routeBoxOf(place);
  // With the box at x 240, a window x of 300 becomes 60.
  return box ? rect.translated(-box->topLeft()) : rect;
}

QSize routeSizeOf(const QWidget* place) {
  if (const auto box = routeBoxOf(place)) return box->size();
  return place ? place->window()->size() : QSize();
}

double InkPillMetrics::widthOf(const QWidget*, const QString& label) {
  return 2 * 16 + 17 + 9 + textWidth(AppType::style(600, 16), label);
}

bool canBeNudged(const Profile* profile, const QString& myId) {
  if (!profile || !profile->active()) return false;
  return profile->id() != myId;
}

bool isRefreshKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_F5 || (e->key() == Qt::Key_R && (e->modifiers() & Qt::ControlModifier));
}

}  // namespace app
