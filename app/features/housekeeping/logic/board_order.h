#pragma once
// How the live board orders rounds, their places and the handymen's jobs.

#include <QList>

#include <functional>

namespace app {

// Where a round, or a handyman's group of jobs, stands; the board shows them in this order.
enum class BoardUrgency { inProgress, notStarted, finished };

// Started items first, then those not begun, finished ones last; each band keeps its order. The
// finished test wins over the in-progress one.
template <typename T>
[[nodiscard]] QList<T> sinkFinished(const QList<T>& items, const std::function<bool(const T&)>& isFinished,
                                    const std::function<bool(const T&)>& isInProgress) {
  QList<T> out;
  out.reserve(items.size());
  for (int band = 0; band < 3; ++band)
    for (const T& item : items) {
      const int its = isFinished(item) ? 2 : isInProgress(item) ? 0 : 1;
      if (its == band) out.append(item);
    }
  return out;
}

// Ordered by urgency (in progress, not started, finished); equal urgencies keep their order.
template <typename T>
[[nodiscard]] QList<T> sortedByUrgency(const QList<T>& items, const std::function<BoardUrgency(const T&)>& urgencyOf) {
  QList<T> out;
  out.reserve(items.size());
  for (BoardUrgency band : {BoardUrgency::inProgress, BoardUrgency::notStarted, BoardUrgency::finished})
    for (const T& item : items)
      if (urgencyOf(item) == band) out.append(item);
  return out;
}

}  // namespace app
