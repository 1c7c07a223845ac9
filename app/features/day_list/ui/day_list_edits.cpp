#include "app/features/day_list/ui/day_list_edits.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/prompts/past_date_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/util/failure_reason.h"
#include "app/core/util/uuid.h"
#include "app/features/day_list/data/day_list_providers.h"
#include "app/features/day_list/logic/bulk_assign.h"
#include "app/features/day_list/ui/status_sheet.h"
#include "app/features/day_list/ui/widgets/assign_sheet.h"
#include "app/features/day_list/ui/widgets/eta_time_sheet.h"
#include "app/features/housekeeping/data/housekeeping_providers.h"
#include "app/features/housekeeping/data/round_refusal.h"
#include "app/features/housekeeping/ui/screens/assignment_flat_screen.h"
#include "app/features/housekeeping/ui/widgets/check_clean.h"
#include "app/features/maintenance/data/maintenance_providers.h"
#include "app/features/maintenance/data/maintenance_repository.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/l10n/app_localizations.h"

namespace app {

namespace {

// Waits for a read of the day's data; a failed read only ends the wait.
template <typename P>
QCoro::Task<void> fresh(pobi::ProviderContainer& c, P provider) {
  try {
    (void)co_await c.future(provider);
  } catch (...) {
  }
}

QStringList idsOf(const QList<DayListRow>& rows) {
  QStringList out;
  for (const DayListRow& r : rows) out << r.flat.id();
  return out;
}

QStringList namesOf(const QList<DayListRow>& rows) {
  QStringList out;
  for (const DayListRow& r : rows) out << r.flat.name();
  return out;
}

}  // namespace

DayListEdits::DayListEdits(DayListScreen* screen, pobi::ProviderContainer& providers)
    : QObject(screen), screen_(screen), providers_(providers) {}

DayListScreen::Actions DayListEdits::actions() {
  // Each action starts its own run; the task is not awaited by the caller.
  DayListScreen::Actions a;
  a.openStatusSheet = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = openStatusSheet(r, d); };
  a.setEta = [this](const DayListRow& r, QDate d) { [[maybe_unused]] auto t = pickEta(r, d); };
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

std::optional<Profile> DayListEdits::profileNow() const {
  const auto me = providers_.read(profileProvider);
  if (!me.hasValue() || !me.value()) return std::nullopt;
  return *me.value();
}

QString DayListEdits::nameOf(const QString& personId) const {
  const auto people = providers_.read(orgProfilesProvider);
  const Profile* p = people.valueOrNull() ? people.valueOrNull()->find(personId) : nullptr;
  return personName(p, uiTexts(screen_).commonSomeone());
}

// ---- the write runner and the past-day guard

QCoro::Task<bool> DayListEdits::run(std::function<QCoro::Task<void>()> action, QString failure) {
  QPointer<DayListEdits> self(this);
  pobi::ProviderContainer& c = providers_;
  if (screen_) screen_->setBusy(true);
  std::exception_ptr error;
  try {
    co_await action();
  } catch (...) {
    error = std::current_exception();
  }
  invalidateDayListIn(c);
  const QPointer<DayListScreen> screen = self ? self->screen_ : nullptr;
  if (screen) screen->setBusy(false);
  if (!error) co_return true;
  if (isFlatInProgressRefusal(error)) {
    if (screen) AppFeedback::info(screen, uiTexts(screen).roundFlatInProgress());
    co_return false;
  }
  CrashReporting::report(QStringLiteral("day list write"), error);
  if (screen) {
    const AppLocalizations& t = uiTexts(screen);
    AppFeedback::error(screen, failure, std::nullopt, looksOffline(error) ? t.failCheckSignal() : failureReason(t, error));
  }
  co_return false;
}

QCoro::Task<bool> DayListEdits::okForPast(QDate day) {
  if (pastOkDay_ == day) co_return true;
  QPointer<DayListEdits> self(this);
  const auto today = providers_.read(orgTodayProvider);
  const std::optional<QDate> now = today.hasValue() ? std::optional(today.value()) : std::nullopt;
  const bool ok = co_await confirmPastDate(screen_, day, now);
  if (!self) co_return false;
  if (ok) pastOkDay_ = day;
  co_return ok;
}

// ---- statuses, reminders, arrival times

QCoro::Task<void> DayListEdits::openStatusSheet(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  const std::optional<StatusChoice> choice = co_await showStatusSheet(screen_, row, std::nullopt, day);
  if (!self || !choice) co_return;
  DayFlags kept = row.flags;
  if (choice->flags != row.flags) {
    const bool written = co_await setFlags(row, day, choice->flags);
    if (!self) co_return;
    if (written) kept = choice->flags;
  }
  if (choice->status != row.status) {
    co_await setStatus(row, day, choice->status, kept);
    if (!self) co_return;
  }
  // With no planned shifts there is nobody who covers the flat automatically, so a new status or
  // maintenance reminder assigns nobody here.
}

QCoro::Task<bool> DayListEdits::setFlags(DayListRow row, QDate day, DayFlags flags) {
  const std::optional<Profile> me = profileNow();
  if (!me || me->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = me->orgId();
  const QString flat = row.flat.id();
  co_return co_await run([repo, org, flat, day, flags]() -> QCoro::Task<void> { co_await repo.setFlags(org, flat, day, flags); },
                         uiTexts(screen_).listStatusSaveFailed());
}

QCoro::Task<bool> DayListEdits::setStatus(DayListRow row, QDate day, std::optional<DayStatus> status, DayFlags flags) {
  QPointer<DayListEdits> self(this);
  Q_UNUSED(flags);
  const auto me = co_await readForTap(screen_, providers_, profileProvider, QStringLiteral("day list status"),
                                      {.retry = [self, row, day, status, flags] {
                                        if (self) [[maybe_unused]] auto again = self->setStatus(row, day, status, flags);
                                      }});
  if (!self || !me || !*me || (*me)->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = (*me)->orgId();
  const QString flat = row.flat.id();
  co_return co_await run(
      [repo, org, flat, day, status]() -> QCoro::Task<void> { co_await repo.setStatus(org, flat, day, status); },
      uiTexts(screen_).listStatusSaveFailed());
}

QCoro::Task<void> DayListEdits::pickEta(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  const std::optional<QTime> picked = co_await showEtaTimeSheet(screen_, row.eta);
  if (!self || !picked) co_return;
  AppHaptics::tick();
  co_await setEta(row, day, picked);
}

QCoro::Task<bool> DayListEdits::setEta(DayListRow row, QDate day, std::optional<QTime> eta) {
  const std::optional<Profile> me = profileNow();
  if (!me || me->orgId().isEmpty()) co_return false;
  const DayListRepository repo = providers_.read(dayListRepositoryProvider);
  const QString org = me->orgId();
  const QString flat = row.flat.id();
  co_return co_await run([repo, org, flat, day, eta]() -> QCoro::Task<void> { co_await repo.setEta(org, flat, day, eta); },
                         uiTexts(screen_).etaSaveFailed());
}

QCoro::Task<void> DayListEdits::setStatusMany(QList<DayListRow> rows, QDate day) {
  if (rows.isEmpty()) co_return;
  QPointer<DayListEdits> self(this);
  (void)co_await statusOnce_.run([self, rows, day]() -> QCoro::Task<void> {
    if (!self) co_return;
    const std::optional<StatusChoice> choice = co_await showStatusSheet(self->screen_, std::nullopt, rows, day);
    if (!self || !choice) co_return;
    if (!choice->status && !choice->flags.any()) co_return;
    if (choice->status) {
      const bool ok = co_await self->okForPast(day);
      if (!self || !ok) co_return;
    }
    co_await self->savePlacesStatus(rows, day, choice->status, choice->flags);
  });
}

QCoro::Task<void> DayListEdits::savePlacesStatus(QList<DayListRow> rows, QDate day, std::optional<DayStatus> status,
                                                 DayFlags flags) {
  QPointer<DayListEdits> self(this);
  const QStringList ids = idsOf(rows);
  pobi::ProviderContainer& c = providers_;
  if (screen_) {
    screen_->changeOverlays([&](DayListOverlays& o) {
      for (const QString& id : ids) o.statusOverrides.insert(id, {status, flags});
    });
    screen_->endSelection();
  }
  AppHaptics::commit();
  const DayListRepository repo = c.read(dayListRepositoryProvider);
  std::exception_ptr error;
  try {
    (void)co_await repo.setPlacesStatus(day, ids, status, flags);
  } catch (...) {
    error = std::current_exception();
  }
  const auto dropOverrides = [&] {
    if (self && self->screen_)
      self->screen_->changeOverlays([&](DayListOverlays& o) {
        for (const QString& id : ids) o.statusOverrides.remove(id);
      });
  };
  if (error) {
    CrashReporting::report(QStringLiteral("day list bulk status"), error);
    dropOverrides();
    AppHaptics::failure();
    if (!self || !self->screen_) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    AppFeedback::failure(self->screen_, error, t.listStatusManyFailed(), {}, [self, rows, day, status, flags] {
      if (!self) return;
      [[maybe_unused]] auto again = self->statusOnce_.run([self, rows, day, status, flags]() -> QCoro::Task<void> {
        if (self) co_await self->savePlacesStatus(rows, day, status, flags);
      });
    });
    co_return;
  }
  invalidateDayListIn(c);
  co_await fresh(c, flatDayStatusesProvider(day));
  co_await fresh(c, flatDayFlagsProvider(day));
  co_await fresh(c, dayAssignmentsProvider(day));
  dropOverrides();
  if (self && self->screen_) AppFeedback::success(self->screen_, uiTexts(self->screen_).listStatusSetMany(ids.size()));
}

// ---- people

QCoro::Task<std::optional<DayListEdits::People>> DayListEdits::assignPeople(QString label, std::function<void()> retry) {
  QPointer<DayListEdits> self(this);
  const auto keepers = co_await readForTap(screen_, providers_, housekeepersProvider, label, {.retry = retry});
  if (!self || !keepers || !screen_) co_return std::nullopt;
  const auto handy = co_await readForTap(screen_, providers_, handymenProvider, label, {.retry = retry});
  if (!self || !handy) co_return std::nullopt;
  co_return People{*keepers, *handy};
}

QCoro::Task<void> DayListEdits::openAssignSheet(DayListRow row, QDate day) {
  QPointer<DayListEdits> self(this);
  auto result = std::make_shared<std::optional<AssignResult>>();
  (void)co_await assignOnce_.run([self, row, day, result]() -> QCoro::Task<void> {
    if (!self) co_return;
    const auto people = co_await self->assignPeople(QStringLiteral("day list assign sheet"), [self, row, day] {
      if (self) [[maybe_unused]] auto again = self->openAssignSheet(row, day);
    });
    if (!self || !people) co_return;
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, uiTexts(self->screen_).listNobodyToAssign());
      co_return;
    }
    QList<DayListRow> one;
    one.append(row);
    *result = co_await showAssignSheet(self->screen_, one, uiTexts(self->screen_).listAssignWhoseRound(),
                                       people->first, people->second);
  });
  if (!self || !*result || (*result)->isEmpty()) co_return;
  co_await applyAssignments(row, day, **result);
}

QCoro::Task<bool> DayListEdits::applyAssignments(DayListRow row, QDate day, AssignResult result, bool quiet) {
  QPointer<DayListEdits> self(this);
  const auto me = co_await readForTap(screen_, providers_, profileProvider, QStringLiteral("day list assign"),
                                      {.retry = [self, row, day, result, quiet] {
                                        if (self) [[maybe_unused]] auto again = self->applyAssignments(row, day, result, quiet);
                                      }});
  if (!self || !me || !*me) co_return false;
  const bool adding = !result.housekeepersAdded.isEmpty() || !result.handymenAdded.isEmpty();
  if (adding) {
    const bool ok = co_await okForPast(day);
    if (!self || !ok) co_return false;
  }
  const AppLocalizations& t = uiTexts(screen_);
  if (!result.removed.isEmpty()) {
    const bool yes = co_await showSheetConfirm(screen_, {.title = t.assignRemoveTitle(result.removed.size()),
                                                         .message = t.assignRemoveBody(),
                                                         .confirmLabel = t.commonRemove(),
                                                         .danger = true});
    if (!self || !yes) co_return false;
  }
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  const QString flat = row.flat.id();
  co_return co_await run(
      [rounds, jobs, result, adding, flat, day, quiet]() -> QCoro::Task<void> {
        for (const DayListAssignee& a : result.removed) {
          if (a.kind == AssigneeKind::maintenance) co_await jobs.removeJob(a.recordId);
          else co_await rounds.removeAssignmentFlat(a.recordId);
        }
        if (adding)
          (void)co_await rounds.assignPlaces(day, QStringList(flat), result.housekeepersAdded, result.handymenAdded, result.jobNote);
        if (!quiet) AppHaptics::commit();
      },
      t.listAssignSaveFailed());
}

QCoro::Task<void> DayListEdits::openAssignManySheet(QList<DayListRow> rows, QString title, QDate day) {
  QPointer<DayListEdits> self(this);
  const QList<DayListRow> assignable = assignableRows(rows);
  if (assignable.isEmpty()) {
    AppFeedback::info(screen_, uiTexts(screen_).listNothingToAssignHere());
    co_return;
  }
  auto answer = std::make_shared<std::optional<AssignResult>>();
  (void)co_await assignOnce_.run([self, rows, title, day, assignable, answer]() -> QCoro::Task<void> {
    if (!self) co_return;
    const auto people = co_await self->assignPeople(QStringLiteral("day list assign many"), [self, rows, title, day] {
      if (self) [[maybe_unused]] auto again = self->openAssignManySheet(rows, title, day);
    });
    if (!self || !people) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, t.listNobodyToAssign());
      co_return;
    }
    *answer = co_await showAssignSheet(self->screen_, assignable, t.listAssignManyTitle(assignable.size(), title),
                                       people->first, people->second);
  });
  if (!self || !*answer || (*answer)->isEmpty()) co_return;
  const std::optional<AssignResult> result = *answer;
  const BulkAssignPlan plan = planBulkAssign(assignable, result->handymenAdded, result->housekeepersAdded);
  if (plan.isEmpty()) co_return;
  const bool ok = co_await okForPast(day);
  if (!self || !ok) co_return;
  pobi::ProviderContainer& c = providers_;
  if (screen_) {
    screen_->changeOverlays([&](DayListOverlays& o) { o.addedAssignees = plan.additions; });
    screen_->endSelection();
  }
  AppHaptics::commit();
  const HousekeepingRepository repo = c.read(housekeepingRepositoryProvider);
  std::exception_ptr error;
  try {
    (void)co_await repo.assignPlaces(day, plan.flatIds, result->housekeepersAdded, result->handymenAdded, result->jobNote);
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
  co_await fresh(c, dayAssignmentsProvider(day));
  co_await fresh(c, maintenanceDayProvider(day));
  dropAdded();
  if (!self || !self->screen_) co_return;
  const QStringList chosen = result->housekeepersAdded + result->handymenAdded;
  AppFeedback::success(self->screen_, uiTexts(self->screen_).listAssignedMany(plan.flatIds.size(), self->nameOf(chosen.value(0))));
}

