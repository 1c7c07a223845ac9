/*
 * Loads the signed-in member's profile row, keeps a cached copy for times without a network, and
 * builds the functions that refresh or change that row. A normal load goes through readProfile,
 * which stores what it read and turns to the cached row when the backend cannot be reached. The
 * functions hold a weak pointer to the container's core, not the Ref they were made from, and look
 * the container up when they run and again after a wait. Changes are shown by invalidating
 * profileProvider, which makes it load anew.
 */
#include "app/core/auth/auth_providers.h"

#include "app/core/data/row_cache.h"
#include "app/core/net/offline.h"
#include "app/core/orgs/org_switch.h"
#include "app/core/time/device_timezone.h"
#include "app/core/time/timezone_prefill.h"
#include "app/core/time/work_clock.h"
#include "platform/async/timeout.h"


namespace app {

namespace {

// No cache when the store was never set up (tests, or a container outside the app runner).
std::optional<RowCache> ownRowCacheOf(pobi::Ref& ref) {
  try {
    if (pobi::Prefs* prefs = ref.read(sharedPreferencesProvider)) return RowCache(*prefs);
  } catch (...) {
  }
  return std::nullopt;
}

// A time-out counts as a poor network, a missing connection as none at all.
bool readFailedForWantOfNetwork(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::TimeoutException&) {
    return true;
  } catch (const std::exception& e) {
    return looksOffline(e);
  } catch (...) {
    return false;
  }
}

}  // namespace

pobi::ProviderContainer& liveContainer(const std::weak_ptr<pobi::ContainerCore>& core) {
  auto c = core.lock();
  // The core may be freed, disposed while someone still holds it, or left without an owner. The
  // lock ends with this call, so the returned reference does not keep the container alive; callers
  // ask again after a co_await.
  if (!c || c->disposed || !c->owner) throw pobi::StateError("the session's container is gone");
  return *c->owner;
}

QCoro::Task<ProfileValue> readProfile(pobi::Ref& ref) {
  // Watched, not just read, so a change of member runs this load again.
  const auto uid = ref.watch(currentUserIdProvider);
  if (!uid) co_return std::nullopt;
  // The cache and the client are fetched before the wait, since `ref` may no longer be mounted
  // after it.
  const std::optional<RowCache> cache = ownRowCacheOf(ref);
  pobi::BackendClient* client = ref.read(supabaseClientProvider);

  std::optional<QJsonObject> row;
  std::exception_ptr failure;
  try {
    row = co_await pobi::withTimeout(client->from(QStringLiteral("profiles"))
                                         .select(QString::fromLatin1(kOwnProfileSelect))
                                         .eq(QStringLiteral("id"), *uid)
                                         .maybeSingle(),
                                     kProfileReadLimitMs, &ref.clock());
  } catch (...) {
    failure = std::current_exception();
  }
  // Either gives the cached row or raises the failure again.
  if (failure) co_return profileWhenUnreachable(failure, cache ? &*cache : nullptr, *uid);
  // An answer without a row is not a failure: it gives none and does not fall back on the cache.
  if (!row) co_return std::nullopt;

  Profile profile = Profile::fromJson(*row);
  // If the provider was dropped during the wait, the profile is still returned but the cache is
  // left alone, as it may by then serve another member.
  if (ref.mounted() && cache) {
    cache->adoptOrg(profile.orgId());
    rememberOwnProfile(&*cache, *uid, *row);
  }
  co_return profile;
}

ProfileValue profileWhenUnreachable(std::exception_ptr error, const RowCache* rowCache, const QString& userId) {
  // The cache stands in for a missing network and nothing else; any other failure is raised
  // unchanged, as is one where the cache was last used by a different member.
  if (!readFailedForWantOfNetwork(error) || !rowCache || rowCache->lastUserId() != userId)
    std::rethrow_exception(error);
  const auto rows = rowCache->read(QString::fromLatin1(kOwnProfileCacheName));
  // The row's own id is checked as well as the cache's last user, so a row left by someone else is
  // not shown even if the two disagree.
  if (!rows || rows->isEmpty() || rows->first().value(QLatin1String("id")).toString() != userId)
    std::rethrow_exception(error);
  try {
    return Profile::fromJson(rows->first());
  } catch (...) {
    // A cached row that cannot be parsed raises the original network failure, which is what the
    // caller can act on, not the parse error.
    std::rethrow_exception(error);
  }
}

void rememberOwnProfile(const RowCache* rowCache, const QString& userId, const QJsonObject& row) {
  if (!rowCache) return;
  // Fire and forget: the cache reports its own failures.
  rowCache->write(userId, QString::fromLatin1(kOwnProfileCacheName), RowCache::Rows{row});
}

