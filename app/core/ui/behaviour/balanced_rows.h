#pragma once
// Rows that wrap evenly: items spread over as few rows as the room allows, but with the rows as even
// as that number of rows lets them be, so no item is left alone on a last row.

#include <QList>

#include <algorithm>

namespace app {

// The columns of a grid of `count` cells that holds at most `maxColumns` in a row: as many rows as
// `maxColumns` needs, each but the last full, the last short by less than one row.
[[nodiscard]] inline int balancedColumns(int count, int maxColumns) {
  maxColumns = std::max(1, maxColumns);
  if (count <= maxColumns) return std::max(1, count);
  const int rows = (count + maxColumns - 1) / maxColumns;
  return (count + rows - 1) / rows;
}

// The row of each item when items `widths` wide, `gap` apart, wrap within `room`: first as many as
// fit on each row; then, when that takes several rows, at the narrowest width that needs no more
// rows, which evens them out.
[[nodiscard]] inline QList<int> balancedRows(const QList<int>& widths, int room, int gap) {
  const auto rowsAt = [&](int width) {
    QList<int> rows;
    int x = 0, row = 0;
    for (int w : widths) {
      if (x > 0 && x + w > width) x = 0, ++row;
      rows << row;
      x += w + gap;
    }
    return rows;
  };
  QList<int> rows = rowsAt(room);
  if (rows.isEmpty() || rows.last() == 0) return rows;
  int low = 0, high = room;  // rowsAt(high) takes no more rows than at room
  for (int w : widths) low = std::max(low, std::min(w, room));
  if (rowsAt(low).last() <= rows.last()) high = low;
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    if (rowsAt(mid).last() <= rows.last()) high = mid;
    else low = mid;
  }
  return rowsAt(high);
}

}  // namespace app