QCoro::Task<bool> DayListEdits::removeAssignee(DayListAssignee assignee, QString failure) {
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  co_return co_await run(
      [rounds, jobs, assignee]() -> QCoro::Task<void> {
        if (assignee.kind == AssigneeKind::maintenance) co_await jobs.removeJob(assignee.recordId);
        else co_await rounds.removeAssignmentFlat(assignee.recordId);
      },
      failure);
}

QCoro::Task<void> DayListEdits::assigneeMenu(DayListAssignee assignee, QDate day) {
  Q_UNUSED(day);
  if (assignee.recordId == kPendingRecord) co_return;
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("profile"), .label = t.commonViewProfile(), .glyph = LumoGlyph::person, .key = QStringLiteral("menu-profile")},
      {.value = QStringLiteral("remove"), .label = t.listRemoveFromFlat(), .glyph = LumoGlyph::close, .danger = true,
       .key = QStringLiteral("menu-remove")}};
  const std::optional<QString> picked = co_await showSheetMenu(screen_, std::move(entries), nameOf(assignee.personId));
  if (!self || !picked) co_return;
  if (*picked == QLatin1String("profile")) {
    co_await openPersonProfile(screen_, providers_, assignee.personId);
    co_return;
  }
  const bool yes = co_await showSheetConfirm(screen_, {.title = t.listRemoveFromFlat(),
                                                       .message = t.listRemoveAssigneeBody(),
                                                       .confirmLabel = t.commonRemove(),
                                                       .danger = true});
  if (!self || !yes) co_return;
  co_await removeAssignee(assignee, uiTexts(screen_).dayRemoveFlatFailed());
}

