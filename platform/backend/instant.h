#pragma once
// A point in time with microsecond precision, as the database keeps it. QDateTime stops at
// milliseconds, which would break paging "before" a timestamp and equality with stored values.
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>

namespace pobi {

class Clock;

class Instant {
 public:
  constexpr Instant() = default;

  static constexpr Instant fromEpochMicros(qint64 micros) { return Instant(micros); }
  static Instant fromDateTime(const QDateTime& dateTime);
  static Instant now();
  // Now on a clock: the process-wide one in the app, a fake one a test pins.
  static Instant nowOn(const Clock& clock);

  // Reads the server's forms: "2026-12-16T03:13:35.123456+00:00", a "Z" or "+hh", "+hhmm" zone,
  // 0 to 6 fraction digits (more are cut), a space instead of "T". No zone means UTC.
  [[nodiscard]] static std::optional<Instant> parse(const QString& text);

  [[nodiscard]] constexpr qint64 epochMicros() const { return micros_; }
  [[nodiscard]] qint64 epochMillis() const;  // floored
  [[nodiscard]] QDateTime toDateTime() const;  // UTC, milliseconds floored

  // Always six fraction digits and "+00:00", the form the server writes.
  [[nodiscard]] QString toString() const;

  [[nodiscard]] constexpr Instant addMicros(qint64 micros) const { return Instant(micros_ + micros); }
  [[nodiscard]] constexpr Instant addSecs(qint64 secs) const { return Instant(micros_ + secs * 1'000'000); }

  constexpr auto operator<=>(const Instant&) const = default;

 private:
  constexpr explicit Instant(qint64 micros) : micros_(micros) {}
  qint64 micros_ = 0;
};

}  // namespace pobi

Q_DECLARE_METATYPE(pobi::Instant)
