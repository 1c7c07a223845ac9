/*
 * Draws the manager's home by reading the watched sources, folding them into counts and short
 * lines, and rebuilding the column from nothing when a text key of those values changes. A source
 * that has not answered leaves an empty optional, which for some counts is filled from a cache of
 * the last known figures. Taps go through opener functions made during the render; an empty one
 * means the screen does not exist here. Closures that outlive a render hold the home through a
 * guarded pointer and test it before use. The same render runs for source changes, for each show
 * of the page and after the first-steps card is hidden.
 */
#include "app/features/admin/ui/admin_home_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/auth/username_nudge_banner.h"
#include "app/core/domain/admin/data/attention_cache.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/admin/data/needs_you_hidden.h"
#include "app/core/domain/admin/logic/home_counts.h"
#include "app/core/domain/admin/logic/start_progress.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/domain/orders/logic/draft_home.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/stock/logic/stock_subtitle.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/tasks/logic/task_editor_rules.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/small_rules.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/workday/home_greeting.h"
#include "app/core/widgets/pride/pride_glyphs.h"
#include "app/features/admin/ui/get_started_card.h"
#include "app/features/admin/ui/get_started_screen.h"
#include "app/features/admin/ui/needs_you_card.h"
#include "app/features/admin/ui/notifications_ask.h"
#include "app/features/admin/ui/right_now_card.h"
#include "app/features/admin/ui/tool_grid.h"
#include "app/features/admin/ui/admin_links.h"
#include "app/features/announcements/ui/announcement_banner.h"
#include "app/features/assistant/ui/assistant_home_bar.h"
#include "app/features/assistant/ui/warm_assistant.h"
#include "app/features/pride/ui/badge_watch.h"
#include "app/features/pride/ui/birthdays.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/pride/ui/months/home_month_cards.h"
#include "app/features/tracking/ui/warm_map.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

AdminHomeScreen::AdminHomeScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-home"));
  column_ = ShellPages::scrolledColumn(this, QStringLiteral("admin-home-scroll"));
  ask_ = new NotificationsAskHost(this, container_);
  // Kept out of the column, which is rebuilt, so a celebration's sheet is not lost with it.
  new BadgeWatch(container_, this);
  // The map tool opens with today's routes already read.
  if (ShellScreens::has(ShellKind::manager, QStringLiteral("map"))) new WarmMap(this, container_);
  // The assistant opens with the conversation it resumes already read.
  if (ShellScreens::has(ShellKind::manager, QStringLiteral("assistant"))) new WarmAssistant(this, container_);
  // The scope comes last because render() already uses column_ and ask_. The first build is run by
  // hand on the next line.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

