#pragma once
// Rows and instants for the scheduling tests.
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace schedtest {

inline pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// A published shift of the worker (none: an open shift) between two UTC times.
inline app::PlannedShift planned(const char* id, const char* worker, const char* start, const char* end,
                                 int breakMinutes = 0) {
  app::PlannedShift p;
  p.id = QString::fromLatin1(id);
  p.orgId = QStringLiteral("o1");
  if (worker) p.workerId = QString::fromLatin1(worker);
  p.startsAt = at(start);
  p.endsAt = at(end);
  p.breakMinutes = breakMinutes;
  p.publishedAt = at("2026-01-01T00:00:00Z");
  return p;
}

}  // namespace schedtest
