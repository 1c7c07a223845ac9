/*
 * Lists, adds and removes an organisation's owners, and answers whether the member is an owner and
 * whether they may create another organisation. The owner list takes its organisation from the
 * profile, and the owner question combines the two loaded values without waiting. The creation
 * question goes to the server first and falls back to role and owners on the device when the
 * server lacks the function. The owner list and the creation answer are dropped on an organisation
 * reset.
 */
#include "app/core/orgs/org_owners.h"

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/net/offline.h"
#include "platform/backend/errors.h"
#include "platform/backend/instant.h"

#include <QJsonArray>

#include <stdexcept>

namespace app {

namespace {
const bool kCanCreateLive = LiveInvalidations::instance().add(canCreateOrgProvider);
const bool kOwnersLive = LiveInvalidations::instance().add(orgOwnersProvider);
const bool kOrgCreationReset = OrgScopedCaches::instance().add(
    OrgCacheStep::orgCreation, QStringLiteral("canCreateOrgProvider, orgOwnersProvider"), [](pobi::ProviderContainer& c) {
      c.invalidate(canCreateOrgProvider);
      c.invalidate(orgOwnersProvider);
    });
}  // namespace

QList<OrgOwner> ownersFromRows(const QJsonArray& rows, const std::optional<QString>& creatorId) {
  QList<OrgOwner> out;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const QJsonValue user = row.value(QLatin1String("user_id"));
    const QJsonValue at = row.value(QLatin1String("created_at"));
    // The time is parsed only as a check and not kept, because the query has already sorted the
    // rows by it.
    if (!user.isString() || !at.isString() || !pobi::Instant::parse(at.toString()))
      throw std::invalid_argument("org_owners row without user_id or created_at");
    // With creator "u1", the rows "u1" and "u2" read true and false; with no known creator every
    // row reads false.
    out << OrgOwner{.userId = user.toString(), .isCreator = creatorId && *creatorId == user.toString()};
  }
  return out;
}

QCoro::Task<QList<OrgOwner>> OrgOwnersRepository::list(QString orgId) const {
  const pobi::OrderOptions earliestFirst{.ascending = true};
  auto owners = client_->from(QStringLiteral("org_owners"));
  owners.select(QStringLiteral("user_id,created_at"))
      .eq(QStringLiteral("org_id"), orgId)
      .order(QStringLiteral("created_at"), earliestFirst);
  const QJsonArray rows = co_await owners.rows();
  auto org = client_->from(QStringLiteral("organizations"));
  org.select(QStringLiteral("created_by")).eq(QStringLiteral("id"), orgId);
  const std::optional<QJsonObject> orgRow = co_await org.maybeSingle();
  // Stays empty when the organisation row is not found or names no creator; the owners are still
  // listed, with none marked.
  std::optional<QString> creator;
  if (orgRow && orgRow->value(QLatin1String("created_by")).isString())
    creator = orgRow->value(QLatin1String("created_by")).toString();
  co_return ownersFromRows(rows, creator);
}

QCoro::Task<void> OrgOwnersRepository::add(QString orgId, QString userId) const {
  auto q = client_->from(QStringLiteral("org_owners"));
  q.insert(QJsonObject{{QStringLiteral("org_id"), orgId}, {QStringLiteral("user_id"), userId}});
  (void)co_await q.execute();
}

QCoro::Task<void> OrgOwnersRepository::remove(QString orgId, QString userId) const {
  auto q = client_->from(QStringLiteral("org_owners"));
  // Selecting a column makes the delete return the rows it removed, which the check below needs to
  // tell a removal from a filter that matched nothing.
  q.remove().eq(QStringLiteral("org_id"), orgId).eq(QStringLiteral("user_id"), userId).select(QStringLiteral("user_id"));
  // Row access hides what may not be removed (the creator); nothing removed is no success.
  if ((co_await q.rows()).isEmpty()) throw std::runtime_error("org_owners: nothing removed");
}

OrgOwnersRepository makeOrgOwnersRepository(pobi::Ref& ref) {
  return OrgOwnersRepository(ref.watch(supabaseClientProvider));
}

QCoro::Task<QList<OrgOwner>> readOrgOwners(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  const OrgOwnersRepository repo = ref.watch(orgOwnersRepositoryProvider);
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile) co_return QList<OrgOwner>{};
  co_return co_await repo.list(profile->orgId());
}

bool readAmOwner(pobi::Ref& ref) {
  // Both providers are watched before any early return, so a change in either one recomputes the
  // answer.
  const auto profile = ref.watch(profileProvider);
  const auto owners = ref.watch(orgOwnersProvider);
  const ProfileValue* p = profile.valueOrNull();
  const QList<OrgOwner>* list = owners.valueOrNull();
  // p is null while no value is held; *p is empty when the load finished without a profile.
  if (!p || !*p || !list) return false;
  // Being listed is not enough: an owner who lost the admin role or was deactivated gets false.
  if ((*p)->role() != AppRole::admin || !(*p)->active()) return false;
  for (const OrgOwner& o : *list)
    if (o.userId == (*p)->id()) return true;
  return false;
}

namespace {

// The older server's question answered on the device.
QCoro::Task<bool> canCreateOnDevice(pobi::Ref& ref) {
  try {
    const ProfileValue profile = co_await ref.container().future(profileProvider);
    if (!profile || profile->role() != AppRole::admin) co_return false;
    // The owner list is consulted only if its provider already exists. Until it holds a value,
    // being an admin is enough; once it does, the admin must be in it.
    if (!ref.container().exists(orgOwnersProvider)) co_return true;
    const auto owners = ref.read(orgOwnersProvider);
    const QList<OrgOwner>* list = owners.valueOrNull();
    if (!list) co_return true;
    for (const OrgOwner& o : *list)
      if (o.userId == profile->id()) co_return true;
    co_return false;
  } catch (...) {
    // A failed profile load ends as no, which keeps the promise that the creation question never
    // fails.
    co_return false;
  }
}

}  // namespace

QCoro::Task<bool> readCanCreateOrg(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  try {
    const pobi::PostgrestQuery q = client->rpc(QStringLiteral("can_create_organisation"), QJsonObject{});
    const QJsonValue answer = co_await q.value();
    // Only a JSON true allows it; null or any other type reads as no.
    co_return answer.isBool() && answer.toBool();
  } catch (const pobi::PostgrestException& e) {
    // A missing function is the one case that leaves this block without returning and reaches the
    // device check at the end. Other server errors are a plain no without a recheck.
    if (e.code != QLatin1String("PGRST202")) co_return false;
  } catch (...) {
    // The provider may have been disposed during the await, and then no recheck may be armed.
    if (ref.mounted()) {
      auto timer = std::make_shared<pobi::Timer>();
      // Held weakly so that a waiting timer does not keep the container alive; the callback does
      // nothing once it is gone or disposed.
      std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
      timer->start(ref.container().clock(), kCanCreateRecheckMs, [core] {
        if (auto live = core.lock(); live && !live->disposed) liveContainer(core).invalidate(canCreateOrgProvider);
      });
      // The hook's shared pointer keeps the timer alive after this coroutine ends, and cancelling
      // it on disposal stops an old build from invalidating a newer answer.
      ref.onDispose([timer] { timer->cancel(); });
    }
    co_return false;
  }
  co_return co_await canCreateOnDevice(ref);
}

}  // namespace app
