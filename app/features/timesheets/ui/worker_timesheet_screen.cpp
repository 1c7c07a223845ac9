/*
 * Shows one worker's timesheet over a range of dates and carries out the actions on it. render
 * watches the providers and copies their values into members, then build makes a whole new page
 * from the timesheet and those members, so a value has to be set before build reads it. The
 * actions are coroutines that open a sheet, wait, check that the screen still exists, write
 * through the repository and call refresh. That invalidates the providers, which brings render
 * round again. Approving and asking for a change are supplied from outside through two hooks.
 */
#include "app/features/timesheets/ui/worker_timesheet_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/held_container.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/timeclock/shift_row_menu.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/domain/timesheets/logic/approval_split.h"
#include "app/core/widgets/scheduling/schedule_pieces.h"
#include "app/core/widgets/timesheets/shift_changes_sheet.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/money/money.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/core/util/uuid.h"
#include "app/features/timesheets/ui/add_adjustment_sheet.h"
#include "app/features/timesheets/ui/adjustments_card.h"
#include "app/features/timesheets/ui/hours_changes_screen.h"
#include "app/features/timesheets/ui/pay_balance_card.h"
#include "app/features/timesheets/ui/pay_history_sheet.h"
#include "app/features/timesheets/ui/pay_movements.h"
#include "app/features/timesheets/ui/pay_period_audit_sheet.h"
#include "app/features/timesheets/ui/payroll_export_row.h"
#include "app/features/timesheets/ui/pending_period_card.h"
#include "app/features/timesheets/ui/period_block.h"
#include "app/features/timesheets/ui/rate_settings_sheet.h"
#include "app/features/timesheets/ui/record_payment_sheet.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/timesheets/ui/widgets/totals_strip.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

using timesheet_providers::lockedPeriodCovering;
using timesheet_providers::unlockablePeriod;

QString dayMonth(QDate d, const char* pattern = "d MMM") {
  return formatWallPattern(WallTime(d), QString::fromLatin1(pattern), QLocale().name());
}
QString rangeOf(QDate a, QDate b, const char* pattern = "d MMM") {
  return dayMonth(a, pattern) + QStringLiteral(" \u2013 ") + dayMonth(b, pattern);
}

// The light amber box of an approved and locked period.
class LockedBox : public QWidget {
 public:
  LockedBox() { setObjectName(QStringLiteral("locked-banner")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one-pixel outline lies on whole pixels and is not cut
    // off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 14, AppTheme::alpha(AppTheme::colors().amber, 0.08));
    strokeRounded(p, r, 14, AppTheme::alpha(AppTheme::colors().amber, 0.35), 1);
  }
};

bool isAdmin(const std::optional<Profile>& p) { return p && p->role() == AppRole::admin; }

}  // namespace

// One hook for the whole program, returned by reference so that it can be set from outside. It
// starts out empty; until it is set, the timesheet offers no request action and requestChange does
// nothing.
WorkerTimesheetScreen::RequestChange& WorkerTimesheetScreen::requestChangeHook() {
  static RequestChange hook;
  return hook;
}

// Shared in the same way. Without it the approve button is not built.
WorkerTimesheetScreen::Approve& WorkerTimesheetScreen::approveHook() {
  static Approve hook;
  return hook;
}

QString WorkerTimesheetScreen::approvedText(const AppLocalizations& t, const Approved& a) {
  // Tested first, so a payment of 0 gives the nothing-paid text even with an amount pending. With
  // 5000 paid and 2000 pending the last text names both amounts.
  if (a.paidPence == 0) return t.tsApprovedNothing();
  if (a.pendingPence <= 0) return t.tsApprovedFull(moneyIn(t, a.paidPence));
  return t.tsApprovedPaid(moneyIn(t, a.paidPence), moneyIn(t, a.pendingPence));
}

