/*
 * Carries out the day list's edits as coroutines: a sheet asks, a repository writes, and the day's
 * data is read again. Single edits pass through run, which marks the screen busy and reports
 * failures. Bulk edits show their result as an overlay first, then write, reread and take the
 * overlay away. The object can vanish during any wait, so coroutines that use members afterwards
 * hold a QPointer to themselves and test it. The provider container is used without such a test
 * and has to outlive the running tasks.
 */
#include "app/features/day_list/ui/day_list_edits.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/day_list/logic/bulk_assign.h"
#include "app/core/live/table_writes.h"
#include "app/core/widgets/day_list/widgets/eta_time_sheet.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/housekeeping/data/round_refusal.h"
#include "app/core/widgets/housekeeping/widgets/check_clean.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/day_list/ui/day_list_links.h"
#include "app/features/day_list/ui/status_sheet.h"
#include "app/features/day_list/ui/widgets/assign_sheet.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace {

// Waits for a read of the day's data; a failed read only ends the wait.
template <typename P>
QCoro::Task<void> freshRead(pobi::ProviderContainer& c, P provider) {
  // The value itself is not used. Bulk edits wait here before they drop their overlay, and since a
  // failed read is swallowed, the overlay is dropped in that case too.
  try {
    auto awaiting1 = c.future(provider);
    (void)co_await std::move(awaiting1);
  } catch (...) {
  }
}

QStringList flatIdsOf(const QList<DayListRow>& rows) {
  QStringList out;
  for (const DayListRow& r : rows) out << r.flat.id();
  return out;
}

QStringList flatNamesOf(const QList<DayListRow>& rows) {
  QStringList out;
  for (const DayListRow& r : rows) out << r.flat.name();
  return out;
}

}  // namespace

// As a child of the screen this object is deleted with it, which clears the QPointers that the
// coroutines test after each wait.
DayListEdits::DayListEdits(DayListScreen* screen, pobi::ProviderContainer& providers)
    : QObject(screen), screen_(screen), providers_(providers) {}

DayListScreen::Actions DayListEdits::actions() {
  // Each action starts its own run; the task is not awaited by the caller.
  DayListScreen::Actions a;
  // A QCoro task starts at once and keeps running when its handle is dropped, so letting t go out
  // of scope does not cancel the edit. The coroutines take rows by value, so the references passed
  // in need not outlive the call. The lambdas hold a plain this and must not be called once this
  // object is gone.
  a.openStatusSheet = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = openStatusSheet(r, d); };
  a.setEta = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = pickEta(r, d); };
  // Clearing goes straight to setEta with no time. The tick is given here because setEta gives
  // none; pickEta ticks for itself.
  a.clearEta = [this](const DayListRow& r, QDate d) {
    AppHaptics::tick();
    [[maybe_unused]] auto t = setEta(r, d, std::nullopt);
  };
  a.openAssignSheet = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = openAssignSheet(r, d); };
  a.assigneeMenu = [this](const DayListAssignee& x, QDate d) { [[maybe_unused]] auto t = assigneeMenu(x, d); };
  a.check = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = check(r, d); };
  a.openRound = [this](const DayListAssignee& x, QDate d) { [[maybe_unused]] auto t = openRound(x, d); };
  a.openAssignManySheet = [this](const QList<DayListRow>& rows, const QString& title, QDate d) {
    [[maybe_unused]] auto t = openAssignManySheet(rows, title, d);
  };
  a.removeSelected = [this](const QList<DayListRow>& rows, QDate d) { [[maybe_unused]] auto t = removeSelected(rows, d); };
  a.setStatusMany = [this](const QList<DayListRow>& rows, QDate d) { [[maybe_unused]] auto t = setStatusMany(rows, d); };
  a.removeBuildingEntry = [this](const BuildingEntry& e, const QString& label, QDate d) {
    [[maybe_unused]] auto t = removeBuildingEntry(e, label, d);
  };
  a.buildingEntryMenu = [this](const BuildingEntry& e, QDate d) { [[maybe_unused]] auto t = buildingEntryMenu(e, d); };
  a.addBuilding = [this](QDate d) { [[maybe_unused]] auto t = addBuilding(d); };
  return a;
}

// Takes what is loaded now and does not wait. A profile that is not there yet or is null gives
// none, and the callers then stop without a message. The copy stays valid across later waits.
std::optional<Profile> DayListEdits::profileNow() const {
  const auto me = providers_.read(profileProvider);
  if (!me.hasValue() || !me.value()) return std::nullopt;
  return *me.value();
}

// An unread list and an unknown id are treated alike: personName gets a null profile and the
// "someone" text.
QString DayListEdits::nameOf(const QString& personId) const {
  const auto people = providers_.read(orgProfilesProvider);
  const Profile* p = people.valueOrNull() ? people.valueOrNull()->find(personId) : nullptr;
  return personName(p, uiTexts(screen_).commonSomeone());
}

// ---- the write runner and the past-day guard

QCoro::Task<bool> DayListEdits::run(std::function<QCoro::Task<void>()> action, QString failure) {
  // The result is true only when the action ended without throwing. Errors are not passed on, so a
  // caller with a follow-up step has to look at the bool.
  QPointer<DayListEdits> self(this);
  pobi::ProviderContainer& c = providers_;
  if (screen_) screen_->setBusy(true);
  // The error is kept for later so that success and failure both pass through the invalidation and
  // the busy reset below.
  std::exception_ptr error;
  try {
    // A lambda coroutine keeps its captures in the closure, not in its own frame. Here action is a
    // by-value parameter of run, so the closure lives until this wait is over; passing it by
    // reference could leave the captures dangling.
    auto awaiting2 = action();
    co_await std::move(awaiting2);
  } catch (...) {
    error = std::current_exception();
  }
  // Failures invalidate too, because an action may have written part of its work. Taking two
  // people off and failing on the second still leaves the first one gone.
  invalidateDayListIn(c);
  const QPointer<DayListScreen> screen = self ? self->screen_ : nullptr;
  if (screen) screen->setBusy(false);
  if (!error) co_return true;
  // The refusal for a flat in progress is an expected answer: it is shown as information and stays
  // out of the crash reports.
  if (isFlatInProgressRefusal(error)) {
    if (screen) AppFeedback::info(screen, uiTexts(screen).roundFlatInProgress());
    co_return false;
  }
  CrashReporting::report(QStringLiteral("day list write"), error);
  if (screen) {
    const AppLocalizations& t = uiTexts(screen);
    // The caller's text says what failed; the detail says why, with a hint about the signal when
    // the error looks like a lost connection.
    AppFeedback::error(screen, failure, std::nullopt, looksOffline(error) ? t.failCheckSignal() : failureReason(t, error));
  }
  co_return false;
}

