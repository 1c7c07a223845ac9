#pragma once
// Every read and write of planned shifts, their to-do lines, templates, swap requests, time off and
// unavailability, and daily notes. Planned shifts are written through the backend's procedures with
// ids made on the device, so a retried save carries the same ids; the row rules decide what a member
// sees. No cache, no retry: refusals reach the caller with the server's code.
#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

// What one save gives every shift it makes.
struct ShiftContent {
  std::optional<QString> address;
  std::optional<double> addressLat;
  std::optional<double> addressLng;
  QStringList areaOptionIds;
  ShiftAssignKind assignKind = ShiftAssignKind::cleaning;
  int breakMinutes = 0;
  QStringList buildingOptionIds;
  std::optional<QString> colour;
  std::optional<QString> note;
  bool publish = false;
  QStringList tasks;  // to-do labels, in order
  std::optional<QString> title;
};

// One shift of a save: who works when.
struct ShiftSlot {
  pobi::Instant endsUtc;
  pobi::Instant startsUtc;
  std::optional<QString> workerId;  // none: an open shift
};

// A row a save sends.
struct ShiftSaveRow {
  pobi::Instant endsUtc;
  QString id;
  ShiftAssignKind kind = ShiftAssignKind::cleaning;
  pobi::Instant startsUtc;
  std::optional<QString> workerId;
};

struct CopyCounts {
  int copied = 0;
  int skipped = 0;
  bool operator==(const CopyCounts&) const = default;
};

struct MissedNudgeCounts {
  int nudged = 0;
  int skipped = 0;  // nudged within the last hour
  bool operator==(const MissedNudgeCounts&) const = default;
};

// The counts of a procedure's answer: not an object, or a count missing or null, reads as 0.
[[nodiscard]] std::pair<int, int> countsOf(const QJsonValue& answer, const QString& first, const QString& second);

class SchedulingRepository {
 public:
  explicit SchedulingRepository(pobi::BackendClient* client) : client_(client) {}

  // Planned shifts ---------------------------------------------------------------------------------
  // Shifts with from <= start < to, by start and then id; drafts and open shifts too, as far as the
  // row rules let the caller see them. Read in pages of 1000.
  [[nodiscard]] QCoro::Task<QList<PlannedShift>> between(pobi::Instant from, pobi::Instant to) const;
  [[nodiscard]] QCoro::Task<QList<PlannedShift>> betweenFor(pobi::Instant from, pobi::Instant to,
                                                            QString workerId) const;
  // Published open shifts that have not begun.
  [[nodiscard]] QCoro::Task<QList<PlannedShift>> openShifts(QString orgId) const;
  // The worker's published shifts that have not ended and begin within 14 days.
  [[nodiscard]] QCoro::Task<QList<PlannedShift>> myUpcoming(QString orgId, QString workerId) const;

  [[nodiscard]] QCoro::Task<void> create(ShiftContent content, QString id, pobi::Instant startsUtc,
                                         pobi::Instant endsUtc, std::optional<QString> workerId) const;
  // Row i takes ids[i] and shiftSlots[i], with the kind `kinds` gives its worker, else the content's.
  [[nodiscard]] QCoro::Task<void> createMany(ShiftContent content, QString groupId, QStringList ids,
                                             QList<ShiftSlot> shiftSlots, QHash<QString, ShiftAssignKind> kinds) const;
  // Changes one shift's times and content; never who works it.
  [[nodiscard]] QCoro::Task<void> update(QString id, pobi::Instant startsUtc, pobi::Instant endsUtc,
                                         ShiftContent content) const;
  [[nodiscard]] QCoro::Task<void> remove(QString id) const;
  [[nodiscard]] QCoro::Task<int> publishBetween(pobi::Instant from, pobi::Instant to) const;
  [[nodiscard]] QCoro::Task<CopyCounts> copyWeek(pobi::Instant from, QString groupId, pobi::Instant to,
                                                 QString zone) const;
  [[nodiscard]] QCoro::Task<void> claim(QString shiftId) const;
  [[nodiscard]] QCoro::Task<void> acknowledge(QString shiftId) const;
  [[nodiscard]] QCoro::Task<void> tickTask(QString taskId, bool done) const;
  [[nodiscard]] QCoro::Task<MissedNudgeCounts> nudgeMissedClockIns(QStringList plannedShiftIds) const;

