/*
 * Pushes a plain page for one day over the given widget: an empty-state panel showing the
 * formatted date and a line of text, under the cleaning title.
 */
#include "app/features/housekeeping/ui/day_builder_link.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <QVBoxLayout>

namespace app {

void openDayBuilderFor(QWidget* from, const QDate& day) {
  // Until the day builder lands, a page naming the day stands in for it.
  const AppLocalizations& t = uiTexts(from);
  auto* page = new QWidget;
  // The object name carries the ISO date, so 5 May 2025 gives day-builder-2025-05-05 whatever
  // language is shown.
  page->setObjectName(QStringLiteral("day-builder-") + day.toString(Qt::ISODate));
  auto* col = new QVBoxLayout(page);
  col->addWidget(new AppEmptyState(formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName()),
                                   t.boardPlanCleaningLine(), LumoGlyph::houseFlats));
  (void)pushPage(from, page, t.adminTabCleaning());
}

}  // namespace app
