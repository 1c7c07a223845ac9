#pragma once
// How a housekeeper's action moves a place of the round: opening it, the first tick, marking it
// cleaned and finishing through the checklist, under the organisation's start mode. Refuses nothing;
// whether the member may act is the screens', the work guards' and finally the backend's business.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/orgs/org_settings.h"

#include <QString>

#include <optional>

namespace app {

struct ProgressChange {
  Progress to = Progress::inProgress;
  bool setsStart = false;
  bool setsFinish = false;
  // "checklist" or "mark_cleaned".
  std::optional<QString> finishedVia;

  bool operator==(const ProgressChange&) const = default;
};

// Starting a place; opening it, its first tick and the start button all make this one.
inline const ProgressChange kStartChange{Progress::inProgress, true, false, std::nullopt};

// The start when the mode starts on opening and the place is not started.
[[nodiscard]] std::optional<ProgressChange> onOpen(Progress shown, StartMode mode);
// The start when the mode starts on the first tick and the place is not started.
[[nodiscard]] std::optional<ProgressChange> onFirstTick(Progress shown, StartMode mode);
// Finishing; also stamps the start of a place never started.
[[nodiscard]] ProgressChange markCleaned(Progress shown);
[[nodiscard]] ProgressChange finishViaChecklist(Progress shown);

}  // namespace app