namespace {

// A count after the cache: the fresh value is remembered, else the remembered one is shown.
std::optional<int> throughCache(const AttentionCache& cache, const std::optional<QString>& member, const char* name,
                                std::optional<int> fresh) {
  // The name is the cache's storage key, so renaming one of the strings passed in loses the figure
  // remembered under it.
  const QString n = QString::fromLatin1(name);
  if (fresh) {
    cache.write(member, n, *fresh);
    return fresh;
  }
  // A source that is loading or has failed brings no fresh value, so the last count written for
  // this member stands. A fresh 0 is a value and replaces a remembered 4.
  return cache.read(member, n);
}

// The dash keeps an unknown count apart from a counted 0, so the page is still redrawn when a zero
// arrives for a figure that was empty.
QString keyPart(std::optional<int> n) { return n ? QString::number(*n) : QStringLiteral("-"); }

// Whether a source failed on its first load and so has nothing to show.
template <typename T>
bool failedBare(const pobi::AsyncValue<T>& v) {
  // A failed reload that still holds an earlier value does not match, since that value can go on
  // being shown. Only a match adds a retry.
  return v.hasError() && !v.hasValue();
}

// Turns a throwing read into null, so callers must test the pointer. With null, render() takes the
// first-steps card as not hidden, and hiding it is not stored.
pobi::Prefs* prefsIn(pobi::ProviderContainer& c) {
  try {
    return c.read(sharedPreferencesProvider);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void AdminHomeScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page closed over the home may have held the notifications question back.
  watch_->rebuildNow();
}

void AdminHomeScreen::keyPressEvent(QKeyEvent* e) {
  // The desktop's pull to refresh.
  if (isRefreshKey(e)) {
    refresh();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Drops the shifts, missed clock-ins, day counts, jobs and order requests. Tasks, time changes,
// time off and people are not invalidated here.
void AdminHomeScreen::refresh() {
  container_.invalidate(orgTodayShiftsProvider);
  container_.invalidate(orgRunningShiftsProvider);
  container_.invalidate(missedTodayProvider);
  container_.invalidate(homeDayCountsProvider);
  container_.invalidate(homeJobCountProvider);
  container_.invalidate(draftRequestsProvider);
}

// Chooses at the tap rather than at the render, so the choice follows the profile and requests as
// they stand then. A single order found for this user opens directly; otherwise the list of drafts
// opens. Requests that have not loaded are read as an empty list.
std::function<void()> AdminHomeScreen::ordersOpener() {
  QPointer<AdminHomeScreen> self(this);
  return [self] {
    if (!self) return;
    std::optional<QString> myId;
    const auto me = self->container_.read(profileProvider);
    if (const ProfileValue* v = me.valueOrNull(); v && *v) myId = (*v)->id();
    const std::optional<DraftRequest> only =
        onlyOrderAwaiting(self->container_.read(draftRequestsProvider).valueOr({}), myId);
    if (!only) {
      if (homeDraftsOpener()) (void)homeDraftsOpener()(self, self->container_);
      return;
    }
    if (!homeDraftOpener()) return;
    // The coroutine takes the home and the id as parameters and captures nothing: parameters are
    // copied into its frame, while captures would live in this lambda object, which is gone before
    // the coroutine resumes.
    auto run = [](QPointer<AdminHomeScreen> home, QString id) -> QCoro::Task<void> {
      auto opening = homeDraftOpener()(home, home->container_, id);
      co_await std::move(opening);
      // The home can be destroyed while the draft is open, so the pointer is tested again before
      // the container is reached. Rereading the requests lets the row's count follow what was done
      // there.
      if (home) home->container_.invalidate(draftRequestsProvider);
    };
    (void)run(self, only->id);
  };
}

// Gives an empty function when the manager shell has no screen under this id, which is how the
// tool tiles learn to leave themselves out. Otherwise the screen is made at each tap, not now. The
// title is used only for the pushPage() route; a full page goes straight to the navigator.
std::function<void()> AdminHomeScreen::opener(const QString& id, PageTitle title, bool fullPage) {
  if (!ShellScreens::has(ShellKind::manager, id)) return {};
  QPointer<AdminHomeScreen> self(this);
  return [self, id, title, fullPage] {
    if (!self) return;
    QWidget* screen = ShellScreens::make(ShellKind::manager, id, self->container_);
    if (!screen) return;
    // The place is marked before the push, with the same id on both routes.
    ShellPages::markPlace(screen, id);
    if (fullPage) {
      if (pobi::Navigator* nav = pobi::Navigator::of(self, true)) (void)nav->pushPage(screen, id);
      return;
    }
    (void)pushPage(self, screen, title);
  };
}

// Builds the stock page through its own maker instead of the registry, yet marks and pushes it
// under the same "stock" id. The registry is still asked first, so a shell without the stock
// screen gets an empty opener here too.
std::function<void()> AdminHomeScreen::linenOpener() {
  if (!ShellScreens::has(ShellKind::manager, QStringLiteral("stock"))) return {};
  QPointer<AdminHomeScreen> self(this);
  return [self] {
    if (!self || !homeLinenStockMaker()) return;
    QWidget* screen = homeLinenStockMaker()(self->container_);
    const QString id = QStringLiteral("stock");
    ShellPages::markPlace(screen, id);
    if (pobi::Navigator* nav = pobi::Navigator::of(self, true)) (void)nav->pushPage(screen, id);
  };
}

// The focus is copied into the closure, since the render that worked it out has ended by the time
// of the tap.
std::function<void()> AdminHomeScreen::timeOffOpener(std::optional<QString> focus) {
  QPointer<AdminHomeScreen> self(this);
  return [self, focus] {
    if (!self) return;
    // Within the home's place, as the week board opens it: the sidebar stays beside it.
    pobi::Navigator* nav = pobi::Navigator::maybeOf(self);
    // Both are tested before the screen is made, so no widget is created that nothing would then
    // take in.
    if (!nav || !homeTimeOffMaker()) return;
    QWidget* screen = homeTimeOffMaker()(self->container_, focus);
    const QString id = QStringLiteral("time-off");
    ShellPages::markPlace(screen, id);
    (void)nav->pushPage(screen, id);
  };
}

// The hide is stored with the row's count and with dayKey_ as the last render left it, the same
// day that render gave to applyNeedsYouHidden().
void AdminHomeScreen::hideRow(const NeedsYouItem& row, bool always) {
  auto& hidden = container_.notifier(needsYouHiddenProvider);
  hidden.hide(row.rowKey, row.count, dayKey_, always);
  const auto& t = uiTexts(this);
  // Undo holds the container and a copy of the key, not the home or the row, so it still works if
  // the page is gone while the message stands. The container must outlive the message.
  pobi::ProviderContainer* c = &container_;
  const QString key = row.rowKey;
  AppFeedback::success(this, always ? t.needsYouHiddenAlwaysToastComputer() : t.needsYouHiddenToast(),
                       FeedbackAction{t.needsYouUndo(), [c, key] { c->notifier(needsYouHiddenProvider).unhide(key); }},
                       LumoGlyph::eyeOff);
}

// Runs in three passes: read the sources and fold them into values, compare the key, then build
// the column. The order matters because the key is made from the folded values and decides whether
// the last pass runs at all.
void AdminHomeScreen::render() {
  const auto& t = uiTexts(this);
  const auto loaded = watch_->watch(profileProvider);
  const ProfileValue* value = loaded.valueOrNull();
  const Profile* profile = value && *value ? &**value : nullptr;
  // The stranger's greeting stays for a missing profile and for a name that is missing or only
  // spaces. Otherwise the part before the first space is used.
  QString first = t.greetingStranger();
  if (profile && profile->fullName() && !profile->fullName()->trimmed().isEmpty())
    first = profile->fullName()->split(QLatin1Char(' ')).first();
  const QString zone = viewerZoneOf(profile);
  const AttentionCache cache = watch_->watch(attentionCacheProvider);
  // Until the profile loads, the cache is read under the last user's id, so remembered figures can
  // stand on the page from the first render.
  const std::optional<QString> member = profile ? std::optional(profile->id()) : cache.lastUserId();
  // Each entry invalidates one source that failed with nothing to show. Entries for by-day sources
  // carry the day, so the retry asks for the same one.
  QList<std::function<void()>> retries;
  pobi::ProviderContainer* c = &container_;

  // Sources of the organisation's day are read only once the day is known.
  std::optional<int> running, paused, longShifts, flatsToday, cleaningTomorrow, plannedTomorrow, jobsToday;
  const pobi::AsyncValue<QDate> today = watch_->watch(orgTodayProvider);
  const QDate* day = today.valueOrNull();
  const pobi::AsyncValue<OrgSettings> settings = watch_->watch(orgSettingsProvider);
  if (day) {
    const QDate d = *day;
    const pobi::AsyncValue<QList<Shift>> shifts = watch_->watch(orgTodayShiftsProvider(d));
    // On the clock now is also a shift begun before the organisation's midnight.
    const pobi::AsyncValue<QList<Shift>> stillRunning = watch_->watch(orgRunningShiftsProvider);
    const QList<Shift>* list = shifts.valueOrNull();
    const QList<Shift>* others = stillRunning.valueOrNull();
    // Both lists must be there: one alone could give too low a count. Until then running falls
    // back to the cache, while paused and longShifts stay unknown.
    if (list && others) {
      const QList<Shift> now = withRunningShifts(*list, *others);
      running = int(std::count_if(now.begin(), now.end(), [](const Shift& s) { return s.isActive(); }));
      paused = pausedCount(now);
      // The limit comes from the organisation's settings, so the long-shift figure waits for them
      // even when the shifts are known. Its moment is taken from the container's clock.
      if (const OrgSettings* s = settings.valueOrNull())
        longShifts = longShiftCount(now, pobi::Instant::nowOn(container_.clock()), s->longShiftWarnHours());
    }
    if (failedBare(shifts)) retries << [c, d] { c->invalidate(orgTodayShiftsProvider(d)); };
    if (failedBare(stillRunning)) retries << [c] { c->invalidate(orgRunningShiftsProvider); };
    const pobi::AsyncValue<DayCounts> counts = watch_->watch(homeDayCountsProvider(d));
    // Once the counts are loaded, a day with no entry reads as an empty summary and not as
    // unknown. For tomorrow, 6 flats with 2 more waiting give a cleaning figure of 8.
    if (const DayCounts* dc = counts.valueOrNull()) {
      flatsToday = dc->value(d).value_or(DaySummary{}).flats;
      const DaySummary next = dc->value(d.addDays(1)).value_or(DaySummary{});
      cleaningTomorrow = next.flats + next.waiting;
      plannedTomorrow = next.flats;
    }
    if (failedBare(counts)) retries << [c, d] { c->invalidate(homeDayCountsProvider(d)); };
    const pobi::AsyncValue<int> jobCount = watch_->watch(homeJobCountProvider(d));
    if (const int* n = jobCount.valueOrNull()) jobsToday = *n;
    if (failedBare(jobCount)) retries << [c, d] { c->invalidate(homeJobCountProvider(d)); };
  }
  std::optional<int> staff;
  const pobi::AsyncValue<ProfilesById> people = watch_->watch(orgProfilesProvider);
  // Only active profiles are counted, so the figure can be lower than the number of people in the
  // list.
  if (const ProfilesById* all = people.valueOrNull())
    staff = int(std::count_if(all->values().begin(), all->values().end(), [](const Profile& p) { return p.active(); }));
  // Unfinished work of earlier days: flats and jobs, known once either list is.
  std::optional<int> unfinished, unfinishedFlats, unfinishedJobs;
  const pobi::AsyncValue<QList<UnfinishedFlat>> flats = watch_->watch(unfinishedPastFlatsProvider);
  if (const QList<UnfinishedFlat>* list = flats.valueOrNull()) unfinishedFlats = int(list->size());
  if (failedBare(flats)) retries << [c] { c->invalidate(unfinishedPastFlatsProvider); };
  const pobi::AsyncValue<QList<UnfinishedJob>> jobs = watch_->watch(unfinishedPastJobsProvider);
  if (const QList<UnfinishedJob>* list = jobs.valueOrNull()) unfinishedJobs = int(list->size());
  if (failedBare(jobs)) retries << [c] { c->invalidate(unfinishedPastJobsProvider); };
  // With 3 flats loaded and the jobs still loading this gives 3, and 5 once 2 jobs arrive. With
  // neither list it stays empty, and the remembered sum is used.
  if (unfinishedFlats || unfinishedJobs) unfinished = unfinishedFlats.value_or(0) + unfinishedJobs.value_or(0);
  // Overdue tasks (the tasks tool) and tasks awaiting approval (a needs-you row).
  std::optional<int> overdue, awaiting;
  std::optional<QString> awaitingLine;
  const pobi::AsyncValue<QList<Task>> tasks = watch_->watch(orgTasksProvider);
  if (const QList<Task>* list = tasks.valueOrNull()) {
    // One moment serves both the counts and the line below, so the two judge the tasks against the
    // same time.
    const pobi::Instant now = pobi::Instant::now();
    const TaskCounts counts = TaskCounts::of(*list, now);
    overdue = counts.overdueCount;
    awaiting = counts.awaitingCount;
    // The map is empty while people load, so the line is first made without names. The finished
    // line is part of the key, so it is redrawn if the names change its text.
    QHash<QString, QString> names;
    if (const ProfilesById* all = people.valueOrNull())
      for (const Profile& p : all->values()) names.insert(p.id(), p.fullName().value_or(QString()));
    awaitingLine = oldestAwaitingLine(*list, names, now, t);
  }
  if (failedBare(tasks)) retries << [c] { c->invalidate(orgTasksProvider); };
  // Time changes waiting for a decision (a needs-you row).
  std::optional<int> timeChanges;
  std::optional<QString> timeChangesLine;
  const auto edits = watch_->watch(shift_edit_repository::pendingShiftEditsProvider);
  if (const QList<ShiftEditRequest>* list = edits.valueOrNull()) {
    // The size is taken as it is, so the source must hold pending requests only. The line below is
    // made from the same list and cannot name a request outside the count.
    timeChanges = int(list->size());
    QHash<QString, QString> names;
    if (const ProfilesById* all = people.valueOrNull())
      for (const Profile& p : all->values()) names.insert(p.id(), p.fullName().value_or(QString()));
    timeChangesLine = newestTimeChangeLine(*list, names, t);
  }
  if (failedBare(edits)) retries << [c] { c->invalidate(shift_edit_repository::pendingShiftEditsProvider); };
  // Time off waiting for a decision (a needs-you row).
  std::optional<int> timeOff;
  std::optional<QString> timeOffLine;
  std::optional<QString> soonestTimeOff;  // the request the row names, brought into view when opened
  const pobi::AsyncValue<QList<Unavailability>> requests = watch_->watch(pendingTimeOffProvider);
  if (const QList<Unavailability>* list = requests.valueOrNull()) {
    timeOff = int(list->size());
    QHash<QString, QString> names;
    if (const ProfilesById* all = people.valueOrNull())
      for (const Profile& p : all->values()) names.insert(p.id(), p.fullName().value_or(QString()));
    timeOffLine = soonestTimeOffLine(*list, names, t);
    // A strict comparison keeps the first of several requests that start at the same time. The
    // pointer looks into the loaded list, so the id is copied out; an empty list leaves no focus
    // for the opener.
    const Unavailability* soonest = nullptr;
    for (const Unavailability& r : *list)
      if (!soonest || r.startsAt < soonest->startsAt) soonest = &r;
    if (soonest) soonestTimeOff = soonest->id;
  }
  // Order requests waiting on my approval (a needs-you row).
  std::optional<int> orders;
  std::optional<QString> ordersLine;
  const pobi::AsyncValue<QList<DraftRequest>> drafts = watch_->watch(draftRequestsProvider);
  // Unlike member, this does not fall back to the cached user: whose approval is awaited is judged
  // for the loaded profile only.
  const std::optional<QString> myId = profile ? std::optional(profile->id()) : std::nullopt;
  if (const QList<DraftRequest>* list = drafts.valueOrNull()) {
    orders = int(awaitingMyApproval(*list, myId).size());
    QHash<QString, QString> names;
    if (const ProfilesById* all = people.valueOrNull())
      for (const Profile& p : all->values()) names.insert(p.id(), p.fullName().value_or(QString()));
    ordersLine = oldestOrderLine(*list, myId, names, pobi::Instant::now(), t);
  }
  if (failedBare(drafts)) retries << [c] { c->invalidate(draftRequestsProvider); };
  // Today's planned shifts whose clock-in was missed (the right-now card's red figure).
  std::optional<int> missed;
  const pobi::AsyncValue<int> missedToday = watch_->watch(missedTodayProvider);
  // This figure has no remembered value behind it, so it stays unknown until the source answers.
  if (const int* n = missedToday.valueOrNull()) missed = *n;
  if (failedBare(missedToday)) retries << [c] { c->invalidate(missedTodayProvider); };

  // From here on these eight counts may be remembered ones. Paused, long shifts, missed and the
  // day's flats and jobs do not pass through the cache. Neither do the lines of text, so a row can
  // show a count before its line is there.
  running = throughCache(cache, member, "running", running);
  staff = throughCache(cache, member, "staff", staff);
  unfinished = throughCache(cache, member, "unfinished", unfinished);
  overdue = throughCache(cache, member, "overdue", overdue);
  awaiting = throughCache(cache, member, "awaiting", awaiting);
  timeChanges = throughCache(cache, member, "pending", timeChanges);
  timeOff = throughCache(cache, member, "timeoff", timeOff);
  orders = throughCache(cache, member, "orders", orders);
  running_ = running;

  // Linen short in the next two days, counted from the device's date while the organisation's
  // day is unknown.
  const QDate homeDay = day ? *day : QDate::currentDate();
  dayKey_ = dayKey(homeDay);
  // With 10 March as the home's day, the plan asked for covers 11 and 12 March.
  const pobi::AsyncValue<LinenPlan> linen = watch_->watch(linenPlanProvider(linenPlanKey(homeDay.addDays(1), homeDay.addDays(2))));
  // Counts the places that are short, not the pieces of linen missing, and is 0 while the plan is
  // still loading.
  const int linenShort = linen.valueOrNull() ? int(linen.valueOrNull()->shortage.places.size()) : 0;
  // A remembered count is enough here, so this can turn true before the fresh ones arrive. Linen
  // has no remembered value and must have loaded. The result reaches the notifications question,
  // the needs-you card and the items total.
  const bool allCountsKnown = linen.hasValue() && awaiting.has_value() && timeChanges.has_value() && timeOff.has_value() &&
                              orders.has_value();
  const NeedsYouHiddenRows hidden = watch_->watch(needsYouHiddenProvider);

  // A row's rowKey is what a hide is stored under and matched by, so changing one of these strings
  // brings back rows that people have hidden. Milestones, which can be several, add their kind to
  // the key.
  QList<NeedsYouItem> rows;
  // Milestones reached lately, while pride is on and the organisation's name is known.
  QString milestoneKey;
  {
    const std::optional<QString> orgName = currentOrgName(*watch_);
    QList<OrgMilestone> recent;
    // The source is watched only inside this test, so milestones are not read while pride is off
    // or the name is missing.
    if (prideIsOn(*watch_) && orgName)
      if (const auto got = watch_->watch(recentMilestonesProvider); got.valueOrNull()) recent = *got.valueOrNull();
    QPointer<AdminHomeScreen> home(this);
    for (const OrgMilestone& m : recent) {
      const QString org = *orgName;
      // A milestone counts as 1 towards the total of shown items, though its own row does not show
      // the figure.
      rows << NeedsYouItem{.glyph = milestone_kinds::glyph(m.milestone),
                           .title = homeMilestoneTitle(t, org, m.milestone),
                           .count = 1,
                           .onTap = [home, m, org] { if (home) (void)showMilestoneShare(home, home->container_, m, org); },
                           .line = homeMilestoneLineOf(t, m),
                           .showCount = false,
                           .rowKey = QStringLiteral("milestone:") + milestone_kinds::wireName(m.milestone)};
      // The row's texts join the key, since a changed name or line would otherwise leave the key
      // as it was.
      milestoneKey += rows.last().rowKey + rows.last().title + *rows.last().line;
    }
  }
  // Today's birthdays, while pride is on.
  QList<BirthdayToday> birthdays;
  QString birthdayKey;
  if (prideIsOn(*watch_))
    if (const auto today = watch_->watch(birthdaysTodayProvider); today.valueOrNull()) birthdays = *today.valueOrNull();
  {
    std::optional<QList<Profile>> members;
    if (const ProfilesById* all = people.valueOrNull()) members = all->values();
    std::optional<QString> who;
    // A single birthday gets its wording from the person and the loaded profiles. Several are
    // joined by name with a middle dot, and with none there is no line.
    if (birthdays.size() == 1) {
      who = t.homeBirthdayLine(homeBirthdayWho(t, birthdays[0], members));
    } else if (!birthdays.isEmpty()) {
      QStringList names;
      for (const BirthdayToday& b : birthdays) names << b.name;
      who = t.homeBirthdayLine(names.join(QStringLiteral(" · ")));
    }
    std::function<void()> open;
    // One birthday leads to that person's profile; none or several lead to the list of people. The
    // id is copied because the list ends with this render.
    if (birthdays.size() == 1) {
      QPointer<AdminHomeScreen> home(this);
      const QString id = birthdays[0].userId;
      open = [home, id] {
        if (home && homeProfileOpener()) (void)homeProfileOpener()(home, home->container_, id);
      };
    } else {
      open = opener(QStringLiteral("people"), &AppLocalizations::peopleScreenTitle);
    }
    rows << NeedsYouItem{.glyph = LumoGlyph::cake,
                         .title = homeBirthdayLabel(t, birthdays),
                         .count = int(birthdays.size()),
                         .onTap = open,
                         .line = who,
                         .rowKey = QStringLiteral("birthdays")};
    birthdayKey = rows.last().title + who.value_or(QString());
  }
  rows << NeedsYouItem{.glyph = LumoGlyph::bed,
                       .title = t.homeLinenShort(),
                       .count = linenShort,
                       .onTap = linenOpener(),
                       .rowKey = QStringLiteral("linen")};
  // An unknown count enters its row as 0. The card tells that apart from a real 0 by
  // allCountsKnown, which is handed to it separately.
  rows << NeedsYouItem{.glyph = LumoGlyph::tasks,
                       .title = t.homeAwaitingApproval(),
                       .count = awaiting.value_or(0),
                       .onTap = opener(QStringLiteral("tasks"), &AppLocalizations::tileTasks),
                       .line = awaitingLine,
                       .rowKey = QStringLiteral("awaiting")};
  // The title is worded from the count, so both must come from the same value. The last argument
  // opens the requests as a full page.
  rows << NeedsYouItem{.glyph = LumoGlyph::timeRequest,
                       .title = t.homeTimeChangeRequests(timeChanges.value_or(0)),
                       .count = timeChanges.value_or(0),
                       .onTap = opener(QStringLiteral("time-requests"), &AppLocalizations::moreTimeRequests, true),
                       .line = timeChangesLine,
                       .rowKey = QStringLiteral("time_requests")};
  rows << NeedsYouItem{.glyph = LumoGlyph::calendar,
                       .title = t.homeTimeOffRequests(timeOff.value_or(0)),
                       .count = timeOff.value_or(0),
                       .onTap = timeOffOpener(soonestTimeOff),
                       .line = timeOffLine,
                       .rowKey = QStringLiteral("time_off")};
  rows << NeedsYouItem{.glyph = LumoGlyph::clipboard,
                       .title = t.homeOrdersToApprove(orders.value_or(0)),
                       .count = orders.value_or(0),
                       .onTap = ordersOpener(),
                       .line = ordersLine,
                       .rowKey = QStringLiteral("orders")};
  QList<QPair<QString, int>> keyed;
  // Only keys and counts go to the hiding rules, and the answer comes back as indexes into rows.
  // The list must not be reordered or cut between here and the loop that reads them.
  for (const NeedsYouItem& r : rows) keyed << qMakePair(r.rowKey, r.count);
  const NeedsYouShown shown = applyNeedsYouHidden(hidden, keyed, dayKey_);
  QList<NeedsYouItem> shownRows;
  int total = 0;
  for (int i : shown.shown) {
    shownRows << rows[i];
    // Adds up counts, not rows: shown rows of 3 and 2 beside a hidden row of 4 give 5.
    total += rows[i].count;
  }

  // The first steps, for an admin of a team that is not yet established.
  std::optional<StartProgress> start;
  pobi::Prefs* prefs = prefsIn(container_);
  if (profile && profile->role() == AppRole::admin) {
    const QString org = profile->orgId();
    // The stored flag is read again only when the organisation changes. Between those reads
    // startHidden_ is the truth, so a hide that could not be saved is not undone by the next
    // render.
    if (org != startOrg_) {
      startOrg_ = org;
      startHidden_ = prefs && prefs->getBool(getStartedHiddenKey(org)).value_or(false);
    }
    const pobi::AsyncValue<bool> anyTask = watch_->watch(orgHasAnyTaskProvider);
    // When the card is hidden the steps are not worked out at all, so this render does not watch
    // their sources.
    const std::optional<StartProgress> progress =
        startHidden_ ? std::nullopt : watchStartProgress(*watch_, container_, t, org);
    if (progress && anyTask.hasValue()) {
      // A team is established only with all three: a task, its places done and more than one
      // profile. A team with tasks and places but a single profile still gets the card, until
      // every step is done. While people are loading it counts as not established.
      const bool established = *anyTask.valueOrNull() && progress->placesDone && people.valueOrNull() &&
                               people.valueOrNull()->size() > 1;
      if (!progress->allDone() && !established) start = progress;
    }
  }

  // Stands before the early return, so the question is looked at on every render, even one that
  // leaves the page as it is. The rebuild in showEvent() relies on this.
  ask_->check(allCountsKnown);

  // A change that leaves this text the same does not rebuild the page, so a newly drawn value
  // needs its own part here. Finished lines go in as text, which also catches a change of name or
  // wording under an equal count.
  QString key = first + zone + QLatin1Char('|') + keyPart(running) + keyPart(staff) + keyPart(paused) +
                keyPart(longShifts) + keyPart(unfinished) + keyPart(flatsToday) + keyPart(cleaningTomorrow) +
                keyPart(jobsToday) + QString::number(retries.size()) + QLatin1Char('|') + encodeNeedsYouHidden(hidden) +
                QString::number(linenShort) + QString::number(allCountsKnown) + dayKey_ + QLatin1Char('|') +
                keyPart(overdue) + keyPart(awaiting) + awaitingLine.value_or(QString()) + keyPart(timeChanges) +
                timeChangesLine.value_or(QString()) + keyPart(timeOff) +
                timeOffLine.value_or(QString()) + keyPart(orders) + ordersLine.value_or(QString()) +
                birthdayKey + milestoneKey;
  // The part is added only while the card is due, so its coming and going changes the key as well
  // as a finished step does.
  if (start)
    key += QStringLiteral("|s") + QString::number(start->placesDone) + QString::number(start->inviteDone) +
           QString::number(start->planDayDone);
  // The layout is missing only before the first build, which must go through whatever the key
  // says. Later renders with an equal key keep the widgets as they are.
  if (key == shownKey_ && column_->layout()) return;
  shownKey_ = key;

  // The old layout must go first, because Qt does not set a second one on a widget that has one.
  // Deleting it leaves the widgets in place, as they belong to column_.
  delete column_->layout();
  // Deletion is deferred because a render can start inside a child's own callback, as when the
  // first-steps card is hidden; deleting that child at once would destroy code still running. Only
  // direct children are taken, since the others go with their parents.
  for (QWidget* w : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
  auto* col = new QVBoxLayout(column_);
  // Its end stands at a phone's floating bar, no further.
  FootReserve::keepClear(col, QMargins(20, 8, 20, 20), 0);
  col->setSpacing(14);
  col->addWidget(new HomeGreeting(first, zone));
  // The banners keep their own gap below (none while hidden): they stand in one run with the card
  // after them, so the column's spacing does not add to it.
  auto* banners = new QVBoxLayout;
  banners->setSpacing(0);
  banners->addWidget(new AnnouncementBanner(container_));
  banners->addWidget(new UsernameNudgeBanner(&container_));
  col->addLayout(banners);
  // The first card added joins the banners' run and the rest go to the column. With the
  // first-steps card due, that card takes the place and the right-now card follows in the column;
  // without it, the right-now card stands under the banners.
  QBoxLayout* nextIn = banners;
  const auto add = [&nextIn, col](QWidget* w) {
    nextIn->addWidget(w);
    nextIn = col;
  };

  QPointer<AdminHomeScreen> self(this);
  if (start) {
    // Copied out because the opener is called later, when the local start is gone.
    const QDate tomorrow = start->tomorrow;
    add(new GetStartedCard(
        {.progress = *start,
         .openerOf = [self, tomorrow](StartStep step) -> std::function<void()> {
           return self ? startStepOpener(self, self->container_, step, tomorrow) : std::function<void()>();
         },
         .onHide = [self] {
           if (!self) return;
           // Set before the write, so the card stays away for this visit even if the preferences
           // are missing or the write throws.
           self->startHidden_ = true;
           if (pobi::Prefs* p = prefsIn(self->container_)) {
             try {
               p->setBool(getStartedHiddenKey(self->startOrg_), true);
             } catch (...) {
               // Hidden for this visit only.
             }
           }
           // With the key emptied, the early return cannot hold the rebuild back. render() is
           // called directly, since hiding the card changes no watched source.
           self->shownKey_.clear();
           self->render();
         },
         .onOpenPage = [self] {
           if (self) pushGetStartedScreen(self, self->container_);
         }}));
  }

  const bool canUnfinishedFlats = ShellScreens::has(ShellKind::manager, QStringLiteral("unfinished-flats"));
  const bool canUnfinishedJobs = ShellScreens::has(ShellKind::manager, QStringLiteral("unfinished-jobs"));
  std::function<void()> onUnfinished;
  // With neither screen present the callback stays empty, and the figure has nowhere to lead.
  if (canUnfinishedFlats || canUnfinishedJobs) {
    // The split is taken from the loaded lists. The cache remembers only the sum, so while the
    // figure is a remembered one both parts can be 0.
    const int flatsN = unfinishedFlats.value_or(0);
    const int jobsN = unfinishedJobs.value_or(0);
    onUnfinished = [self, flatsN, jobsN, canUnfinishedFlats, canUnfinishedJobs]() {
      // As in ordersOpener(), the state is passed as parameters so that it lives in the
      // coroutine's frame across the wait.
      auto run = [](QPointer<AdminHomeScreen> self, int n, int jn, bool f, bool j) -> QCoro::Task<void> {
        const std::optional<UnfinishedKind> kind = co_await showUnfinishedWorkSheet(self, n, jn, f, j);
        // While the sheet was open the home may have been destroyed or left for another page.
        // Closing the sheet without a choice also ends here.
        if (!kind || !self || !self->isVisible()) co_return;
        const std::function<void()> open =
            *kind == UnfinishedKind::jobs
                ? self->opener(QStringLiteral("unfinished-jobs"), &AppLocalizations::jobsNotDoneTitle)
                : self->opener(QStringLiteral("unfinished-flats"), &AppLocalizations::unfinishedNotCleanedTitle);
        // The opener is empty when the chosen kind has no screen, and calling an empty
        // std::function would throw.
        if (open) open();
      };
      (void)run(self, flatsN, jobsN, canUnfinishedFlats, canUnfinishedJobs);
    };
  }
  std::function<void()> onRetry;
  // The closure keeps its own copy of the list, as the local one ends with this render. One tap
  // retries every source that had failed, and with none failed the card gets no retry.
  if (!retries.isEmpty())
    onRetry = [retries] {
      for (const auto& r : retries) r();
    };
  // Made once and shared, because the running and long-shift figures lead to the same screen.
  const std::function<void()> clock = opener(QStringLiteral("clock"), &AppLocalizations::clockCardTitle);
  add(new RightNowCard({.running = running,
                        .staff = staff,
                        .paused = paused,
                        .missed = missed,
                        .unfinished = unfinished,
                        .longShifts = longShifts,
                        .onRunning = clock,
                        .onLiveBoard = opener(QStringLiteral("board"), &AppLocalizations::tileBoard),
                        .onMissed = opener(QStringLiteral("schedule"), &AppLocalizations::homeStatMissed, true),
                        .onUnfinished = onUnfinished,
                        .onLongShifts = clock,
                        .onRetry = onRetry}));

  // Tools whose screens exist.
  QList<ToolTile> tiles;
  // Builds one tile, or none when the opener is empty. An empty count or status is passed on as
  // empty, not as 0 or a blank text, and the id also names the tile's count and status keys.
  auto tool = [&](const char* id, LumoGlyph glyph, const PageTitle& titled, std::optional<int> count, bool urgent,
                  std::optional<QString> status, bool fullPage = false) {
    std::function<void()> open = opener(QString::fromLatin1(id), titled, fullPage);
    const QString title = titled(t);
    if (!open) return;
    const QString name = QString::fromLatin1(id);
    tiles << ToolTile{.glyph = glyph,
                      .title = title,
                      .onTap = open,
                      .count = count,
                      .countKey = QStringLiteral("tool-count-") + name,
                      .urgent = urgent,
                      .status = std::move(status),
                      .statusKey = QStringLiteral("tool-status-") + name};
  };
  // With 3 overdue the tile shows an urgent 3 and the overdue line. With 0 it shows no figure and
  // says nothing is overdue, and while the count is unknown it shows neither.
  tool("tasks", LumoGlyph::tasks, &AppLocalizations::tileTasks, overdue && *overdue > 0 ? overdue : std::nullopt, true,
       overdue ? std::optional(*overdue == 0 ? t.homeToolNothingOverdue() : t.homeToolOverdue()) : std::nullopt);
  // The two parts can arrive apart: the running figure may be a remembered one, while the pause
  // line waits for today's shifts.
  tool("clock", LumoGlyph::stopwatch, &AppLocalizations::clockCardTitle, running, false,
       paused ? std::optional(*paused == 0 ? t.homeToolNobodyPaused() : t.homeToolOnPause(*paused)) : std::nullopt);
  tool("cleaning", LumoGlyph::cleaning, &AppLocalizations::adminTabCleaning, cleaningTomorrow, false, t.homeToolPlanTomorrow());
  tool("maintenance", LumoGlyph::maintenance, &AppLocalizations::tileMaintenance, jobsToday, false, t.homeToolJobsToday());
  tool("map", LumoGlyph::map, &AppLocalizations::moreMap, std::nullopt, false,
       running ? std::optional(t.homeToolLiveNow(*running)) : std::nullopt);
  tool("board", LumoGlyph::board, &AppLocalizations::tileBoard, std::nullopt, false,
       flatsToday ? std::optional(t.homeToolFlatsToday(*flatsToday)) : std::nullopt);
  // A loaded 0 says that nothing is planned, while an unknown count leaves the line out.
  tool("list", LumoGlyph::dayList, &AppLocalizations::tileList, std::nullopt, false,
       flatsToday ? std::optional(*flatsToday == 0 ? t.homeToolNothingPlanned() : t.homeToolReadyToPrint())
                  : std::nullopt);
  // Needs the organisation's day, its settings for the start of the week, and the people. If one
  // is missing the date stays empty, and periodLine() decides what to say instead.
  std::optional<QDate> periodEnd;
  if (day && settings.valueOrNull() && people.valueOrNull())
    periodEnd = soonestPeriodEnd(people.valueOrNull()->values(), *day, settings.valueOrNull()->weekStart());
  tool("timesheets", LumoGlyph::timesheets, &AppLocalizations::tileTimesheets, std::nullopt, false,
       periodLine(t, periodEnd, day ? std::optional(*day) : std::nullopt, people.hasValue()));
  const auto places = watch_->watch(stockLocationsProvider);
  tool("stock", LumoGlyph::stock, &AppLocalizations::tileStock, std::nullopt, false,
       stockSubtitle(t, places.hasValue() ? std::optional(places.value()) : std::nullopt, homeDay), true);
  // The organisation guide, to read; it is edited from the settings.
  tiles << ToolTile{.glyph = LumoGlyph::book,
                    .title = t.tileGuide(),
                    .onTap = [self] {
                      // The opener is a hook that may be unset, in which case the tap does
                      // nothing.
                      if (!self || !homeGuideOpener()) return;
                      (void)homeGuideOpener()(self, self->container_, &AppLocalizations::guideReadOnlyHomeNote);
                    },
                    .status = t.homeToolHouseRules(),
                    .statusKey = QStringLiteral("tool-status-guide")};
  if (!tiles.isEmpty()) col->addWidget(new SectionLabel(t.homeTools()));
  // Last month's highlights follow the tools with their own 26 above; one run with the grid, so an
  // empty slot adds no gap of the column's before the needs-you card. A layout, not a holder view:
  // the tiles' shadows keep the column as their host.
  auto* run = new QVBoxLayout;
  run->setSpacing(0);
  if (!tiles.isEmpty()) run->addWidget(new ToolGrid(tiles));
  run->addWidget(new HomeHighlights(*c, true, QMargins(0, 26, 0, 0)));
  col->addLayout(run);

  std::optional<QString> itemsLine;
  // The total is named only when all its counts are known, so a part that is still loading is not
  // passed off as the whole.
  if (allCountsKnown && total > 0) itemsLine = t.homeNeedsYouItems(total);
  // Made before its label, because only the card can say whether it has anything to show; the
  // label must not stand over an empty place.
  auto* card = new NeedsYouCard({.items = shownRows,
                                 .allCountsKnown = allCountsKnown,
                                 .onHide = [self](const NeedsYouItem& r) { if (self) self->hideRow(r, false); },
                                 .onHideAlways = [self](const NeedsYouItem& r) { if (self) self->hideRow(r, true); },
                                 .anyHiddenAlways = shown.anyHiddenAlways,
                                 .hiddenCount = shown.hiddenCount,
                                 .onShowHidden = [c] { c->notifier(needsYouHiddenProvider).unhideAll(); }});
  if (card->showsAnything()) {
    auto* label = new SectionLabel(t.homeNeedsYou(), itemsLine);
    label->setObjectName(QStringLiteral("needs-you-label"));
    col->addWidget(label);
    col->addWidget(card);
  } else {
    // The card has no parent and was put in no layout, so nothing else would free it.
    delete card;
  }
  // The condition tests that the opener is not empty, so a shell without the assistant gets
  // neither the bar nor its spacing.
  if (std::function<void()> openAssistant = opener(QStringLiteral("assistant"), &AppLocalizations::assistantTitle, true)) {
    col->addSpacing(8);
    // A briefing is only promised when today's stands among the conversations and there is a model
    // to talk it over with.
    const auto conversations = watch_->watch(assistantConversationsProvider);
    // The viewer's zone stands in until the organisation's is known.
    const QString orgZone = watch_->watch(orgTimezoneProvider).valueOr(zone);
    const bool briefing = watch_->watch(assistantSetUpProvider) && conversations.valueOrNull() &&
                          AssistantHomeBar::briefingReadyOn(*conversations.valueOrNull(), homeDay,
                                                            QTimeZone(orgZone.toUtf8()));
    col->addWidget(new AssistantHomeBar(std::move(openAssistant), briefing));
  }
  // The stretch takes up spare height, so the cards stay at the top of a tall window.
  col->addStretch(1);
}

std::optional<QString> AdminHomeScreen::periodLine(const AppLocalizations& t, std::optional<QDate> periodEnd,
                                                   std::optional<QDate> day, bool peopleKnown) {
  // Without an end date, a general line about hours and pay stands if the day and the people are
  // known, as when nobody is active. While either is still loading the tile gets no line.
  if (!periodEnd || !day) return peopleKnown && day ? std::optional(t.homeToolHoursAndPay()) : std::nullopt;
  // From Monday the 3rd, an end on Sunday the 9th is 6 days off and shows the weekday. An end on
  // the 10th is 7 days off and shows the date, because its weekday would be today's own. An end
  // today gives 0 and is caught first.
  const qint64 days = day->daysTo(*periodEnd);
  if (days < 1) return t.homeToolPeriodEndsToday();
  // Within the week the weekday is enough; further out the date.
  return t.homeToolPeriodEnds(formatWallPattern(WallTime(*periodEnd), days > 6 ? QStringLiteral("d MMM") : QStringLiteral("E"),
                                                t.localeName()));
}

}  // namespace app
