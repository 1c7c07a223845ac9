/*
 * Finds the signed-in member, then their pay cadence, then the period holding the wanted day, and
 * places a WorkerTimesheetScreen for that period inside itself. render runs again when something
 * it watches changes, and shownKey_ names the view on display so that a repeated run leaves it
 * alone. All changes of view go through show, which keeps the key and the widget in step.
 */
#include "app/features/timesheets/ui/worker_own_timesheet_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/day_key.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QVBoxLayout>

namespace app {

namespace {

// Rows of placeholders where the period and the days will be.
QWidget* loadingView() {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(12);
  v->addWidget(new SkeletonRows(2));
  v->addWidget(new SkeletonRows(2));
  v->addStretch(1);
  return box;
}

}  // namespace

WorkerOwnTimesheetScreen::WorkerOwnTimesheetScreen(pobi::ProviderContainer& container, std::optional<QDate> day,
                                                   QWidget* parent)
    : QWidget(parent), container_(container), day_(day) {
  setObjectName(QStringLiteral("worker-own-timesheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // The layout must be in place before this, because rebuildNow leads to render and show adds the
  // view to it.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void WorkerOwnTimesheetScreen::show(QWidget* view, const QString& key) {
  if (shown_) {
    // The old view is hidden at once, so the two never stand together, but deleted later: the
    // change may have been started from inside it, as by its retry button.
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = view;
  shownKey_ = key;
  layout()->addWidget(view);
}

void WorkerOwnTimesheetScreen::render() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const auto failed = [this, &t](std::exception_ptr error, std::function<void()> retry) {
    // An error view already on display stays, so a repeated failure does not rebuild it.
    if (shownKey_ != QStringLiteral("error")) show(new AppErrorState(t.tsOwnLoadFailed(), std::move(retry), error), QStringLiteral("error"));
  };
  const auto loading = [this] {
    // The placeholder is for the first load only. A later reload keeps whatever is on display.
    if (shownKey_.isEmpty()) show(loadingView(), QStringLiteral("loading"));
  };
  const pobi::AsyncValue<ProfileValue> me = watch_->watch(profileProvider);
  if (!me.hasValue()) {
    if (me.hasError()) return failed(me.error(), [this] { container_.invalidate(profileProvider); });
    return loading();
  }
  const ProfileValue& profile = me.value();
  // The profile has loaded but is empty: nobody is signed in. This differs from a profile that is
  // still loading.
  if (!profile) {
    if (shownKey_ != QStringLiteral("signed-out")) {
      auto* text = new StyledText(t.tsSignIn(), [] { return AppType::bodyMedium(); });
      text->setAlignment(Qt::AlignCenter);
      show(text, QStringLiteral("signed-out"));
    }
    return;
  }
  const pobi::AsyncValue<PayCadence> cadence = watch_->watch(payCadenceProvider(profile->id()));
  if (!cadence.hasValue()) {
    // Copied because the retry runs after this function's profile reference has gone.
    const QString id = profile->id();
    if (cadence.hasError()) return failed(cadence.error(), [this, id] { container_.invalidate(payCadenceProvider(id)); });
    return loading();
  }
  // Without a fixed day, today is read afresh on each run, so a run in the next period moves to
  // that period.
  const DateRange period = cadence.value().periodContaining(day_.value_or(OrgClock::today()));
  const QString key = QStringLiteral("own-") + dayKey(period.start);
  // The key holds just the first day. When the cadence changes the end but not the start, the
  // inner screen stays and adjusts its range through its own cadence listener.
  if (key == shownKey_) return;
  inner_ = new WorkerTimesheetScreen(container_, *profile,
                                     {.ownView = true,
                                      .initialStart = period.start,
                                      .initialEnd = period.end,
                                      // A day of the period opens the worker's own route of that day.
                                      .onOpenDay =
                                          [this](QDate d) {
                                            if (myRouteOpener()) (void)myRouteOpener()(this, d);
                                          }});
  inner_->setObjectName(key);
  show(inner_, key);
}

}  // namespace app
