#pragma once
// Reading a long REST result in ranges: one request returns a bounded number of rows (the server's
// own cap may be below the page size we ask for), so the reads go on until a range comes back empty.

#include <QCoroTask>
#include <QJsonArray>

#include <functional>

namespace app {

// Gives the rows of positions first..last (both inclusive, from 0). Callers order by a stable key so
// that ranges neither overlap nor skip rows.
using PageFetch = std::function<QCoro::Task<QJsonArray>(qint64 first, qint64 last)>;

inline constexpr int kAllPagesMaxPages = 100;
inline constexpr int kAllPagesMaxPairs = 50;
inline constexpr qint64 kAllPagesPairRange = 1000;

// All rows, page after page, one request at a time. Each page starts right after the rows received
// so far; an empty page ends the read. At most 100 pages. A failed page fails the whole read.
// A page size below 1 raises std::invalid_argument.
QCoro::Task<QJsonArray> readAllPages(PageFetch fetch, qint64 pageSize);

// All rows, two ranges of 1000 in flight at a time (at most 50 such passes). When a server gives
// fewer than 1000 rows for the first range, the rest is read with readAllPages from right after
// them, so a lower server cap never skips rows.
QCoro::Task<QJsonArray> readAllPagesTwoAtATime(PageFetch fetch);

} // namespace app
