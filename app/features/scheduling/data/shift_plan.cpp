/*
 * Turns the wall times, repeat rule and workers of a shift into UTC slots, and gives a save an
 * identity that survives a retry. The date pairs from shiftDates feed shiftSlots, and the slots
 * feed shiftContentKey. That key, with a count, is what ShiftSaveIds compares to decide between
 * its kept ids and new ones.
 */
#include "app/features/scheduling/data/shift_plan.h"

#include "app/core/util/uuid.h"

#include <QDateTime>
#include <QTimeZone>

namespace app {

namespace {

// Both times are read as if in UTC, so 22:00 to 06:00 the next day is 28,800 seconds even on a
// night when the clocks change.
qint64 wallGap(const WallTime& from, const WallTime& to) {
  const QDateTime a(from.date(), from.time(), QTimeZone::utc());
  const QDateTime b(to.date(), to.time(), QTimeZone::utc());
  return a.secsTo(b);
}

QString keyPart(const std::optional<QString>& text) { return text.value_or(QStringLiteral("null")); }

}  // namespace

// Equal times give 0 and count as endBeforeStart; 08:00 to 08:00 the next day gives 86,400 and
// passes.
std::optional<ShiftTimesProblem> checkShiftTimes(const WallTime& starts, const WallTime& ends) {
  const qint64 length = wallGap(starts, ends);
  if (length <= 0) return ShiftTimesProblem::endBeforeStart;
  if (length > 24 * 3600) return ShiftTimesProblem::tooLong;
  return std::nullopt;
}

QList<std::pair<WallTime, WallTime>> shiftDates(const WallTime& starts, const WallTime& ends,
                                                const std::optional<RepeatRule>& repeat) {
  if (!repeat || repeat->weekdays.isEmpty()) return {{starts, ends}};
  return expandRepeat(starts, ends, *repeat);
}

// Each date is converted on its own, so a repeated 08:00 stays 08:00 local across a clock change.
// Three dates and two workers give six slots; an empty worker list gives none.
QList<ShiftSlot> shiftSlots(const QList<std::pair<WallTime, WallTime>>& dates,
                            const QList<std::optional<QString>>& workers, const QString& zone) {
  QList<ShiftSlot> planned;
  for (const auto& [from, to] : dates)
    for (const std::optional<QString>& worker : workers)
      planned.append({.endsUtc = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(to, zone)),
                    .startsUtc = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(from, zone)),
                    .workerId = worker});
  return planned;
}

// Lists go in as they are ordered, so the same options picked in another order make another key.
QString shiftContentKey(const QList<ShiftSlot>& planned, const ShiftContent& content,
                        const std::optional<QString>& typedAddress) {
  QStringList parts;
  for (const ShiftSlot& s : planned)
    parts << keyPart(s.workerId) + QStringLiteral("@") + s.startsUtc.toString() + QStringLiteral("..") + s.endsUtc.toString();
  parts << keyPart(content.note) << keyPart(content.title) << keyPart(typedAddress);
  parts << content.tasks;
  parts << QString::number(content.breakMinutes) << keyPart(content.colour);
  parts << content.areaOptionIds << content.buildingOptionIds;
  parts << shiftAssignKindName(content.assignKind) << (content.publish ? QStringLiteral("true") : QStringLiteral("false"));
  return parts.join(QChar(0x0001));
}

ShiftAssignKind personKind(ShiftAssignKind sheetKind, bool housekeeper, bool handyman) {
  if (sheetKind != ShiftAssignKind::both || housekeeper == handyman) return sheetKind;
  return housekeeper ? ShiftAssignKind::cleaning : ShiftAssignKind::maintenance;
}

// Call this before groupId(), which changes here together with the ids. After forget() there is no
// last key, so even the same content gets new ids.
QStringList ShiftSaveIds::idsFor(const QString& key, int count) {
  if (lastKey_ == key && ids_.size() == count) return ids_;
  lastKey_ = key;
  ids_.clear();
  for (int i = 0; i < count; ++i) ids_ << newUuid();
  groupId_ = newUuid();
  return ids_;
}

}  // namespace app