// ---- clearing, checks, rounds

QCoro::Task<void> DayListEdits::removeSelected(QList<DayListRow> rows, QDate day) {
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  const ClearSplit split = splitForClearing(rows);
  if (split.toClear.isEmpty()) {
    AppFeedback::info(screen_, t.listClearKept(namesOf(split.kept).join(QStringLiteral(", "))));
    co_return;
  }
  const bool ok = co_await okForPast(day);
  if (!self || !ok) co_return;
  const bool yes = co_await showSheetConfirm(screen_, {.title = t.listClearDayTitle(split.toClear.size()),
                                                       .message = t.listClearDayBody(),
                                                       .confirmLabel = t.commonRemove(),
                                                       .danger = true});
  if (!self || !yes) co_return;
  const QStringList ids = idsOf(split.toClear);
  pobi::ProviderContainer& c = providers_;
  screen_->changeOverlays([&](DayListOverlays& o) {
    for (const QString& id : ids) o.clearedFlats.insert(id);
  });
  screen_->endSelection();
  AppHaptics::commit();
  const DayListRepository repo = c.read(dayListRepositoryProvider);
  std::optional<ClearedPlaces> cleared;
  std::exception_ptr error;
  try {
    cleared = co_await repo.clearPlaces(day, ids);
  } catch (...) {
    error = std::current_exception();
  }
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
  co_await fresh(c, dayAssignmentsProvider(day));
  co_await fresh(c, maintenanceDayProvider(day));
  co_await fresh(c, flatDayStatusesProvider(day));
  co_await fresh(c, flatDayEtasProvider(day));
  co_await fresh(c, flatDayFlagsProvider(day));
  dropCleared();
  if (!self || !self->screen_) co_return;
  const AppLocalizations& tt = uiTexts(self->screen_);
  QString message = tt.listClearedMany(cleared->cleared);
  const QStringList kept = namesOf(split.kept) + cleared->kept;
  if (!kept.isEmpty()) message += QStringLiteral(" · ") + tt.listClearKept(kept.join(QStringLiteral(", ")));
  AppFeedback::success(self->screen_, message);
}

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
  const bool saved = co_await showCheckCleanSheet(
      screen_, providers_, *place, ids, worker ? std::optional<QString>(worker->displayName()) : std::nullopt,
      targets->maySign, [self, ids](std::optional<FlatCheck> pending) {
        if (!self || !self->screen_) return;
        self->screen_->changeOverlays([&](DayListOverlays& o) {
          for (const QString& id : ids) {
            if (pending) o.pendingChecks.insert(id, *pending);
            else o.pendingChecks.remove(id);
          }
        });
      });
  if (self && saved) providers_.invalidate(dayAssignmentsProvider(day));
}

