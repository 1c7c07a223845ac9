/*
 * Draws the worker's own clock and carries out its taps: clock in, clock out, pause and resume.
 * render() watches the providers and hands the current shift and callbacks to either the hero or
 * the compact pair of cards. The actions are coroutines that share busy_, so one runs at a time,
 * and they test a QPointer to the card after awaits because it may be gone by then. A finished
 * write asks for a refresh; the new shift comes back through setShift(), which redraws.
 */
#include "app/features/timeclock/ui/widgets/my_clock_card.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/onboarding/pointer_tips.h"
#include "app/core/orgs/org_settings.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/places/tracking.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/time/device_timezone.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/behaviour/pointer_tip.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/timeclock/logic/clock_in_plan.h"
#include "app/features/timeclock/logic/clock_in_rules.h"
#include "app/features/timeclock/ui/active_shift_screen.h"
#include "app/features/timeclock/ui/location_permission_screen.h"
#include "app/features/timeclock/ui/widgets/clock_hero.h"
#include "app/features/timeclock/ui/widgets/clock_out_guard.h"
#include "app/features/timeclock/ui/widgets/clock_write_failures.h"
#include "app/features/timeclock/ui/widgets/clocked_in_elsewhere.h"
#include "app/features/timeclock/ui/widgets/running_timer_card.h"
#include "app/features/timeclock/ui/widgets/skip_location_choice.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// True for an id made on the device, which stands in until the clock-in has been sent; setPaused()
// swaps it for the real one.
bool isPending(const QString& id) { return id.startsWith(QLatin1String(kProvisionalPrefix)); }

