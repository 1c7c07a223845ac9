#pragma once
// The organisation's time: its IANA zone, conversions between instants and wall times in a zone,
// and the organisation's date. Days are reckoned in the organisation's zone and stored as UTC
// instants, whatever zone the device is set to.

#include "platform/backend/instant.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <stdexcept>
#include <utility>

namespace app {

// A clock reading in some named zone: only the fields count, it is never read in the device's zone.
class WallTime {
 public:
  WallTime() = default;
  WallTime(QDate date, QTime time) : date_(date), time_(time) {}
  explicit WallTime(QDate date) : date_(date), time_(0, 0) {}
  WallTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
      : date_(year, month, day), time_(hour, minute, second, ms) {}
  // The fields of a date-time, whatever its time spec.
  [[nodiscard]] static WallTime fieldsOf(const QDateTime& dateTime) { return {dateTime.date(), dateTime.time()}; }

  [[nodiscard]] QDate date() const { return date_; }
  [[nodiscard]] QTime time() const { return time_; }
  [[nodiscard]] bool isValid() const { return date_.isValid() && time_.isValid(); }
  // "2025-07-01 09:00:00.000".
  [[nodiscard]] QString toString() const;

  bool operator==(const WallTime&) const = default;

 private:
  QDate date_;
  QTime time_;
};

// The zone database does not know a zone name.
class UnknownTimeZone : public std::runtime_error {
 public:
  explicit UnknownTimeZone(const QString& zone)
      : std::runtime_error(("Location with the name \"" + zone + "\" doesn't exist").toStdString()), zone(zone) {}
  QString zone;
};

inline constexpr const char* kDefaultOrgZone = "Europe/London";

// Whether the zone database knows the name.
[[nodiscard]] bool isKnownZone(const QString& zone);
// The zone of a known name; raises UnknownTimeZone otherwise.
[[nodiscard]] QTimeZone zoneNamed(const QString& zone);
// The zone when the database knows it, else the organisation's zone, else UTC: for what only shows
// times, where a bad profile value must not break every screen.
[[nodiscard]] QString knownZoneOr(const std::optional<QString>& zone);

// The wall time the zone's clock shows at the instant (a local-time value is first taken to UTC).
[[nodiscard]] WallTime orgLocal(const QDateTime& instant, const QString& zone);
[[nodiscard]] WallTime orgLocal(const pobi::Instant& instant, const QString& zone);

// The instant at which the zone's clock shows the wall time. A time that falls into a change-over
// gap is read with the offset before the change (so it moves forward by the gap); one that the clock
// shows twice is the earlier of the two instants.
[[nodiscard]] QDateTime wallToUtc(const WallTime& wall, const QString& zone);

// "America/New_York" -> "New York"; "UTC" -> "UTC".
[[nodiscard]] QString shortZoneName(const QString& zone);

// Worked whole minutes of a shift, never negative: end (clock-out, or now) minus clock-in, minus the
// paused seconds and, while no clock-out is set, minus a pause that is still running.
[[nodiscard]] qint64 shiftDurationMinutes(const pobi::Instant& clockIn, const std::optional<pobi::Instant>& clockOut,
                                          const std::optional<pobi::Instant>& pauseStart, qint64 pausedSeconds,
                                          const std::optional<pobi::Instant>& now = std::nullopt);

// The organisation's zone and its conversions. Static only; the time clock's zone provider is its one
// writer.
class OrgClock {
 public:
  OrgClock() = delete;

  [[nodiscard]] static QString timezone();
  // A name the database does not know is refused and the previous zone stays; never raises.
  static void setTimezone(const QString& zone);

  [[nodiscard]] static QDateTime toUtc(const WallTime& wall);
  // In the given zone, or the organisation's when none. An unknown zone raises UnknownTimeZone.
  [[nodiscard]] static QDateTime toUtcFrom(const WallTime& wall, const std::optional<QString>& zone);
  [[nodiscard]] static std::optional<QDateTime> toUtcFromOrNull(const std::optional<WallTime>& wall,
                                                                const std::optional<QString>& zone);

  [[nodiscard]] static WallTime local(const QDateTime& instant);
  [[nodiscard]] static WallTime local(const pobi::Instant& instant);
  [[nodiscard]] static WallTime inZone(const QDateTime& instant, const std::optional<QString>& zone);
  [[nodiscard]] static WallTime inZone(const pobi::Instant& instant, const std::optional<QString>& zone);
  [[nodiscard]] static std::optional<WallTime> inZoneOrNull(const std::optional<QDateTime>& instant,
                                                            const std::optional<QString>& zone);

  // The organisation's current date, from the process-wide clock.
  [[nodiscard]] static QDate today();
  [[nodiscard]] static QString zoneLabel(const std::optional<QString>& zone = std::nullopt);
};

// The UTC bounds of one calendar day in a zone: its first instant and the next day's first instant
// (23 or 25 hours apart across a daylight-saving change; a midnight that a change skips begins the
// day at the end of the gap). Throws UnknownTimeZone.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> orgDayWindowUtc(const QDate& date, const QString& zone);
// The dates of `other`'s calendar that the day `date` of `zone`'s calendar overlaps, in order: one when
// the two clocks keep the same day, two (or three) when they are hours apart. What was clocked on a day
// read in one zone is found among the days of the other. Throws UnknownTimeZone.
[[nodiscard]] QList<QDate> datesOverlapping(const QDate& date, const QString& zone, const QString& other);
// The calendar date in the zone at `now` (the clock's instant when not given). Throws UnknownTimeZone.
[[nodiscard]] QDate orgDateNow(const QString& zone, std::optional<pobi::Instant> now = std::nullopt);

}  // namespace app
