#pragma once
// Writes of a member's own timesheet: the note on one of their shifts.
#include "platform/backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace app {

class TimesheetRepository {
 public:
  explicit TimesheetRepository(pobi::BackendClient* client) : client_(client) {}
  // None clears the note.
  [[nodiscard]] QCoro::Task<void> setEmployeeNote(QString shiftId, std::optional<QString> note) const;

 private:
  pobi::BackendClient* client_;
};

// The refusals of a pay period: "PL001" to "PL006".
[[nodiscard]] bool isPayRefusal(std::exception_ptr error);
// The day lies in an approved (locked) pay period: "PL001".
[[nodiscard]] bool isLockedPeriodError(std::exception_ptr error);

}  // namespace app
