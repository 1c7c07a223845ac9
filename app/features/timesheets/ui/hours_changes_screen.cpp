/*
 * Shows a worker's list of changes and redraws it as a whole: render() joins the watched first
 * page with the pages that loadMore() collected, keeps the result in shown_ and swaps a fresh view
 * in for the old one. loadMore() takes its starting point from the last entry of shown_, so it
 * depends on a render having filled that list. toggle() and loadMore() change state fields and
 * then ask the watch scope to rebuild, instead of altering rows in place.
 */
#include "app/features/timesheets/ui/hours_changes_screen.h"

#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/widgets/timesheets/change_row.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

HoursChangesScreen::HoursChangesScreen(pobi::ProviderContainer& container, Profile worker, QWidget* parent)
    : QWidget(parent), container_(container), worker_(std::move(worker)) {
  setObjectName(QStringLiteral("hours-changes"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  // render() dereferences watch_ and adds to page_, so both must be set before the first
  // rebuildNow().
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void HoursChangesScreen::toggle(const QString& changeId) {
  // One id is held, so opening a row closes the one that was open, and toggling the open row
  // leaves none expanded.
  expanded_ = expanded_ == changeId ? std::nullopt : std::optional(changeId);
  watch_->rebuildNow();
}

void HoursChangesScreen::render() {
  pobi::WatchScope& w = *watch_;
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById names = orgProfilesNow(w);
  const auto first = w.watch(hours_changes::hoursChangesProvider(worker_.id()));
  // While the provider is loading the ids are not compared, so a refresh in progress does not drop
  // the older pages.
  if (const QList<HoursChange>* page = first.valueOrNull(); page && !first.isLoading()) {
    QList<QString> ids;
    for (const HoursChange& c : *page) ids << c.id;
    // A first page read again after it was shown starts the list over at the newest.
    if (firstIds_ && *firstIds_ != ids && !older_.isEmpty()) {
      // end_ goes back to false together with the older pages. Left true, it would hide the button
      // and leave the list stuck at the first page.
      older_.clear();
      end_ = false;
    }
    firstIds_ = ids;
  }
  pobi::ProviderContainer* c = &container_;
  const QString workerId = worker_.id();
  auto* view = new AsyncView([c, workerId] { c->invalidate(hours_changes::hoursChangesProvider(workerId)); },
                             &AppLocalizations::tsChangesLoadFailed, 4, AsyncLoadingShape::cards);
  // The row and button handlers can fire after the screen is gone, so they hold a guarded pointer
  // instead of this.
  QPointer<HoursChangesScreen> self(this);
  // The builder captures locals of render() by reference, so it must run before render() returns
  // and must not be stored.
  view->setValue<QList<HoursChange>>(first, [&](const QList<HoursChange>& page) -> QWidget* {
    shown_ = page + older_;
    // A full first page is taken to mean that more may follow. With pages of 50, a history of
    // exactly 50 entries still shows the button; the next load then brings 0 entries, which sets
    // end_ and hides it.
    const bool more = !end_ && page.size() >= hours_changes::kPageSize;
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("hours-changes-screen"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(16, 8, 16, 32)));
    col->setSpacing(14);
    if (shown_.isEmpty()) {
      auto* empty = new StyledText(t.tsChangesEmpty(), [] { return AppType::style(500, 15, AppTheme::colors().muted); });
      empty->setAlignment(Qt::AlignCenter);
      empty->setObjectName(QStringLiteral("changes-empty"));
      auto* card = new TsCard(empty, QMargins(16, 28, 16, 28));
      card->setObjectName(QStringLiteral("changes-empty-card"));
      col->addWidget(card);
    } else {
      std::vector<QWidget*> rows;
      for (const HoursChange& change : shown_) {
        const QString id = change.id;
        rows.push_back(new ChangeRow(change, names, expanded_ == id, [self, id] {
          // toggle() replaces the view that holds this very row, so the call is queued to run
          // after the row's own handler has returned.
          if (self) QMetaObject::invokeMethod(self, [self, id] { if (self) self->toggle(id); }, Qt::QueuedConnection);
        }));
      }
      col->addWidget(new FrameListCard({.rows = rows}));
    }
    if (more) {
      // During a load the pill gets an empty function, so it stays in place but starts no second
      // request.
      auto* pill = new TsPillButton(LumoGlyph::historyClock, t.tsChangesMore(),
                                    loading_ ? std::function<void()>() : [self] { if (self) (void)self->loadMore(); });
      pill->setObjectName(QStringLiteral("changes-more"));
      pill->setMinimumWidth(220);
      col->addWidget(pill, 0, Qt::AlignHCenter);
    }
    col->addStretch(1);
    return host;
  });
  // This needs both views, so it comes before the old one is taken out of the layout. On the first
  // render body_ is still null.
  keepScrollPlace(body_, view);
  if (body_) {
    page_->removeWidget(body_);
    // Deletion is deferred because a rebuild may be running inside an event of the old view;
    // hiding it keeps it from showing beside the new one until then.
    body_->hide();
    body_->deleteLater();
  }
  body_ = view;
  page_->addWidget(body_, 1);
}

QCoro::Task<void> HoursChangesScreen::loadMore() {
  if (loading_ || shown_.isEmpty()) co_return;
  QPointer<HoursChangesScreen> self(this);
  loading_ = true;
  watch_->rebuildNow();
  // A copy, because a render during the await assigns shown_ anew. Time and id together mark the
  // place to go on from.
  const HoursChange last = shown_.last();
  const TimesheetRepository repo(container_.read(supabaseClientProvider));
  // The exception is held instead of handled in the catch block, so the check that the screen
  // still exists comes before either outcome touches a member.
  std::exception_ptr failure;
  QList<HoursChange> page;
  try {
    auto reading = repo.hoursChanges(worker_.id(), last.changedAt, last.id);
    page = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    CrashReporting::report(QStringLiteral("hours changes page"), failure);
    // A failure leaves older_ and end_ as they were, so the button comes back and the same page
    // can be asked for again.
    AppFeedback::error(this, uiTexts(this).tsChangesLoadFailed());
  } else {
    older_ += page;
    if (page.size() < hours_changes::kPageSize) end_ = true;
  }
  loading_ = false;
  watch_->rebuildNow();
}

void openHoursChanges(QWidget* context, pobi::ProviderContainer& container, Profile worker) {
  (void)pushPage(context, new HoursChangesScreen(container, std::move(worker)), &AppLocalizations::tsChangesTitle);
}

}  // namespace app
