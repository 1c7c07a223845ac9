/*
 * Shows one place's records: its counts, a filter, and the visits by month with older pages added
 * on request. render() rebuilds the body from the watched first page and the older visits kept in
 * the screen, and showFilter, loadOlder and provider changes all lead back to it. `current_` is
 * the first page for the chosen filter, `shownPage_` the latest one with a summary, which keeps
 * the head in place while another filter loads. `tailBase_` is the first page the older visits
 * continue, and `generation_` lets a late answer be recognised and ignored.
 */
#include "app/features/place_history/ui/place_history_screen.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/duration_format.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/forms/segment_track.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/bidi_isolate.h"
#include "app/features/place_history/ui/place_history_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

// In English, 4 March 2025 reads "Tue 4 Mar 2025" with the year and "Tue 4 Mar" without it.
QString dayText(const AppLocalizations& t, QDate d, bool withYear) {
  return formatWallPattern(WallTime(d), withYear ? QStringLiteral("EEE d MMM y") : QStringLiteral("EEE d MMM"),
                           t.localeName());
}

// A null pointer must not be rethrown, so it is turned away first. Any error other than a refusal
// gives none, and callers treat it as an ordinary failure that can be retried.
std::optional<PlaceHistoryRefused> refusalOf(std::exception_ptr e) {
  if (!e) return std::nullopt;
  try {
    std::rethrow_exception(e);
  } catch (const PlaceHistoryRefused& r) {
    return r;
  } catch (...) {
  }
  return std::nullopt;
}

