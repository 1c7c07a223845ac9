#pragma once
// The values that open the task editor for a new task, filled from another feature's work (a flat's
// attention, a manager's check).

#include "app/core/places/place_ref.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct TaskPrefill {
  QString title;
  QString description;
  // The key of what the task was raised from (a round's place id).
  std::optional<QString> attention;
  std::optional<pobi::Instant> start;
  // Used only without a start: that day at 09:00 organisation time.
  std::optional<QDate> day;
  QList<PlaceRef> places;
  QStringList assigneeIds;
  QStringList steps;
  bool photoRequired = false;
  bool permissionGranted = false;
};

}  // namespace app
