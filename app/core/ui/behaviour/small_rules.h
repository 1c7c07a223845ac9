#pragma once
// Small rules of the common views: a list's optimistic order, where the current page is drawn,
// the width of a standard pill button, who may be nudged.

#include "app/core/ui/glyphs/lumo_icon.h"

#include <QCoroTask>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace app {

class Profile;

// The items arranged by `order` when it names exactly the items' distinct ids; else as given.
template <typename T, typename IdOf>
std::vector<T> applyIdOrder(const std::vector<T>& items, const std::optional<QStringList>& order, IdOf idOf) {
  if (!order) return items;
  QSet<QString> ids;
  for (const T& item : items) ids.insert(idOf(item));
  if (order->size() != ids.size()) return items;
  for (const QString& id : *order)
    if (!ids.contains(id)) return items;
  std::vector<T> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const T& a, const T& b) { return order->indexOf(idOf(a)) < order->indexOf(idOf(b)); });
  return sorted;
}

// Shows a moved item in its new place at once, saves the new order, then shows whatever order the
// owner passes in again. The owner's list view reads `shownIds` and calls `move`.
class OptimisticReorder : public QObject {
  Q_OBJECT
 public:
  using Save = std::function<QCoro::Task<void>(QStringList)>;
  explicit OptimisticReorder(Save save, QObject* parent = nullptr);
  ~OptimisticReorder() override;
  void setItems(QStringList ids);
  [[nodiscard]] QStringList shownIds() const;
  [[nodiscard]] const std::optional<QStringList>& localOrder() const { return local_; }
  // `to` counts after the item is taken out.
  void move(int from, int to);

 signals:
  void changed();

 private:
  QCoro::Task<void> saveThenDrop(QStringList order);
  Save save_;
  QStringList items_;
  std::optional<QStringList> local_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The box in which the nearest navigator draws its pages, in window coordinates; none without one.
[[nodiscard]] std::optional<QRect> routeBoxOf(const QWidget* place);
// A window rectangle in the coordinates of that box (unchanged without one).
[[nodiscard]] QRect inRouteOf(const QWidget* place, const QRect& rect);
[[nodiscard]] QSize routeSizeOf(const QWidget* place);

// The width of the standard (taller than 40) ink pill button with this label: 2 × 16 of side padding,
// a 17 glyph, 9 of gap and the label at weight 600, size 16.
namespace InkPillMetrics {
[[nodiscard]] double widthOf(const QWidget* place, const QString& label);
}

// Whether a member may be sent a nudge about work left undone.
[[nodiscard]] bool canBeNudged(const Profile* profile, const QString& myId);

// The desktop's pull to refresh: F5 or Ctrl+R.
[[nodiscard]] bool isRefreshKey(const QKeyEvent* e);

}  // namespace app
