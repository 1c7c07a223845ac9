/*
 * Lists past unfinished jobs grouped by day, and announces their number on a card that opens the
 * list. Screen and card each own a WatchScope whose callback is their render(), and both read
 * unfinishedPastJobsProvider. Coming back from a pushed page invalidates that provider, so a job
 * finished there can leave the list and the count. A nudge is marked in nudgedHere_ before it is
 * sent, and the mark is taken back if sending fails or nobody could be nudged.
 */
#include "app/features/maintenance/ui/unfinished_jobs_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/recent_nudges.h"
#include "app/core/widgets/housekeeping/widgets/checklist_pieces.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/widgets/maintenance/maintenance_view_bits.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/shown_when_placed.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/workday/not_done_pieces.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace mv = maintenance_views;

namespace {

// Gives the first line that is not blank, trimmed: "\n  Tap leaks \nsee photo" gives "Tap leaks".
// A missing note is read as an empty one and ends in an empty string, which render() turns into no
// subtitle.
QString adminNoteFirstLine(const std::optional<QString>& note) {
  for (const QString& line : note.value_or(QString()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) return line.trimmed();
  return {};
}

}  // namespace

UnfinishedJobsScreen::UnfinishedJobsScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("unfinished-jobs"));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(16, 12, 16, 24);
  body_ = new QWidget;
  // A layout built with a widget as its parent installs itself there. render() casts body_'s
  // layout back to QVBoxLayout, so this type and that cast must change together.
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(body_);
  column_->addStretch(1);
  scroll->setWidget(new PageWidth(content, std::nullopt, true));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(scroll);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // Runs the first render(), which uses both body_ and watch_, so it has to stay after both are
  // set.
  watch_->rebuildNow();
}

// Empties body_ and fills it again on each run, so no row outlives a render. Whatever a row's
// callbacks need later must be captured by value, because the jobs read here are local to this
// call.
void UnfinishedJobsScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::WatchScope& w = *watch_;
  const auto value = w.watch(unfinishedPastJobsProvider);
  mv::clearRows(body_->layout());
  auto* col = static_cast<QVBoxLayout*>(body_->layout());
  if (!value.hasValue()) {
    if (value.hasError())
      col->addWidget(new AppErrorState(t.unfinishedJobsLoadFailed(), [this] { providers_.invalidate(unfinishedPastJobsProvider); },
                                       value.error()));
    else col->addWidget(new SkeletonList(4, 72, AsyncLoadingShape::cards));
    return;
  }
  const QList<UnfinishedJob>& jobs = value.value();
  if (jobs.isEmpty()) {
    auto* empty = new AppEmptyState(t.jobsNothingOutstandingTitle(), t.jobsNothingOutstandingBody(), LumoGlyph::checkCircle);
    empty->setObjectName(QStringLiteral("unfinished-jobs-nothing"));
    col->addWidget(empty);
    return;
  }
  // Reached only with jobs to draw, so the loading, failed and empty states do not watch people,
  // the date or the profile.
  const ProfilesById people = orgProfilesNow(w);
  const auto todayValue = w.watch(orgTodayProvider);
  const auto me = w.watch(profileProvider);
  // Points into me, which lives until render() returns, so it must not be captured by a row's
  // callbacks. It is null while the profile is unknown, and then manager is false too.
  const Profile* viewer = me.hasValue() && me.value().has_value() ? &*me.value() : nullptr;
  const bool manager = viewer && viewer->role() != AppRole::worker;
  QSet<QString> recent;
  if (manager) {
    // All the job ids go into one key, so the whole list needs a single lookup. Until it answers,
    // recent is empty and only nudgedHere_ holds a button back.
    QStringList ids;
    for (const UnfinishedJob& j : jobs) ids << j.job.id;
    const auto nudged = w.watch(recentNudgesProvider(nudgeKey(QStringLiteral("job"), ids)));
    if (nudged.hasValue()) recent = nudged.value();
  }
  for (const auto& [day, list] : groupUnfinishedJobsByDay(jobs)) {
    QString late;
    if (todayValue.hasValue()) {
      // The jobs of a group share their day, so the first one speaks for all. 1 gives the word for
      // yesterday, 3 gives "days ago" with 3, and 0 or less leaves the label without lateness.
      const int n = list.first().daysLate(todayValue.value());
      if (n == 1) late = t.dayYesterday();
      else if (n > 1) late = t.dayDaysAgo(n);
    }
    col->addWidget(new NotDoneDayLabel(day, late));
    auto* card = new ChecklistCard;
    for (const UnfinishedJob& u : list) {
      const MaintenanceJob& j = u.job;
      const Profile* person = j.handymanId ? people.find(*j.handymanId) : nullptr;
      const std::optional<Profile> profile = person ? std::optional<Profile>(*person) : std::nullopt;
      const QString name = personName(profile, t.commonSomeone());
      const bool nudged = recent.contains(j.id) || nudgedHere_.contains(j.id);
      // manager is tested first because viewer may be null, and viewer->id() is reached only when
      // it is not.
      const bool offer = manager && !nudged && canBeNudged(person, viewer->id());
      const QString id = j.id;
      NotDoneRow::Options o{
          .rowKey = QStringLiteral("not-done-job-") + id,
          .profile = profile,
          .personName = name,
          .title = j.placeName(t),
          .subtitle = adminNoteFirstLine(j.adminNote).isEmpty() ? std::nullopt : std::optional(adminNoteFirstLine(j.adminNote)),
          .metaLine = name + QStringLiteral(" · ") +
                      (j.progress == JobProgress::inProgress ? t.cleaningStartedNotFinished() : t.cleaningNotStarted()),
          .onTap = [this, id] {
            // The page can stay open for long, and this screen may be destroyed meanwhile. The
            // QPointer turns null then, and the refresh is skipped.
            QPointer<UnfinishedJobsScreen> self = this;
            // The coroutine lambda captures nothing and takes its state as parameters. Parameters
            // are copied into the coroutine's frame, while captures would die with the temporary
            // lambda at the first suspension.
            [](QPointer<UnfinishedJobsScreen> self, QWidget* page, PageTitle title) -> QCoro::Task<void> {
              auto pushing = pushPage(self, page, title);
              co_await std::move(pushing);
              if (self) self->providers_.invalidate(unfinishedPastJobsProvider);
            }(self, new MaintenanceJobScreen(providers_, id), &AppLocalizations::jobTitle);
          },
          .nudged = nudged,
          .nudgeKey = QStringLiteral("nudge-job-") + id,
          .nudgedKey = QStringLiteral("nudged-job-") + id};
      // u is captured as a copy, since the list it refers to is gone by the time of the tap.
      if (offer) o.onNudge = [this, u] { nudge(u); };
      card->addRow(new NotDoneRow(o));
    }
    col->addWidget(card);
  }
}