// Asks before a change to a past day and remembers the last day agreed to. Only one day is held:
// after a yes for the 3rd and then one for the 4th, the 3rd is asked about again. Nothing is
// compared with today here; confirmPastDate gets both dates, with none for today while it is
// unknown.
QCoro::Task<bool> DayListEdits::okForPast(QDate day) {
  if (pastOkDay_ == day) co_return true;
  QPointer<DayListEdits> self(this);
  const auto today = providers_.read(orgTodayProvider);
  const std::optional<QDate> now = today.hasValue() ? std::optional(today.value()) : std::nullopt;
  auto awaiting3 = confirmPastDate(screen_, day, now);
  const bool ok = co_await std::move(awaiting3);
  if (!self) co_return false;
  // A refusal is not remembered, so the next edit of that day asks again.
  if (ok) pastOkDay_ = day;
  co_return ok;
}

// ---- statuses, reminders, arrival times

std::optional<QDate> DayListEdits::orgToday() const {
  const auto today = providers_.read(orgTodayProvider);
  return today.hasValue() ? std::optional(today.value()) : std::nullopt;
}

// Writes only what differs from the row, reminders before the status. The status step may assign
// people automatically and needs to know which reminders really hold by then.
QCoro::Task<void> DayListEdits::openStatusSheet(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  auto awaiting4 = showStatusSheet(screen_, row, std::nullopt, day, orgToday());
  const std::optional<StatusChoice> choice = co_await std::move(awaiting4);
  if (!self || !choice) co_return;
  // Holds the reminders known to be stored. It moves to the new choice only after a successful
  // write; if switching maintenance on fails, it stays off and no handyman is assigned for it.
  DayFlags kept = row.flags;
  if (choice->flags != row.flags) {
    auto awaiting5 = setFlags(row, day, choice->flags);
    const bool written = co_await std::move(awaiting5);
    if (!self) co_return;
    if (written) kept = choice->flags;
  }
  if (choice->status != row.status) {
    auto awaiting6 = setStatus(row, day, choice->status, kept);
    co_await std::move(awaiting6);
    if (!self) co_return;
  }
  // A reminder switched on without a new status still hands the flat to the covering handymen; a new
  // status already ran the automatic assignment itself.
  const bool statusSet = choice->status != row.status && choice->status.has_value();
  // Runs only for a maintenance reminder that has just gone from off to on. If the status is
  // cleared in the same choice, statusSet is false, so handymen are still looked up here. The
  // false argument leaves housekeepers out, as no status was set.
  if (!row.flags.maintenance && kept.maintenance && !statusSet) {
    auto awaiting = autoAssign(row, day, false, kept);
    co_await std::move(awaiting);
  }
}

