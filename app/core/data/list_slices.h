#pragma once
// Lists too long for one call. The gateway takes at most 1,000 items in an array argument of a
// procedure, and a read's `in` filter travels in the request's address, whose headers it caps at
// 16 KiB. A longer list goes in consecutive slices, one call after
// another in the list's order, and the answers are added up.

#include <QList>
#include <QStringList>
#include <QCoroTask>

#include <algorithm>
#include <utility>

namespace app {

// The most items one list argument of a procedure takes.
inline constexpr int kMostListItems = 1000;
// The most ids one `in` filter is given: 200 ids of 36 characters stay well inside the address cap.
inline constexpr int kMostFilterIds = 200;

// `items` (ids, or the writes of one call) cut in order into slices of at most `most`; an empty list
// is one empty slice, so a call that is made for nothing is still made once, as before.
template <typename T>
[[nodiscard]] QList<QList<T>> listSlices(const QList<T>& items, int most = kMostListItems) {
  if (items.isEmpty()) return {QList<T>()};
  QList<QList<T>> out;
  const qsizetype step = std::max(1, most);
  for (qsizetype at = 0; at < items.size(); at += step) out.append(items.mid(at, step));
  return out;
}

// Runs `call` (a slice -> a task of T) on each slice in turn, never side by side, and folds its
// answers into `total` with `add` (T, T -> T). A failed slice fails the whole; the slices before
// it stay done.
template <typename T, typename Call, typename Add>
QCoro::Task<T> inSlices(QStringList ids, int most, T total, Call call, Add add) {
  for (const QStringList& slice : listSlices(ids, most)) {
    T part = co_await call(slice);
    total = add(std::move(total), std::move(part));
  }
  co_return total;
}

}  // namespace app
