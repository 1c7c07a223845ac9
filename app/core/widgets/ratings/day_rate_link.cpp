/*
 * Shows admins a small link to rate a day's finished work and keeps it in step with the data it
 * watches. The constructor only prepares an empty row; the first show that finds providers creates
 * the watch scope, and from then on the scope calls render() to rebuild the row. The tap handler
 * reads the spec and rating from the widget when tapped, not from copies made at build time.
 */
#include "app/core/widgets/ratings/day_rate_link.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rate_work_sheet.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>

namespace app {

DayRateLink::DayRateLink(Spec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
  setObjectName(spec_.key);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
}

// The link finds its providers once it stands in the page.
void DayRateLink::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // render() hides and shows this widget, which brings further show events; the test keeps them
  // from creating a second scope.
  if (watch_) return;
  pobi::ProviderContainer* providers = spec_.providers;
  if (!providers) {
    // When no providers are found above the widget, watch_ stays null and the next show tries
    // again.
    try {
      providers = &ProvidersOf::providers(this);
    } catch (const pobi::StateError&) {
      return;
    }
  }
  // Stored before the first rebuild, because render() reads everything through watch_.
  watch_ = new pobi::WatchScope(this, *providers, [this] { render(); });
  watch_->rebuildNow();
}

void DayRateLink::render() {
  while (QLayoutItem* item = row_->takeAt(0)) {
    // Deletion waits for the event loop, so the old link is hidden at once and does not stand
    // beside the new one.
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
  const auto meValue = watch_->watch(profileProvider);
  const ProfileValue* me = meValue.valueOrNull();
  // Covers a profile not loaded yet, no profile at all and a viewer without admin access.
  // Returning here also means the day's ratings are not watched for them.
  if (!me || !*me || !(*me)->hasAdminAccess()) {
    setVisible(false);
    return;
  }
  const auto day = watch_->watch(dayRatingsProvider(spec_.day));
  // Cleared first, so a rating that has since been removed does not linger from the last render.
  rating_.reset();
  if (const DayRatings* ratings = day.valueOrNull()) {
    // A flat id takes precedence: if it is set but has no rating, the job id is not tried.
    if (spec_.target.assignmentFlatId && ratings->byFlat.contains(*spec_.target.assignmentFlatId))
      rating_ = ratings->byFlat.value(*spec_.target.assignmentFlatId);
    else if (!spec_.target.assignmentFlatId && spec_.target.maintenanceJobId &&
             ratings->byJob.contains(*spec_.target.maintenanceJobId))
      rating_ = ratings->byJob.value(*spec_.target.maintenanceJobId);
  }
  const AppLocalizations& t = uiTexts(this);
  auto* inner = new QWidget;
  auto* l = new QHBoxLayout(inner);
  l->setContentsMargins(4, 6, 4, 6);
  l->setSpacing(4);
  if (rating_) l->addWidget(new StarGlyph(1, 14, StarRow::ratingGold()), 0, Qt::AlignVCenter);
  auto* word = new StyledText(rating_ ? QString::number(rating_->stars) : t.rateButton(),
                              [] { return AppType::style(600, 13, StarRow::ratingGold()); });
  word->setObjectName(QStringLiteral("rate-link-label"));
  word->setNoWrap(true);
  // The link keeps its whole word; the row's spacer gives way first.
  word->setMinimumWidth(word->sizeHint().width());
  l->addWidget(word, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(inner, PressKind::pill);
  press->setObjectName(spec_.key + QStringLiteral("-tap"));
  (void)orgProfilesNow(*watch_);  // the worker's name at tap time follows the roster
  // The handler can run after the link is gone, so it holds a guarded pointer and tests it first.
  QPointer<DayRateLink> self(this);
  press->setOnTap([self] {
    if (!self) return;
    const Spec& s = self->spec_;
    std::optional<QString> name;
    const ProfilesById people = orgProfilesNow(*self->watch_);
    if (s.target.workerId)
      if (const Profile* p = people.find(*s.target.workerId)) name = p->name();
    RateTarget target = s.target;
    // The worker id has served to find the name; the sheet gets the target without it and the name
    // on its own.
    target.workerId.reset();
    (void)showRateWorkSheet(self, RateWork{.orgId = s.orgId,
                                           .title = s.title,
                                           .workDate = s.workDate,
                                           .target = target,
                                           .existing = self->rating_,
                                           .workerName = name});
  });
  row_->addWidget(press);
  // Undoes the hiding of an earlier render, for instance one made before the profile had loaded.
  setVisible(true);
}

}  // namespace app
