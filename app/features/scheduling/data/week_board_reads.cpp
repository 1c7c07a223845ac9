/*
 * Reads the week board's shifts and away entries and sends its publish and copy calls. Both board
 * reads take the viewer's zone, turn the Monday into a UTC window with boardWeekWindow and query
 * that window, shifts through the repository and away entries through readWeekAway. Publishing and
 * copying take instants from the caller and reduce the backend's answer to plain counts.
 */
#include "app/features/scheduling/data/week_board_reads.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/keep_for.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/features/scheduling/data/scheduling_repository.h"
#include "app/features/timeclock/data/shift.h"
#include "platform/backend/backend_client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace app {

namespace {

// 7 days of 86,400 seconds: elapsed time, not a count of local midnights.
constexpr qint64 kWeekSeconds = 604'800;

// A number sent as text counts as 0 too, since isDouble is false for it; 3.9 becomes 3.
int countOf(const QJsonObject& o, const QString& key) {
  const QJsonValue v = o.value(key);
  return v.isDouble() ? int(std::trunc(v.toDouble())) : 0;
}

// A profile without a value and a value that holds no profile both reach viewerZoneOf as null,
// which leaves the choice of zone to it.
QString viewerZone(pobi::Ref& ref) {
  const auto profile = ref.watch(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  return viewerZoneOf(value && *value ? &**value : nullptr);
}

}  // namespace

std::pair<pobi::Instant, pobi::Instant> boardWeekWindow(QDate monday, const QString& zone) {
  const pobi::Instant from = pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(monday), zone));
  return {from, from.addSecs(kWeekSeconds)};
}

CopyCounts copyCountsOf(const QJsonValue& answer) {
  const QJsonObject o = answer.toObject();
  return {countOf(o, QStringLiteral("copied")), countOf(o, QStringLiteral("skipped"))};
}

// A weekly rule is let in by its weekday alone, because its own dates may lie far from this week;
// the caller still has to work out which day it falls on. In the other branch %1 is the end of the
// window and %2 its start. Swapped, they would find just the entries that span the whole window.
QCoro::Task<QList<Unavailability>> readWeekAway(pobi::BackendClient* client, pobi::Instant from, pobi::Instant to) {
  const QJsonArray rows =
      co_await client->from(QStringLiteral("worker_unavailability"))
          .select(kUnavailabilityColumns)
          .or_(QStringLiteral("weekday.not.is.null,and(starts_at.lt.%1,ends_at.gt.%2)").arg(isoUtc(to), isoUtc(from)))
          .order(QStringLiteral("starts_at"))
          .rows();
  QList<Unavailability> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Unavailability::fromJson(row.toObject()));
  co_return out;
}

// The answer is a bare number here, not an object as for the copy; anything else counts as 0.
QCoro::Task<int> publishWeek(pobi::BackendClient* client, pobi::Instant from, pobi::Instant to) {
  const QJsonValue answer = co_await client->rpc(QStringLiteral("publish_planned_shifts"),
                                                 {{QStringLiteral("p_from"), isoUtc(from)}, {QStringLiteral("p_to"), isoUtc(to)}})
                                .value();
  co_return answer.isDouble() ? int(std::trunc(answer.toDouble())) : 0;
}

// from is the week copied and to the week written. A retry must send the same group, or the
// backend cannot tell it from a second copy.
QCoro::Task<CopyCounts> copyWeekInto(pobi::BackendClient* client, pobi::Instant from, QString group, pobi::Instant to,
                                     QString zone) {
  const QJsonValue answer = co_await client->rpc(QStringLiteral("copy_planned_week_v1"),
                                                 {{QStringLiteral("p_from"), isoUtc(from)},
                                                  {QStringLiteral("p_to"), isoUtc(to)},
                                                  {QStringLiteral("p_days"), 7},
                                                  {QStringLiteral("p_zone"), zone},
                                                  {QStringLiteral("p_group"), group}})
                                .value();
  co_return copyCountsOf(answer);
}

// Everything taken from ref and monday is read before the co_await, so nothing depends on either
// reference once the read is suspended.
QCoro::Task<QList<PlannedShift>> readBoardWeek(pobi::Ref& ref, const QDate& monday) {
  KeepFor::keepFor(ref);
  const QDate day = monday;
  const QString zone = viewerZone(ref);
  const SchedulingRepository repository = ref.watch(schedulingRepositoryProvider);
  const auto [from, to] = boardWeekWindow(day, zone);
  co_return co_await repository.between(from, to);
}

QCoro::Task<QList<Unavailability>> readBoardAway(pobi::Ref& ref, const QDate& monday) {
  KeepFor::keepFor(ref);
  const QDate day = monday;
  const QString zone = viewerZone(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const auto [from, to] = boardWeekWindow(day, zone);
  co_return co_await readWeekAway(client, from, to);
}

}  // namespace app
