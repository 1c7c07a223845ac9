#pragma once
// One organisation day for the manager: who is on the clock, who finished, who was planned and did
// not clock in, and which running shifts have gone on too long.
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/orgs/profiles_by_id.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// A member who was planned for the day and did not clock in, with their earliest planned shift.
struct MissedClockIn {
  Profile profile;
  PlannedShift plannedShift;
};

class ClockDay {
 public:
  // A planned start counts as missed 15 minutes after it, unless the backend marked it missed.
  static constexpr qint64 kGraceSecs = 900;

  [[nodiscard]] static ClockDay build(const QDate& day, int longShiftHours, const std::optional<QString>& viewerId,
                                      const pobi::Instant& now, const QList<PlannedShift>& plans,
                                      const ProfilesById& members, const QList<Shift>& shifts, const QString& zone);

  [[nodiscard]] const QList<Shift>& running() const { return running_; }
  [[nodiscard]] const QList<Shift>& finished() const { return finished_; }
  [[nodiscard]] const QList<MissedClockIn>& missed() const { return missed_; }
  [[nodiscard]] bool isLong(const Shift& shift) const { return long_.contains(shift.id()); }
  [[nodiscard]] int longShifts() const { return int(long_.size()); }

 private:
  QList<Shift> running_;
  QList<Shift> finished_;
  QList<MissedClockIn> missed_;
  QSet<QString> long_;
};

}  // namespace app