// The task starts running at once and is not awaited, so the row is already marked when this
// returns. Failures are handled inside nudgeFlow().
void UnfinishedJobsScreen::nudge(const UnfinishedJob& job) { [[maybe_unused]] auto run = nudgeFlow(job); }

// Takes the job by value: the redraw below discards the row whose callback holds the caller's
// copy, and a reference would not survive the wait.
QCoro::Task<void> UnfinishedJobsScreen::nudgeFlow(UnfinishedJob job) {
  QPointer<UnfinishedJobsScreen> self(this);
  const QString id = job.job.id;
  // Marked before sending, so the redraw takes the button away and a second tap cannot send again.
  nudgedHere_.insert(id);
  watch_->rebuildNow();
  try {
    const MaintenanceRepository repo = providers_.read(maintenanceRepositoryProvider);
    auto sending = repo.nudgeJobs({id});
    const auto [nudged, skipped] = co_await std::move(sending);
    if (!self) co_return;
    const AppLocalizations& t = uiTexts(this);
    // With one job sent, 1 nudged is success. 0 nudged and 0 skipped means nobody was eligible, so
    // the mark is undone and the button returns. 0 nudged and 1 skipped means a recent nudge, so
    // the mark stays.
    if (nudged >= 1) {
      AppFeedback::success(this, t.taskNudgedToast(nudged));
    } else if (skipped == 0) {
      nudgedHere_.remove(id);
      watch_->rebuildNow();
      AppFeedback::info(this, t.taskNudgedToast(0), t.nudgeNobodyEligible());
    } else {
      AppFeedback::info(this, t.taskNudgedToast(0), t.nudgeNobodyRecent());
    }
  } catch (...) {
    // Feedback by touch and the report do not need the screen, so they come before the check that
    // it still exists. Everything after that check does need it.
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("nudge job"), std::current_exception());
    if (!self) co_return;
    nudgedHere_.remove(id);
    watch_->rebuildNow();
    AppFeedback::error(this, uiTexts(this).taskNudgeFailed());
  }
}

UnfinishedJobsCard::UnfinishedJobsCard(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("unfinished-jobs-card"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// Loading and failure both count as 0 jobs, so the card stays hidden then and shows no error of
// its own.
void UnfinishedJobsCard::render() {
  const auto value = watch_->watch(unfinishedPastJobsProvider);
  const int n = value.hasValue() ? int(value.value().size()) : 0;
  // count_ starts at -1, so a first result of 0 still gets through and hides the card. Later, 3
  // followed by 3 keeps the line already built.
  if (n == count_) return;
  count_ = n;
  mv::clearRows(layout());
  setShownWhenPlaced(this, n > 0);
  if (n == 0) return;
  const AppLocalizations& t = uiTexts(this);
  auto open = [this] {
    QPointer<UnfinishedJobsCard> self = this;
    [](QPointer<UnfinishedJobsCard> self, QWidget* page, PageTitle title) -> QCoro::Task<void> {
      auto pushing = pushPage(self, page, title);
      co_await std::move(pushing);
      if (self) self->providers_.invalidate(unfinishedPastJobsProvider);
    }(self, new UnfinishedJobsScreen(providers_), &AppLocalizations::jobsNotDoneTitle);
  };
  auto* line = new QWidget;
  auto* l = new QVBoxLayout(line);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new StyledText(t.unfinishedJobsCard(n), [] { return AppType::titleSmall(); }));
  layout()->addWidget(new SectionCard(line, std::nullopt, nullptr, open, 16));
}

}  // namespace app
