/*
 * Reads unavailability rows and answers who is away when. Everything rests on covers, which tests
 * one entry against a half-open span of instants: blocksOn turns a calendar day into such a span
 * and filters by it, and unavailableDuring stops at the worker's first hit. onePerWorker looks at
 * no times at all; it thins a list, such as one from blocksOn, to a single entry for each worker.
 */
#include "app/core/domain/scheduling/data/availability_models.h"

#include "app/core/data/json_row.h"
#include "app/core/time/work_clock.h"

#include <QHash>

namespace app {

QString unavailabilityKindName(UnavailabilityKind kind) {
  return kind == UnavailabilityKind::timeOff ? QStringLiteral("time_off") : QStringLiteral("unavailable");
}

QString requestStatusName(RequestStatus status) {
  switch (status) {
    case RequestStatus::requested: return QStringLiteral("requested");
    case RequestStatus::approved: return QStringLiteral("approved");
    case RequestStatus::declined: return QStringLiteral("declined");
  }
  return QStringLiteral("requested");
}

std::optional<RequestStatus> requestStatusFromWire(const QString& text) {
  // Compares against requestStatusName, so reading and writing share one spelling. A new status
  // has to join this list too, or rows that carry it fail in fromJson.
  for (RequestStatus s : {RequestStatus::requested, RequestStatus::approved, RequestStatus::declined}) {
    if (text == requestStatusName(s)) return s;
  }
  return std::nullopt;
}

Unavailability Unavailability::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "unavailability");
  Unavailability u;
  u.id = r.text(QStringLiteral("id"));
  (void)r.text(QStringLiteral("org_id"));
  u.workerId = r.text(QStringLiteral("worker_id"));
  // Any other text, or none, reads as unavailable; only the status below is strict about unknown
  // names.
  u.kind = r.optText(QStringLiteral("kind")) == QLatin1String("time_off") ? UnavailabilityKind::timeOff
                                                                           : UnavailabilityKind::unavailable;
  u.startsAt = r.instant(QStringLiteral("starts_at"));
  u.endsAt = r.instant(QStringLiteral("ends_at"));
  u.weekday = r.optWholeNumber(QStringLiteral("weekday"));
  // A weekday the table cannot hold would match no day and hide the rule without a word.
  if (u.weekday && (*u.weekday < 1 || *u.weekday > 7)) r.fail(QStringLiteral("weekday"), "a weekday from 1 to 7");
  const QJsonValue until = r.value(QStringLiteral("until"));
  // Read only when a value is there, so null or missing means a weekly rule without an end.
  if (!until.isNull() && !until.isUndefined()) u.until = r.workDate(QStringLiteral("until"));
  u.note = r.optText(QStringLiteral("note"));
  const auto status = requestStatusFromWire(r.text(QStringLiteral("status")));
  if (!status) r.fail(QStringLiteral("status"), "a request status");
  u.status = *status;
  return u;
}

bool Unavailability::covers(const pobi::Instant& from, const pobi::Instant& to, const QString& zone) const {
  // Requests still waiting for an answer count as away, just like approved ones.
  if (status == RequestStatus::declined) return false;
  // Both comparisons are strict, so spans that only touch do not overlap: time off ending at 12:00
  // leaves a shift from 12:00 free.
  if (!weekday) return startsAt < to && from < endsAt;

  const WallTime first = orgLocal(startsAt, zone);
  const QTime timeOfDay(first.time().hour(), first.time().minute());
  // Elapsed time, not a difference of wall times; it is added to each occurrence's start below.
  const qint64 lengthMicros = endsAt.epochMicros() - startsAt.epochMicros();
  // From the day before: an occurrence that began the evening before may run past midnight.
  const QDate last = orgLocal(to, zone).date();
  // Example: a Monday rule from 22:00 to 06:00, asked about Tuesday. The loop starts on Monday,
  // whose occurrence ends on Tuesday at 06:00, after the span's midnight start, so it covers.
  for (QDate day = orgLocal(from, zone).date().addDays(-1); day <= last; day = day.addDays(1)) {
    // `until` is held against the day an occurrence begins, so one that begins on the last day
    // still counts for its hours after midnight.
    if (day.dayOfWeek() != *weekday || (until && *until < day)) continue;
    // Converted afresh for each day, so a 09:00 rule stays at 09:00 on the zone's clock on both
    // sides of a daylight-saving change.
    const pobi::Instant start = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(day, timeOfDay), zone));
    if (start < to && start.addMicros(lengthMicros) > from) return true;
  }
  return false;
}

QList<Unavailability> blocksOn(const QList<Unavailability>& entries, QDate day, const QString& zone) {
  const pobi::Instant from = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(day), zone));
  const pobi::Instant to = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(day.addDays(1)), zone));
  QList<Unavailability> out;
  for (const Unavailability& e : entries) {
    if (e.covers(from, to, zone)) out.append(e);
  }
  return out;
}

std::optional<Unavailability> unavailableDuring(const QList<Unavailability>& entries, const QString& workerId,
                                                const pobi::Instant& from, const pobi::Instant& to,
                                                const QString& zone) {
  for (const Unavailability& e : entries) {
    // The first hit in list order, which need not be the earliest in time.
    if (e.workerId == workerId && e.covers(from, to, zone)) return e;
  }
  return std::nullopt;
}

QList<Unavailability> onePerWorker(const QList<Unavailability>& entries) {
  // The lower rank wins. A declined time-off also ranks 1, as nothing is filtered here; lists from
  // blocksOn hold no declined entries.
  const auto rank = [](const Unavailability& e) {
    if (e.kind == UnavailabilityKind::unavailable) return 2;
    return e.status == RequestStatus::approved ? 0 : 1;
  };
  QList<Unavailability> kept;
  // Worker id to index in `kept`. The indexes stay valid because entries are only appended or
  // replaced in place, which also keeps the workers in order of first appearance.
  QHash<QString, qsizetype> slotOf;
  for (const Unavailability& e : entries) {
    const auto at = slotOf.constFind(e.workerId);
    if (at == slotOf.constEnd()) {
      slotOf.insert(e.workerId, kept.size());
      kept.append(e);
    } else if (rank(e) < rank(kept[*at])) {
      kept[*at] = e;
    }
  }
  return kept;
}

}  // namespace app
