#pragma once
// The tasks and jobs moved away since the member signed in, so that lists hide them before they
// have read again. Lives as long as the member's container.
#include "platform/state/provider.h"

#include <QSet>
#include <QString>

namespace app {

class MovedAway : public pobi::Notifier<QSet<QString>> {
 public:
  QSet<QString> build() override { return {}; }
  // A new set, so that watchers see a change.
  QSet<QString> add(const QString& id) {
    QSet<QString> next = state();
    next.insert(id);
    setState(next);
    return next;
  }
};

inline const pobi::NotifierProvider<MovedAway> movedAwayProvider{QStringLiteral("movedAwayProvider")};

}  // namespace app
