/*
 * Wraps the server calls that delete an organisation and runs them in order. The make functions
 * return callables that hold the RPC, so each step can be read from its own provider. deleteOrgRun
 * holds the container weakly across its waits.
 */
#include "app/features/settings/data/delete_org.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/orgs/create_org.h"
#include "app/core/orgs/org_switch.h"
#include "app/core/places/tracking.h"
#include "platform/backend/errors.h"

#include <cmath>

namespace app {

namespace {
// Registers at program start, so an organisation change also drops the cached permission.
const bool kDeleteOrgReset = OrgScopedCaches::instance().add(
    OrgCacheStep::orgSettings, QStringLiteral("canDeleteOrgProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(canDeleteOrgProvider); });
}  // namespace

// The error must not be null, as rethrowing a null exception_ptr is undefined.
DeleteOrgFailure deleteOrgFailureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    if (e.code == QLatin1String("42501")) return DeleteOrgFailure::notCreator;
    if (e.code == QLatin1String("57014")) return DeleteOrgFailure::tooLarge;
    if (e.code == QLatin1String("P0001") && e.message.contains(QLatin1String("name does not match")))
      return DeleteOrgFailure::nameMismatch;
  } catch (...) {
  }
  return DeleteOrgFailure::other;
}

QCoro::Task<bool> readCanDeleteOrg(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  try {
    const QJsonObject noArguments;
    const QJsonValue answer = co_await rpc(QStringLiteral("can_delete_org"), noArguments);
    // An answer that is not a boolean counts as no.
    co_return answer.isBool() && answer.toBool();
  } catch (...) {
    co_return false;
  }
}

DeleteOrgChunk makeDeleteOrgChunk(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  return [rpc](QString name) -> QCoro::Task<int> {
    const QJsonObject args{{QStringLiteral("p_confirm_name"), name}};
    const QJsonValue answer = co_await rpc(QStringLiteral("delete_my_org_chunk"), args);
    // Anything but a number reads as 0, which ends the loop in deleteOrgRun; 12.7 becomes 12.
    co_return answer.isDouble() ? int(std::trunc(answer.toDouble())) : 0;
  };
}

DeleteOrgAction makeDeleteOrgRpc(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  return [rpc](QString name) -> QCoro::Task<void> {
    const QJsonObject args{{QStringLiteral("p_confirm_name"), name}};
    (void)co_await rpc(QStringLiteral("delete_my_org"), args);
  };
}

QCoro::Task<void> deleteOrgStopTracking() {
  stopTracking();
  co_return;
}

namespace {

QCoro::Task<void> deleteOrgRun(std::weak_ptr<pobi::ContainerCore> core, QString name) {
  // All three steps are fetched before the first wait, so none is looked up after the organisation
  // has gone.
  DeleteOrgChunk chunk = liveContainer(core).read(deleteOrgChunkRpcProvider);
  DeleteOrgAction finish = liveContainer(core).read(deleteOrgRpcProvider);
  DeleteOrgBefore before = liveContainer(core).read(deleteOrgBeforeProvider);
  for (int i = 0; i < kMaxDeleteChunks; ++i)
    if (co_await chunk(name) == 0) break;
  // Reached after a 0 or after the cap; an error from a chunk skips it.
  co_await finish(name);
  try {
    co_await before();
  } catch (...) {
    // The organisation is gone either way; the adoption must still run.
  }
  // The container may have been disposed during the waits; then there is nothing left to adopt.
  if (auto live = core.lock(); live && !live->disposed) adoptOrgChange(liveContainer(core));
}

}  // namespace

DeleteOrgAction makeDeleteOrg(pobi::Ref& ref) {
  std::weak_ptr<pobi::ContainerCore> core = ref.container().core();
  return [core](QString name) { return deleteOrgRun(core, name); };
}

}  // namespace app
