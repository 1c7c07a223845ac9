/*
 * Both functions begin with awaitingMyApproval, so they agree on which requests wait on the
 * member. One picks the earliest createdAt from that list, the other answers only when the list
 * holds exactly one request.
 */
#include "app/core/domain/orders/logic/draft_home.h"

#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

namespace app {

std::optional<QString> oldestOrderLine(const QList<DraftRequest>& requests, const std::optional<QString>& myId,
                                       const QHash<QString, QString>& names, const pobi::Instant& now,
                                       const AppLocalizations& t) {
  const QList<DraftRequest> waiting = awaitingMyApproval(requests, myId);
  const DraftRequest* oldest = nullptr;
  for (const DraftRequest& r : waiting)
    if (!oldest || r.createdAt < oldest->createdAt) oldest = &r;
  if (!oldest) return std::nullopt;
  QString name = oldest->createdBy ? names.value(*oldest->createdBy).trimmed() : QString();
  if (name.isEmpty()) name = t.homeSomeone();
  // Both instants become calendar dates before they are subtracted, so a request made at 23:50
  // counts as one day old at 00:10. Zero or a negative count reads as today.
  const qint64 days = OrgClock::local(oldest->createdAt).date().daysTo(OrgClock::local(now).date());
  return t.homeOldestWaiting(days > 0 ? t.homeAgeDays(days) : t.homeAgeToday(), name);
}

std::optional<DraftRequest> onlyOrderAwaiting(const QList<DraftRequest>& requests, const std::optional<QString>& myId) {
  const QList<DraftRequest> waiting = awaitingMyApproval(requests, myId);
  if (waiting.size() != 1) return std::nullopt;
  return waiting.first();
}

}  // namespace app
