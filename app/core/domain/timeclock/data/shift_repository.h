#pragma once
// The time clock's one way to the backend's "shifts" and its procedures: the member's clock writes
// with their fall-back into the punch queue when the network is missing, the punch sync, the day
// reads, and the office's shift procedures.
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/time/work_clock.h"
#include "platform/async/clock.h"
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace app {

struct ClockOutOptions {
  std::optional<QString> autoReason{};
  std::optional<PunchFix> fix{};
  std::optional<Shift> known{};  // the caller's own copy of the shift being closed
  std::optional<QString> note{};
};

class ShiftRepository {
 public:
  using ClockOutOptions = app::ClockOutOptions;

  // `queue` may be null (no store): then nothing can wait for the network. `clock` null: the
  // process-wide clock.
  ShiftRepository(pobi::BackendClient* client, std::shared_ptr<const PunchQueue> queue,
                  pobi::Clock* clock = nullptr);

  [[nodiscard]] QCoro::Task<std::optional<Shift>> currentActive(QString workerId) const;
  // Without a network the punch is queued and a provisional shift ("pending-...") comes back.
  [[nodiscard]] QCoro::Task<Shift> clockIn(std::optional<PunchFix> fix, bool locationSkipped, QString orgId,
                                           std::optional<QString> zone, QString workerId) const;
  [[nodiscard]] QCoro::Task<Shift> clockOut(QString orgId, QString shiftId, ClockOutOptions options = {}) const;
  // None when no row matched (already paused, not paused, gone). Failures are the caller's.
  [[nodiscard]] QCoro::Task<std::optional<Shift>> setShiftPaused(QString shiftId, bool paused) const;
  // One pass over the queue in order; never fails for a single punch.
  [[nodiscard]] QCoro::Task<void> syncPending(QString orgId) const;

  [[nodiscard]] QCoro::Task<QList<Shift>> orgShiftsForDate(QDate date, QString zone) const;
  // Every shift the member may see that is not clocked out, whatever day it began; oldest first.
  [[nodiscard]] QCoro::Task<QList<Shift>> runningShifts() const;
  [[nodiscard]] QCoro::Task<QList<Shift>> myShiftsForDate(QDate date, QString orgId, QString zone,
                                                          QString workerId) const;
  [[nodiscard]] QCoro::Task<QList<Shift>> todayShifts(QString zone, QString workerId) const;
  [[nodiscard]] QCoro::Task<std::optional<ElsewhereShift>> activeShiftElsewhere() const;

  [[nodiscard]] QCoro::Task<Shift> addShift(pobi::Instant clockIn, std::optional<pobi::Instant> clockOut,
                                            std::optional<QString> note, std::optional<QString> reason,
                                            std::optional<QString> zone, QString workerId) const;
  [[nodiscard]] QCoro::Task<Shift> editShift(pobi::Instant clockIn, std::optional<pobi::Instant> clockOut,
                                             QString shiftId, std::optional<QString> note,
                                             std::optional<QString> reason, QString workerId) const;
  [[nodiscard]] QCoro::Task<void> removeShift(QString shiftId, std::optional<QString> reason) const;

  [[nodiscard]] const std::shared_ptr<const PunchQueue>& queue() const { return queue_; }

 private:
  // The real id of a clock-in that had landed although its answer was lost, from the refusal of
  // its retry; none when the refusal stands.
  [[nodiscard]] QCoro::Task<std::optional<QString>> landedClockIn(std::exception_ptr refusal, QString workerId,
                                                                  pobi::Instant at) const;
  [[nodiscard]] QCoro::Task<std::optional<QString>> closedLandedAt(QString workerId, pobi::Instant at) const;
  [[nodiscard]] QCoro::Task<QList<Shift>> shiftsInWindow(std::pair<pobi::Instant, pobi::Instant> window,
                                                         std::optional<QString> orgId,
                                                         std::optional<QString> workerId) const;
  [[nodiscard]] std::optional<QString> sessionMemberId() const;
  [[nodiscard]] pobi::Instant now() const;

  pobi::BackendClient* client_;
  std::shared_ptr<const PunchQueue> queue_;
  pobi::Clock* clock_;
};

}  // namespace app