// Gives nothing both while the profile has no value and when reading it throws, so callers have
// one case to handle.
std::optional<Profile> loadedProfile(pobi::ProviderContainer& c) {
  try {
    const auto profile = c.read(profileProvider);
    if (const ProfileValue* loaded = profile.valueOrNull()) return *loaded;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

MyClockCard::MyClockCard(pobi::ProviderContainer& container, Layout layout, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("my-clock-card"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // hero_ is created in the other branch only, and render() uses it to tell the two layouts apart.
  if (layout == Layout::compact) {
    idle_ = new IdleClockCard;
    timer_ = new RunningTimerCard;
    l->addWidget(idle_);
    l->addWidget(timer_);
  } else {
    hero_ = new ClockHero(container_.clock(), [this, &t](QWidget* button) -> QWidget* {
      tip_ = new PointerTip({.id = PointerId::clockIn,
                             .show = false,
                             .title = t.youreIn(),
                             .body = t.pointerClockInLine(),
                             .child = button,
                             .container = &container_});
      return tip_;
    });
    l->addWidget(hero_);
  }
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // The first draw comes after watch_ is assigned, because render() works through that pointer.
  watch_->rebuildNow();
}

// The commit haptic of a clock-in is given once, also when the card goes before the shift showed.
MyClockCard::~MyClockCard() {
  if (arrivalId_) {
    arrival_.cancel();
    AppHaptics::commit();
  }
}

void MyClockCard::setShift(std::optional<Shift> shift) {
  shift_ = std::move(shift);
  // The shift that bumpOnRedraw() was waiting for has arrived. Clearing the id and the timer first
  // keeps the timeout and the destructor from giving the haptic a second time.
  if (shift_ && arrivalId_ && shift_->id() == *arrivalId_) {
    arrivalId_.reset();
    arrival_.cancel();
    bumpAfterFrame();
  }
  render();
}

void MyClockCard::render() {
  pobi::WatchScope& w = *watch_;
  std::optional<Profile> me;
  const pobi::AsyncValue<ProfileValue> profile = w.watch(profileProvider);
  if (const ProfileValue* loaded = profile.valueOrNull()) me = *loaded;
  // While a sheet of the clock-out is open the buttons stop looking busy, but busy_ stays set and
  // further taps are still dropped.
  const bool busyLook = busy_ && !sheetOpen_;
  // The compact card has no pauses count, no worked-today line and no tip.
  if (!hero_) {
    idle_->setVisible(!shift_);
    timer_->setVisible(shift_.has_value());
    idle_->setInputs([this] { clockIn(); }, busyLook);
    if (shift_) {
      // The callbacks hold a copy of the shift, so a tap acts on the one that was drawn even if
      // shift_ has changed since.
      const Shift s = *shift_;
      timer_->setInputs({.shift = s,
                         .end = [this, s] { clockOut(s); },
                         .pauseToggle = [this, s] { setPaused(s, !s.isPaused()); },
                         .open = [this] { openShift(); },
                         .busy = busyLook});
    }
    return;
  }

  std::optional<int> pauses;
  // A provisional id is not used to look up pauses; the count stays empty, which differs from a
  // known count of 0.
  if (shift_ && !isPending(shift_->id())) {
    const auto rows = w.watch(workPausesProvider(PausedWork{.id = shift_->id(), .target = PauseTarget::shift}));
    if (const QList<WorkPause>* list = rows.valueOrNull()) pauses = int(list->size());
  }
  std::optional<std::chrono::microseconds> worked;
  if (!shift_) {
    const pobi::Instant now = pobi::Instant::fromEpochMicros(container_.clock().nowMs() * 1000);
    const pobi::AsyncValue<QList<Shift>> todays = w.watch(todayShiftsProvider);
    // An empty list leaves the figure unset instead of showing zero. Otherwise the active times
    // are summed: shifts of 3 h and 1 h 30 min give 4 h 30 min.
    if (const QList<Shift>* today = todays.valueOrNull(); today && !today->isEmpty()) {
      worked.emplace(0);
      for (const Shift& s : *today) *worked += s.activeElapsed(now);
    }
  }

  // The clock-in tip: armed by the shell, or left pending on the device.
  bool tip = false;
  if (me) {
    const QSet<PointerId> armed = w.watch(pointerArmedProvider);
    tip = armed.contains(PointerId::clockIn);
    // The stored flag is consulted only when the shell has not armed the tip. A missing flag or a
    // failed read means no tip.
    if (!tip) {
      try {
        if (pobi::Prefs* prefs = w.watch(optionalPreferencesProvider))
          tip = prefs->getBool(pointerPendingKey(PointerId::clockIn, me->id(), me->orgId())).value_or(false);
      } catch (...) {
      }
    }
  }
  if (tip_) tip_->setShow(tip);

  ClockHeroInputs in;
  in.shift = shift_;
  in.busy = busyLook;
  in.clockIn = [this] { clockIn(); };
  // With no shift these three callbacks stay empty; clockIn alone is set.
  if (shift_) {
    const Shift s = *shift_;
    in.pauseToggle = [this, s] { setPaused(s, !s.isPaused()); };
    in.clockOut = [this, s] { clockOut(s); };
    in.open = [this] { openShift(); };
  }
  in.pauses = pauses;
  in.workedToday = worked;
  hero_->setInputs(std::move(in));
}

void MyClockCard::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  render();
}

void MyClockCard::refreshClocks() { refreshClocksIn(container_); }

void MyClockCard::bumpAfterFrame() {
  // The zero timer fires once control is back in the event loop, after the current redraw call.
  // The lambda captures nothing of the card, so it works even if the card has been destroyed by
  // then.
  QTimer::singleShot(0, [] { AppHaptics::commit(); });
  update();
}

// Covers both orders of arrival. If the shift is already drawn the haptic follows at once;
// otherwise the id is kept until setShift() brings it, the wait of kArrivalWaitMs runs out, or the
// card is destroyed.
void MyClockCard::bumpOnRedraw(const QString& id) {
  if (shift_ && shift_->id() == id) {
    bumpAfterFrame();
    return;
  }
  arrivalId_ = id;
  arrival_.start(container_.clock(), kArrivalWaitMs, [this] {
    if (!arrivalId_) return;
    arrivalId_.reset();
    AppHaptics::commit();
  });
}

QCoro::Task<void> MyClockCard::openShift() {
  auto opening = pushPage(this, new ActiveShiftScreen(container_), &AppLocalizations::clockCardTitle);
  co_await std::move(opening);
}

QCoro::Task<bool> MyClockCard::ensureDisclosed() {
  const LocationDisclosureStore disclosure = container_.read(locationDisclosureStoreProvider);
  if (disclosure.seen()) co_return true;
  pobi::Navigator* nav = pobi::Navigator::of(this, true);
  if (!nav) co_return false;
  auto pushing = nav->pushPage(new LocationPermissionScreen(container_, LocationDisclosureMode::beforeRequest),
                               QStringLiteral("location-permission"));
  const pobi::RouteResult answer = co_await std::move(pushing);
  // Only a bool true counts as consent. A page closed with no answer, or with a value of another
  // type, is a no, and since only a yes is stored the page comes up again next time.
  const bool yes = answer && answer->metaType() == QMetaType::fromType<bool>() && answer->toBool();
  if (yes) disclosure.markSeen();
  co_return yes;
}

QCoro::Task<void> MyClockCard::requirePrecise() {
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<MyClockCard> self(this);
  auto asking = showSheetConfirm(
      this, {.title = t.clockNeedsPreciseTitle(),
             .message = t.clockNeedsPreciseBody() + QStringLiteral("\n\n") + t.clockNeedsPreciseFixAndroid(),
             .confirmLabel = t.clockOpenSettings(),
             .cancelLabel = t.commonNotNow()});
  const bool open = co_await std::move(asking);
  // Opens the settings and returns without checking the permission again; clockIn() goes on to its
  // offer to continue without location, and a later tap asks afresh.
  if (open && self) {
    try {
      (void)container_.read(locationServiceProvider)->openAppSettings();
    } catch (...) {
    }
  }
}

// Only admins and managers may go on without location, and only when they say so.
QCoro::Task<bool> MyClockCard::goWithoutLocation(bool manager) {
  if (!manager) co_return false;
  auto offering = offerSkipLocation(this);
  co_return co_await std::move(offering);
}

// The steps run from cheap refusals to the write: a shift elsewhere, the location choice and
// permission, the plan, the fix, the time zone, then the clock-in itself. Nothing is written
// before the last step, so each earlier exit only has to release busy_.
QCoro::Task<void> MyClockCard::clockIn() {
  if (busy_) co_return;
  const std::optional<Profile> me = loadedProfile(container_);
  if (!me) co_return;
  QPointer<MyClockCard> self(this);
  pobi::ProviderContainer& c = container_;
  try {
    markPointerSeen(c.read(optionalPreferencesProvider), pointerIdentity(me->id(), &*me));
  } catch (...) {
  }
  setBusy(true);
  const bool manager = me->hasAdminAccess();
  const AppLocalizations& t = AppLocalizations::of(this);
  // An await is not allowed inside a catch handler, so errors are kept here and dealt with after
  // the try block.
  std::exception_ptr failure;
  const auto stop = [&] {
    if (self) setBusy(false);
  };

  // Still on the clock in another organisation: say so, and create nothing here.
  std::optional<ElsewhereShift> other;
  // A failed lookup counts as no shift elsewhere. If the write then fails because one is running,
  // clockInFailed() looks again.
  try {
    auto asking = c.read(shiftRepositoryProvider)->activeShiftElsewhere();
    other = co_await std::move(asking);
  } catch (...) {
  }
  if (!self) co_return;
  if (other) {
    auto showing = showElsewhere(*other);
    // No failure here means the sheet was declined or the switch worked; either way the clock-in
    // ends.
    failure = (co_await std::move(showing)).error;
    if (!self) co_return;
    if (failure) {
      auto failing = clockInFailed(failure);
      co_await std::move(failing);
    }
    co_return stop();
  }

  bool withLocation = true;
  if (manager) {
    auto choosing = showSkipLocationChoice(this);
    const std::optional<LocationChoice> choice = co_await std::move(choosing);
    if (!self) co_return;
    // Closing the choice without picking anything gives up the clock-in; it is not read as sharing
    // or skipping.
    if (!choice) co_return stop();
    withLocation = *choice == LocationChoice::share;
  }
  const std::shared_ptr<LocationService> location = c.read(locationServiceProvider);
  if (withLocation) {
    auto disclosing = ensureDisclosed();
    const bool disclosed = co_await std::move(disclosing);
    if (!self) co_return;
    if (!disclosed) co_return stop();
    auto asking = location->ensurePunchPermission();
    const LocationPermissionResult permission = co_await std::move(asking);
    if (!self) co_return;
    // Any outcome but full permission is explained first. After that a manager may choose to go on
    // without location, while for others the clock-in stops.
    if (const PermissionStep step = permissionStep(permission); step != PermissionStep::withLocation) {
      if (step == PermissionStep::askForPrecise) {
        auto precise = requirePrecise();
        co_await std::move(precise);
      } else {
        auto denied = explainLocationRefusal(this, c, permission, t.clockVerbIn());
        co_await std::move(denied);
      }
      if (!self) co_return;
      auto offering = goWithoutLocation(manager);
      const bool without = co_await std::move(offering);
      if (!self) co_return;
      if (!without) co_return stop();
      withLocation = false;
    }
  }

  // Organisations that clock in only on a plan.
  try {
    // The plan check refuses only when a plan window applies and no plan fits. An error while
    // reading the settings skips it and the clock-in goes on.
    const auto settings = c.read(orgSettingsProvider);
    if (const std::optional<int> early = planWindowFor(settings.valueOrNull(), manager)) {
      // The member's published plans come with the schedule; one not read yet is read now, so a
      // cold start does not turn a planned worker away.
      QList<PlannedShift> plans;
      const auto schedule = c.read(myScheduleProvider);
      if (const QList<PlannedShift>* loaded = schedule.valueOrNull()) {
        plans = *loaded;
      } else {
        try {
          auto reading = c.future(myScheduleProvider);
          plans = co_await std::move(reading);
        } catch (...) {
          // Unread stays empty: no plan in reach.
        }
        if (!self) co_return;
      }
      const pobi::Instant now = pobi::Instant::fromEpochMicros(c.clock().nowMs() * 1000);
      // With an early window set, an empty plan list is refused too, including one left empty by a
      // failed read.
      if (!planForClockIn(plans, now, *early)) {
        AppFeedback::error(this, t.clockNoPlan());
        co_return stop();
      }
    }
  } catch (...) {
  }

  std::optional<PunchFix> fix;
  if (withLocation) {
    try {
      auto fixing = location->currentFix();
      fix = co_await std::move(fixing);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
      auto offering = goWithoutLocation(manager);
      const bool without = co_await std::move(offering);
      if (!self) co_return;
      if (!without) {
        auto failing = clockInFailed(failure);
        co_await std::move(failing);
        co_return stop();
      }
      // Must be cleared: the check after the write tests the same variable and would report this
      // old error even though the clock-in had landed.
      failure = nullptr;
      withLocation = false;
    }
  }

  auto zoning = deviceTimezone();
  std::optional<QString> zone = co_await std::move(zoning);
  if (!self) co_return;
  // The device's zone wins; the one in the profile fills in only when the device gives none.
  if (!zone) zone = me->timezone();

  std::optional<Shift> made;
  try {
    auto writing = c.read(shiftRepositoryProvider)->clockIn(fix, !withLocation, me->orgId(), zone, me->id());
    made = co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    auto failing = clockInFailed(failure);
    co_await std::move(failing);
    co_return stop();
  }
  // The id is noted before the refresh, so a shift brought in by that refresh already finds it in
  // setShift().
  bumpOnRedraw(made->id());
  refreshClocks();
  // The card stays busy until this wait is over, which keeps a second tap out while the answer is
  // still coming in.
  auto settling = clockAnswerSettles(c);
  co_await std::move(settling);
  stop();
}

// The sheet about the shift still running elsewhere; a failed switch comes back.
QCoro::Task<MyClockCard::Failure> MyClockCard::showElsewhere(ElsewhereShift other) {
  // The exception travels as a value because clockIn() and clockInFailed() both await further
  // steps in answer to it.
  Failure failure;
  try {
    const std::optional<Profile> me = loadedProfile(container_);
    auto showing = showClockedInElsewhere(this, container_, other, viewerZoneOf(me ? &*me : nullptr));
    co_await std::move(showing);
  } catch (...) {
    failure.error = std::current_exception();
  }
  co_return failure;
}

QCoro::Task<void> MyClockCard::clockInFailed(std::exception_ptr error) {
  QPointer<MyClockCard> self(this);
  const AppLocalizations& t = AppLocalizations::of(this);
  ClockInFailure failure = clockInFailure(error, t);
  // A running shift may be in this organisation or another. If none is found elsewhere, a refresh
  // is enough to bring the clock up to date; if one is, the switch sheet is shown and only a
  // failed switch goes on to the messages below.
  if (failure.step == ClockInFailureStep::alreadyRunning) {
    std::optional<ElsewhereShift> other;
    try {
      auto asking = container_.read(shiftRepositoryProvider)->activeShiftElsewhere();
      other = co_await std::move(asking);
    } catch (...) {
    }
    if (!self) co_return;
    if (!other) {
      refreshClocks();
      co_return;
    }
    auto showing = showElsewhere(*other);
    const std::exception_ptr switching = (co_await std::move(showing)).error;
    if (!self || !switching) co_return;
    // From here on the switch is what failed, so the message and the report must carry its error,
    // not that of the clock-in.
    error = switching;
    failure = clockInOtherFailure(error, t);
  }
  if (failure.haptic) AppHaptics::failure();
  switch (failure.step) {
    case ClockInFailureStep::refresh:
      refreshClocks();
      break;
    case ClockInFailureStep::noPlan:
    case ClockInFailureStep::periodLocked:
      AppFeedback::error(this, failure.message);
      break;
    case ClockInFailureStep::noFix:
      // Retry starts clockIn() from the top, with all its questions, since the plan, permission or
      // profile may have changed meanwhile.
      AppFeedback::error(this, failure.message, FeedbackAction{t.commonRetry(), [self] {
                           if (self) self->clockIn();
                         }});
      break;
    case ClockInFailureStep::alreadyRunning:  // answered above
    case ClockInFailureStep::unexpected:
      CrashReporting::report(QStringLiteral("clock in"), error);
      AppFeedback::failure(
          this, error, t.failClockInTitle(), [self] { if (self) self->refreshClocks(); },
          [self] { if (self) self->clockIn(); });
      break;
  }
}

QCoro::Task<void> MyClockCard::clockOut(Shift shift) {
  if (busy_) co_return;
  QPointer<MyClockCard> self(this);
  pobi::ProviderContainer& c = container_;
  setBusy(true);
  const AppLocalizations& t = AppLocalizations::of(this);
  // Called just before the guard shows a sheet: the spinner goes so that the card does not look
  // busy behind a question. busy_ itself stays true.
  auto guarding = ensureMayClockOut(this, c, [self] {
    if (!self) return;
    self->sheetOpen_ = true;
    self->render();
  });
  const bool mayGo = co_await std::move(guarding);
  if (!self) co_return;
  // The look of being busy returns for the rest of the clock-out once the sheet has been answered.
  if (sheetOpen_) {
    sheetOpen_ = false;
    render();
  }
  if (!mayGo) co_return setBusy(false);

  // Recording stops ahead of the write. The exits below that leave the shift open start it again,
  // except after a time-out.
  stopTracking();
  auto locating = clockOutPosition(this, c, shift.locationSkipped(), t.clockVerbOut());
  const ClockOutPosition position = co_await std::move(locating);
  if (!self) co_return;
  if (position.refused) {
    // Without location the shift stays open, and so its route goes on.
    (void)ensureTrackingForActiveShift(c);
    co_return setBusy(false);
  }
  // A failed fix skips the write and takes the same path as a failed write, so both get the same
  // message and retry.
  std::exception_ptr failure = position.failure;
  const std::optional<PunchFix> fix = position.fix;
  if (!failure) {
    try {
      auto writing = c.read(shiftRepositoryProvider)->clockOut(shift.orgId(), shift.id(), {.fix = fix, .known = shift});
      co_await std::move(writing);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
  }
  // These two refusals get no message and no failure haptic: the refresh alone corrects what the
  // card shows.
  if (failure && (failedWith<ShiftStateError>(failure) || refusedWith(failure, "SH003"))) {
    refreshClocks();
    co_return setBusy(false);
  }
  if (!failure) {
    AppHaptics::commit();
    refreshClocks();
    // Only a shift that used location waits for the answer to settle; one without it frees the
    // buttons right away.
    if (!shift.locationSkipped()) {
      auto settling = clockAnswerSettles(c);
      co_await std::move(settling);
    }
    if (self) setBusy(false);
    co_return;
  }
  AppHaptics::failure();
  // Shows the title of the guard's own notice. The guard lets a clock-out through when its lookup
  // fails, so this refusal can still come from the write.
  if (refusedWith(failure, "TK007")) {
    AppFeedback::error(this, t.clockOutMandatoryTitle());
    (void)ensureTrackingForActiveShift(c);
  } else {
    CrashReporting::report(QStringLiteral("clock out"), failure);
    AppFeedback::failure(
        this, failure, t.failClockOutTitle(), [self] { if (self) self->refreshClocks(); },
        [self, shift] { if (self) self->clockOut(shift); });
    // After a time-out the clock-out may still have landed: recording stays stopped until the
    // running shift is known again.
    if (!failedWith<pobi::TimeoutException>(failure)) (void)ensureTrackingForActiveShift(c);
  }
  setBusy(false);
}

QCoro::Task<void> MyClockCard::setPaused(Shift shift, bool pause) {
  if (busy_) co_return;
  QPointer<MyClockCard> self(this);
  pobi::ProviderContainer& c = container_;
  setBusy(true);
  const AppLocalizations& t = AppLocalizations::of(this);
  QString id = shift.id();
  if (isPending(id)) {
    // The clock-in still waits on the device: send it first, then pause the shift it became.
    auto flushing = c.read(punchFlusherProvider)->flush();
    co_await std::move(flushing);
    if (!self) co_return;
    try {
      // If the queue knows no real id, the provisional one is kept and the test below catches it.
      if (const auto queue = c.read(punchQueueProvider)) id = queue->realIdFor(id).value_or(id);
    } catch (...) {
    }
    // The clock-in could not be sent, so there is no real shift to pause yet. Retry calls
    // setPaused() again and so sends the queue first once more.
    if (isPending(id)) {
      AppHaptics::failure();
      AppFeedback::error(this, t.failPauseTitle(),
                         FeedbackAction{t.commonRetry(), [self, shift, pause] {
                           if (self) self->setPaused(shift, pause);
                         }},
                         t.failCheckSignal());
      co_return setBusy(false);
    }
  }
  std::exception_ptr failure;
  std::optional<Shift> changed;
  try {
    auto writing = c.read(shiftRepositoryProvider)->setShiftPaused(id, pause);
    changed = co_await std::move(writing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The haptic and the report come before the test of the card, so a failure is recorded even if
    // the card is gone.
    AppHaptics::failure();
    CrashReporting::report(QStringLiteral("shift pause"), failure);
    if (!self) co_return;
    // A pause that timed out may still have landed, so the shift is read again before the member
    // decides on a retry.
    if (failedWith<pobi::TimeoutException>(failure)) refreshClocks();
    AppFeedback::failure(
        this, failure, t.failPauseTitle(), [self] { if (self) self->refreshClocks(); },
        [self, shift, pause] { if (self) self->setPaused(shift, pause); });
    co_return setBusy(false);
  }
  if (!self) co_return;
  // Without a changed shift there is no haptic and tracking is left alone; the refresh below runs
  // in both cases.
  if (changed) {
    AppHaptics::commit();
    if (pause) stopTracking();
  }
  refreshClocks();
  setBusy(false);
}

}  // namespace app
