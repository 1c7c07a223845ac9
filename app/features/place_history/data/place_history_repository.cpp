/*
 * Fetches pages of a place's records with one remote call, and loads the first page for the
 * provider. Control runs from readFirstPage to page(), which sends what argsOf builds and gives
 * the reply to answerOf, where it becomes a page or a thrown refusal. Further pages come from
 * calling page() directly with the last visit as the cursor. On load, the code also registers a
 * reset that drops the cached first pages.
 */
#include "app/features/place_history/data/place_history_repository.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/data/keep_for.h"
#include "app/core/perf/retry_policy.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/day_key.h"

#include <QHashFunctions>

namespace app {

// The two has_value flags tell a missing id from an empty one: those keys are unequal, yet
// value_or gives the same text for both.
size_t qHash(const PlaceHistoryKey& key, size_t seed) {
  return qHashMulti(seed, key.buildingId.value_or(QString()), int(key.filter), key.flatId.value_or(QString()),
                    key.buildingId.has_value(), key.flatId.has_value());
}

namespace {

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

QJsonObject PlaceHistoryRepository::argsOf(const std::optional<QString>& buildingId, PlaceHistoryFilter filter,
                                           const std::optional<QString>& flatId, const std::optional<PlaceVisit>& after) {
  // Day and id travel together as the cursor, since several visits can share a day; both are null
  // for the first page.
  return {{QStringLiteral("p_flat"), orNull(flatId)},
          {QStringLiteral("p_building"), orNull(buildingId)},
          {QStringLiteral("p_kind"), wireOf(filter)},
          {QStringLiteral("p_before"), after ? QJsonValue(dayKey(after->day)) : QJsonValue()},
          {QStringLiteral("p_before_id"), after ? QJsonValue(after->id) : QJsonValue()},
          {QStringLiteral("p_limit"), kPageSize}};
}

PlaceHistoryPage PlaceHistoryRepository::answerOf(const QJsonValue& answer) {
  if (!answer.isObject()) throw RowFormatError("place_history_v1: the answer is not an object");
  const QJsonObject o = answer.toObject();
  // Looked at before the page is read: fromJson accepts an object with none of its fields, so a
  // refusal would otherwise pass for an empty page.
  if (const QJsonValue e = o.value(QStringLiteral("error")); e.isString()) throw PlaceHistoryRefused(e.toString());
  return PlaceHistoryPage::fromJson(o);
}

QCoro::Task<PlaceHistoryPage> PlaceHistoryRepository::page(std::optional<QString> buildingId, PlaceHistoryFilter filter,
                                                           std::optional<QString> flatId,
                                                           std::optional<PlaceVisit> after) const {
  const pobi::PostgrestQuery call =
      client_->rpc(QStringLiteral("place_history_v1"), argsOf(buildingId, filter, flatId, after));
  const pobi::PostgrestResponse answer = co_await call.execute();
  co_return answerOf(answer.data);
}

namespace place_history {

PlaceHistoryRepository makeRepository(pobi::Ref& ref) { return PlaceHistoryRepository(ref.watch(supabaseClientProvider)); }

QCoro::Task<PlaceHistoryPage> readFirstPage(pobi::Ref& ref, PlaceHistoryKey key) {
  KeepFor::keepFor(ref, {});
  // A refusal stands: asking again gives the same answer.
  ref.retryWith([](int count, std::exception_ptr e) -> std::optional<qint64> {
    // Rethrowing is the way to learn the type behind an exception_ptr. Anything but a refusal
    // falls through to the app's common policy.
    try {
      std::rethrow_exception(e);
    } catch (const PlaceHistoryRefused&) {
      return std::nullopt;
    } catch (...) {
    }
    return appRetryPolicy(count, e);
  });
  // Kept as a local of this coroutine, so the object page() runs on outlives the wait.
  const PlaceHistoryRepository repo = ref.watch(placeHistoryRepositoryProvider);
  co_return co_await repo.page(key.buildingId, key.filter, key.flatId);
}

}  // namespace place_history

namespace {

// The constant exists for its initialiser, which runs the registration at load time. The callback
// names the whole family, not one key, so the pages of every place and filter are invalidated.
const bool kPlaceHistoryReset = OrgScopedCaches::instance().add(
    OrgCacheStep::placeHistory, QStringLiteral("placeHistory"),
    [](pobi::ProviderContainer& c) { c.invalidate(placeHistoryProvider); });

}  // namespace

}  // namespace app
