/*
 * Converts between UTC instants and wall times through zones looked up by name, and holds the
 * process-wide organisation zone. Lookups go through lookUp and its cache; zoneNamed turns a miss
 * into UnknownTimeZone, while knownZoneOr falls back instead. orgLocal and wallToUtc are the two
 * directions of conversion, and the OrgClock methods and day functions build on them. The cache
 * and the organisation's zone each have their own mutex, and the two are not held together.
 */
#include "app/core/time/work_clock.h"

#include "platform/async/clock.h"

#include <QHash>

#include <array>
#include <mutex>

namespace app {

namespace {

constexpr qint64 kDayMs = 86'400'000;

// Parsed zones by name. Route geometry runs on workers, so lookups are guarded.
struct ZoneCache {
  std::mutex lock;
  // Unknown names are kept too, as empty optionals, so a bad name is parsed only once.
  QHash<QString, std::optional<QTimeZone>> zones;
};

ZoneCache& zoneCache() {
  static ZoneCache cache;
  return cache;
}

std::optional<QTimeZone> lookUp(const QString& zone) {
  if (zone.isEmpty()) return std::nullopt;
  ZoneCache& cache = zoneCache();
  std::lock_guard guard(cache.lock);
  auto it = cache.zones.constFind(zone);
  // Returned by value: a reference into the hash could dangle after a later insert by another
  // thread.
  if (it != cache.zones.constEnd()) return *it;
  QTimeZone tz(zone.toUtf8());
  std::optional<QTimeZone> found = tz.isValid() ? std::optional<QTimeZone>(tz) : std::nullopt;
  cache.zones.insert(zone, found);
  return found;
}

struct OrgZone {
  std::mutex lock;
  QString zone = QString::fromLatin1(kDefaultOrgZone);
};

OrgZone& orgZone() {
  static OrgZone z;
  return z;
}

qint64 offsetMsAt(const QTimeZone& tz, qint64 utcMs) {
  // Qt gives the offset in seconds, widened before it becomes milliseconds.
  return qint64(tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC))) * 1000;
}

}  // namespace

QString WallTime::toString() const {
  return date_.toString(Qt::ISODate) + QLatin1Char(' ') + time_.toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool isKnownZone(const QString& zone) { return lookUp(zone).has_value(); }

QTimeZone zoneNamed(const QString& zone) {
  auto tz = lookUp(zone);
  if (!tz) throw UnknownTimeZone(zone);
  return *tz;
}

// The result can go straight to orgLocal, which would throw on an unknown name.
QString knownZoneOr(const std::optional<QString>& zone) {
  if (zone && isKnownZone(*zone)) return *zone;
  const QString org = OrgClock::timezone();
  return isKnownZone(org) ? org : QStringLiteral("UTC");
}

WallTime orgLocal(const QDateTime& instant, const QString& zone) {
  const QTimeZone tz = zoneNamed(zone);
  const qint64 utc = instant.toMSecsSinceEpoch();
  // The instant is shifted by the offset and labelled UTC only so that its fields read as the
  // zone's clock: 12:00 UTC in a London July gives 13:00. Only the fields are kept.
  return WallTime::fieldsOf(QDateTime::fromMSecsSinceEpoch(utc + offsetMsAt(tz, utc), Qt::UTC));
}

WallTime orgLocal(const pobi::Instant& instant, const QString& zone) { return orgLocal(instant.toDateTime(), zone); }

QDateTime wallToUtc(const WallTime& wall, const QString& zone) {
  const QTimeZone tz = zoneNamed(zone);
  // The zone is looked up first, so an unknown name throws even for an invalid wall time, which
  // otherwise gives an invalid QDateTime.
  if (!wall.isValid()) return {};
  // The wall fields read as if they were UTC; the instant is that minus the zone's offset then.
  const qint64 t = QDateTime(wall.date(), wall.time(), Qt::UTC).toMSecsSinceEpoch();
  // Offsets a day either side cover both sides of a change-over. London's 01:30 on 26 October 2025
  // has +1 h before and 0 after, giving 00:30 and 01:30 UTC; both show 01:30, and the earlier
  // wins. On 30 March 2025 neither 01:30 nor 00:30 UTC shows 01:30, so the fallback gives 01:30
  // UTC, which the clock shows as 02:30.
  const qint64 before = offsetMsAt(tz, t - kDayMs);
  const qint64 after = offsetMsAt(tz, t + kDayMs);
  const std::array<qint64, 3> candidates{t - before, t - after, t - offsetMsAt(tz, t)};
  std::optional<qint64> best;
  for (qint64 c : candidates) {
    if (offsetMsAt(tz, c) != t - c) continue;  // the clock does not show the wall time then
    if (!best || c < *best) best = c;
  }
  // No instant shows it: the wall time lies in a gap, read with the offset before the change.
  return QDateTime::fromMSecsSinceEpoch(best.value_or(t - before), Qt::UTC);
}

QString shortZoneName(const QString& zone) {
  const qsizetype slash = zone.lastIndexOf(QLatin1Char('/'));
  // Only the part after the last slash stays: "America/Argentina/Buenos_Aires" gives "Buenos
  // Aires".
  QString tail = slash < 0 ? zone : zone.mid(slash + 1);
  return tail.replace(QLatin1Char('_'), QLatin1Char(' '));
}

qint64 shiftDurationMinutes(const pobi::Instant& clockIn, const std::optional<pobi::Instant>& clockOut,
                            const std::optional<pobi::Instant>& pauseStart, qint64 pausedSeconds,
                            const std::optional<pobi::Instant>& now) {
  // One reading of the clock serves both as the end of an open shift and as the end of a running
  // pause, so the two cannot drift apart.
  const pobi::Instant current =
      now.value_or(pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000));
  const pobi::Instant end = clockOut.value_or(current);
  qint64 worked = end.epochMicros() - clockIn.epochMicros() - pausedSeconds * 1'000'000;
  // Clocked in at 09:00, now 17:30, 1800 paused seconds and a pause running since 17:00: 510
  // minutes less 30 and 30 leaves 450. Once clocked out, pauseStart is ignored.
  if (!clockOut && pauseStart) worked -= current.epochMicros() - pauseStart->epochMicros();
  const qint64 minutes = worked / 60'000'000;
  return minutes < 0 ? 0 : minutes;
}