// Returns whether the reminders were stored. A profile that is not loaded or has no organisation
// gives false without a write, and openStatusSheet then goes on with the old reminders.
QCoro::Task<bool> DayListEdits::setFlags(DayListRow row, QDate day, DayFlags flags) {
  const std::optional<Profile> me = profileNow();
  if (!me || me->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = me->orgId();
  const QString flat = row.flat.id();
  auto awaiting7 = run([repo, org, flat, day, flags]() -> QCoro::Task<void> { auto awaiting1 = repo.setFlags(org, flat, day, flags); co_await std::move(awaiting1); },
                         uiTexts(screen_).listStatusSaveFailed());
  co_return co_await std::move(awaiting7);
}

// Returns whether the status was stored; what the automatic assignment does afterwards has no
// effect on the result. The flags are not written here, only handed on to that assignment.
QCoro::Task<bool> DayListEdits::setStatus(DayListRow row, QDate day, std::optional<DayStatus> status, DayFlags flags) {
  QPointer<DayListEdits> self(this);
  // The retry repeats the call with the same arguments. It holds the QPointer, so a retry tapped
  // after the screen is gone does nothing.
  auto awaiting8 = readForTap(screen_, providers_, profileProvider, QStringLiteral("day list status"),
                                      {.retry = [self, row, day, status, flags] {
                                        if (self) [[maybe_unused]] auto again = self->setStatus(row, day, status, flags);
                                      }});
  const auto me = co_await std::move(awaiting8);
  if (!self || !me || !*me || (*me)->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = (*me)->orgId();
  const QString flat = row.flat.id();
  auto awaiting9 = run(
      [repo, org, flat, day, status]() -> QCoro::Task<void> { auto awaiting2 = repo.setStatus(org, flat, day, status); co_await std::move(awaiting2); },
      uiTexts(screen_).listStatusSaveFailed());
  const bool written = co_await std::move(awaiting9);
  // Removing a status stores the change but assigns nobody.
  if (!self || !written || !status) co_return written;
  auto assigning = autoAssign(row, day, true, flags);
  co_await std::move(assigning);
  co_return written;
}

QCoro::Task<void> DayListEdits::pickEta(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  auto awaiting10 = showEtaTimeSheet(screen_, row.eta);
  const std::optional<QTime> picked = co_await std::move(awaiting10);
  // No time is taken as a dismissed sheet, so this path cannot clear an arrival time; the clearEta
  // action does that.
  if (!self || !picked) co_return;
  AppHaptics::tick();
  auto awaiting11 = setEta(row, day, picked);
  co_await std::move(awaiting11);
}

// Stores the time, or removes it when eta is none. The profile is read without waiting, as in
// setFlags, so false can also mean that nothing was sent.
QCoro::Task<bool> DayListEdits::setEta(DayListRow row, QDate day, std::optional<QTime> eta) {
  const std::optional<Profile> me = profileNow();
  if (!me || me->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = me->orgId();
  const QString flat = row.flat.id();
  auto awaiting12 = run([repo, org, flat, day, eta]() -> QCoro::Task<void> { auto awaiting3 = repo.setEta(org, flat, day, eta); co_await std::move(awaiting3); },
                         uiTexts(screen_).etaSaveFailed());
  co_return co_await std::move(awaiting12);
}

QCoro::Task<void> DayListEdits::setStatusMany(QList<DayListRow> rows, QDate day) {
  if (rows.isEmpty()) co_return;
  QPointer<DayListEdits> self(this);
  // Everything from the sheet to the save runs inside statusOnce_. The retry offered after a
  // failed save enters the same runner, so an edit and a retry share one guard.
  auto awaiting13 = statusOnce_.run([self, rows, day]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto awaiting4 = showStatusSheet(self->screen_, std::nullopt, rows, day, self->orgToday());
    const std::optional<StatusChoice> choice = co_await std::move(awaiting4);
    if (!self || !choice) co_return;
    // Neither a status nor a reminder leaves nothing to write for the flats.
    if (!choice->status && !choice->flags.any()) co_return;
    // Only a status leads to the past-day question; reminders alone are stored without it.
    if (choice->status) {
      auto awaiting5 = self->okForPast(day);
      const bool ok = co_await std::move(awaiting5);
      if (!self || !ok) co_return;
    }
    auto awaiting6 = self->savePlacesStatus(rows, day, choice->status, choice->flags);
    co_await std::move(awaiting6);
  });
  (void)co_await std::move(awaiting13);
}

QCoro::Task<void> DayListEdits::savePlacesStatus(QList<DayListRow> rows, QDate day, std::optional<DayStatus> status,
                                                 DayFlags flags) {
  // Works in a fixed order: show the overlay, write, reread, drop the overlay, then assign people.
  // The caller has already settled the past-day question, and the retry below does not ask it
  // again.
  QPointer<DayListEdits> self(this);
  const QStringList ids = flatIdsOf(rows);
  pobi::ProviderContainer& c = providers_;
  if (screen_) {
    screen_->changeOverlays([&](DayListOverlays& o) {
      // Replaces an earlier override of the same flat. A status of none keeps the row's own
      // status, so a choice of reminders alone leaves it showing.
      for (const QString& id : ids) o.statusOverrides.insert(id, {status, flags});
    });
    screen_->endSelection();
  }
  AppHaptics::commit();
  // The repository is taken before the wait, and the write is not routed through run: the overlay
  // already shows the outcome, and the failure message needs a retry of its own.
  const DayListRepository repo = c.read(dayListRepositoryProvider);
  std::exception_ptr error;
  try {
    auto awaiting14 = repo.setPlacesStatus(day, ids, status, flags);
    (void)co_await std::move(awaiting14);
  } catch (...) {
    error = std::current_exception();
  }
  // Removes only this edit's flats and leaves overrides on others alone. It is called after waits,
  // when the object or the screen may be gone, hence both tests.
  const auto dropOverrides = [&] {
    if (self && self->screen_)
      self->screen_->changeOverlays([&](DayListOverlays& o) {
        for (const QString& id : ids) o.statusOverrides.remove(id);
      });
  };
  if (error) {
    CrashReporting::report(QStringLiteral("day list bulk status"), error);
    // Dropping the overlay before the message puts the flats back to their stored values at once.
    dropOverrides();
    AppHaptics::failure();
    if (!self || !self->screen_) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    // The retry starts over with the full list of rows and shows the overlay again. The rows are
    // the ones captured at the first attempt, not a fresh reading.
    AppFeedback::failure(self->screen_, error, t.listStatusManyFailed(), {}, [self, rows, day, status, flags] {
      if (!self) return;
      [[maybe_unused]] auto again = self->statusOnce_.run([self, rows, day, status, flags]() -> QCoro::Task<void> {
        if (self) { auto awaiting15 = self->savePlacesStatus(rows, day, status, flags); co_await std::move(awaiting15); }
      });
    });
    co_return;
  }
  // The overlay stays until the new data is in. Dropping it right after the write would let the
  // rows fall back to the old status for a moment.
  invalidateDayListIn(c);
  auto awaiting16 = freshRead(c, flatDayStatusesProvider(day));
  co_await std::move(awaiting16);
  auto awaiting17 = freshRead(c, flatDayFlagsProvider(day));
  co_await std::move(awaiting17);
  auto awaiting18 = freshRead(c, dayAssignmentsProvider(day));
  co_await std::move(awaiting18);
  dropOverrides();
  if (!self || !self->screen_) co_return;
  AppFeedback::success(self->screen_, uiTexts(self->screen_).listStatusSetMany(ids.size()));
  // Assignment follows only once the status write has succeeded. A status brings in housekeepers;
  // a maintenance reminder alone looks for handymen only.
  if (status || flags.maintenance) {
    auto assigning = self->autoAssignMany(rows, day, flags, status.has_value());
    co_await std::move(assigning);
  }
}

// ---- people

QCoro::Task<std::optional<DayListEdits::People>> DayListEdits::assignPeople(QString label, std::function<void()> retry) {
  // None means that one of the two reads brought no answer or that the screen went away. Two empty
  // lists are a different, valid answer, which the callers meet with the "nobody to assign"
  // message.
  QPointer<DayListEdits> self(this);
  auto awaiting19 = readForTap(screen_, providers_, housekeepersProvider, label, {.retry = retry});
  const auto keepers = co_await std::move(awaiting19);
  if (!self || !keepers || !screen_) co_return std::nullopt;
  auto awaiting20 = readForTap(screen_, providers_, handymenProvider, label, {.retry = retry});
  const auto handy = co_await std::move(awaiting20);
  if (!self || !handy) co_return std::nullopt;
  co_return People{*keepers, *handy};
}

// Only the questions run inside assignOnce_; the write follows after the runner is done. The
// lambda puts its answer into shared storage, and when it ends early that stays empty and nothing
// is written.
QCoro::Task<void> DayListEdits::openAssignSheet(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  auto result = std::make_shared<std::optional<AssignResult>>();
  auto awaiting21 = assignOnce_.run([self, row, day, result]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto awaiting7 = self->assignPeople(QStringLiteral("day list assign sheet"), [self, row, day] {
      if (self) [[maybe_unused]] auto again = self->openAssignSheet(row, day);
    });
    const auto people = co_await std::move(awaiting7);
    if (!self || !people) co_return;
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, uiTexts(self->screen_).listNobodyToAssign());
      co_return;
    }
    QList<DayListRow> one;
    one.append(row);
    auto awaiting8 = showAssignSheet(self->screen_, one, uiTexts(self->screen_).listAssignWhoseRound(),
                                       people->first, people->second);
    *result = co_await std::move(awaiting8);
  });
  (void)co_await std::move(awaiting21);
  // An answer with only a note counts as empty and stops here, so a note is stored only along with
  // an added person.
  if (!self || !*result || (*result)->isEmpty()) co_return;
  auto awaiting22 = applyAssignments(row, day, **result);
  co_await std::move(awaiting22);
}

