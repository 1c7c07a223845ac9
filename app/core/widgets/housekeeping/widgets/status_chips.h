#pragma once
// The colour rules of the housekeeping pills and the pill that shows a flat's progress.
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/ui/buttons/pills.h"

#include <QColor>
#include <utility>

namespace app {

// Background, foreground.
using PillColors = std::pair<QColor, QColor>;

[[nodiscard]] PillColors progressColors(Progress progress);
[[nodiscard]] PillColors occupancyColors(Occupancy occupancy);

// "Paused" while an in-progress flat is paused, else the progress's own label.
[[nodiscard]] QString progressChipLabel(Progress progress, bool paused, const AppLocalizations& t);

class ProgressChip : public AppPill {
  Q_OBJECT
 public:
  ProgressChip(Progress progress, bool paused, QWidget* parent = nullptr);
};

}  // namespace app