QString OrgClock::timezone() {
  OrgZone& z = orgZone();
  std::lock_guard guard(z.lock);
  return z.zone;
}

void OrgClock::setTimezone(const QString& zone) {
  // Checked before the organisation's lock is taken, since the lookup takes the cache's lock.
  if (!isKnownZone(zone)) return;
  OrgZone& z = orgZone();
  std::lock_guard guard(z.lock);
  z.zone = zone;
}

QDateTime OrgClock::toUtc(const WallTime& wall) { return wallToUtc(wall, timezone()); }

QDateTime OrgClock::toUtcFrom(const WallTime& wall, const std::optional<QString>& zone) {
  // Only an absent zone means the organisation's; an empty string is passed on and throws.
  return wallToUtc(wall, zone.value_or(timezone()));
}

std::optional<QDateTime> OrgClock::toUtcFromOrNull(const std::optional<WallTime>& wall,
                                                   const std::optional<QString>& zone) {
  if (!wall) return std::nullopt;
  return toUtcFrom(*wall, zone);
}

WallTime OrgClock::local(const QDateTime& instant) { return orgLocal(instant, timezone()); }
WallTime OrgClock::local(const pobi::Instant& instant) { return orgLocal(instant, timezone()); }

WallTime OrgClock::inZone(const QDateTime& instant, const std::optional<QString>& zone) {
  return orgLocal(instant, zone.value_or(timezone()));
}

WallTime OrgClock::inZone(const pobi::Instant& instant, const std::optional<QString>& zone) {
  return orgLocal(instant, zone.value_or(timezone()));
}

std::optional<WallTime> OrgClock::inZoneOrNull(const std::optional<QDateTime>& instant,
                                               const std::optional<QString>& zone) {
  if (!instant) return std::nullopt;
  return inZone(*instant, zone);
}

QDate OrgClock::today() {
  return local(QDateTime::fromMSecsSinceEpoch(pobi::Clock::instance().nowMs(), Qt::UTC)).date();
}

QString OrgClock::zoneLabel(const std::optional<QString>& zone) { return shortZoneName(zone.value_or(timezone())); }

std::pair<pobi::Instant, pobi::Instant> orgDayWindowUtc(const QDate& date, const QString& zone) {
  (void)zoneNamed(zone);
  const QDate day(date.year(), date.month(), date.day());
  auto startOf = [&zone](const QDate& d) { return pobi::Instant::fromDateTime(wallToUtc(WallTime(d), zone)); };
  // The end is the next day's start and so lies outside the window: London's 1 July 2025 runs from
  // 23:00 UTC on 30 June to 23:00 UTC on 1 July.
  return {startOf(day), startOf(day.addDays(1))};
}

QList<QDate> datesOverlapping(const QDate& date, const QString& zone, const QString& other) {
  // One clock: the day itself, without reading the zone's rules (a board asks for each of its days).
  if (zone == other && date.isValid()) {
    (void)zoneNamed(zone);
    // The lookup above keeps the throw for an unknown name, which this shortcut would otherwise
    // skip.
    return {date};
  }
  const auto [from, to] = orgDayWindowUtc(date, zone);
  (void)zoneNamed(other);
  QList<QDate> out;
  // One microsecond back from the exclusive end, or two zones with the same clock would also yield
  // the following day. London's 1 July 2025 ends at 18:59 on 1 July in New York and begins at
  // 19:00 on 30 June there, so both dates are listed.
  const QDate last = orgLocal(pobi::Instant::fromEpochMicros(to.epochMicros() - 1), other).date();
  for (QDate d = orgLocal(from, other).date(); d <= last; d = d.addDays(1)) out << d;
  return out;
}

QDate orgDateNow(const QString& zone, std::optional<pobi::Instant> now) {
  (void)zoneNamed(zone);
  const pobi::Instant at = now ? *now : pobi::Instant::fromEpochMicros(pobi::Clock::instance().nowMs() * 1000);
  return orgLocal(at, zone).date();
}

}  // namespace app
