/*
 * Reads the confirmations of one day, sends a new one, and answers the questions asked of such a
 * list. Rows come from the day_confirmations table through the repository and become checked
 * records; a provider per day holds the result. Confirming goes through a backend function and
 * does not itself touch the held lists. Those are renewed by invalidation, for which a hook is
 * registered with the live updates during static initialisation.
 */
#include "app/core/domain/admin/data/day_confirmations.h"

#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

namespace app {

QString dayKindWire(DayKind kind) {
  return kind == DayKind::maintenance ? QStringLiteral("maintenance") : QStringLiteral("housekeeping");
}

DayKind dayKindFromWire(const QString& text) {
  return text == QLatin1String("maintenance") ? DayKind::maintenance : DayKind::housekeeping;
}

namespace {

QString textOf(const QJsonObject& row, const char* column) {
  const QJsonValue v = row.value(QLatin1String(column));
  if (!v.isString()) throw DayConfirmationFormatError(std::string("day confirmation without ") + column);
  return v.toString();
}

}  // namespace

// Every column read here must hold text, or the row throws. The organisation id is checked though
// not kept, and the work date is parsed only to reject a malformed one. An unknown kind is not an
// error and becomes housekeeping.
DayConfirmation DayConfirmation::fromJson(const QJsonObject& row) {
  const QDate day = QDate::fromString(textOf(row, "work_date"), Qt::ISODate);
  if (!day.isValid()) throw DayConfirmationFormatError("day confirmation with a malformed date");
  DayConfirmation c;
  c.id = textOf(row, "id");
  (void)textOf(row, "org_id");
  c.workerId = textOf(row, "worker_id");
  c.kind = dayKindFromWire(textOf(row, "kind"));
  c.confirmedAt = QDateTime::fromString(textOf(row, "confirmed_at"), Qt::ISODateWithMs);
  if (!c.confirmedAt.isValid()) throw DayConfirmationFormatError("day confirmation with a malformed time");
  // 12:00+02:00 becomes 10:00 UTC, the same instant.
  c.confirmedAt = c.confirmedAt.toUTC();
  return c;
}

QCoro::Task<QList<DayConfirmation>> DayConfirmationRepository::forDate(QDate day) const {
  const QJsonArray rows = co_await client_->from(QStringLiteral("day_confirmations"))
                              .select()
                              .eq(QStringLiteral("work_date"), dayKey(day))
                              .rows();
  QList<DayConfirmation> out;
  out.reserve(rows.size());
  // One bad row fails the whole read. An element that is not an object turns into an empty one and
  // throws for its first column.
  for (const QJsonValue& row : rows) out.append(DayConfirmation::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> DayConfirmationRepository::confirm(DayKind kind, QDate day) const {
  QJsonObject args;
  args.insert(QStringLiteral("p_kind"), dayKindWire(kind));
  args.insert(QStringLiteral("p_date"), dayKey(day));
  args.insert(QStringLiteral("p_via"), QStringLiteral("tap"));
  co_await client_->rpc(QStringLiteral("confirm_day"), args).execute();
}

// Rethrows to learn the type. Only a PostgrestException whose message equals kNothingThatDay
// exactly counts; a null pointer or any other exception gives false.
bool isNothingThatDay(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    return e.message == kNothingThatDay;
  } catch (...) {
  }
  return false;
}

const pobi::Provider<DayConfirmationRepository> dayConfirmationRepositoryProvider{
    QStringLiteral("dayConfirmationRepositoryProvider"),
    [](pobi::Ref& ref) { return DayConfirmationRepository(ref.watch(supabaseClientProvider)); }};

namespace {
QCoro::Task<QList<DayConfirmation>> readDayConfirmations(pobi::Ref& ref, QDate day) {
  KeepFor::keepFor(ref);
  const DayConfirmationRepository repo = ref.watch(dayConfirmationRepositoryProvider);
  co_return co_await repo.forDate(QDate(day.year(), day.month(), day.day()));
}
}  // namespace

const pobi::FutureProviderFamily<QList<DayConfirmation>, QDate> dayConfirmationsProvider{
    QStringLiteral("dayConfirmationsProvider"), readDayConfirmations};

// Names the whole family rather than one day, since no date is given here.
void invalidateDayConfirmationsIn(pobi::ProviderContainer& container) { container.invalidate(dayConfirmationsProvider); }

namespace {
const bool kLiveDayConfirmations =
    LiveInvalidations::instance().add("invalidateDayConfirmationsIn", [](pobi::ProviderContainer& c) {
      invalidateDayConfirmationsIn(c);
    });
}  // namespace

std::optional<DayConfirmation> confirmationFor(const QList<DayConfirmation>& list, DayKind kind, const QString& workerId) {
  for (const DayConfirmation& c : list)
    if (c.workerId == workerId && c.kind == kind) return c;
  return std::nullopt;
}

std::pair<int, int> seenCount(const QList<DayConfirmation>& list, DayKind kind, const QStringList& workerIds) {
  // Sets count a worker once. With workers A, B, B and confirmations of this kind from A, A and C,
  // seen is {A} and wanted is {A, B}, giving (1, 2).
  const QSet<QString> wanted(workerIds.begin(), workerIds.end());
  QSet<QString> seen;
  for (const DayConfirmation& c : list)
    if (c.kind == kind && wanted.contains(c.workerId)) seen.insert(c.workerId);
  return {int(seen.size()), int(wanted.size())};
}

}  // namespace app