  // Templates --------------------------------------------------------------------------------------
  [[nodiscard]] QCoro::Task<QList<ShiftTemplate>> templates() const;
  [[nodiscard]] QCoro::Task<void> saveTemplate(ShiftTemplate shiftTemplate) const;
  [[nodiscard]] QCoro::Task<void> deleteTemplate(QString id) const;

  // Swap requests ----------------------------------------------------------------------------------
  [[nodiscard]] QCoro::Task<QList<SwapRequest>> openSwaps() const;
  // A retry of a stored request succeeds quietly.
  [[nodiscard]] QCoro::Task<void> requestSwap(QString fromWorker, QString id, std::optional<QString> note,
                                              QString orgId, QString shiftId, std::optional<QString> toWorker) const;
  [[nodiscard]] QCoro::Task<void> withdrawSwap(QString id) const;
  [[nodiscard]] QCoro::Task<void> decideSwap(QString requestId, bool approve, std::optional<QString> toWorker) const;

  // Time off and unavailability ----------------------------------------------------------------------
  [[nodiscard]] QCoro::Task<QList<Unavailability>> myUnavailability(QString orgId, QString workerId) const;
  // Every weekly rule, and the spans that overlap [from, to).
  [[nodiscard]] QCoro::Task<QList<Unavailability>> orgUnavailability(pobi::Instant from, pobi::Instant to) const;
  [[nodiscard]] QCoro::Task<QList<Unavailability>> pendingTimeOff() const;
  [[nodiscard]] QCoro::Task<QList<Unavailability>> decidedTimeOff() const;
  // A retry of a stored entry succeeds quietly.
  [[nodiscard]] QCoro::Task<void> addUnavailability(pobi::Instant endsAt, QString id, UnavailabilityKind kind,
                                                    QString orgId, pobi::Instant startsAt, std::optional<QDate> until,
                                                    std::optional<int> weekday, QString workerId,
                                                    std::optional<QString> note = std::nullopt) const;
  [[nodiscard]] QCoro::Task<void> updateTimeOff(QString id, pobi::Instant endsAt, std::optional<QString> note,
                                                pobi::Instant startsAt, std::optional<QDate> until,
                                                std::optional<int> weekday) const;
  // False when somebody decided it first, or it is gone.
  [[nodiscard]] QCoro::Task<bool> decideTimeOff(QString id, bool approve, QString decidedBy) const;
  [[nodiscard]] QCoro::Task<void> deleteUnavailability(QString id) const;

  // Daily notes ------------------------------------------------------------------------------------
  [[nodiscard]] QCoro::Task<std::optional<DailyNote>> dailyNote(QDate day) const;
  // A second save of the same day replaces the first.
  [[nodiscard]] QCoro::Task<void> upsertDailyNote(std::optional<QString> body, QDate day, QString orgId,
                                                  QString title) const;
  [[nodiscard]] QCoro::Task<void> deleteDailyNote(QString id) const;

 private:
  [[nodiscard]] QCoro::Task<void> save(ShiftContent content, std::optional<QString> groupId,
                                       QList<ShiftSaveRow> rows) const;
  pobi::BackendClient* client_;
};

SchedulingRepository makeSchedulingRepository(pobi::Ref& ref);
inline const pobi::Provider<SchedulingRepository> schedulingRepositoryProvider{
    QStringLiteral("schedulingRepositoryProvider"), makeSchedulingRepository};

}  // namespace app
