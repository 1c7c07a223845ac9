#pragma once
// Pauses of running work (a shift, a flat of a round, a maintenance job) as the backend keeps them
// in "work_pauses". The app only reads them; the features pause and resume their own rows.

#include "platform/backend/instant.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

class WorkPauseFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WorkPause {
  QString id;
  pobi::Instant pausedAt;
  std::optional<pobi::Instant> resumedAt;
  std::optional<qint64> seconds;  // as the server stored it, whole seconds
  std::optional<QString> endedBy;
  // The shift, else the round's flat, else the job; none when the row was read without them.
  std::optional<QString> targetId;

  // Raises WorkPauseFormatError for a row without "id" or "paused_at", or with a value of the
  // wrong type in a column it reads.
  [[nodiscard]] static WorkPause fromJson(const QJsonObject& row);
  bool operator==(const WorkPause&) const = default;
};

// Which kind of work a pause belongs to, by its column of "work_pauses".
enum class PauseTarget { shift, flat, job };
[[nodiscard]] QString pauseTargetColumn(PauseTarget target);

struct PausedWork {
  QString id;
  PauseTarget target = PauseTarget::shift;
  bool operator==(const PausedWork&) const = default;
};
inline size_t qHash(const PausedWork& w, size_t seed = 0) { return qHashMulti(seed, w.id, int(w.target)); }

using DayWorkPauses = QMap<QString, QList<WorkPause>>;

QCoro::Task<QList<WorkPause>> readWorkPauses(pobi::Ref& ref, PausedWork work);
QCoro::Task<DayWorkPauses> readDayWorkPauses(pobi::Ref& ref, QDate day);

// One piece of work's pauses, newest first.
inline const pobi::FutureProviderFamily<QList<WorkPause>, PausedWork> workPausesProvider{
    QStringLiteral("workPausesProvider"), readWorkPauses, pobi::Lifetime::autoDispose};
// An organisation day's pauses by the work they belong to, each list oldest first. Pauses that began
// before the day are not in it.
inline const pobi::FutureProviderFamily<DayWorkPauses, QDate> dayWorkPausesProvider{
    QStringLiteral("dayWorkPausesProvider"), readDayWorkPauses, pobi::Lifetime::autoDispose};

// Both families, every member.
void invalidateWorkPauses(pobi::ProviderContainer& container);

// Where the day map takes the organisation's zone from; the time clock registers the read of its
// zone provider, which also rebuilds the map when the zone changes. Until then days are those of
// "Europe/London", the organisation clock's zone before the settings name one.
using OrgZoneRead = std::function<QCoro::Task<QString>(pobi::Ref&)>;
bool setWorkPauseZoneRead(OrgZoneRead read);

}  // namespace app
