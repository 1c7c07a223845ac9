#pragma once
// Which pieces of work someone nudged in the last hour: the server records every nudge in "nudges";
// the lists of unfinished work read them back so a second nudge is not offered.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace app {

// The kind ("flat", "job", "shift"), a colon and the ids sorted and joined by ",".
[[nodiscard]] QString nudgeKey(const QString& kind, QStringList ids);

QCoro::Task<QSet<QString>> readRecentNudges(pobi::Ref& ref, QString key);

// The subject ids of the key's kind nudged less than an hour ago.
inline const pobi::FutureProviderFamily<QSet<QString>, QString> recentNudgesProvider{
    QStringLiteral("recentNudgesProvider"), readRecentNudges, pobi::Lifetime::autoDispose};

}  // namespace app
