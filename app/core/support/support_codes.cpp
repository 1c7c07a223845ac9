#include "app/core/support/support_codes.h"

#include <QJsonObject>

#include "platform/backend/backend_client.h"

namespace app {

SupportCodes supportCodesFrom(const QJsonArray& rows, const QString& orgId, const QString& memberId) {
  SupportCodes codes;
  for (const QJsonValue& v : rows) {
    const QJsonObject row = v.toObject();
    const QString kind = row.value(QStringLiteral("kind")).toString();
    const QString owner = row.value(QStringLiteral("owner_id")).toString();
    const QJsonValue code = row.value(QStringLiteral("code"));
    if (!code.isString()) continue;
    if (!codes.org && kind == QLatin1String("org") && owner == orgId) codes.org = code.toString();
    if (!codes.user && kind == QLatin1String("user") && owner == memberId) codes.user = code.toString();
  }
  return codes;
}

QString supportCodesOrFilter(const QString& memberId, const QString& orgId) {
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
  if (!row) co_return std::nullopt;
  const QJsonValue code = row->value(QStringLiteral("code"));
  co_return code.isString() ? std::optional<QString>(code.toString()) : std::nullopt;
}

}  // namespace app
