#pragma once
// A worker's request to change the clocked times of one of their shifts, and the office's decision.
// The backend decides who sees which request; an approval moves the shift's times there.
#include "app/core/data/json_row.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/instant.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace app {

enum class ShiftEditStatus { pending, approved, declined };

struct ShiftEditRequest {
  QString id;
  QString shiftId;
  QString requestedBy;
  pobi::Instant requestedClockInAt;
  pobi::Instant requestedClockOutAt;
  ShiftEditStatus status = ShiftEditStatus::pending;
  pobi::Instant createdAt;
  std::optional<QString> reason;
  std::optional<pobi::Instant> decidedAt;
  std::optional<QString> decisionNote;
  std::optional<QString> requesterName;
  std::optional<QString> deciderName;
  // The shift's times as recorded now; no clock-out while it runs.
  std::optional<pobi::Instant> clockInAt;
  std::optional<pobi::Instant> clockOutAt;

  // Throws RowFormatError.
  [[nodiscard]] static ShiftEditRequest fromJson(const QJsonObject& row);
  // Signed: negative when the asked clock-out lies before the clock-in.
  [[nodiscard]] std::chrono::microseconds requestedDuration() const;

  bool operator==(const ShiftEditRequest&) const = default;
};

// An instant as the wall time of a zone with that zone's offset: "2026-03-02T09:00:00.000+0100";
// "Z" in UTC. Microseconds are written only when they are not zero.
[[nodiscard]] QString zonedTimeText(const pobi::Instant& instant, const QString& zone);

// An asked time: the instant and the zone it was chosen in.
struct ZonedMoment {
  pobi::Instant at;
  QString zone;
};

class ShiftEditRepository {
 public:
  explicit ShiftEditRepository(pobi::BackendClient* client) : client_(client) {}

  // Pending ones, oldest first.
  [[nodiscard]] QCoro::Task<QList<ShiftEditRequest>> pending() const;
  // Any status, newest first, at most 200.
  [[nodiscard]] QCoro::Task<QList<ShiftEditRequest>> all() const;
  // A reason that is only white space is not sent.
  [[nodiscard]] QCoro::Task<void> request(ZonedMoment clockIn, ZonedMoment clockOut, QString orgId,
                                          QString reason, QString requesterId, QString shiftId) const;
  [[nodiscard]] QCoro::Task<void> decide(bool approve, QString requestId) const;

  // The row the request inserts; kept apart so the sent columns can be checked.
  [[nodiscard]] static QJsonObject requestRow(const ZonedMoment& clockIn, const ZonedMoment& clockOut,
                                              const QString& orgId, const QString& reason,
                                              const QString& requesterId, const QString& shiftId);

 private:
  pobi::BackendClient* client_;
};

namespace shift_edit_repository {

ShiftEditRepository makeShiftEditRepository(pobi::Ref& ref);
QCoro::Task<QList<ShiftEditRequest>> readPendingShiftEdits(pobi::Ref& ref);
QCoro::Task<QList<ShiftEditRequest>> readShiftEditRequests(pobi::Ref& ref);
std::optional<ShiftEditRequest> myPendingEditForShift(pobi::Ref& ref, const QString& shiftId);

inline const pobi::Provider<ShiftEditRepository> shiftEditRepositoryProvider{
    QStringLiteral("shiftEditRepositoryProvider"), makeShiftEditRepository};
// They follow the signed-in member's profile, so another member never sees the last one's list.
inline const pobi::FutureProvider<QList<ShiftEditRequest>> pendingShiftEditsProvider{
    QStringLiteral("pendingShiftEditsProvider"), readPendingShiftEdits};
inline const pobi::FutureProvider<QList<ShiftEditRequest>> shiftEditRequestsProvider{
    QStringLiteral("shiftEditRequestsProvider"), readShiftEditRequests};
// The newest pending request on the shift; none while the requests load or after they failed.
inline const pobi::ProviderFamily<std::optional<ShiftEditRequest>, QString> myPendingEditForShiftProvider{
    QStringLiteral("myPendingEditForShiftProvider"), myPendingEditForShift};

// Both request lists, after a request is sent or decided.
void invalidateShiftEdits(pobi::ProviderContainer& container);

}  // namespace shift_edit_repository

}  // namespace app
