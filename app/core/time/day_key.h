#pragma once
// The day key: the one written form of a calendar day in query filters, procedure arguments, day
// columns and device key names.

#include <QDate>
#include <QString>

namespace app {

// Year (at least four digits), month and day (two each), joined by "-": 2025-03-07. Built from the
// date's own fields, no zone involved.
[[nodiscard]] QString dayKey(const QDate& day);

}  // namespace app