// Shared by the assign sheet and the automatic assignment. It returns true only when everything
// was written; a declined question gives false just like a failed write. With quiet set, the
// haptic is left out.
QCoro::Task<bool> DayListEdits::applyAssignments(DayListRow row, QDate day, AssignResult result, bool quiet) {
  QPointer<DayListEdits> self(this);
  auto awaiting23 = readForTap(screen_, providers_, profileProvider, QStringLiteral("day list assign"),
                                      {.retry = [self, row, day, result, quiet] {
                                        if (self) [[maybe_unused]] auto again = self->applyAssignments(row, day, result, quiet);
                                      }});
  const auto me = co_await std::move(awaiting23);
  if (!self || !me || !*me) co_return false;
  const bool adding = !result.housekeepersAdded.isEmpty() || !result.handymenAdded.isEmpty();
  // The past-day question belongs to adding. Taking people off a past day goes straight to the
  // removal question.
  if (adding) {
    auto awaiting24 = okForPast(day);
    const bool ok = co_await std::move(awaiting24);
    if (!self || !ok) co_return false;
  }
  const AppLocalizations& t = uiTexts(screen_);
  // autoAssign fills only the two added lists, so it never brings up this question.
  if (!result.removed.isEmpty()) {
    auto awaiting25 = showSheetConfirm(screen_, {.title = t.assignRemoveTitle(result.removed.size()),
                                                         .message = t.assignRemoveBody(),
                                                         .confirmLabel = t.commonRemove(),
                                                         .danger = true});
    const bool yes = co_await std::move(awaiting25);
    if (!self || !yes) co_return false;
  }
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  const QString flat = row.flat.id();
  auto awaiting26 = run(
      [rounds, jobs, result, adding, flat, day, quiet]() -> QCoro::Task<void> {
        // recordId is a job's id or a round place's id, and only the kind tells which, so the kind
        // has to pick the repository. Removals go one at a time, before the additions; the first
        // failure skips everything after it, and the earlier removals stand.
        for (const DayListAssignee& a : result.removed) {
          if (a.kind == AssigneeKind::maintenance) { auto awaiting9 = jobs.removeJob(a.recordId); co_await std::move(awaiting9); }
          else { auto awaiting10 = rounds.removeAssignmentFlat(a.recordId); co_await std::move(awaiting10); }
        }
        if (adding) {
          // Both kinds go in a single call, with the flat wrapped in a list of one. The note
          // travels with the additions and is not sent when there are only removals.
          auto adding = rounds.assignPlaces(day, QStringList(flat), result.housekeepersAdded, result.handymenAdded,
                                            result.jobNote);
          (void)co_await std::move(adding);
        }
        // Placed last in the action, so the haptic comes only after every write has succeeded.
        if (!quiet) AppHaptics::commit();
      },
      t.listAssignSaveFailed());
  co_return co_await std::move(awaiting26);
}

QCoro::Task<void> DayListEdits::openAssignManySheet(QList<DayListRow> rows, QString title, QDate day) {
  QPointer<DayListEdits> self(this);
  // The sheet, its title count and the plan all use this filtered list. The retry below passes the
  // unfiltered rows, so the filter is applied afresh.
  const QList<DayListRow> assignable = assignableRows(rows);
  if (assignable.isEmpty()) {
    AppFeedback::info(screen_, uiTexts(screen_).listNothingToAssignHere());
    co_return;
  }
  auto answer = std::make_shared<std::optional<AssignResult>>();
  // As with a single flat, the runner covers the questions only. The overlay, the write and the
  // rereads come after it.
  auto awaiting27 = assignOnce_.run([self, rows, title, day, assignable, answer]() -> QCoro::Task<void> {
    if (!self) co_return;
    auto awaiting12 = self->assignPeople(QStringLiteral("day list assign many"), [self, rows, title, day] {
      if (self) [[maybe_unused]] auto again = self->openAssignManySheet(rows, title, day);
    });
    const auto people = co_await std::move(awaiting12);
    if (!self || !people) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, t.listNobodyToAssign());
      co_return;
    }
    auto awaiting13 = showAssignSheet(self->screen_, assignable, t.listAssignManyTitle(assignable.size(), title),
                                       people->first, people->second);
    *answer = co_await std::move(awaiting13);
  });
  (void)co_await std::move(awaiting27);
  if (!self || !*answer || (*answer)->isEmpty()) co_return;
  const std::optional<AssignResult> result = *answer;
  // Mind the order: planBulkAssign takes handymen first, assignPlaces takes housekeepers first.
  // Both are QStringList, so a swap would compile and give people the wrong kind of work.
  const BulkAssignPlan plan = planBulkAssign(assignable, result->handymenAdded, result->housekeepersAdded);
  // With nothing new for any flat, the edit ends before the past-day question is asked.
  if (plan.isEmpty()) co_return;
  auto awaiting28 = okForPast(day);
  const bool ok = co_await std::move(awaiting28);
  if (!self || !ok) co_return;
  pobi::ProviderContainer& c = providers_;
  if (screen_) {
    // Sets the whole hash instead of adding to it, and dropAdded clears the whole hash. At most
    // one bulk assignment can therefore show its planned people at a time, unlike the status
    // overrides, which are kept by flat.
    screen_->changeOverlays([&](DayListOverlays& o) { o.addedAssignees = plan.additions; });
    screen_->endSelection();
  }
  AppHaptics::commit();
  const HousekeepingRepository repo = c.read(housekeepingRepositoryProvider);
  std::exception_ptr error;
  try {
    // Only the flats named in the plan are sent, but the full lists of chosen people go with them.
    auto awaiting29 = repo.assignPlaces(day, plan.flatIds, result->housekeepersAdded, result->handymenAdded, result->jobNote);
    (void)co_await std::move(awaiting29);
  } catch (...) {
    error = std::current_exception();
  }
  const auto dropAdded = [&] {
    if (self && self->screen_) self->screen_->changeOverlays([](DayListOverlays& o) { o.addedAssignees.clear(); });
  };
  if (error) {
    CrashReporting::report(QStringLiteral("day list bulk assign"), error);
    dropAdded();
    AppHaptics::failure();
    if (self && self->screen_) AppFeedback::error(self->screen_, uiTexts(self->screen_).listAssignSaveFailed());
    co_return;
  }
  invalidateDayListIn(c);
  // Both are needed before the planned people go: cleaners show through the rounds and handymen
  // through the jobs.
  auto awaiting30 = freshRead(c, dayAssignmentsProvider(day));
  co_await std::move(awaiting30);
  auto awaiting31 = freshRead(c, maintenanceDayProvider(day));
  co_await std::move(awaiting31);
  dropAdded();
  if (!self || !self->screen_) co_return;
  const QStringList chosen = result->housekeepersAdded + result->handymenAdded;
  // Names one person only. Housekeepers come first in the list, so with two housekeepers and a
  // handyman it is the first housekeeper, whatever the number of flats.
  AppFeedback::success(self->screen_, uiTexts(self->screen_).listAssignedMany(plan.flatIds.size(), self->nameOf(chosen.value(0))));
}