QWidget* muted(const QString& s, const QString& key = {}) {
  auto* w = new StyledText(s, [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

// Only "admin_only" has its own text; every other code reads as a place that is gone.
AppEmptyState* refusedState(const AppLocalizations& t, const PlaceHistoryRefused& r) {
  auto* s = new AppEmptyState(r.error == QLatin1String("admin_only") ? t.placeHistoryOfficeOnly() : t.placeHistoryGone(),
                              std::nullopt, LumoGlyph::historyClock);
  s->setObjectName(QStringLiteral("place-history-refused"));
  return s;
}

// The lines under a visit's name: day and kind quiet; an unfinished progress, "Needs work" and the
// problems in the warning colour; then the first problem and a job's note.
QWidget* visitLines(const AppLocalizations& t, const PlaceVisit& v, bool building) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  const QStringList parts = visitLineParts(t, v, building);
  const bool finished = v.progress == QLatin1String("finished");
  // The parts come as day, kind, progress, then warnings. A finished visit that needs work is
  // split after three, leaving only "Needs work" in the warning colour; one in progress is split
  // after two, so the warning starts with its progress.
  const int quietCount = finished ? 3 : 2;
  col->addWidget(muted(parts.mid(0, quietCount).join(kDot)));
  if (const QString warn = parts.mid(quietCount).join(kDot); !warn.isEmpty())
    col->addWidget(new StyledText(warn, [] { return AppType::style(600, 13, AppTheme::colors().danger); }));
  if (v.firstProblem && !v.firstProblem->trimmed().isEmpty()) col->addWidget(muted(*v.firstProblem));
  // A clean's note isn't shown here, even when it has one.
  if (v.kind == PlaceVisitKind::job && v.note && !v.note->trimmed().isEmpty()) col->addWidget(muted(*v.note));
  return w;
}

// A cheap mark of which visits a page holds, in order, and whether more follow, as in
// "clean-7,job-3+". A changed note or star count leaves it the same.
QString signatureOf(const PlaceHistoryPage& p) {
  QStringList keys;
  for (const PlaceVisit& v : p.visits) keys << v.key();
  return keys.join(QLatin1Char(',')) + (p.more ? QStringLiteral("+") : QString());
}

}  // namespace

// The flat wins when both ids are given, as it does in the screen's constructor.
QString placeRecordsKey(const std::optional<QString>& flatId, const std::optional<QString>& buildingId) {
  return flatId ? QStringLiteral("flat:") + *flatId : QStringLiteral("building:") + buildingId.value_or(QString());
}

// The first list is walked first, so its copy of a repeated visit is the one kept. With first
// [clean-1, job-2] and older [job-2, clean-3] the result is clean-1, job-2, clean-3.
QList<PlaceVisit> mergedVisits(const QList<PlaceVisit>& first, const QList<PlaceVisit>& older) {
  QList<PlaceVisit> out;
  QSet<QString> seen;
  for (const QList<PlaceVisit>* list : {&first, &older})
    for (const PlaceVisit& v : *list)
      if (!seen.contains(v.key())) {
        seen.insert(v.key());
        out.append(v);
      }
  return out;
}

// Compares each visit only with the group before it, so the input must already be ordered by day;
// a month that came back later would open a second group. The year is compared too, which keeps
// March 2024 apart from March 2025.
QList<QList<PlaceVisit>> visitMonths(const QList<PlaceVisit>& visits) {
  QList<QList<PlaceVisit>> out;
  for (const PlaceVisit& v : visits) {
    if (out.isEmpty() || out.last().first().day.year() != v.day.year() || out.last().first().day.month() != v.day.month())
      out.append(QList<PlaceVisit>{});
    out.last().append(v);
  }
  return out;
}

// The kind is compared along with the id, since the id alone doesn't tell a clean from a job. An
// empty page never matches.
bool sameTail(const PlaceHistoryPage& a, const PlaceHistoryPage& b) {
  return !a.visits.isEmpty() && !b.visits.isEmpty() && a.visits.last().kind == b.visits.last().kind &&
         a.visits.last().id == b.visits.last().id;
}

// The profile's name goes before the name stored with the visit, so a renamed member appears under
// the profile's name. The stored one serves where no profile or name is found, and a general word
// is the last resort.
QString visitPersonName(const AppLocalizations& t, const ProfilesById& people, const std::optional<QString>& personId,
                        const std::optional<QString>& person) {
  if (personId)
    if (const Profile* p = people.find(*personId))
      if (const std::optional<QString> name = p->name(); name && !name->trimmed().isEmpty()) return *name;
  if (person && !person->trimmed().isEmpty()) return person->trimmed();
  return t.commonSomeone();
}

// "Nobody" is said only when no person is known and the work hasn't begun; once it is under way or
// finished, someone must have been there.
QString visitTitle(const AppLocalizations& t, const ProfilesById& people, const PlaceVisit& v) {
  if (v.personId || v.person || v.progress == QLatin1String("finished") || v.progress == QLatin1String("in_progress"))
    return visitPersonName(t, people, v.personId, v.person);
  return t.newJobNobody();
}

// visitLines splits the result by position, so the first three must stay day, kind and progress.
// For a flat's clean the kind is its occupancy; for a building's it is the word for cleaning.
QStringList visitLineParts(const AppLocalizations& t, const PlaceVisit& v, bool building) {
  QStringList parts{dayText(t, v.day, false)};
  if (v.kind == PlaceVisitKind::job) parts << t.tileMaintenance();
  else if (building) parts << t.adminTabCleaning();
  else parts << OccupancyX::label(occupancyFromString(v.occupancy), t);
  // Without recorded minutes the text only says it is finished; a recorded 0 still counts as a
  // time.
  if (v.progress == QLatin1String("finished"))
    parts << (v.tookMinutes ? formatDuration(t, *v.tookMinutes, true) : t.taskHeadlineFinished());
  else if (v.progress == QLatin1String("in_progress")) parts << t.progressInProgress();
  else parts << t.progressNotStarted();
  if (v.needsWork) parts << t.placeHistoryNeedsWork();
  if (v.problems > 0) parts << t.placeHistoryProblems(v.problems);
  return parts;
}

// The year is added only when it differs from `thisYear`. Date and name are isolated so that a run
// in the other writing direction can't reorder the sentence around it.
std::optional<QString> lastVisitLine(const AppLocalizations& t, const ProfilesById& people,
                                     const std::optional<PlaceLast>& last, int thisYear) {
  if (!last) return std::nullopt;
  return t.placeHistoryLast(isolatedRun(t.localeName(), dayText(t, last->day, last->day.year() != thisYear)),
                            isolatedRun(t.localeName(), visitPersonName(t, people, last->personId, last->person)));
}

// A building id is kept only when there is no flat id. `buildingId_` is worked out from `flatId_`,
// so `flatId_` has to be initialised first.
PlaceHistoryScreen::PlaceHistoryScreen(pobi::ProviderContainer& providers, std::optional<QString> flatId,
                                       std::optional<QString> buildingId, QWidget* parent)
    : QWidget(parent), providers_(providers), flatId_(std::move(flatId)), buildingId_(flatId_ ? std::nullopt : std::move(buildingId)) {
  setObjectName(QStringLiteral("place-history"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

QList<PlaceVisit> PlaceHistoryScreen::shownVisits() const {
  return current_ ? mergedVisits(current_->visits, olderVisits_) : QList<PlaceVisit>{};
}

// Resets all that belongs to the older pages together. Raising `generation_` makes a read still
// under way drop its answer, which is why `loadingOlder_` can be cleared here already.
void PlaceHistoryScreen::dropOlder() {
  olderVisits_.clear();
  olderMore_.reset();
  loadingOlder_ = false;
  olderFailed_ = false;
  tailBase_.reset();
  ++generation_;
}

// Choosing the current filter again keeps the older pages already loaded. On a real change they go
// before the rebuild, or visits of the old filter would be merged into the new list.
void PlaceHistoryScreen::showFilter(PlaceHistoryFilter filter) {
  if (filter == filter_) return;
  AppHaptics::tick();
  filter_ = filter;
  dropOlder();
  watch_->rebuildNow();
}

// Adds one more page behind the visits shown. It does nothing while another load runs, or when
// there is no visit to continue from.
QCoro::Task<void> PlaceHistoryScreen::loadOlder() {
  if (loadingOlder_ || !current_) co_return;
  const QList<PlaceVisit> merged = shownVisits();
  if (merged.isEmpty()) co_return;
  QPointer<PlaceHistoryScreen> self(this);
  // Remembered before the wait, to be compared with the screen's own number afterwards.
  const int generation = generation_;
  const PlaceHistoryFilter filter = filter_;
  const PlaceHistoryRepository repo = providers_.read(placeHistoryRepositoryProvider);
  // Set by the first older load only; later ones continue the same chain, and render() moves it on
  // when the first page is reloaded.
  if (!tailBase_) tailBase_ = current_;
  loadingOlder_ = true;
  olderFailed_ = false;
  // Puts the busy row in place of the link before the wait begins.
  watch_->rebuildNow();
  std::optional<PlaceHistoryPage> page;
  try {
    // The cursor is the last of the merged visits, so a third page continues from the end of the
    // second, not of the first.
    auto reading = repo.page(buildingId_, filter, flatId_, merged.last());
    page = co_await std::move(reading);
  } catch (...) {
  }
  // The screen may be gone, or the older pages dropped meanwhile. Then nothing may be touched, not
  // even `loadingOlder_`, which by now may belong to a newer load.
  if (!self || self->generation_ != generation) co_return;
  self->loadingOlder_ = false;
  if (page) {
    self->olderVisits_.append(page->visits);
    // Replaces the first page's own flag from here on. Visits appended twice do no harm, as
    // shownVisits merges them by key.
    self->olderMore_ = page->more;
  } else {
    // A refusal lands here like any other failure; the visits loaded so far stay.
    self->olderFailed_ = true;
  }
  self->watch_->rebuildNow();
}

QCoro::Task<void> PlaceHistoryScreen::open(PlaceVisit visit) {
  // Stays set until the opened page is closed, so a double tap can't push the same visit twice.
  if (opening_) co_return;
  opening_ = true;
  QPointer<PlaceHistoryScreen> self(this);
  // Taken before the wait, because the filter may be another one by the time the page closes.
  const PlaceHistoryKey remembered = key();
  pobi::ProviderContainer* c = &providers_;
  const PlaceVisitScreenMaker& maker = visit.kind == PlaceVisitKind::job ? jobVisitScreenMaker() : flatVisitScreenMaker();
  // The maker is empty until it has been set, and it may also return null; either way nothing
  // opens and the guard is released.
  QWidget* screen = maker ? maker(*c, visit.id) : nullptr;
  if (!screen) {
    opening_ = false;
    co_return;
  }
  auto pushing = pushDetail(this, screen, visit.id);
  co_await std::move(pushing);
  if (!self) co_return;
  self->opening_ = false;
  // The work may have changed while its screen was open, so the list it was opened from is read
  // again.
  c->invalidate(placeHistoryProvider(remembered));
}

void PlaceHistoryScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const PlaceHistoryKey k = key();
  const auto state = watch_->watch(placeHistoryProvider(k));
  const ProfilesById people = orgProfilesNow(*watch_);
  pobi::ProviderContainer* c = &providers_;
  QPointer<PlaceHistoryScreen> self(this);

  // Taken anew on each build, so it is none whenever the chosen filter has no page yet, which is
  // what the branches below test.
  current_.reset();
  if (const PlaceHistoryPage* v = state.valueOrNull()) current_ = *v;
  // Only pages with a summary get in, and so the code below may dereference `shownPage_->summary`
  // unchecked.
  if (current_ && current_->summary) shownPage_ = current_;
  // A reloaded first page keeps the older pages only while it ends with the visit they continue.
  if (current_ && tailBase_ && signatureOf(*current_) != signatureOf(*tailBase_)) {
    // With a base ending in job-3, a reload that also ends in job-3 keeps the older pages and
    // becomes the new base. If a new visit pushed job-3 off the page, the older ones would no
    // longer join on, and they are dropped.
    if (sameTail(*current_, *tailBase_)) tailBase_ = current_;
    else dropOlder();
  }
  // Kept apart from other errors because a refusal is shown without a retry.
  const std::optional<PlaceHistoryRefused> refusal = state.hasError() ? refusalOf(state.error()) : std::nullopt;
  const auto retry = [c, k] { c->invalidate(placeHistoryProvider(k)); };

  QWidget* content = nullptr;
  // Nothing has been shown yet, so loading, failure or refusal takes the whole page. Once there is
  // a head, the same states appear below it instead.
  if (!shownPage_) {
    if (refusal) {
      content = refusedState(t, *refusal);
    } else {
      auto* view = new AsyncView(retry, &AppLocalizations::commonSomethingWentWrong, 4, AsyncLoadingShape::rows);
      view->setValue<PlaceHistoryPage>(state, [](const PlaceHistoryPage&) -> QWidget* { return new QWidget; });
      content = view;
    }
  } else if (shownPage_->summary->isEmpty()) {
    // Meant for a place without a single recorded visit; a filter that finds none is handled at
    // the end of the list.
    auto* empty = new AppEmptyState(t.placeHistoryEmptyTitle(), t.placeHistoryEmptyBody(), LumoGlyph::historyClock);
    empty->setObjectName(QStringLiteral("place-history-empty"));
    content = empty;
  } else {
    const PlaceHistoryPage& shown = *shownPage_;
    const PlaceSummary& sum = *shown.summary;
    auto* host = new QWidget;
    auto* column = ShellPages::scrolledColumn(host, QStringLiteral("place-history-scroll"));
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(withFoot(this, QMargins(20, 8, 20, 28)));
    col->setSpacing(12);
    auto* name = new StyledText(shown.place, [] { return AppType::style(700, 22, AppTheme::colors().inkText); });
    name->setObjectName(QStringLiteral("place-history-name"));
    col->addWidget(name);
    const int thisYear = OrgClock::today().year();
    auto chevron = [] { return new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint); };
    // The two count rows also act as filters. Their figures come from `shownPage_`, so they stay
    // put while another filter's page loads.
    col->addWidget(new FrameListCard(
        {.rows = {new FrameRow({.title = t.placeHistoryCleans(sum.cleans),
                                .line = lastVisitLine(t, people, sum.lastClean, thisYear),
                                .leading = new FrameGlyphWell(LumoGlyph::broom),
                                .trailing = chevron(),
                                .onTap = [self] { if (self) self->showFilter(PlaceHistoryFilter::clean); },
                                .key = QStringLiteral("place-history-cleans")}),
                  new FrameRow({.title = t.placeHistoryJobs(sum.jobs),
                                .line = lastVisitLine(t, people, sum.lastJob, thisYear),
                                .leading = new FrameGlyphWell(LumoGlyph::maintenance),
                                .trailing = chevron(),
                                .onTap = [self] { if (self) self->showFilter(PlaceHistoryFilter::job); },
                                .key = QStringLiteral("place-history-jobs")})}}));
    const std::vector<PlaceHistoryFilter> filters{PlaceHistoryFilter::all, PlaceHistoryFilter::clean, PlaceHistoryFilter::job};
    col->addWidget(makeSegmentTrack<PlaceHistoryFilter>(
        filters, filter_,
        [&t](const PlaceHistoryFilter& f) {
          return f == PlaceHistoryFilter::all ? t.linenPlanAll() : f == PlaceHistoryFilter::clean ? t.adminTabCleaning() : t.tileMaintenance();
        },
        [](const PlaceHistoryFilter& f) { return QStringLiteral("place-history-filter-") + wireOf(f); },
        [self](const PlaceHistoryFilter& f) {
          // Queued because showFilter replaces the body that holds this very track, which must
          // first finish its own handling. The screen may be gone by the time the call runs, hence
          // the second check.
          if (self) QMetaObject::invokeMethod(self, [self, f] { if (self) self->showFilter(f); }, Qt::QueuedConnection);
        }));

    const QList<PlaceVisit> merged = shownVisits();
    // The head is there but the chosen filter's page is not: a failure offers a retry, a refusal
    // only explains itself, and otherwise the page is still loading.
    if (!current_ && state.hasError() && !refusal) {
      col->addWidget(new AppErrorState(t.commonSomethingWentWrong(), retry, state.error()));
    } else if (!current_ && refusal) {
      col->addWidget(refusedState(t, *refusal));
    } else if (!current_) {
      auto* busy = new QWidget;
      auto* h = new QHBoxLayout(busy);
      h->addStretch(1);
      h->addWidget(new PatientBusy({.spinnerSize = 18, .showWords = false}));
      h->addStretch(1);
      col->addWidget(busy);
    } else if (!merged.isEmpty()) {
      for (const QList<PlaceVisit>& month : visitMonths(merged)) {
        const QDate first = month.first().day;
        // Only month and year are printed, so the first of the month stands for the whole group.
        col->addWidget(new GlassSectionLabel(formatWallSkeleton(WallTime(QDate(first.year(), first.month(), 1)),
                                                               QStringLiteral("yMMMM"), t.localeName())));
        std::vector<QWidget*> rows;
        for (const PlaceVisit& v : month) {
          auto* trailing = new QWidget;
          auto* th = new QHBoxLayout(trailing);
          th->setContentsMargins(0, 0, 0, 0);
          th->setSpacing(4);
          // Stars appear only on visits that carry a rating, in front of the arrow.
          if (v.stars) {
            th->addWidget(new LumoIcon(LumoGlyph::starSolid, 14, AppTheme::colors().gold));
            th->addWidget(muted(QString::number(*v.stars)));
          }
          th->addWidget(chevron());
          // The tap holds its own copy of the visit, since the merged list ends with this build.
          rows.push_back(new FrameRow({.title = visitTitle(t, people, v),
                                       .lineView = visitLines(t, v, shown.building),
                                       .leading = new FrameGlyphWell(v.kind == PlaceVisitKind::job ? LumoGlyph::maintenance
                                                                                                   : LumoGlyph::broom),
                                       .trailing = trailing,
                                       .onTap = [self, v] { if (self) (void)self->open(v); },
                                       .key = QStringLiteral("place-visit-") + v.key()}));
        }
        col->addWidget(new FrameListCard({.rows = rows}));
      }
      // The flag of the last older page counts once there is one: if the first page said more and
      // the next says no more, the link goes away.
      const bool more = olderMore_.has_value() ? *olderMore_ : current_->more;
      if (more) {
        if (loadingOlder_) {
          auto* busy = new QWidget;
          busy->setObjectName(QStringLiteral("place-history-loading-older"));
          auto* h = new QHBoxLayout(busy);
          h->addStretch(1);
          h->addWidget(new PatientBusy({.spinnerSize = 18, .showWords = false}));
          h->addStretch(1);
          col->addWidget(busy);
        } else {
          // After a failure the same link becomes the retry; loadOlder then starts from the same
          // last visit.
          col->addWidget(new GlassLinkRow(olderFailed_ ? LumoGlyph::refresh : LumoGlyph::archive,
                                          olderFailed_ ? t.commonRetry() : t.tasksShowOlder(),
                                          [self] { if (self) (void)self->loadOlder(); },
                                          QStringLiteral("place-history-older")));
        }
      }
    } else {
      // Tells an empty list by a zero count: of jobs under the job filter, of cleans under the
      // other two.
      col->addWidget(muted(filter_ == PlaceHistoryFilter::job ? t.placeHistoryJobs(0) : t.placeHistoryCleans(0),
                           QStringLiteral("place-history-none")));
    }
    col->addStretch(1);
    content = host;
  }
  // Deleted later rather than now, because this build may have been started by a tap on a row or
  // link inside the old body.
  if (body_) {
    page_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(content);
  page_->addWidget(body_);
}

QCoro::Task<void> openPlaceHistory(QWidget* context, pobi::ProviderContainer& providers, std::optional<QString> flatId,
                                   std::optional<QString> buildingId) {
  // Both ids are copied in, not moved, as the key below needs them again.
  auto* screen = new PlaceHistoryScreen(providers, flatId, buildingId);
  // Under the place's key, so that a list beside it marks the place's row.
  auto pushing = pushDetail(context, new PushedPage(&AppLocalizations::placeRecordsTitle, screen),
                            placeRecordsKey(flatId, buildingId));
  co_await std::move(pushing);
}

}  // namespace app
