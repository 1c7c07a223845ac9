#pragma once
// The office's hand-made punch: the checks before it is sent, the instants its wall times stand for
// in a zone, and the words for the backend's refusals.
#include "app/core/time/work_clock.h"
#include "platform/backend/instant.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace app {

class AppLocalizations;

enum class PunchInputError { noWorker, outBeforeIn };

// The first thing wrong with the input, or none. A clock-out equal to the clock-in is fine.
[[nodiscard]] std::optional<PunchInputError> checkPunchInput(const std::optional<QString>& workerId,
                                                             const WallTime& clockIn,
                                                             const std::optional<WallTime>& clockOut);

// The instants the zone's clock shows the wall times at (the organisation's zone when none).
struct PunchInstants {
  pobi::Instant clockIn;
  std::optional<pobi::Instant> clockOut;
};
[[nodiscard]] PunchInstants punchInstantsOf(const WallTime& clockIn, const std::optional<WallTime>& clockOut,
                                            const std::optional<QString>& zone);

// A text trimmed, or none when nothing is left.
[[nodiscard]] std::optional<QString> trimmedOrNone(const QString& text);

// The backend's refusal code of a failure, none for a failure that is no refusal.
[[nodiscard]] std::optional<QString> refusalCode(std::exception_ptr failure);

// How a failed save reads, and whether it goes to crash reporting.
struct PunchFailureWords {
  QString text;
  bool report = false;
};
[[nodiscard]] PunchFailureWords punchSaveFailureWords(const AppLocalizations& t, std::exception_ptr failure);
[[nodiscard]] PunchFailureWords punchDeleteFailureWords(const AppLocalizations& t, std::exception_ptr failure);

}  // namespace app