WorkerTimesheetScreen::WorkerTimesheetScreen(pobi::ProviderContainer& container, Profile worker,
                                             WorkerTimesheetOptions options, QWidget* parent)
    : QWidget(parent), container_(container), worker_(std::move(worker)), options_(std::move(options)) {
  setObjectName(options_.ownView ? QStringLiteral("worker-own-timesheet-body") : QStringLiteral("worker-timesheet"));
  // Both ends are needed; one alone is ignored. The fallback is the seven-day week holding today,
  // from its first day to the sixth day after it.
  if (options_.initialStart && options_.initialEnd) {
    start_ = *options_.initialStart;
    end_ = *options_.initialEnd;
  } else {
    start_ = startOfWeek(OrgClock::today(), 1);
    end_ = start_.addDays(6);
  }
  view_ = new AsyncView([this] { refresh(); }, &AppLocalizations::tsLoadFailed, 3, AsyncLoadingShape::cards);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(view_);

  // A change of the worker's pay rhythm moves the range onto the period holding its first day.
  const bool explicitRange = options_.initialStart && options_.initialEnd;
  cadenceSub_ = container_.listen(
      payCadenceProvider(worker_.id()),
      [this, explicitRange](const pobi::AsyncValue<PayCadence>* previous, const pobi::AsyncValue<PayCadence>& next) {
        const PayCadence* now = next.valueOrNull();
        if (!now) return;
        const PayCadence* before = previous ? previous->valueOrNull() : nullptr;
        // The first cadence to arrive leaves a range chosen by the caller as it is. The fallback
        // week has no such claim and moves onto the pay period.
        if (!before && explicitRange) return;
        // A reload that brings the same cadence must not pull the user back from a range they have
        // stepped to.
        if (before && *before == *now) return;
        // With 3 to 9 June on show and a new cadence whose period around 3 June is the whole
        // month, the range becomes 1 to 30 June.
        const DateRange period = now->periodContaining(start_);
        if (period.start != start_ || period.end != end_) setRange(period.start, period.end);
      });
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

void WorkerTimesheetScreen::setRange(QDate start, QDate end) {
  // The same dates would bring no new timesheet, so the placeholder is not shown for them.
  if (start == start_ && end == end_) return;
  start_ = start;
  end_ = end;
  // Another range is another timesheet: its placeholder shows until it arrives.
  if (!gate_) view_->showLoading();
  // Runs render at once, which then watches the timesheet of the new dates.
  watch_->rebuildNow();
}

void WorkerTimesheetScreen::refresh() { refreshIn(container_, query(), worker_.id()); }

// Works from its arguments and no member, because addAdjustment and recordPayment call it even
// when the screen has gone during the write. It covers the worker's own figures and also the
// totals across workers, which a payment or an adjustment changes as well. A new provider that
// depends on these writes belongs in this list.
void WorkerTimesheetScreen::refreshIn(pobi::ProviderContainer& c, const TimesheetQuery& range, const QString& id) {
  c.invalidate(timesheetProvider(range));
  c.invalidate(payPeriodsProvider(id));
  c.invalidate(payBalanceProvider(id));
  c.invalidate(settlementsProvider(id));
  c.invalidate(pendingRangesProvider(id));
  c.invalidate(orgPayOverviewProvider);
  c.invalidate(workerPeriodBalancesProvider);
  c.invalidate(periodBalancesProvider);
}

void WorkerTimesheetScreen::toast(const QString& text, bool ok) {
  if (ok) AppFeedback::success(this, text);
  else AppFeedback::info(this, text);
}

void WorkerTimesheetScreen::render() {
  const pobi::AsyncValue<ProfileValue> viewer = watch_->watch(profileProvider);
  // While the profile loads, or with nobody signed in, there is no viewer. The money and the
  // office parts then stay off the page.
  viewer_ = viewer.valueOrNull() ? *viewer.valueOrNull() : std::nullopt;
  const AppLocalizations& t = AppLocalizations::of(this);

  // A manager sees workers' hours and their own; an admin everyone's.
  const bool gated = viewer_ && viewer_->role() != AppRole::admin && worker_.id() != viewer_->id() &&
                     worker_.role() != AppRole::worker;
  // This holds for a viewer who is no admin and opens someone else whose role is not worker.
  // Returning here means that the worker's pay and timesheet providers are not watched in this
  // run. gate_ remembers the message, so the next run does not build it again.
  if (gated) {
    if (!gate_) {
      gate_ = new AppEmptyState(t.tsWorkersOnly(), std::nullopt, LumoGlyph::lockClosed);
      gate_->setObjectName(QStringLiteral("ts-workers-only"));
      view_->showData(gate_);
    }
    return;
  }
  // Cleared so that setRange shows its placeholder again and a later closed view builds its
  // message anew.
  gate_ = nullptr;
  const QString id = worker_.id();
  const auto periods = watch_->watch(payPeriodsProvider(id));
  periods_ = periods.valueOrNull() ? *periods.valueOrNull() : QList<PayPeriod>{};
  const auto settlements = watch_->watch(settlementsProvider(id));
  settlements_ = settlements.valueOrNull() ? *settlements.valueOrNull() : QList<PaySettlement>{};
  const auto cadence = watch_->watch(payCadenceProvider(id));
  cadence_ = cadence.valueOrNull() ? std::optional(*cadence.valueOrNull()) : std::nullopt;
  // Emptied before the check, so that a viewer who may no longer see the money, or a provider
  // without a value, leaves no earlier figures behind.
  paidSplit_.reset();
  balance_.reset();
  unapproved_.reset();
  if (viewer_ && viewer_->canSeeMoneyOf(id)) {
    const auto balances = watch_->watch(workerPeriodBalancesProvider(query()));
    if (balances.valueOrNull()) paidSplit_ = period_balance::paidSplitOf(*balances.valueOrNull());
    const auto balance = watch_->watch(payBalanceProvider(id));
    if (balance.valueOrNull()) balance_ = *balance.valueOrNull();
    const auto unapproved = watch_->watch(unapprovedPayProvider(id));
    if (unapproved.valueOrNull()) unapproved_ = *unapproved.valueOrNull();
  }
  // The ranges still waiting are for the office view; the worker's own view neither watches nor
  // shows them.
  pending_.clear();
  if (!options_.ownView) {
    const auto pending = watch_->watch(pendingRangesProvider(id));
    if (pending.valueOrNull()) pending_ = *pending.valueOrNull();
  }
  // Used in the worker's own view only, and only for requests still pending: a request that has
  // been answered no longer marks its shift.
  requested_.clear();
  if (options_.ownView) {
    const auto requests = watch_->watch(shift_edit_repository::shiftEditRequestsProvider);
    if (const auto* list = requests.valueOrNull())
      for (const ShiftEditRequest& r : *list)
        if (r.status == ShiftEditStatus::pending) requested_.insert(r.shiftId);
  }
  members_.clear();
  for (const Profile& p : orgProfilesNow(*watch_).values()) members_.insert(p.id(), p);
  // Read before setValue, which may put another page in its place. The scroll position can only be
  // carried over while the earlier page is known.
  QWidget* shown = view_->current();
  view_->setValue<Timesheet>(watch_->watch(timesheetProvider(query())),
                             [this](const Timesheet& ts) { return build(ts); });
  // Built again over the timesheet on show (a reload, a change to what it reads, while a sheet stands
  // over it): the page stays where it was scrolled to. Another range comes through its placeholder.
  if (QWidget* now = view_->current(); shown && now != shown) keepScrollPlace(shown, now);
}

// Makes a new page each time, so whatever must last longer than a page is kept in the screen: the
// folded weeks, the busy flag and the export row. The callbacks given to the page hold a guarded
// pointer and check it, since a tap or a sheet can finish after the screen has gone.
QWidget* WorkerTimesheetScreen::build(const Timesheet& ts) {
  const AppLocalizations& t = AppLocalizations::of(this);
  const QString id = worker_.id();
  // The office parts are for a viewer above the worker role outside the own view. A manager's own
  // hours therefore come without them when opened as their own.
  const bool office = !options_.ownView && viewer_ && viewer_->role() != AppRole::worker;
  const bool money = viewer_ && viewer_->canSeeMoneyOf(id);
  // Whether the shown range counts as locked is decided by its first day.
  const std::optional<PayPeriod> locked = lockedPeriodCovering(periods_, start_);
  const std::optional<PayPeriod> latest = unlockablePeriod(periods_);
  // Unlocking is offered for one period alone, the one that unlockablePeriod picks. An earlier
  // locked period shows its box without the button.
  const bool mayUnlock = !options_.ownView && locked && latest && latest->id == locked->id;
  const bool desktopStandalone = options_.standalone && pobi::Desktop::of(this);

  auto* page = new QWidget;
  auto* column = ShellPages::scrolledColumn(page, QStringLiteral("timesheet-scroll"));
  auto* c = new QVBoxLayout(column);
  // On a phone's tab its end stands 16 clear of the floating bar.
  FootReserve::keepClear(c, withFoot(this, QMargins(16, 16, 16, 12)), 16);
  c->setSpacing(12);
  QPointer<WorkerTimesheetScreen> self(this);
  const auto onRange = [self](QDate s, QDate e) { if (self) self->setRange(s, e); };
  // Stepping by the person's own pay period.
  const auto navigator = [&](bool compact) {
    return new PeriodNavigator(start_, end_, onRange, {.compact = compact, .cadence = cadence_});
  };

  // The period control, with the worker beside it on a desktop page of its own.
  if (desktopStandalone) {
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("ts-desk-header"));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    h->addWidget(new PersonAvatar({.profile = worker_, .radius = 22, .container = &container_}));
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    auto* name = new StyledText(worker_.displayName(t.tsTimesheetFallback()), [] { return AppType::titleLarge(); });
    name->setNoWrap(true);
    v->addWidget(name);
    v->addWidget(navigator(true), 0, Qt::AlignLeading);
    h->addLayout(v, 1);
    // paySettingsButton makes a new button at each call and gives null when the viewer may not
    // change pay settings. It is therefore called once in whichever branch is taken.
    if (QWidget* settings = paySettingsButton()) h->addWidget(settings, 0, Qt::AlignVCenter);
    c->addWidget(head);
  } else if (QWidget* settings = paySettingsButton()) {
    auto* h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(navigator(false), 1, Qt::AlignHCenter);
    h->addWidget(settings, 0, Qt::AlignVCenter);
    c->addLayout(h);
  } else {
    c->addWidget(navigator(false), 0, Qt::AlignHCenter);
  }

  if (!pending_.isEmpty()) {
    c->addWidget(new PendingPeriodCard(pending_, [self](DateRange r) { if (self) self->setRange(r.start, r.end); }));
  }

  // The split is passed only along with the money, and the strip checks showMoney once more before
  // using it.
  c->addWidget(new SectionCard(new TotalsStrip({ts, money, money ? paidSplit_ : std::nullopt, worker_.dayRate()})));

  // One person's payroll export: the office's, over the shown range.
  if (office) {
    // The export gets the gross, not the net. Unknown pay is passed as none, because 0 would read
    // as a worker who earned nothing.
    WorkerPeriodTotal row{.profile = worker_, .minutes = ts.totalMinutes, .daysWorked = ts.daysWorked,
                          .flats = ts.finishedFlats, .payPence = ts.payUnknown() ? std::nullopt : std::optional(ts.grossPence)};
    const PayrollExportRow::Inputs inputs{.compact = desktopStandalone,
                                          .forWorkerId = id,
                                          .rows = {row},
                                          .start = start_,
                                          .end = end_,
                                          .ready = true};
    // One row for the screen's life: a rebuild while an export runs must not end it.
    if (personExport_) {
      personExport_->setInputs(inputs);
    } else {
      personExport_ = new PayrollExportRow(container_, inputs);
      personExport_->setObjectName(QStringLiteral("ts-person-export"));
    }
    // Adding the kept row to this column takes it out of the previous page, so it is not deleted
    // together with that page.
    c->addWidget(personExport_);
  }

  // Needs an admin in the office view and a range that is not locked. It governs the adjustments
  // and the approve button; recording a payment goes by adminOffice instead, so it stays possible
  // on a locked period.
  const bool mayChangeMoney = !options_.ownView && isAdmin(viewer_) && !locked;
  if (money) {
    const bool adminOffice = !options_.ownView && isAdmin(viewer_);
    // For a viewer who may not record payments, both the flag and the callback are left empty.
    c->addWidget(new PayBalanceCard(
        {.balance = balance_,
         .periods = periods_,
         .settlements = settlements_,
         .unapproved = unapproved_,
         .canRecord = adminOffice,
         .onRecord = adminOffice ? std::function<void()>([self] { if (self) (void)self->recordPayment(); })
                                 : std::function<void()>(),
         .onHistory = [self] { if (self) (void)self->history(); },
         .onOpenPeriod = [self](DateRange r) { if (self) self->setRange(r.start, r.end); }}));
    AdjustmentsCard::Options adjustments{.timesheet = ts, .profiles = members_};
    if (mayChangeMoney) {
      // The timesheet is copied into the callback, because the reference given to build does not
      // last until the tap.
      adjustments.onAdd = [self, ts](AdjustmentDirection d) { if (self) (void)self->addAdjustment(ts, d); };
      adjustments.onRemove = [self](PayAdjustment a) { if (self) (void)self->removeAdjustment(a); };
    }
    c->addWidget(new AdjustmentsCard(std::move(adjustments)));
  }

  if (locked) {
    auto* box = new LockedBox;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(18, 18, 18, 18);
    v->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* badge = new PayBadge(LumoGlyph::lockClosed, AppTheme::colors().amber, AppTheme::alpha(AppTheme::colors().amber, 0.16), 40, true);
    badge->setObjectName(QStringLiteral("locked-badge"));
    top->addWidget(badge, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new StyledText(t.tsLockedTitle(), [] { return AppType::titleSmall(); }));
    titles->addWidget(new StyledText(rangeOf(locked->startDate, locked->endDate), [] { return AppType::bodySmall(); }));
    top->addLayout(titles, 1);
    v->addLayout(top);
    v->addSpacing(6);
    const ProfilesById members = orgProfilesNow(*watch_);
    // Stays empty when the period does not say who locked it, or when that person is not among the
    // profiles at hand.
    std::optional<QString> signer;
    if (locked->lockedBy)
      if (const Profile* p = members.find(*locked->lockedBy)) signer = p->name();
    v->addWidget(new SignatureLine({.verb = t.signatureApproved(),
                                    .name = signer,
                                    .at = locked->lockedAt ? std::optional(locked->lockedAt->toDateTime()) : std::nullopt,
                                    .container = &container_}));
    // Adds up the settlements tied to this period; others are passed over. Two of 3000 and 2000
    // give 5000. The sum is also handed to unlock, so it is worked out even when the money line is
    // not shown.
    qint64 paid = 0;
    for (const PaySettlement& s : settlements_)
      if (s.periodId == locked->id) paid += s.amount;
    if (money) {
      // The same order as in the totals strip: the stored net, else the total, else 0.
      const qint64 net = locked->netPay.value_or(locked->totalPay.value_or(0));
      auto* line = new StyledText(paid < 1 ? t.tsLockedNetNothing(moneyIn(t, net)) : t.tsLockedNetPaid(moneyIn(t, net), moneyIn(t, paid)),
                                  [] { return AppType::bodySmall(); });
      line->setObjectName(QStringLiteral("locked-net-line"));
      v->addWidget(line);
    }
    v->addSpacing(6);
    v->addWidget(new StyledText(t.tsLockedExplain(), [] { return AppType::style(400, 13, AppTheme::colors().softInk, 1.4); }));
    v->addSpacing(8);
    auto* actions = new QHBoxLayout;
    // Copied for the button callbacks, which run long after the local optional has gone.
    const PayPeriod period = *locked;
    if (!options_.ownView && isAdmin(viewer_)) {
      auto* history = new ActionPill(t.commonHistory(), [self, period] {
        if (self) (void)pay_period_audit_sheet::showPayPeriodAuditSheet(self, period);
      }, LumoGlyph::historyClock, true);
      history->setObjectName(QStringLiteral("locked-history"));
      actions->addWidget(history);
    }
    actions->addStretch(1);
    if (mayUnlock) {
      auto* unlock = new ActionPill(t.tsUnlock(), [self, period, paid] {
        // Asked again at the tap, because the button's enabled state was set when the page was
        // built.
        if (self && !self->busy_) (void)self->unlock(period, paid);
      }, LumoGlyph::lockOpen, true);
      unlock->setObjectName(QStringLiteral("locked-unlock"));
      unlock->setEnabled(!busy_);
      actions->addWidget(unlock);
    }
    // The stretch always counts as one item, so more than one means that there is at least one
    // button. An unused layout has no parent to delete it and is deleted here.
    if (actions->count() > 1) v->addLayout(actions);
    else delete actions;
    c->addWidget(box);
  } else if (options_.ownView && end_ < OrgClock::today()) {
    // Tells the worker that a finished period still waits for approval. The comparison is strict,
    // so the line does not appear on the last day itself.
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("not-approved-line"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(8);
    h->addWidget(new LumoIcon(LumoGlyph::timer, 16, AppTheme::colors().muted));
    h->addWidget(new StyledText(t.tsNotApprovedYet(), [] { return AppType::bodySmall(); }), 1);
    c->addWidget(line);
  }

  {
    const Profile worker = worker_;
    auto* changes = new FrameMenuRow({.glyph = LumoGlyph::historyClock,
                                      .title = t.tsChangesTitle(),
                                      // The office reads about the worker, the worker about themselves.
                                      .subtitle = options_.ownView ? t.tsChangesLine() : t.tsChangesLineTheirs(),
                                      .onTap = [self, worker] {
                                        if (self) openHoursChanges(self, self->container_, worker);
                                      },
                                      .key = QStringLiteral("ts-changes")});
    c->addWidget(new SectionCard(changes, std::nullopt, nullptr, {}, 0));
  }

  PeriodBlockInputs block{.timesheet = ts,
                          .showMoney = money,
                          .ownView = options_.ownView,
                          .locked = locked.has_value(),
                          .zone = OrgClock::timezone()};
  block.onEditNote = [self](const Shift& s) { if (self) (void)self->editNote(s); };
  // Without the hook the callback stays unset.
  if (options_.ownView && requestChangeHook())
    block.onRequestChange = [self](const Shift& s) { if (self) (void)self->requestChange(s); };
  block.requested = requested_;
  if (options_.ownView && options_.onOpenDay) {
    // The callback is copied out of the options, so a tap on a day does not have to go through the
    // screen.
    const auto open = options_.onOpenDay;
    block.onOpenDay = [open](QDate d) { open(d); };
  } else if (office && clockDayOpener()) {
    // The office opens the day in the time clock instead, and only when an opener has been set.
    // Otherwise the callback is left unset.
    block.onOpenDay = [self](QDate d) { if (self) (void)self->openClockDayOf(d); };
  }
  block.onShowChanges = [self](const Shift& s) { if (self) (void)self->showChanges(s); };
  if (office) block.onShiftMenu = [self](const Shift& s, QDate d) { if (self) (void)self->shiftMenu(s, d); };
  // The folded weeks are passed in here, and the next callback brings each change back, so a
  // rebuilt page opens with the same weeks folded.
  block.collapsed = collapsed_;
  block.onCollapsed = [self](const QSet<QDate>& weeks) { if (self) self->collapsed_ = weeks; };
  c->addWidget(new PeriodBlock(std::move(block)));
  // Money may change: an admin in the office view, on dates no approval holds yet.
  // Days still to come cannot be approved: the sheet would end the range at today, before its start.
  // The button names the whole period; the sheet it opens stops at today and says the period is not over.
  if (mayChangeMoney && approveHook() && start_ <= OrgClock::today()) {
    c->addSpacing(6);
    // The empty callback is chosen when the page is built. Whoever changes busy_ must rebuild
    // afterwards, as unlock does, or the button keeps its earlier state.
    c->addWidget(new GlassSheetButton({.label = t.tsApproveRange(rangeOf(start_, end_)),
                                       .onPressed = busy_ ? std::function<void()>()
                                                          : [self] { if (self) (void)self->approve(); },
                                       .primary = true,
                                       .glyph = LumoGlyph::tick,
                                       .key = QStringLiteral("ts-approve")}));
  }
  c->addStretch(1);
  return page;
}

QCoro::Task<void> WorkerTimesheetScreen::approve() {
  const Approve& hook = approveHook();
  if (!hook) co_return;
  QPointer<WorkerTimesheetScreen> self(this);
  // The worker and the range are those at the moment of the tap. The hook does both the asking and
  // the approving and gives back the amounts for the message.
  auto approving = hook(this, query(), worker_);
  const std::optional<Approved> done = co_await approving;
  // The screen may have been closed during the wait, so the guarded pointer is tested before any
  // member is touched. No result means that nothing was approved, and nothing is reloaded.
  if (!self || !done) co_return;
  refresh();
  toast(approvedText(AppLocalizations::of(this), *done), true);
}

// The period is taken by value: a coroutine keeps its own copy across the waits, while a reference
// could outlive the page that held it.
QCoro::Task<void> WorkerTimesheetScreen::unlock(PayPeriod period, qint64 paidPence) {
  if (!viewer_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  QStringList body{t.unlockEditableAgain(rangeOf(period.startDate, period.endDate, "d MMM yyyy"))};
  // The line that payments stay is added only if something was paid.
  if (paidPence > 0) body << t.unlockPaidStays(moneyIn(t, paidPence));
  body << t.unlockAudited();
  QPointer<WorkerTimesheetScreen> self(this);
  auto asking = showSheetPrompt(this, {.title = t.unlockTitle(),
                                       .body = body.join(QStringLiteral("\n\n")),
                                       .label = t.punchReasonOptional(),
                                       .minLines = 2,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("unlock-reason"),
                                       .confirmLabel = t.tsUnlock()});
  const std::optional<QString> reason = co_await asking;
  // No answer means that the sheet was dismissed. An empty answer is a confirmation without a
  // reason, and is passed on as none below.
  if (!self || !reason) co_return;
  // Set once the user has confirmed, and shown by the rebuild: Unlock is disabled and the approve
  // button loses its action until the write has ended.
  busy_ = true;
  watch_->rebuildNow();
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  const QString me = viewer_->id();
  // The exception is kept and dealt with after the try block, once it is known that the screen
  // still exists.
  std::exception_ptr failure;
  try {
    auto unlocking = repo.unlock(me, reason->isEmpty() ? std::nullopt : std::optional(*reason), period);
    co_await unlocking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    AppHaptics::failure();
    // A refusal that isPayRefusal recognises is told to the user but not sent as a crash report.
    if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("pay unlock"), failure);
    toast(t.tsUnlockFailed(), false);
  } else {
    refresh();
    toast(t.tsUnlocked(), true);
  }
  // Reached after success and failure alike, so the buttons come back in both cases. The early
  // return above skips it only when the screen has gone.
  busy_ = false;
  watch_->rebuildNow();
}

// Opens the prompt with the present note and saves what comes back. The shift is held by value,
// because the page it came from may be rebuilt while the prompt is open.
QCoro::Task<void> WorkerTimesheetScreen::editNote(Shift shift) {
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<WorkerTimesheetScreen> self(this);
  auto asking = showSheetPrompt(
      this, {.title = t.tsManagerNote(),
             .eyebrow = formatWallPattern(shift.localClockInAt(), QStringLiteral("EEE d MMM"), t.localeName()),
             .label = t.tsAddNote(),
             .initial = shift.managerNote().value_or(QString()),
             .minLines = 4,
             .capitalization = Capitalization::sentences,
             .confirmLabel = t.commonSave()});
  const std::optional<QString> text = co_await asking;
  if (!self || !text) co_return;
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  std::exception_ptr failure;
  try {
    // Clearing the text removes the note: an empty answer is sent as none.
    auto saving = repo.setManagerNote(shift.id(), text->isEmpty() ? std::nullopt : std::optional(*text));
    co_await saving;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // Success gives no message; the reloaded timesheet is the answer.
    refresh();
    co_return;
  }
  AppHaptics::failure();
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("shift note"), failure);
  // A period locked in the meantime gets its own words, so the user knows that trying again will
  // not help.
  toast(isLockedPeriodError(failure) ? t.tsLockedPeriodError() : t.tsNoteSaveFailed(), false);
}

