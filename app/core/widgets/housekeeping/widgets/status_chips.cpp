/*
 * Maps progress and occupancy values to a background and foreground pair, and builds the progress
 * pill from such a pair and a label that can say paused.
 */
#include "app/core/widgets/housekeeping/widgets/status_chips.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/flat_work_look.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace L = FlatWorkLook;

PillColors progressColors(Progress progress) {
  switch (progress) {
    case Progress::notStarted: return {L::dangerBack(), L::dangerFore()};
    case Progress::inProgress: return {L::progressBack(), L::progressFore()};
    case Progress::finished: return {L::doneBack(), L::doneFore()};
  }
  // Reached only by a value outside the named cases. With no default label in the switch,
  // compilers can warn when a new enumerator is left out.
  return {L::neutralBack(), L::neutralFore()};
}

PillColors occupancyColors(Occupancy occupancy) {
  switch (occupancy) {
    case Occupancy::turnover: return {L::progressBack(), L::progressFore()};
    case Occupancy::checkin: return {L::doneBack(), L::doneFore()};
    case Occupancy::checkout: return {L::dangerBack(), L::dangerFore()};
    case Occupancy::empty: return {L::neutralBack(), L::neutralFore()};
    case Occupancy::staying: return {L::neutralBack(), L::doneFore()};
    case Occupancy::service: return {L::progressBack(), L::dangerFore()};
  }
  return {L::neutralBack(), L::neutralFore()};
}

// The paused flag counts only together with inProgress: a finished flat with paused set still gets
// its finished label.
QString progressChipLabel(Progress progress, bool paused, const AppLocalizations& t) {
  if (paused && progress == Progress::inProgress) return t.progressPaused();
  return ProgressX::label(progress, t);
}

// The pair holds the background first, but the pill is handed second before first. The texts are
// looked up through the parent, because this widget is not built yet while its base is being
// initialised.
ProgressChip::ProgressChip(Progress progress, bool paused, QWidget* parent)
    : AppPill(progressChipLabel(progress, paused, uiTexts(parent)), progressColors(progress).second,
              progressColors(progress).first, {}, false, parent) {
  setObjectName(QStringLiteral("progress-chip"));
}

}  // namespace app
