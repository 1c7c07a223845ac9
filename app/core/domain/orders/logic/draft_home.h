#pragma once
// What the manager home tells of order requests: the one waiting longest on me, and the only one.
#include "app/core/domain/orders/data/draft_models.h"
#include "platform/backend/instant.h"

#include <QHash>

namespace app {

class AppLocalizations;

// "Oldest waiting 2 days · Ana": the requester of the earliest request waiting on my approval, days
// counted on the organisation's calendar; none when nothing waits.
[[nodiscard]] std::optional<QString> oldestOrderLine(const QList<DraftRequest>& requests,
                                                    const std::optional<QString>& myId,
                                                    const QHash<QString, QString>& names, const pobi::Instant& now,
                                                    const AppLocalizations& t);
// The request waiting on me when it is the only one.
[[nodiscard]] std::optional<DraftRequest> onlyOrderAwaiting(const QList<DraftRequest>& requests,
                                                            const std::optional<QString>& myId);

}  // namespace app