// ---- automatic assignment from the day's planned shifts

QCoro::Task<std::optional<std::pair<QList<PlannedShift>, QString>>> DayListEdits::dayShifts(QDate day) {
  // None says that the shifts could not be read. An empty list is a successful read of a day
  // without shifts, and the callers go on with it.
  QList<PlannedShift> shifts;
  try {
    auto reading = readNow(providers_, dayPlannedShiftsProvider(day));
    shifts = co_await std::move(reading);
  } catch (...) {
    // The manager set a status; not finding who covers the flat is not theirs to hear about.
    CrashReporting::report(QStringLiteral("auto-assign shifts"), std::current_exception());
    co_return std::nullopt;
  }
  const auto zone = providers_.read(orgTimezoneProvider);
  // The organisation's zone is used only when it was read without an error; a value that comes
  // along with an error gives way to OrgClock's zone.
  co_return std::pair(shifts, zone.hasValue() && !zone.hasError() ? zone.value() : OrgClock::timezone());
}

// One person is named, several are only counted. An empty list says nothing, so autoAssignMany can
// call this even when every write failed.
void DayListEdits::sayAutoAssigned(const QStringList& people) {
  if (!screen_ || people.isEmpty()) return;
  const AppLocalizations& t = uiTexts(screen_);
  AppFeedback::success(screen_, people.size() == 1 ? t.listAutoAssigned(nameOf(people.first()))
                                                   : t.listAutoAssignedMany(int(people.size())));
}

namespace {

// Gives the matching functions the people already on the flat in that kind. Cleaners and handymen
// are looked at apart, so the same person may be there as both.
QStringList peopleOf(const DayListRow& row, AssigneeKind kind) {
  QStringList out;
  for (const DayListAssignee& a : row.assignees)
    if (a.kind == kind) out << a.personId;
  return out;
}

}  // namespace

// Finds people from the planned shifts and adds them through applyAssignments. The row is the one
// the edit began with, so the people on it are those known at that time. When the shifts cannot be
// read, nothing is assigned and nothing is shown.
QCoro::Task<void> DayListEdits::autoAssign(DayListRow row, QDate day, bool housekeepers, DayFlags flags) {
  QPointer<DayListEdits> self(this);
  auto reading = dayShifts(day);
  const auto shifts = co_await std::move(reading);
  if (!self || !shifts) co_return;
  const auto& [planned, zone] = *shifts;
  AssignResult result;
  // False when only a reminder was switched on: such an edit may bring a handyman but leaves the
  // cleaners as they are.
  if (housekeepers)
    result.housekeepersAdded = autoAssignHousekeepers(peopleOf(row, AssigneeKind::cleaning), day, row.flat, planned, zone);
  result.handymenAdded = autoAssignHandymen(peopleOf(row, AssigneeKind::maintenance), day, flags, row.flat, planned, zone);
  if (result.housekeepersAdded.isEmpty() && result.handymenAdded.isEmpty()) co_return;
  auto applying = applyAssignments(row, day, result, true);
  const bool written = co_await std::move(applying);
  if (!self || !written) co_return;
  QStringList people = result.housekeepersAdded;
  // Somebody added in both kinds counts once, so the message names that person instead of
  // reporting two.
  for (const QString& id : result.handymenAdded)
    if (!people.contains(id)) people << id;
  sayAutoAssigned(people);
}

// Gathers flats that get exactly the same people and writes each group in one call. If flats 1 and
// 2 both get K and H while flat 3 gets only K, the keys are "K|H" and "K|" and two calls are made.
// No note is sent.
QCoro::Task<void> DayListEdits::autoAssignMany(QList<DayListRow> rows, QDate day, DayFlags flags, bool housekeepers) {
  QPointer<DayListEdits> self(this);
  auto reading = dayShifts(day);
  const auto shifts = co_await std::move(reading);
  if (!self || !shifts) co_return;
  const auto& [planned, zone] = *shifts;
  struct Group {
    QStringList housekeepers;
    QStringList handymen;
    QStringList flatIds;
  };
  QList<Group> groups;
  // Maps a key to an index in groups, which keeps the groups in the order in which they first
  // appear among the rows.
  QHash<QString, qsizetype> byKey;
  for (const DayListRow& row : rows) {
    QStringList keepers;
    if (housekeepers) keepers = autoAssignHousekeepers(peopleOf(row, AssigneeKind::cleaning), day, row.flat, planned, zone);
    QStringList handy;
    // A reminder the row already had counts as well as one just chosen, because the bulk choice
    // adds reminders and does not take any off.
    if (row.flags.maintenance || flags.maintenance)
      handy = autoAssignHandymen(peopleOf(row, AssigneeKind::maintenance), day, DayFlags{.maintenance = true}, row.flat,
                                 planned, zone);
    if (keepers.isEmpty() && handy.isEmpty()) continue;
    // Sorted first, so that the same people found in a different order still give the same key.
    keepers.sort();
    handy.sort();
    // The bar keeps the kinds apart: K as a housekeeper gives "K|", K as a handyman gives "|K".
    const QString key = keepers.join(QLatin1Char(',')) + QLatin1Char('|') + handy.join(QLatin1Char(','));
    if (!byKey.contains(key)) {
      byKey.insert(key, groups.size());
      groups.append({keepers, handy, {}});
    }
    groups[byKey.value(key)].flatIds << row.flat.id();
  }
  if (groups.isEmpty()) co_return;
  pobi::ProviderContainer& c = providers_;
  const HousekeepingRepository repo = c.read(housekeepingRepositoryProvider);
  QStringList assigned;
  bool failed = false;
  // Each group has its own catch, so a failed one does not stop those after it.
  for (const Group& g : groups) {
    try {
      auto writing = repo.assignPlaces(day, g.flatIds, g.housekeepers, g.handymen);
      (void)co_await std::move(writing);
      // Reached only when the group's write went through, so people from failed groups are not
      // announced.
      for (const QString& id : g.housekeepers + g.handymen)
        if (!assigned.contains(id)) assigned << id;
    } catch (...) {
      CrashReporting::report(QStringLiteral("day list bulk auto-assign"), std::current_exception());
      failed = true;
    }
  }
  invalidateDayListIn(c);
  if (!self || !self->screen_) co_return;
  // Both messages can appear after a partial failure: the error for the failed groups and the
  // success for the people who were added.
  if (failed) AppFeedback::error(self->screen_, uiTexts(self->screen_).listAssignSaveFailed());
  self->sayAutoAssigned(assigned);
}

