#pragma once
// The board's filter: all shifts, one label colour or one worker of the shown week. It answers the
// filter chosen ("colour:<name>", "worker:<id>", or the empty text for all), or none when closed.

#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

class WeekFilterSheet : public QWidget {
  Q_OBJECT
 public:
  WeekFilterSheet(const QList<PlannedShift>& shifts, const ProfilesById& members, std::optional<QString> current,
                  QWidget* parent = nullptr);
};

QCoro::Task<std::optional<QString>> showWeekFilter(QWidget* context, const QList<PlannedShift>& shifts,
                                                   const ProfilesById& members, std::optional<QString> current);

}  // namespace app