QCoro::Task<void> WorkerTimesheetScreen::openClockDayOf(QDate day) {
  const ClockDayOpener opener = clockDayOpener();
  if (!opener) co_return;
  QPointer<WorkerTimesheetScreen> self(this);
  const Profile worker = worker_;
  // A second tap while the day opens opens nothing more.
  const std::function<QCoro::Task<void>()> open = [self, opener, day, worker]() -> QCoro::Task<void> {
    if (!self) co_return;
    QCoro::Task<void> opening = opener(self, day, worker);
    co_await std::move(opening);
  };
  // A lambda that is a coroutine reads its captures from the lambda object, not from its own
  // frame. open is therefore a named local that lives until the wait below has ended.
  QCoro::Task<bool> guarded = dayGuard_.run(open);
  co_await std::move(guarded);
}

QCoro::Task<void> WorkerTimesheetScreen::shiftMenu(Shift shift, QDate day) {
  // A second tap while the menu is open does nothing. The flag is set before the first wait and
  // cleared as soon as the menu closes, whether or not anything changed.
  if (menuOpen_) co_return;
  menuOpen_ = true;
  QPointer<WorkerTimesheetScreen> self(this);
  // Asked for the shift's own day, not for the start of the range, since a range can hold both
  // approved and open days.
  const bool locked = lockedPeriodCovering(periods_, day).has_value();
  auto menu = showShiftRowMenu(this, day, shift, locked);
  const bool changed = co_await menu;
  if (!self) co_return;
  menuOpen_ = false;
  if (changed) refresh();
}