// Used for people on flats and for building entries alike. Only kind and recordId matter for the
// write; the caller supplies the failure text and asks for confirmation beforehand.
QCoro::Task<bool> DayListEdits::removeAssignee(DayListAssignee assignee, QString failure) {
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  auto awaiting32 = run(
      [rounds, jobs, assignee]() -> QCoro::Task<void> {
        if (assignee.kind == AssigneeKind::maintenance) { auto awaiting14 = jobs.removeJob(assignee.recordId); co_await std::move(awaiting14); }
        else { auto awaiting15 = rounds.removeAssignmentFlat(assignee.recordId); co_await std::move(awaiting15); }
      },
      failure);
  co_return co_await std::move(awaiting32);
}

QCoro::Task<void> DayListEdits::assigneeMenu(DayListAssignee assignee, QDate day) {
  Q_UNUSED(day);
  // Removal works by recordId, and kPendingRecord is not the id of any round place or job, so the
  // menu does not open.
  if (assignee.recordId == kPendingRecord) co_return;
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("profile"), .label = t.commonViewProfile(), .glyph = LumoGlyph::person, .key = QStringLiteral("menu-profile")},
      {.value = QStringLiteral("remove"), .label = t.listRemoveFromFlat(), .glyph = LumoGlyph::close, .danger = true,
       .key = QStringLiteral("menu-remove")}};
  auto awaiting33 = showSheetMenu(screen_, std::move(entries), nameOf(assignee.personId));
  const std::optional<QString> picked = co_await std::move(awaiting33);
  if (!self || !picked) co_return;
  // Every pick other than "profile" runs on into the removal question. A further menu entry needs
  // its own branch before that point.
  if (*picked == QLatin1String("profile")) {
    auto awaiting34 = openPersonProfile(screen_, providers_, assignee.personId);
    co_await std::move(awaiting34);
    co_return;
  }
  auto awaiting35 = showSheetConfirm(screen_, {.title = t.listRemoveFromFlat(),
                                                       .message = t.listRemoveAssigneeBody(),
                                                       .confirmLabel = t.commonRemove(),
                                                       .danger = true});
  const bool yes = co_await std::move(awaiting35);
  if (!self || !yes) co_return;
  auto awaiting36 = removeAssignee(assignee, uiTexts(screen_).dayRemoveFlatFailed());
  co_await std::move(awaiting36);
}

// ---- clearing, checks, rounds

QCoro::Task<void> DayListEdits::removeSelected(QList<DayListRow> rows, QDate day) {
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  // Flats where work has started are set aside here. If no others are left, the message names the
  // kept flats and no question is asked.
  const ClearSplit split = splitForClearing(rows);
  if (split.toClear.isEmpty()) {
    AppFeedback::info(screen_, t.listClearKept(flatNamesOf(split.kept).join(QStringLiteral(", "))));
    co_return;
  }
  auto awaiting37 = okForPast(day);
  const bool ok = co_await std::move(awaiting37);
  if (!self || !ok) co_return;
  auto awaiting38 = showSheetConfirm(screen_, {.title = t.listClearDayTitle(split.toClear.size()),
                                                       .message = t.listClearDayBody(),
                                                       .confirmLabel = t.commonRemove(),
                                                       .danger = true});
  const bool yes = co_await std::move(awaiting38);
  if (!self || !yes) co_return;
  const QStringList ids = flatIdsOf(split.toClear);
  pobi::ProviderContainer& c = providers_;
  // Shown only after both questions got a yes. Cleared flats appear with everything but the flat
  // itself gone.
  screen_->changeOverlays([&](DayListOverlays& o) {
    for (const QString& id : ids) o.clearedFlats.insert(id);
  });
  screen_->endSelection();
  AppHaptics::commit();
  const DayListRepository repo = c.read(dayListRepositoryProvider);
  // Holds a value exactly when error is empty, so the dereferences after the error branch rest on
  // that branch returning.
  std::optional<ClearedPlaces> cleared;
  std::exception_ptr error;
  try {
    auto awaiting39 = repo.clearPlaces(day, ids);
    cleared = co_await std::move(awaiting39);
  } catch (...) {
    error = std::current_exception();
  }
  // Takes out only the flats of this run. On a failure their people, status and reminders show
  // again straight away.
  const auto dropCleared = [&] {
    if (self && self->screen_)
      self->screen_->changeOverlays([&](DayListOverlays& o) {
        for (const QString& id : ids) o.clearedFlats.remove(id);
      });
  };
  if (error) {
    CrashReporting::report(QStringLiteral("day list clear day"), error);
    dropCleared();
    AppHaptics::failure();
    if (self && self->screen_) AppFeedback::error(self->screen_, uiTexts(self->screen_).listClearFailed());
    co_return;
  }
  invalidateDayListIn(c);
  // The overlay hides people, status, arrival time and reminders together, so each of these
  // sources is read again before it goes. Skipping one could let its old value show up briefly.
  auto awaiting40 = freshRead(c, dayAssignmentsProvider(day));
  co_await std::move(awaiting40);
  auto awaiting41 = freshRead(c, maintenanceDayProvider(day));
  co_await std::move(awaiting41);
  auto awaiting42 = freshRead(c, flatDayStatusesProvider(day));
  co_await std::move(awaiting42);
  auto awaiting43 = freshRead(c, flatDayEtasProvider(day));
  co_await std::move(awaiting43);
  auto awaiting44 = freshRead(c, flatDayFlagsProvider(day));
  co_await std::move(awaiting44);
  dropCleared();
  if (!self || !self->screen_) co_return;
  const AppLocalizations& tt = uiTexts(self->screen_);
  QString message = tt.listClearedMany(cleared->cleared);
  // Joins the flats set aside before the write with those the repository reports as kept. With
  // five selected, two already started and one more kept by the repository, the message counts two
  // cleared and names three kept.
  const QStringList kept = flatNamesOf(split.kept) + cleared->kept;
  if (!kept.isEmpty()) message += QStringLiteral(" · ") + tt.listClearKept(kept.join(QStringLiteral(", ")));
  AppFeedback::success(self->screen_, message);
}

