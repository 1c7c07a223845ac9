/*
 * Reads the support codes of a member and of their organisation from the support_codes table. For
 * the signed-in member, readMySupportCodes waits for the profile, then one query filtered by
 * supportCodesOrFilter fetches both kinds and supportCodesFrom sorts the rows. A single member's
 * code has its own narrower query. A code that is not found stays empty, while a failed query is
 * not caught here and reaches whoever awaits the task.
 */
#include "app/core/support/support_codes.h"

#include <QJsonObject>

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "platform/backend/backend_client.h"

namespace app {

SupportCodes supportCodesFrom(const QJsonArray& rows, const QString& orgId, const QString& memberId) {
  SupportCodes codes;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const QString owner = row.value(QStringLiteral("owner_id")).toString();
    const QJsonValue code = row.value(QStringLiteral("code"));
    // A null or non-text code skips the row, so it cannot take the place of a usable row further
    // on.
    if (!code.isString()) continue;
    // The first match wins and the owner must fit: for organisation A, rows owned by B, A and A
    // with codes X, Y and Z give Y.
    if (!codes.org && kind == QLatin1String("org") && owner == orgId) codes.org = code.toString();
    if (!codes.user && kind == QLatin1String("user") && owner == memberId) codes.user = code.toString();
  }
  return codes;
}

QString supportCodesOrFilter(const QString& memberId, const QString& orgId) {
  // For member m1 and organisation o1 this gives
  // and(kind.eq.user,owner_id.eq.m1),and(kind.eq.org,owner_id.eq.o1); pairing kind with owner
  // keeps an id from matching a row of the other kind.
  return QStringLiteral("and(kind.eq.user,owner_id.eq.") + memberId + QStringLiteral("),and(kind.eq.org,owner_id.eq.") +
         orgId + QStringLiteral(")");
}

QCoro::Task<SupportCodes> fetchMySupportCodes(pobi::BackendClient& client, QString memberId, QString orgId) {
  const QJsonArray rows = co_await client.from(QStringLiteral("support_codes"))
                              .select(QStringLiteral("code, kind, owner_id"))
                              .or_(supportCodesOrFilter(memberId, orgId))
                              .rows();
  co_return supportCodesFrom(rows, orgId, memberId);
}

QCoro::Task<std::optional<QString>> fetchMemberSupportCode(pobi::BackendClient& client, QString memberId) {
  const auto row = co_await client.from(QStringLiteral("support_codes"))
                       .select(QStringLiteral("code"))
                       .eq(QStringLiteral("kind"), QStringLiteral("user"))
                       .eq(QStringLiteral("owner_id"), memberId)
                       .limit(1)
                       .maybeSingle();
  // A missing row and a code that is not text both read as none, so callers cannot tell them
  // apart.
  if (!row) co_return std::nullopt;
  const QJsonValue code = row->value(QStringLiteral("code"));
  co_return code.isString() ? std::optional<QString>(code.toString()) : std::nullopt;
}

QCoro::Task<SupportCodes> readMySupportCodes(pobi::Ref& ref) {
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const ProfileValue profile = co_await ref.future(profileProvider);
  // Without a profile there are no ids to filter by, so the result is empty and no query is sent.
  if (!profile) co_return SupportCodes{};
  co_return co_await fetchMySupportCodes(*client, profile->id(), profile->orgId());
}

QCoro::Task<std::optional<QString>> readMemberSupportCode(pobi::Ref& ref, QString memberId) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  co_return co_await fetchMemberSupportCode(*client, std::move(memberId));
}

namespace {

// A new member's codes are not the last one's.
const bool kMySupportCodesResetRegistered = OrgScopedCaches::instance().add(
    OrgCacheStep::supportCodes, QStringLiteral("mySupportCodesProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(mySupportCodesProvider); });

}  // namespace

}  // namespace app