namespace {

// Unlike readProfile, this has no cache to fall back on, so a comparison with the loaded profile
// is made against what the backend answered. All it needs from the container is read before the
// wait.
QCoro::Task<ProfileValue> fetchOwnProfileOnce(std::weak_ptr<pobi::ContainerCore> core) {
  pobi::ProviderContainer& c = liveContainer(core);
  pobi::BackendClient* client = c.read(supabaseClientProvider);
  const auto uid = c.read(currentUserIdProvider);
  if (!uid) co_return std::nullopt;
  const auto row = co_await client->from(QStringLiteral("profiles"))
                       .select(QString::fromLatin1(kOwnProfileSelect))
                       .eq(QStringLiteral("id"), *uid)
                       .maybeSingle();
  if (!row) co_return std::nullopt;
  co_return Profile::fromJson(*row);
}

}  // namespace

ProfileFetch makeOwnProfileFetch(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() { return fetchOwnProfileOnce(core); };
}

// Fields left out here do not cause a reload: a row that differs in its time zone alone gives
// false. A changed organisation is dealt with by refreshProfileIfChanged before it asks.
bool profileWorthReloading(const Profile& a, const Profile& b) {
  return a.role() != b.role() || a.isHousekeeper() != b.isHousekeeper() || a.isHandyman() != b.isHandyman() ||
         a.active() != b.active() || a.fullName() != b.fullName() || a.language() != b.language() ||
         a.presenceMode() != b.presenceMode() || a.statusEmoji() != b.statusEmoji() ||
         a.statusText() != b.statusText() || a.statusClearAt() != b.statusClearAt() ||
         a.notificationsPausedUntil() != b.notificationsPausedUntil() || a.pushEnabled() != b.pushEnabled() ||
         a.pushMutedCategories() != b.pushMutedCategories();
}

namespace {

QCoro::Task<void> refreshProfileIfChanged(std::weak_ptr<pobi::ContainerCore> core) {
  try {
    pobi::ProviderContainer& c = liveContainer(core);
    if (!c.read(currentUserIdProvider)) co_return;
    const auto current = c.read(profileProvider);
    // Still loading, failed or loaded as none: there is nothing to compare with, so the profile is
    // simply loaded again.
    if (!current.valueOrNull() || !current.valueOrNull()->has_value()) {
      c.invalidate(profileProvider);
      co_return;
    }
    // A copy, because the provider's value may be replaced while the fetch is under way.
    const Profile before = **current.valueOrNull();
    const ProfileValue fetched = co_await c.read(ownProfileFetchProvider)();
    pobi::ProviderContainer& after = liveContainer(core);
    // The row is gone, or the member signed out before the fetch began; loading again lets the
    // provider find that out.
    if (!fetched) {
      after.invalidate(profileProvider);
      co_return;
    }
    // Checked before the field comparison, since a move to another organisation takes
    // adoptOrgChange and not just a new profile.
    if (fetched->orgId() != before.orgId()) {
      adoptOrgChange(after);
      co_return;
    }
    if (profileWorthReloading(before, *fetched)) after.invalidate(profileProvider);
  } catch (...) {
    // A refresh that cannot run now runs again on the next resume.
  }
}

}  // namespace

AsyncAction makeRefreshProfileIfChanged(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() { return refreshProfileIfChanged(core); };
}

namespace {

QCoro::Task<void> setOwnColumn(std::weak_ptr<pobi::ContainerCore> core, QString column,
                               std::optional<QString> value) {
  pobi::ProviderContainer& c = liveContainer(core);
  const auto uid = c.read(currentUserIdProvider);
  if (!uid) co_return;
  pobi::BackendClient* client = c.read(supabaseClientProvider);
  QJsonObject change;
  // No value is written as JSON null, which empties the column instead of leaving it as it was.
  change.insert(column, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
  auto query = client->from(QStringLiteral("profiles"));
  query.update(change).eq(QStringLiteral("id"), *uid);
  co_await query.execute();
  // Reached only when the write succeeded; a failed one raises above and the loaded profile stays
  // in place.
  liveContainer(core).invalidate(profileProvider);
}

}  // namespace

TextAction makeSetOwnColumn(pobi::Ref& ref, const QString& column) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core, column](std::optional<QString> value) { return setOwnColumn(core, column, std::move(value)); };
}

namespace {

QCoro::Task<void> prefillOwnTimezone(std::weak_ptr<pobi::ContainerCore> core) {
  try {
    // Waits for the profile to load, because its present time zone goes into the choice.
    const ProfileValue profile = co_await liveContainer(core).future(profileProvider);
    if (!profile) co_return;
    const auto zone = timezoneToPrefill(profile->timezone(), co_await deviceTimezone(), isKnownZone);
    if (!zone) co_return;
    // Goes through the ordinary time zone setter, so the profile is loaded again after the write.
    co_await liveContainer(core).read(setOwnTimezoneProvider)(*zone);
  } catch (...) {
    // Only a convenience: the member can still pick a zone on the profile screen.
  }
}

}  // namespace

AsyncAction makePrefillOwnTimezone(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() { return prefillOwnTimezone(core); };
}

std::function<std::optional<QString>()> queueOwnerOf(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core]() -> std::optional<QString> {
    try {
      return liveContainer(core).read(currentUserIdProvider);
    } catch (...) {
      return std::nullopt;
    }
  };
}

}  // namespace app