// Opens the check sheet for a row's cleanings. Anything not there stops it without a message: the
// profile, something to check, the day's rounds, or the place itself.
QCoro::Task<void> DayListEdits::check(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  const std::optional<Profile> me = profileNow();
  if (!me) co_return;
  const std::optional<CheckTargets> targets = checkTargets(row, *me);
  if (!targets) co_return;
  const auto rounds = providers_.read(dayAssignmentsProvider(day));
  if (!rounds.hasValue()) co_return;
  std::optional<AssignmentFlat> place;
  QString keeper;
  for (const DailyAssignment& round : rounds.value())
    for (const AssignmentFlat& f : round.flats)
      if (f.id == targets->recordIds.first()) {
        place = f;
        keeper = round.housekeeperId;
      }
  if (!place) co_return;
  const auto people = providers_.read(orgProfilesProvider);
  const Profile* worker = people.valueOrNull() ? people.valueOrNull()->find(keeper) : nullptr;
  const QStringList ids = targets->recordIds;
  auto awaiting45 = showCheckCleanSheet(
      screen_, providers_, *place, ids, worker ? std::optional<QString>(worker->displayName()) : std::nullopt,
      targets->maySign, [self, ids](std::optional<FlatCheck> pending) {
        // The sheet calls this with a check to show it on every covered cleaning and with none to
        // take it away again. Either can come late, so the object and the screen are tested each
        // time.
        if (!self || !self->screen_) return;
        self->screen_->changeOverlays([&](DayListOverlays& o) {
          for (const QString& id : ids) {
            if (pending) o.pendingChecks.insert(id, *pending);
            else o.pendingChecks.remove(id);
          }
        });
      });
  const bool saved = co_await std::move(awaiting45);
  // This save does not go through run, so run's invalidation does not happen either; the changed
  // table is announced here instead. The pending check is left in the overlay, and
  // dropConfirmedChecks is the rule that takes it out once the rounds carry one.
  if (self && saved) written(QStringLiteral("assignment_flats"), providers_);
}

QCoro::Task<void> DayListEdits::openRound(DayListAssignee assignee, QDate day) {
  // Nothing opens for an assignee without a stored record, or when no maker for the flat's page
  // has been set.
  if (assignee.recordId == kPendingRecord || !screen_ || !dayListFlatScreenMaker()) co_return;
  QPointer<DayListEdits> self(this);
  auto awaiting46 = pushPage(screen_, dayListFlatScreenMaker()(providers_, assignee.recordId), &AppLocalizations::tileList);
  (void)co_await std::move(awaiting46);
  // Work may have been changed on the opened page, so the rounds of that day are marked for
  // another read.
  if (self) providers_.invalidate(dayAssignmentsProvider(day));
}

// Shows the new order at once, stores it and rereads the flats. The result of run is not needed,
// since the pending order ends the same way after success and failure.
QCoro::Task<void> DayListEdits::saveOrder(QStringList flatIds) {
  QPointer<DayListEdits> self(this);
  pobi::ProviderContainer& c = providers_;
  if (screen_) screen_->setPendingOrder(flatIds);
  const HousekeepingRepository repo = c.read(housekeepingRepositoryProvider);
  auto awaiting47 = run([repo, flatIds]() -> QCoro::Task<void> { auto awaiting16 = repo.reorderFlatList(flatIds); co_await std::move(awaiting16); },
                     uiTexts(screen_).listOrderSaveFailed());
  (void)co_await std::move(awaiting47);
  // The order is the flats' own.
  written(QStringLiteral("flats"), c);
  // Waiting here keeps the pending order up until the flats have been read again; without it the
  // list could jump back to the old order for a moment.
  auto awaiting48 = freshRead(c, flatsProvider);
  co_await std::move(awaiting48);
  // The stored order shows again: the new one, or the old one after a refusal.
  if (self && self->screen_) self->screen_->setPendingOrder(std::nullopt);
}

// ---- building entries

int DayListEdits::roundLength(QDate day, const QString& personId) const {
  // Gives the position for a place appended to the person's round. With three places there,
  // counted from 0, the answer is 3. Rounds that are not loaded and a person without a round both
  // give 0.
  const auto rounds = providers_.read(dayAssignmentsProvider(day));
  if (!rounds.hasValue()) return 0;
  for (const DailyAssignment& round : rounds.value())
    if (round.housekeeperId == personId) return int(round.flats.size());
  return 0;
}