QCoro::Task<void> DayListEdits::openRound(DayListAssignee assignee, QDate day) {
  if (assignee.recordId == kPendingRecord || !screen_) co_return;
  QPointer<DayListEdits> self(this);
  (void)co_await pushPage(screen_, new AssignmentFlatScreen(providers_, assignee.recordId), uiTexts(screen_).tileList());
  if (self) providers_.invalidate(dayAssignmentsProvider(day));
}

QCoro::Task<void> DayListEdits::saveOrder(QStringList flatIds) {
  QPointer<DayListEdits> self(this);
  pobi::ProviderContainer& c = providers_;
  if (screen_) screen_->setPendingOrder(flatIds);
  const HousekeepingRepository repo = c.read(housekeepingRepositoryProvider);
  (void)co_await run([repo, flatIds]() -> QCoro::Task<void> { co_await repo.reorderFlatList(flatIds); },
                     uiTexts(screen_).listOrderSaveFailed());
  co_await fresh(c, flatsProvider);
  // The stored order shows again: the new one, or the old one after a refusal.
  if (self && self->screen_) self->screen_->setPendingOrder(std::nullopt);
}

// ---- building entries

int DayListEdits::roundLength(QDate day, const QString& personId) const {
  const auto rounds = providers_.read(dayAssignmentsProvider(day));
  if (!rounds.hasValue()) return 0;
  for (const DailyAssignment& round : rounds.value())
    if (round.housekeeperId == personId) return int(round.flats.size());
  return 0;
}

