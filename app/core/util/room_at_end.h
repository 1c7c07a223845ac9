#pragma once
// Lists that take arrivals at their end (a conversation's messages and rows). A full list moves every
// element it holds into a new block on the next append; this moves them once into a block half as
// large again, so a run of arrivals does not pay for the whole list each time.

#include <QList>

#include <algorithm>
#include <utility>

namespace app {

template <typename T>
void makeRoomAtEnd(QList<T>& list, qsizetype needed = 1) {
  if (list.capacity() - list.size() >= needed) return;
  QList<T> roomy;
  roomy.reserve(list.size() + std::max<qsizetype>(needed, list.size() / 2 + 16));
  if (list.isDetached()) {
    for (T& v : list) roomy.append(std::move(v));
  } else {
    for (const T& v : std::as_const(list)) roomy.append(v);
  }
  list = std::move(roomy);
}

}  // namespace app
