#pragma once
// How the live board's search and its focus on given flats narrow the day's rounds and jobs.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace app {

using PersonNameOf = std::function<std::optional<QString>(const QString& personId)>;

// A housekeeper whose name matches keeps the whole round; otherwise the round keeps the places whose
// name matches, and goes when none does. The query is trimmed and lower-cased; a candidate matches
// when its lower-cased text contains it. An empty query gives the rounds back as they are.
[[nodiscard]] QList<DailyAssignment> filterAssignments(
    const QList<DailyAssignment>& rounds, const PersonNameOf& personName,
    const std::function<std::optional<QString>(const AssignmentFlat&)>& placeName, const QString& search);

// Each round cut down to its places on the given flats (building entries never stay); rounds left
// empty go.
[[nodiscard]] QList<DailyAssignment> keepAssignmentFlats(const QList<DailyAssignment>& rounds,
                                                         const QSet<QString>& flatIds);

// The jobs whose handyman's name or place name matches.
[[nodiscard]] QList<MaintenanceJob> filterJobs(const QList<MaintenanceJob>& jobs, const PersonNameOf& personName,
                                               const std::function<std::optional<QString>(const MaintenanceJob&)>& placeName,
                                               const QString& search);

// The jobs on the given flats; jobs on a building go.
[[nodiscard]] QList<MaintenanceJob> keepJobFlats(const QList<MaintenanceJob>& jobs, const QSet<QString>& flatIds);

}  // namespace app
