#pragma once
// A row of "worker_unavailability": a time-off request or an unavailable mark, for one span or as a
// weekly rule, and the rules the board, the shift sheet and the availability screens apply to it.

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class UnavailabilityKind { timeOff, unavailable };
enum class RequestStatus { requested, approved, declined };

[[nodiscard]] QString unavailabilityKindName(UnavailabilityKind kind);  // "time_off" / "unavailable"
[[nodiscard]] QString requestStatusName(RequestStatus status);
[[nodiscard]] std::optional<RequestStatus> requestStatusFromWire(const QString& text);

struct Unavailability {
  QString id;
  QString workerId;
  UnavailabilityKind kind = UnavailabilityKind::unavailable;
  pobi::Instant startsAt;  // a weekly rule: its first occurrence
  pobi::Instant endsAt;
  std::optional<int> weekday;  // 1 Monday to 7 Sunday: a weekly rule; none: one span
  std::optional<QDate> until;  // the last calendar day a weekly rule applies
  std::optional<QString> note;
  RequestStatus status = RequestStatus::requested;

  // Also checks org_id, which it does not keep. Throws RowFormatError.
  [[nodiscard]] static Unavailability fromJson(const QJsonObject& row);

  [[nodiscard]] bool isWeekly() const { return weekday.has_value(); }
  // Whether the worker is away at some moment of [from, to). A weekly rule is laid out on the zone's
  // calendar, at the wall time of its first occurrence, on every matching day up to `until` (also
  // before the first occurrence). Declined entries cover nothing. Throws UnknownTimeZone.
  [[nodiscard]] bool covers(const pobi::Instant& from, const pobi::Instant& to, const QString& zone) const;

  bool operator==(const Unavailability&) const = default;
};

inline const QString kUnavailabilityColumns =
    QStringLiteral("id,org_id,worker_id,kind,starts_at,ends_at,weekday,until,note,status");

// The entries, in their order, that cover the calendar day in the zone: from its midnight to the next
// day's, so a 23- or 25-hour day is covered whole.
[[nodiscard]] QList<Unavailability> blocksOn(const QList<Unavailability>& entries, QDate day, const QString& zone);

// The worker's first entry that makes them away at some moment of [from, to): what a new shift for them
// warns about before it is saved.
[[nodiscard]] std::optional<Unavailability> unavailableDuring(const QList<Unavailability>& entries,
                                                              const QString& workerId, const pobi::Instant& from,
                                                              const pobi::Instant& to, const QString& zone);

// One entry per worker for the away and off cards: approved time off first, then other time off, then
// unavailable marks; the earliest of equals stays. Workers in the order they first appear.
[[nodiscard]] QList<Unavailability> onePerWorker(const QList<Unavailability>& entries);

}  // namespace app
