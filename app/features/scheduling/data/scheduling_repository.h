#pragma once
// The planned shifts as the backend keeps them. Only the read other parts of the app need is here so
// far: every shift that starts in a window, read in pages. No cache, no retry.
#include "app/features/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>

namespace pobi {
class BackendClient;
}

namespace app {

class SchedulingRepository {
 public:
  explicit SchedulingRepository(pobi::BackendClient* client) : client_(client) {}

  // Shifts with from <= start < to, by start and then id; drafts and open shifts too, as far as the
  // row rules let the caller see them. Read in pages of 1000.
  [[nodiscard]] QCoro::Task<QList<PlannedShift>> between(pobi::Instant from, pobi::Instant to) const;

 private:
  pobi::BackendClient* client_;
};

SchedulingRepository makeSchedulingRepository(pobi::Ref& ref);
inline const pobi::Provider<SchedulingRepository> schedulingRepositoryProvider{
    QStringLiteral("schedulingRepositoryProvider"), makeSchedulingRepository};

}  // namespace app
