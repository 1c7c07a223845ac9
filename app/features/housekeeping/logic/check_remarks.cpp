/*
 * Fills a task prefill from a flat and its check; without a check the description is empty and the
 * start keeps its default, while title, attention and places are still set.
 */
#include "app/features/housekeeping/logic/check_remarks.h"

#include "app/core/domain/housekeeping/logic/attention_task.h"
#include "app/l10n/app_localizations.h"

namespace app {

TaskPrefill checkRemarksPrefill(const AppLocalizations& texts, const AssignmentFlat& flat) {
  TaskPrefill p;
  p.title = texts.flatCheckTaskTitle(flat.placeName(texts));
  p.description = flat.check ? flat.check->remarks().join(QLatin1Char('\n')) : QString();
  if (flat.check) p.start = flat.check->checkedAt;
  p.attention = flat.id;
  p.places = prefillPlaces(flat);
  return p;
}

}  // namespace app