// Nothing after the wait touches the screen, so no guarded pointer is needed. Add one before using
// a member there.
QCoro::Task<void> WorkerTimesheetScreen::requestChange(Shift shift) {
  const RequestChange& hook = requestChangeHook();
  if (!hook) co_return;
  // The sheet says "Request sent" itself.
  auto asking = hook(this, shift);
  co_await asking;
}

QWidget* WorkerTimesheetScreen::paySettingsButton() {
  if (options_.ownView || !isAdmin(viewer_)) return nullptr;
  auto* button = new PressFeedback(new LumoIcon(LumoGlyph::sliders, 22, AppTheme::colors().inkText), PressKind::pill);
  button->setObjectName(QStringLiteral("ts-pay-settings"));
  button->setToolTip(AppLocalizations::of(this).workersPaySettings());
  button->setMinimumSize(44, 44);
  QPointer<WorkerTimesheetScreen> self(this);
  button->setOnTap([self] { if (self) (void)self->paySettings(); });
  return button;
}

QCoro::Task<void> WorkerTimesheetScreen::paySettings() {
  QPointer<WorkerTimesheetScreen> self(this);
  auto editing = showRateSettingsSheet(this, container_, worker_);
  const bool saved = co_await editing;
  // Closing the sheet without saving reloads nothing.
  if (self && saved) refresh();
}