QCoro::Task<void> DayListEdits::addBuilding(QDate day) {
  QPointer<DayListEdits> self(this);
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
  (void)co_await addBuildingOnce_.run([self, day, pick, retry]() -> QCoro::Task<void> {
    if (!self) co_return;
    const QString label = QStringLiteral("day list add building");
    const auto me = co_await readForTap(self->screen_, self->providers_, profileProvider, label, {.retry = retry});
    if (!self || !me || !*me) co_return;
    const auto people = co_await self->assignPeople(label, retry);
    if (!self || !people) co_return;
    const AppLocalizations& t = uiTexts(self->screen_);
    if (people->first.isEmpty() && people->second.isEmpty()) {
      AppFeedback::info(self->screen_, t.listNobodyToAssign());
      co_return;
    }
    std::vector<GlassPerson> choices;
    for (const Profile& p : people->first)
      choices.push_back({.id = QStringLiteral("cleaning:") + p.id(), .name = p.displayName(), .profile = p,
                         .line = t.roleHousekeeper()});
    for (const Profile& p : people->second)
      choices.push_back({.id = QStringLiteral("maintenance:") + p.id(), .name = p.displayName(), .profile = p,
                         .line = t.roleHandyman()});
    const std::optional<QString> picked =
        co_await showGlassPersonPicker(self->screen_, t.listAddBuilding(), std::move(choices), t.listAddBuildingWho());
    if (!self || !picked) co_return;
    const AssigneeKind kind = picked->startsWith(QLatin1String("cleaning:")) ? AssigneeKind::cleaning : AssigneeKind::maintenance;
    const QString personId = picked->section(QLatin1Char(':'), 1);
    const auto buildings = co_await readForTap(self->screen_, self->providers_, flatOptionsProvider(FlatOptionKind::building),
                                               label, {.retry = retry});
    if (!self || !buildings) co_return;
    // Buildings already on that person's day are not offered again.
    QSet<QString> taken;
    if (kind == AssigneeKind::cleaning) {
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
    QHash<QString, FlatOption> byId;
    for (const FlatOption& b : *buildings) {
      if (!b.active || taken.contains(b.id)) continue;
      byId.insert(b.id, b);
      entries.push_back({.value = b.id, .label = b.label, .glyph = LumoGlyph::buildingTall,
                         .key = QStringLiteral("add-building-") + b.id});
    }
    if (entries.empty()) {
      AppFeedback::info(self->screen_, t.listAddBuildingNone());
      co_return;
    }
    const std::optional<QString> building = co_await showSheetMenu(self->screen_, std::move(entries), t.listAddBuilding());
    if (!self || !building) co_return;
    *pick = Pick{**me, kind, personId, byId.value(*building)};
  });
  if (!self || !*pick) co_return;
  const Pick chosen = **pick;
  const AppLocalizations& t = uiTexts(screen_);
  const HousekeepingRepository rounds = providers_.read(housekeepingRepositoryProvider);
  const MaintenanceRepository jobs = providers_.read(maintenanceRepositoryProvider);
  const QString key = QStringLiteral("%1-%2-%3|%4|%5")
                          .arg(day.year()).arg(day.month()).arg(day.day()).arg(chosen.personId, chosen.building.id);
  QString jobId;
  if (chosen.kind == AssigneeKind::maintenance) {
    jobId = newJobIds_.value(key);
    if (jobId.isEmpty()) newJobIds_.insert(key, jobId = newUuid());
  }
  const int position = roundLength(day, chosen.personId);
  const bool ok = co_await run(
      [rounds, jobs, chosen, day, jobId, position]() -> QCoro::Task<void> {
        if (chosen.kind == AssigneeKind::cleaning) {
          const QString round = co_await rounds.ensureAssignment(chosen.me.id(), day, chosen.personId, chosen.me.orgId());
          co_await rounds.addFlatToAssignment(round, position, PlaceToAdd{.buildingOptionId = chosen.building.id});
        } else {
          (void)co_await jobs.assign(NewJob{.id = jobId, .day = day, .handymanId = chosen.personId,
                                            .buildingOptionId = chosen.building.id});
        }
      },
      t.listAssignSaveFailed());
  if (!self) co_return;
  if (ok) newJobIds_.remove(key);
  if (ok && screen_) AppFeedback::success(screen_, uiTexts(screen_).listAddBuildingAdded());
}

QCoro::Task<void> DayListEdits::removeBuildingEntry(BuildingEntry entry, QString label, QDate day) {
  Q_UNUSED(day);
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  const bool yes = co_await showSheetConfirm(
      screen_, {.title = t.dayRemoveFlatTitle(label),
                .message = entry.kind == AssigneeKind::cleaning ? t.dayRemoveFlatBody() : t.dayRemoveEntryJobBody(),
                .confirmLabel = t.commonRemove(),
                .cancelLabel = t.commonCancel(),
                .danger = true});
  if (!self || !yes) co_return;
  co_await removeAssignee({.personId = entry.personId, .kind = entry.kind, .recordId = entry.recordId},
                          uiTexts(screen_).listAssignSaveFailed());
}

QCoro::Task<void> DayListEdits::buildingEntryMenu(BuildingEntry entry, QDate day) {
  QPointer<DayListEdits> self(this);
  const AppLocalizations& t = uiTexts(screen_);
  std::vector<SheetMenuEntry<QString>> entries{
      {.value = QStringLiteral("profile"), .label = t.commonViewProfile(), .glyph = LumoGlyph::person, .key = QStringLiteral("menu-profile")},
      {.value = QStringLiteral("remove"), .label = t.listRemoveFromBuilding(), .glyph = LumoGlyph::close, .danger = true,
       .key = QStringLiteral("menu-remove")}};
  const std::optional<QString> picked = co_await showSheetMenu(screen_, std::move(entries), nameOf(entry.personId));
  if (!self || !picked) co_return;
  if (*picked == QLatin1String("profile")) co_await openPersonProfile(screen_, providers_, entry.personId);
  else co_await removeBuildingEntry(entry, entry.label, day);
}

}  // namespace app
