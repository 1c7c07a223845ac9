#pragma once
// What one save of the planned shift sheet sends: its dates (a weekly repeat gives several), one slot
// per date and worker, and the ids of those planned, kept while the same content is saved again so that
// a retry after a lost answer writes nothing twice.
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/time/work_clock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace app {

enum class ShiftTimesProblem { endBeforeStart, tooLong };

// An end not after the start, or more than 24 hours after it (exactly 24 passes; the break does not
// count). Wall times, compared by their fields.
[[nodiscard]] std::optional<ShiftTimesProblem> checkShiftTimes(const WallTime& starts, const WallTime& ends);

// The sheet's own start and end first, then the repeats of the rule, if any.
[[nodiscard]] QList<std::pair<WallTime, WallTime>> shiftDates(const WallTime& starts, const WallTime& ends,
                                                              const std::optional<RepeatRule>& repeat);

// For each date in order, for each worker in order, one slot placed in the zone. An open shift has
// the one worker none.
[[nodiscard]] QList<ShiftSlot> shiftSlots(const QList<std::pair<WallTime, WallTime>>& dates,
                                          const QList<std::optional<QString>>& workers, const QString& zone);

// Everything a new-shift save sends but its ids: equal keys are the same save.
[[nodiscard]] QString shiftContentKey(const QList<ShiftSlot>& planned, const ShiftContent& content,
                                      const std::optional<QString>& typedAddress);

// A person's kind on a shift planned for several: a shift for both narrows to the one trade a person
// has; anyone else takes the sheet's kind.
[[nodiscard]] ShiftAssignKind personKind(ShiftAssignKind sheetKind, bool housekeeper, bool handyman);

// The ids of the last save that has not succeeded: the same key and count give the same ids and
// group; anything else makes new ones.
class ShiftSaveIds {
 public:
  QStringList idsFor(const QString& key, int count);
  [[nodiscard]] const QString& groupId() const { return groupId_; }
  // After a successful write: the next save is a new one.
  void forget() { lastKey_.reset(); }

 private:
  std::optional<QString> lastKey_;
  QStringList ids_;
  QString groupId_;
};

}  // namespace app
