#pragma once
// The day key: the one written form of a calendar day in query filters, procedure arguments, day
// columns and device key names; and beside it the written form of an instant in the same places.
#include "platform/backend/instant.h"

#include <QDate>
#include <QString>

namespace app {

// Year (at least four digits), month and day (two each), joined by "-": 2025-03-07. Built from the
// date's own fields, no zone involved.
[[nodiscard]] QString dayKey(const QDate& day);

// "2026-03-29T09:00:00.000Z", with six fraction digits when the microseconds are not zero.
[[nodiscard]] QString isoUtc(const pobi::Instant& instant);

}  // namespace app