QCoro::Task<void> WorkerTimesheetScreen::showChanges(Shift shift) {
  // Just an admin in the office view gets the admin form of the sheet; the worker's own view never
  // does, whatever the role.
  auto showing = showShiftChangesSheet(this, container_, !options_.ownView && isAdmin(viewer_), std::move(shift));
  co_await showing;
}

QCoro::Task<void> WorkerTimesheetScreen::addAdjustment(Timesheet ts, AdjustmentDirection direction) {
  // saving_ is shared with recordPayment, so neither starts while the other is writing. It is set
  // only after the sheet has returned an entry.
  if (saving_ || !viewer_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<WorkerTimesheetScreen> self(this);
  // The sheet works with the range and the pay as they stood at the tap, taken from the copied
  // timesheet.
  AdjustmentAsk ask{.direction = direction,
                    .first = start_,
                    .last = end_,
                    .grossPence = ts.grossPence,
                    .payLeftPence = ts.netPayPence(),
                    .initialDay = OrgClock::today(),
                    .today = OrgClock::today(),
                    .personName = worker_.displayName(t.tsWorkerFallback())};
  auto asking = showAddAdjustmentSheet(this, std::move(ask));
  const std::optional<AdjustmentEntry> entry = co_await asking;
  if (!self || !entry) co_return;
  // Taken before the write: the refresh still lands when the page has gone meanwhile.
  const HeldContainer held(container_);
  // The range and the ids are copied here, because the refresh after the write may run when the
  // screen and its members no longer exist.
  const TimesheetQuery range = query();
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  const QString me = viewer_->id(), workerId = worker_.id();
  // Picks the wording of the messages; the write itself uses the direction in the entry.
  const bool bonus = direction == AdjustmentDirection::bonus;
  saving_ = true;
  std::exception_ptr failure;
  try {
    auto adding = repo.addAdjustment(newUuid(), worker_.orgId(), workerId, entry->date, entry->direction, entry->kind,
                                     entry->amountPence, entry->percentBasisPoints, entry->reason, me);
    co_await adding;
  } catch (...) {
    failure = std::current_exception();
  }
  // Stands before the check of the screen on purpose: other pages read the same providers and need
  // the new figures even when this page is closed. A container that has gone as well gives null
  // and is skipped.
  if (!failure)
    if (pobi::ProviderContainer* c = held.get()) refreshIn(*c, range, workerId);
  if (!self) co_return;
  saving_ = false;
  if (!failure) {
    toast(bonus ? t.adjBonusSaved() : t.dedSaved(), true);
    co_return;
  }
  AppHaptics::failure();
  // A period locked while the sheet was open is an expected answer, so it is explained to the user
  // and not reported.
  if (isLockedPeriodError(failure)) {
    toast(t.dedLocked(), false);
    co_return;
  }
  CrashReporting::report(QStringLiteral("adjustment add"), failure);
  toast(bonus ? t.adjBonusFailed() : t.dedFailed(), false);
}

// Asks first, then removes the adjustment by its id. The direction is read only to choose between
// the bonus and the deduction wording.
QCoro::Task<void> WorkerTimesheetScreen::removeAdjustment(PayAdjustment adjustment) {
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool bonus = adjustment.direction == AdjustmentDirection::bonus;
  QPointer<WorkerTimesheetScreen> self(this);
  auto asking = showSheetConfirm(this, {.title = bonus ? t.adjRemoveBonusTitle() : t.dedRemoveTitle(),
                                        .message = bonus ? t.adjRemoveBonusBody() : t.dedRemoveBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  const bool sure = co_await asking;
  if (!self || !sure) co_return;
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  std::exception_ptr failure;
  try {
    auto removing = repo.removeAdjustment(adjustment.id);
    co_await removing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // Runs after the check of the screen and uses its present range, which may have changed while
    // the question was open.
    refresh();
    toast(bonus ? t.notifPayBonusRemovedTitle() : t.notifPayDeductionRemovedTitle(), true);
    co_return;
  }
  AppHaptics::failure();
  // Known refusals are not reported, and a locked period has its own message; other failures share
  // the general one.
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("adjustment remove"), failure);
  toast(isLockedPeriodError(failure) ? t.dedLocked() : t.dedFailed(), false);
}

QCoro::Task<void> WorkerTimesheetScreen::recordPayment() {
  if (saving_ || !viewer_) co_return;
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<WorkerTimesheetScreen> self(this);
  // What is left to pay, or 0 while no balance has loaded. It goes below zero after an
  // overpayment: 10000 owed and 12000 paid give -2000, which the sheet receives as it is.
  const qint64 owed = balance_ ? balance_->owed - balance_->paid : 0;
  auto asking = showRecordPaymentSheet(this, owed);
  const std::optional<PaymentEntry> entry = co_await asking;
  if (!self || !entry) co_return;
  // Taken before the write: the refresh still lands when the page has gone meanwhile.
  const HeldContainer held(container_);
  const TimesheetQuery range = query();
  const QString workerId = worker_.id();
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  const QString me = viewer_->id();
  saving_ = true;
  std::exception_ptr failure;
  try {
    auto recording = repo.recordSettlement(newUuid(), worker_.orgId(), worker_.id(), entry->amountPence, entry->note, me);
    co_await recording;
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs after a failure too, unlike in addAdjustment. A payment refused for being too large then
  // leaves freshly read figures on the page.
  if (pobi::ProviderContainer* c = held.get()) refreshIn(*c, range, workerId);
  if (!self) co_return;
  saving_ = false;
  if (!failure) {
    toast(t.balPaymentSaved(), true);
    co_return;
  }
  AppHaptics::failure();
  if (isOverOwedError(failure)) {
    // The limit named in the message is never below 0, even when the balance is overpaid.
    toast(t.balTooMuch(moneyIn(t, std::max<qint64>(owed, 0))), false);
    co_return;
  }
  CrashReporting::report(QStringLiteral("payment record"), failure);
  toast(t.balPaymentFailed(), false);
}

// One sheet serves both for reading and for choosing. It gives back a payment when one was picked,
// and that payment is then removed after a second question; a plain close ends here. Only an admin
// in the office view is offered the removal.
QCoro::Task<void> WorkerTimesheetScreen::history() {
  const AppLocalizations& t = AppLocalizations::of(this);
  QPointer<WorkerTimesheetScreen> self(this);
  const bool mayRemove = !options_.ownView && isAdmin(viewer_);
  auto showing = showPayHistorySheet(this, container_, mayRemove, worker_.displayName(t.tsWorkerFallback()), worker_.id());
  const std::optional<PaySettlement> chosen = co_await showing;
  if (!self || !chosen) co_return;
  auto asking = showSheetConfirm(this, {.title = t.balRemovePaymentTitle(),
                                        .message = t.balRemovePaymentBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true});
  const bool sure = co_await asking;
  if (!self || !sure) co_return;
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  std::exception_ptr failure;
  try {
    // The removal goes by the payment's id, and the refresh afterwards brings the balance and the
    // period figures up to date.
    auto removing = repo.removeSettlement(chosen->id);
    co_await removing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    refresh();
    toast(t.balPaymentRemoved(), true);
    co_return;
  }
  AppHaptics::failure();
  // As with the other writes, a known refusal is shown to the user but not reported.
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("payment remove"), failure);
  toast(t.balPaymentFailed(), false);
}

// Opens the timesheet as a page of its own, with the providers found from the widget it is opened
// from; without that widget nothing happens. Dates count only as a pair: with one missing, the
// screen starts on the current week and moves to the pay period once the cadence is known.
void openWorkerTimesheet(QWidget* place, const Profile& worker, std::optional<QDate> start, std::optional<QDate> end) {
  if (!place) return;
  pobi::ProviderContainer& c = ProvidersOf::providers(place);
  auto* screen = new WorkerTimesheetScreen(
      c, worker, {.standalone = true, .initialStart = start, .initialEnd = end});
  (void)pushPage(place, screen,
                 [worker](const AppLocalizations& t) { return worker.displayName(t.tsTimesheetFallback()); });
}

}  // namespace app
