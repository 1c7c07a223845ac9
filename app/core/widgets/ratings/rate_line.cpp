/*
 * Builds the rating controls under a piece of finished work: a line with stars and a button, and a
 * line saying who rated it. Both widgets own a watch scope that calls their render(), which
 * empties the row and fills it from the current provider values. Both first check that the viewer
 * may rate and hide themselves if not. ratingRow() stacks the two for one target, and each then
 * updates by itself.
 */
#include "app/core/widgets/ratings/rate_line.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/widgets/ratings/rate_work_sheet.h"
#include "app/core/widgets/ratings/star_row.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// False while the profile is loading, when there is none, and when it lacks admin access. A true
// result therefore guarantees that both the value and the profile in it exist, which the render
// methods rely on.
bool mayRate(const pobi::AsyncValue<ProfileValue>& me) {
  const ProfileValue* value = me.valueOrNull();
  return value && *value && (*value)->hasAdminAccess();
}

// takeAt() hands over the layout item, and deleting that leaves its widget alive, so the widget is
// disposed of separately. It is hidden now and deleted later, since a rebuild may start from its
// own tap handler.
void clearRow(QHBoxLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
    delete item;
  }
}

// The pill the rate line sits in.
class RatePill : public QWidget {
 public:
  RatePill() { setAttribute(Qt::WA_StyledBackground, false); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the one-point outline inside the widget. A pill 30 high has a box
    // of 29 and a radius of 14.5, which makes its ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
};

}  // namespace

RateLine::RateLine(pobi::ProviderContainer& container, Spec spec, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)) {
  setObjectName(spec_.key.isEmpty() ? QStringLiteral("rate-line") : spec_.key);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  // Assigned before rebuildNow(), because render() uses watch_.
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void RateLine::render() {
  clearRow(row_);
  const auto me = watch_->watch(profileProvider);
  shown_ = mayRate(me);
  setVisible(shown_);
  // Leaves before any rating is watched, so a viewer who may not rate causes no rating lookup
  // here.
  if (!shown_) return;
  const RateTarget& target = spec_.target;
  // Stays in the loading state when the target has no usable id, and the line then reads as not
  // yet rated.
  pobi::AsyncValue<std::optional<WorkRating>> rating = pobi::AsyncValue<std::optional<WorkRating>>::loading();
  // The first id that is set decides: flat, then job, then task. A task needs the worker id as
  // well, since its rating is kept for each pair of the two.
  if (target.assignmentFlatId) rating = watch_->watch(flatRatingProvider(*target.assignmentFlatId));
  else if (target.maintenanceJobId) rating = watch_->watch(jobRatingProvider(*target.maintenanceJobId));
  else if (target.taskId && target.workerId)
    rating = watch_->watch(taskRatingProvider(TaskRatingKey{*target.taskId, *target.workerId}));
  // Loading, an error and a missing rating all end up as no rating, so the line offers to rate
  // rather than to change.
  rating_ = rating.hasError() || !rating.valueOrNull() ? std::nullopt : *rating.valueOrNull();

  const AppLocalizations& t = uiTexts(this);
  std::optional<QString> ratedLine;
  if (rating_ && rating_->ratedBy) {
    const ProfilesById profiles = orgProfilesNow(*watch_);
    // Can be dereferenced because shown_ is true only when mayRate() found a value.
    const ProfileValue& viewer = *me.valueOrNull();
    ratedLine = ratedByText(t, *rating_, profiles, viewerZoneOf(viewer ? &*viewer : nullptr));
  }

  // With a label, its stretch of 1 pushes the pill to the far end; without one, the stretch added
  // last keeps the pill at the leading edge.
  if (spec_.label)
    row_->addWidget(new StyledText(*spec_.label, [] { return AppType::style(600, 14); }), 1, Qt::AlignVCenter);
  auto* pill = new RatePill;
  auto* inner = new QHBoxLayout(pill);
  inner->setContentsMargins(12, 6, 14, 6);
  inner->setSpacing(8);
  inner->addWidget(new StarRow({.stars = rating_ ? rating_->stars : 0, .size = 16}), 0, Qt::AlignVCenter);
  auto* word = new StyledText(rating_ ? t.rateChange() : t.rateButton(),
                              [] { return AppType::style(600, 13, AppTheme::colors().deepBrass); });
  word->setObjectName(QStringLiteral("rate-line-label"));
  word->setNoWrap(true);
  inner->addWidget(word, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(pill, PressKind::pill);
  press->setObjectName(QStringLiteral("rate-line-tap"));
  QPointer<RateLine> self(this);
  // The handler takes copies, so a tap opens the sheet with what this render showed. A later
  // render builds a new button with fresh copies.
  const Spec spec = spec_;
  const std::optional<WorkRating> existing = rating_;
  press->setOnTap([self, spec, existing, ratedLine] {
    if (!self) return;
    (void)showRateWorkSheet(self, RateWork{.orgId = spec.orgId,
                                           .title = spec.title,
                                           .workDate = spec.workDate,
                                           .target = spec.target,
                                           .existing = existing,
                                           .ratedLine = ratedLine});
  });
  row_->addWidget(press, 0, Qt::AlignLeading | Qt::AlignVCenter);
  if (!spec_.label) row_->addStretch(1);
}

RatedByLine::RatedByLine(pobi::ProviderContainer& container, std::optional<QString> assignmentFlatId,
                         std::optional<QString> maintenanceJobId, QWidget* parent)
    : QWidget(parent), flatId_(std::move(assignmentFlatId)), jobId_(std::move(maintenanceJobId)) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void RatedByLine::render() {
  clearRow(row_);
  const auto me = watch_->watch(profileProvider);
  // Without a flat or job id there is nothing to look up, as for a task target, and the line stays
  // hidden.
  if (!mayRate(me) || (!flatId_ && !jobId_)) {
    setVisible(false);
    return;
  }
  const auto rating = flatId_ ? watch_->watch(flatRatingProvider(*flatId_)) : watch_->watch(jobRatingProvider(*jobId_));
  const std::optional<WorkRating>* value = rating.valueOrNull();
  // Hidden while the rating is loading, when there is none, and when it does not say who gave it.
  if (!value || !*value || !(*value)->ratedBy) {
    setVisible(false);
    return;
  }
  const ProfilesById profiles = orgProfilesNow(*watch_);
  // mayRate() has passed above, so the value is there.
  const ProfileValue& viewer = *me.valueOrNull();
  auto* line = new StyledText(ratedByText(uiTexts(this), **value, profiles, viewerZoneOf(viewer ? &*viewer : nullptr)),
                              [] { return AppType::bodySmall(); });
  line->setObjectName(QStringLiteral("rated-by-line"));
  row_->addWidget(line, 1);
  setVisible(true);
}

// The box is returned without a parent, so the caller has to place it in a layout or otherwise own
// it. Adding the two lines to its layout makes them children of the box.
QWidget* ratingRow(pobi::ProviderContainer& container, const QString& label, RateLine::Spec spec) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("rating-row"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 4, 0, 0);
  col->setSpacing(6);
  spec.label = label;
  // Copied before spec is moved into the rate line, because the second line still needs the ids.
  const RateTarget target = spec.target;
  col->addWidget(new RateLine(container, std::move(spec)));
  col->addWidget(new RatedByLine(container, target.assignmentFlatId, target.maintenanceJobId));
  return box;
}

}  // namespace app
