/*
 * Reads pauses from the backend in two shapes: the list for one piece of work, and a day's map
 * keyed by the work's id. Both queries pass their rows through WorkPause::fromJson, which throws
 * on a malformed row, so one bad row fails the whole read. The day read takes its zone from a
 * reader registered at run time, and a live invalidation refreshes both provider families.
 */
#include "app/core/pauses/work_pause.h"

#include "app/core/session/app_providers.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/time/work_clock.h"

#include <QJsonArray>

#include <cmath>

namespace app {

namespace {

constexpr const char* kDefaultZone = "Europe/London";

// Starts empty; setWorkPauseZoneRead fills it and readDayWorkPauses tests it before calling, since
// calling an empty std::function throws.
OrgZoneRead& zoneRead() {
  static OrgZoneRead read;
  return read;
}

// The constant exists for its initialiser, which registers invalidateWorkPauses under the name
// that live invalidations use.
const bool kWorkPausesLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateWorkPauses"), invalidateWorkPauses);

[[noreturn]] void badRow(const char* column) {
  throw WorkPauseFormatError(std::string("work pause: bad \"") + column + "\"");
}

// A null and a missing column both give none, while a value of another type throws. An empty
// string counts as present.
std::optional<QString> optionalText(const QJsonObject& row, const char* column) {
  const QJsonValue v = row.value(QLatin1String(column));
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) badRow(column);
  return v.toString();
}

std::optional<pobi::Instant> optionalInstant(const QJsonObject& row, const char* column) {
  const auto text = optionalText(row, column);
  if (!text) return std::nullopt;
  const auto instant = pobi::Instant::parse(*text);
  // Text that is there but does not parse is an error, not none; otherwise a broken "resumed_at"
  // would look like a pause still running.
  if (!instant) badRow(column);
  return instant;
}

}  // namespace

// "worker_id" is read for its type check alone and is not kept.
WorkPause WorkPause::fromJson(const QJsonObject& row) {
  WorkPause pause;
  const auto id = optionalText(row, "id");
  const auto pausedAt = optionalInstant(row, "paused_at");
  if (!id) badRow("id");
  if (!pausedAt) badRow("paused_at");
  pause.id = *id;
  pause.pausedAt = *pausedAt;
  (void)optionalText(row, "worker_id");
  pause.resumedAt = optionalInstant(row, "resumed_at");
  const QJsonValue seconds = row.value(QLatin1String("seconds"));
  if (!seconds.isNull() && !seconds.isUndefined()) {
    if (!seconds.isDouble()) badRow("seconds");
    // JSON numbers arrive as doubles; the fraction is cut towards zero, so 90.7 becomes 90.
    pause.seconds = qint64(std::trunc(seconds.toDouble()));
  }
  pause.endedBy = optionalText(row, "ended_by");
  const auto shift = optionalText(row, "shift_id");
  const auto flat = optionalText(row, "assignment_flat_id");
  const auto job = optionalText(row, "maintenance_job_id");
  // The first column present wins: with "shift_id" null and "assignment_flat_id" "f1", the target
  // is "f1" whatever the job column holds.
  pause.targetId = shift ? shift : flat ? flat : job;
  return pause;
}

QString pauseTargetColumn(PauseTarget target) {
  switch (target) {
    case PauseTarget::shift:
      return QStringLiteral("shift_id");
    case PauseTarget::flat:
      return QStringLiteral("assignment_flat_id");
    case PauseTarget::job:
      return QStringLiteral("maintenance_job_id");
  }
  // Reached only for a value outside the enum; the switch has no default, so compilers can warn
  // when a new target lacks a case.
  return {};
}

QCoro::Task<QList<WorkPause>> readWorkPauses(pobi::Ref& ref, PausedWork work) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  // Built outside the co_await: g++ 12 trips over brace lists inside one.
  const pobi::OrderOptions newestFirst{.ascending = false};
  auto query = client->from(QStringLiteral("work_pauses"));
  // The three target columns are not selected, so targetId stays none in these pauses; the caller
  // already knows the work it asked for.
  query.select(QStringLiteral("id,worker_id,paused_at,resumed_at,seconds,ended_by"))
      .eq(pauseTargetColumn(work.target), work.id)
      .order(QStringLiteral("paused_at"), newestFirst);
  const QJsonArray rows = co_await query.rows();
  QList<WorkPause> pauses;
  for (const QJsonValue& row : rows) pauses << WorkPause::fromJson(row.toObject());
  co_return pauses;
}

QCoro::Task<DayWorkPauses> readDayWorkPauses(pobi::Ref& ref, QDate day) {
  KeepFor::keepFor(ref);
  QString zone = QString::fromLatin1(kDefaultZone);
  if (zoneRead()) zone = co_await zoneRead()(ref);
  // The window is half-open: a pause starting exactly at window.second is left out here, so
  // adjoining windows do not both count it.
  const auto window = orgDayWindowUtc(day, zone);
  pobi::BackendClient* client = ref.read(supabaseClientProvider);
  auto query = client->from(QStringLiteral("work_pauses"));
  query
      .select(QStringLiteral(
          "id,worker_id,shift_id,assignment_flat_id,maintenance_job_id,paused_at,resumed_at,seconds,ended_by"))
      .gte(QStringLiteral("paused_at"), window.first.toString())
      .lt(QStringLiteral("paused_at"), window.second.toString())
      .order(QStringLiteral("paused_at"));
  const QJsonArray rows = co_await query.rows();
  DayWorkPauses byWork;
  for (const QJsonValue& row : rows) {
    WorkPause pause = WorkPause::fromJson(row.toObject());
    // A pause without a target has no key in the map and is skipped.
    if (!pause.targetId) continue;
    // Appending keeps the query's "paused_at" order within each list, and operator[] creates the
    // list at a target's first pause.
    byWork[*pause.targetId].append(std::move(pause));
  }
  co_return byWork;
}

void invalidateWorkPauses(pobi::ProviderContainer& container) {
  container.invalidate(workPausesProvider);
  container.invalidate(dayWorkPausesProvider);
}

// A later registration replaces the earlier one. The returned true lets a namespace-scope constant
// make the call.
bool setWorkPauseZoneRead(OrgZoneRead read) {
  zoneRead() = std::move(read);
  return true;
}

}  // namespace app
