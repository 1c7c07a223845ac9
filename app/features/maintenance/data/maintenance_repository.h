#pragma once
// The maintenance jobs as far as other features ask about them: whether a handyman already has a
// job running, for the rule that one person works on one thing at a time.
#include "app/core/app/app_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace app {

class MaintenanceRepository {
 public:
  explicit MaintenanceRepository(pobi::BackendClient* client) : client_(client) {}

  // The flat name of the member's running, not paused job other than `besidesJobId` ("" for a job
  // without a flat name); none when there is none. Throws what the backend client throws.
  [[nodiscard]] QCoro::Task<std::optional<QString>> myJobInProgress(std::optional<QString> besidesJobId,
                                                                    QString memberId) const;

 private:
  pobi::BackendClient* client_;
};

inline const pobi::Provider<MaintenanceRepository> maintenanceRepositoryProvider{
    QStringLiteral("maintenanceRepositoryProvider"),
    [](pobi::Ref& ref) { return MaintenanceRepository(ref.watch(supabaseClientProvider)); }};

}  // namespace app
