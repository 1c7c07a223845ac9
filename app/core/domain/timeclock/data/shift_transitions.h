#pragma once
// The row bodies a clock-in and a clock-out write, the guards before them, the queue laid over the
// running shift, and the two failure tests that the punch sync and the housekeeping outbox share.
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "app/core/domain/timeclock/data/shift.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace app {

// A clock write that the shift's state does not allow ("Already clocked in.", "No active shift to
// clock out of."). The screens refresh on it rather than show it.
class ShiftStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The server's codes for a member's clock-in it refuses: a running shift already, in any
// organisation (a server that gave it a code of its own; today's say it with the index below); and
// no plan in reach where the organisation clocks in only on one.
inline constexpr char kAlreadyClockedInCode[] = "SH004";
inline constexpr char kNoPlanForClockInCode[] = "SH005";
// The one-running-shift index, named in the duplicate-key refusal ("23505") of a second clock-in.
inline constexpr char kOneRunningShiftIndex[] = "shifts_one_active_per_worker";

// A clock-in refused because the worker already has a running shift: the duplicate key of the
// one-running index, or the code a server gives it of its own.
[[nodiscard]] bool isRunningShiftRefusal(const QString& code, const QString& message);

// The insert of a clock-in: the fix's request instant wins over `at`; without a fix the three
// location keys are null; "location_skipped" only when skipped, "tz" only when given.
[[nodiscard]] QJsonObject clockInInsert(const pobi::Instant& at, const std::optional<PunchFix>& fix,
                                        bool locationSkipped, const QString& orgId,
                                        const std::optional<QString>& zone, const QString& workerId,
                                        bool syncedLate = false);

// The update of a clock-out: the fix's request instant, else `at`, else `now`. "note" only when
// given; "auto_clock_out_reason" always (null clears an earlier reason).
[[nodiscard]] QJsonObject clockOutUpdate(const std::optional<QString>& autoReason, const std::optional<PunchFix>& fix,
                                         const std::optional<QString>& note, const std::optional<pobi::Instant>& at,
                                         const pobi::Instant& now);

// Throw ShiftStateError.
void guardClockIn(const std::optional<Shift>& current);
void guardClockOut(const std::optional<Shift>& shift);

// The running shift as the worker should see it with the queued punches applied: a queued clock-in
// shows as a running provisional shift, a queued clock-out hides the shift it closes.
[[nodiscard]] std::optional<Shift> shiftAfterQueue(std::optional<Shift> shift, const QList<PendingPunch>& punches,
                                                   const QString& orgId,
                                                   const std::function<std::optional<QString>(const QString&)>& realIdOf,
                                                   const QString& workerId);

// A missing network: the HTTP client's failure, a time-out, the authentication client's retryable
// fetch failure, or any failure whose text begins "SocketException".
[[nodiscard]] bool isNetworkFailure(std::exception_ptr error);
// A backend refusal that will never pass: codes beginning "PL", "SH", "HK", "MT", "TK", "23" or
// "22", and "42501" and "P0001". Everything else (an expired sign-in "PGRST301" included) may pass.
[[nodiscard]] bool isPermanentPunchRefusal(std::exception_ptr error);

}  // namespace app