// Asks for the person, then for the building, inside addBuildingOnce_, and writes once the runner
// is done. The retry begins the whole sequence again, not just the read that failed.
QCoro::Task<void> DayListEdits::addBuilding(QDate day) {
  QPointer<DayListEdits> self(this);
  // Filled in one go after the last question, so leaving at any earlier step gives no pick at all
  // instead of half of one.
  struct Pick {
    Profile me;
    AssigneeKind kind;
    QString personId;
    FlatOption building;
  };
  auto pick = std::make_shared<std::optional<Pick>>();
  const auto retry = [self, day] {
    if (self) [[maybe_unused]] auto again = self->addBuilding(day);
  };
  auto awaiting49 = addBuildingOnce_.run([self, day, pick, retry]() -> QCoro::Task<void> {
    if (!self) co_return;
    const QString label = QStringLiteral("day list add building");
    auto awaiting17 = readForTap(self->screen_, self->providers_, profileProvider, label, {.retry = retry});
    const auto me = co_await std::move(awaiting17);
    if (!self || !me || !*me) co_return;
    auto awaiting18 = self->assignPeople(label, retry);
    const auto people = co_await std::move(awaiting18);
    if (!self || !people) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, t.listNobodyToAssign());
      co_return;
    }
    // A person who is both housekeeper and handyman appears twice. The prefix keeps the two ids
    // apart and carries the chosen kind back through the picker, which returns only a string.
    std::vector<GlassPerson> choices;
    for (const Profile& p : people->first)
      choices.push_back({.id = QStringLiteral("cleaning:") + p.id(), .name = p.displayName(), .profile = p,
                         .line = t.roleHousekeeper()});
    for (const Profile& p : people->second)
      choices.push_back({.id = QStringLiteral("maintenance:") + p.id(), .name = p.displayName(), .profile = p,
                         .line = t.roleHandyman()});
    auto awaiting19 = showGlassPersonPicker(self->screen_, t.listAddBuilding(), std::move(choices), t.listAddBuildingWho());
        const std::optional<QString> picked =
        co_await std::move(awaiting19);
    if (!self || !picked) co_return;
    const AssigneeKind kind = picked->startsWith(QLatin1String("cleaning:")) ? AssigneeKind::cleaning : AssigneeKind::maintenance;
    // Takes everything after the first colon, so an id that holds a colon itself stays whole:
    // "maintenance:a:b" gives "a:b".
    const QString personId = picked->section(QLatin1Char(':'), 1);
    auto awaiting20 = readForTap(self->screen_, self->providers_, flatOptionsProvider(FlatOptionKind::building),
                                               label, {.retry = retry});
    const auto buildings = co_await std::move(awaiting20);
    if (!self || !buildings) co_return;
    // Buildings already on that person's day are not offered again.
    QSet<QString> taken;
    if (kind == AssigneeKind::cleaning) {
      // If the rounds are not loaded, the fallback is an empty list and no building is held back.
      const auto rounds = self->providers_.read(dayAssignmentsProvider(day));
      for (const DailyAssignment& round : rounds.valueOr({}))
        if (round.housekeeperId == personId)
          for (const AssignmentFlat& f : round.flats)
            if (f.buildingOptionId) taken.insert(*f.buildingOptionId);
    } else {
      const auto jobs = self->providers_.read(maintenanceDayProvider(day));
      for (const MaintenanceJob& job : jobs.valueOr({}))
        if (job.handymanId == personId && job.buildingOptionId) taken.insert(*job.buildingOptionId);
    }
    std::vector<SheetMenuEntry<QString>> entries;
    // The menu returns only an id; this hash leads back to the full option for the pick.
    QHash<QString, FlatOption> byId;
    for (const FlatOption& b : *buildings) {
      // Inactive buildings are passed over, as are those found above. If that leaves none, a
      // message takes the place of an empty menu.
      if (!b.active || taken.contains(b.id)) continue;
      byId.insert(b.id, b);
      entries.push_back({.value = b.id, .label = b.label, .glyph = LumoGlyph::buildingTall,
                         .key = QStringLiteral("add-building-") + b.id});
    }
    if (entries.empty()) {
      AppFeedback::info(self->screen_, t.listAddBuildingNone());
      co_return;
    }
    auto awaiting21 = showSheetMenu(self->screen_, std::move(entries), t.listAddBuilding());
    const std::optional<QString> building = co_await std::move(awaiting21);
    if (!self || !building) co_return;
    *pick = Pick{**me, kind, personId, byId.value(*building)};
  });
  (void)co_await std::move(awaiting49);
  if (!self || !*pick) co_return;
  const Pick chosen = **pick;
  const AppLocalizations& t = uiTexts(screen_);
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  // Names one intended job by day, person and building, so that a repeated attempt can find the id
  // made for the first one.
  const QString key = dayKey(day) + QStringLiteral("|%1|%2").arg(chosen.personId, chosen.building.id);
  QString jobId;
  if (chosen.kind == AssigneeKind::maintenance) {
    // A failed attempt leaves its id in newJobIds_, so trying the same job again sends the same id
    // instead of a new one. Rounds need no such id, and for them jobId stays empty.
    jobId = newJobIds_.value(key);
    if (jobId.isEmpty()) newJobIds_.insert(key, jobId = newUuid());
  }
  // Read before the write starts, from the rounds loaded at that time.
  const int position = roundLength(day, chosen.personId);
  auto awaiting50 = run(
      [rounds, jobs, chosen, day, jobId, position]() -> QCoro::Task<void> {
        if (chosen.kind == AssigneeKind::cleaning) {
          // The round has to come first, because the place is added by the round's id. If the
          // second write fails, the first one is not undone here.
          auto awaiting22 = rounds.ensureAssignment(chosen.me.id(), day, chosen.personId, chosen.me.orgId());
          const QString round = co_await std::move(awaiting22);
          auto awaiting23 = rounds.addFlatToAssignment(round, position, PlaceToAdd{.buildingOptionId = chosen.building.id});
          co_await std::move(awaiting23);
        } else {
          auto awaiting24 = jobs.assign(NewJob{.id = jobId, .day = day, .handymanId = chosen.personId,
                                            .buildingOptionId = chosen.building.id});
          (void)co_await std::move(awaiting24);
        }
      },
      t.listAssignSaveFailed());
  const bool ok = co_await std::move(awaiting50);
  if (!self) co_return;
  // Once stored, the id must not be used again: adding the same building for the same person later
  // is a new job.
  if (ok) newJobIds_.remove(key);
  if (ok && screen_) AppFeedback::success(screen_, uiTexts(screen_).listAddBuildingAdded());
}

// Asks first, with a text that depends on whether a cleaning or a job goes, and then removes the
// entry as if it were a person on a flat.
QCoro::Task<void> DayListEdits::removeBuildingEntry(BuildingEntry entry, QString label, QDate day) {
  Q_UNUSED(day);
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  auto awaiting51 = showSheetConfirm(
      screen_, {.title = t.dayRemoveFlatTitle(label),
                .message = entry.kind == AssigneeKind::cleaning ? t.dayRemoveFlatBody() : t.dayRemoveEntryJobBody(),
                .confirmLabel = t.commonRemove(),
                .cancelLabel = t.commonCancel(),
                .danger = true});
  const bool yes = co_await std::move(awaiting51);
  if (!self || !yes) co_return;
  // Only these three fields are set; the others keep their defaults, which removeAssignee does not
  // read.
  auto awaiting52 = removeAssignee({.personId = entry.personId, .kind = entry.kind, .recordId = entry.recordId},
                          uiTexts(screen_).listAssignSaveFailed());
  co_await std::move(awaiting52);
}

// Offers the same two choices as the menu of a person on a flat. No question is asked here,
// because removeBuildingEntry asks it, and as there, whatever is not "profile" leads to removal.
QCoro::Task<void> DayListEdits::buildingEntryMenu(BuildingEntry entry, QDate day) {
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("profile"), .label = t.commonViewProfile(), .glyph = LumoGlyph::person, .key = QStringLiteral("menu-profile")},
      {.value = QStringLiteral("remove"), .label = t.listRemoveFromBuilding(), .glyph = LumoGlyph::close, .danger = true,
       .key = QStringLiteral("menu-remove")}};
  auto awaiting53 = showSheetMenu(screen_, std::move(entries), nameOf(entry.personId));
  const std::optional<QString> picked = co_await std::move(awaiting53);
  if (!self || !picked) co_return;
  if (*picked == QLatin1String("profile")) { auto awaiting54 = openPersonProfile(screen_, providers_, entry.personId); co_await std::move(awaiting54); }
  else { auto awaiting55 = removeBuildingEntry(entry, entry.label, day); co_await std::move(awaiting55); }
}

}  // namespace app
