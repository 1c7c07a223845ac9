/*
 * Answers whether a member has a running job by asking the backend for at most one matching row
 * and reading the flat name embedded in it.
 */
#include "app/features/maintenance/data/maintenance_repository.h"

#include <QJsonObject>

namespace app {

QCoro::Task<std::optional<QString>> MaintenanceRepository::myJobInProgress(std::optional<QString> besidesJobId,
                                                                           QString memberId) const {
  auto query = client_->from(QStringLiteral("maintenance_jobs"))
                   .select(QStringLiteral("id,flats(name)"))
                   .eq(QStringLiteral("progress"), QStringLiteral("in_progress"))
                   .is(QStringLiteral("paused_at"), QVariant())
                   .eq(QStringLiteral("handyman_id"), memberId);
  if (besidesJobId) query.neq(QStringLiteral("id"), *besidesJobId);
  query.limit(1);
  const auto row = co_await query.maybeSingle();
  if (!row) co_return std::nullopt;
  // A null flats value becomes an empty object and then an empty text, so a running building job
  // still differs from none.
  co_return row->value(QStringLiteral("flats")).toObject().value(QStringLiteral("name")).toString();
}

}  // namespace app
