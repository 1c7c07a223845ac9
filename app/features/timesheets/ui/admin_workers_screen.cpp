/*
 * Shows the organisation's workers for a chosen range of days, with totals above the list, a
 * search field, a payroll export row and a tap through to one person's timesheet. The constructor
 * builds the fixed parts once; after that the range, the query and the two notice filters are
 * plain members, and a change to one of them runs render() again through the watch scope. render()
 * reads the providers, works out the money figures, filters the summary's rows into shown_ and
 * rebuilds the totals card and the list from it, while the export row is one lasting widget that
 * is moved and given new inputs. What is shown depends on the viewer: pay, terms and balances
 * appear for an admin alone.
 */
#include "app/features/timesheets/ui/admin_workers_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/people/logic/pay_line.h"
#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/widgets/timesheets/widgets/period_navigator.h"
#include "app/core/money/money.h"
#include "app/core/orgs/org_members.h"
#include "app/core/theme/app_metrics.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/timesheets/ui/payroll_export_row.h"
#include "app/features/timesheets/ui/widgets/tinted_runs.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The colour comes as a function and is called inside the style callback, so it is looked up
// whenever the style is built and not fixed when the label is made. An empty key leaves the object
// name unset.
StyledText* workersText(const QString& text, int weight, double size, std::function<QColor()> colour,
                        const QString& key = {}, bool tabular = false) {
  auto* s = new StyledText(text, [weight, size, colour, tabular] {
    TextStyle style = AppType::style(weight, size, colour());
    style.tabularFigures = tabular;
    return style;
  });
  if (!key.isEmpty()) s->setObjectName(key);
  return s;
}

// A label with its figure at the end, on one baseline.
QWidget* figureRow(const QString& label, const QString& value, const QString& key, bool big, bool indented,
                   std::function<QColor()> colour) {
  // The label takes all the stretch, which pushes the figure to the far end, and the figure may
  // not wrap, so a narrow card breaks the label and keeps the amount whole. Big rows have no
  // vertical margins of their own and rely on the card's spacing.
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(indented ? 12 : 0, big ? 0 : 5, 0, big ? 0 : 5);
  h->setSpacing(12);
  h->addWidget(workersText(label, 400, big ? 17 : 14, big ? std::function<QColor()>([] { return AppTheme::colors().inkText; })
                                                          : std::function<QColor()>([] { return AppTheme::colors().muted; })),
               1, Qt::AlignBaseline);
  auto* figure = workersText(value, 700, big ? 17 : 14, std::move(colour), key, true);
  figure->setNoWrap(true);
  h->addWidget(figure, 0, Qt::AlignBaseline);
  return w;
}

// A tappable notice that switches a list filter: a glyph, the text and the action word.
QWidget* filterNotice(bool on, const QString& text, const QString& action, QColor tone, const QString& key,
                      const QString& toggleKey, std::function<void()> onTap) {
  auto* body = new QWidget;
  auto* h = new QHBoxLayout(body);
  h->setContentsMargins(0, 6, 0, 6);
  h->setSpacing(8);
  h->addWidget(new LumoIcon(on ? LumoGlyph::filterFunnel : LumoGlyph::info, 16, tone), 0, Qt::AlignTop);
  // The action word ends the sentence's last line, never broken, rather than taking a column of its
  // own that would push the sentence onto more lines.
  QString word = action;
  word.replace(QLatin1Char(' '), QChar(0x00A0));
  auto* line = new TintedRuns({{text + QStringLiteral("  "), tone}, {word, AppTheme::colors().deepBrass, 600}},
                              [] { return AppType::style(500, 14); }, 6);
  line->setObjectName(toggleKey);
  h->addWidget(line, 1);
  auto* press = new PressFeedback(body, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

AdminWorkersScreen::AdminWorkersScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("admin-workers"));
  // The steps below have an order: topLine_ must exist before placeNavigator(), and the export,
  // the search field and body_ with its layout must exist before the first rebuild, because
  // render() uses them without checking for null.
  const AppLocalizations& t = uiTexts(this);
  // The organisation's current Monday-to-Sunday week, whatever day its weeks start on.
  start_ = startOfWeek(OrgClock::today(), 1);
  // Both ends belong to the range, so six days are added and not seven: Monday the 3rd gives
  // Sunday the 9th.
  end_ = start_.addDays(6);
  auto* page = new QWidget;
  column_ = ShellPages::scrolledColumn(page, QStringLiteral("workers-scroll"));
  auto* host = new DetailHost(page, LumoGlyph::receipt, t.peopleChooseOne());
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(host);
  columnLayout_ = new QVBoxLayout(column_);
  FootReserve::keepClear(columnLayout_, QMargins(AppMetrics::kContentSide, 8, AppMetrics::kContentSide, 20));
  columnLayout_->setSpacing(12);
  QPointer<AdminWorkersScreen> self(this);
  topLine_ = new QHBoxLayout;
  topLine_->setSpacing(8);
  // Starts in the phone form; the first render() asks for the real one and swaps the navigator if
  // the window is a desktop.
  placeNavigator(false);
  columnLayout_->addLayout(topLine_);
  totalsSlot_ = new QVBoxLayout;
  totalsSlot_->setSpacing(10);
  columnLayout_->addLayout(totalsSlot_);
  // Made here but put in no layout yet: render() decides whether it goes beside the navigator or
  // under the totals.
  export_ = new PayrollExportRow(container_, {.start = start_, .end = end_});
  export_->setObjectName(QStringLiteral("workers-export"));
  search_ = new GlassSearchField({.hint = &AppLocalizations::peopleSearch,
                                  .onChanged = [self](const QString& text) { if (self) self->setQuery(text); },
                                  .fieldKey = QStringLiteral("workers-search"),
                                  .onPage = true});
  columnLayout_->addWidget(search_);
  columnLayout_->addWidget(new GlassSectionLabel(t.reportPeople()));
  body_ = new QWidget;
  auto* bodyBox = new QVBoxLayout(body_);
  bodyBox->setContentsMargins(0, 0, 0, 0);
  bodyBox->setSpacing(10);
  columnLayout_->addWidget(body_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The pill alone in the middle on a phone; on a desktop the plain row at the start, beside the export.
void AdminWorkersScreen::placeNavigator(bool desktop) {
  // Nothing to do when the navigator already has the wanted form. render() calls this on each run,
  // so without the check the navigator would be replaced at every rebuild, even one started by its
  // own callback.
  if (navigator_ && navigatorCompact_ == desktop) return;
  if (navigator_) {
    topLine_->removeWidget(navigator_);
    navigator_->hide();
    // Deletion waits for the event loop, since the call can come from inside this navigator's
    // callback, by way of setRange() and render().
    navigator_->deleteLater();
  }
  QPointer<AdminWorkersScreen> self(this);
  // The new navigator starts from the members, so the chosen range survives a change of form.
  navigator_ = new PeriodNavigator(start_, end_, [self](QDate s, QDate e) { if (self) self->setRange(s, e); },
                                   {.compact = desktop});
  navigatorCompact_ = desktop;
  // Index 0 keeps it ahead of the export row, which render() appends to the same line.
  topLine_->insertWidget(0, navigator_, desktop ? 1 : 0, desktop ? Qt::AlignLeading | Qt::AlignVCenter : Qt::AlignHCenter);
}

void AdminWorkersScreen::resizeEvent(QResizeEvent* e) {
  // The rebuild is scheduled and not run inside the resize. render() then brings navigatorCompact_
  // into line with the window, so later resizes in the same form ask for nothing.
  QWidget::resizeEvent(e);
  // The window's form decides the period's and the export's forms: built again when it changes.
  if (pobi::Desktop::of(this) != navigatorCompact_) watch_->scheduleRebuild();
}

// The members change first, because the rebuild reads its providers by start_ and end_. The
// navigator is told too, so it agrees with the list whoever made the call.
void AdminWorkersScreen::setRange(QDate start, QDate end) {
  start_ = start;
  end_ = end;
  navigator_->setRange(start, end);
  watch_->rebuildNow();
}

void AdminWorkersScreen::setQuery(const QString& text) {
  // rowsFor() lowers the names but not the query, so the query has to be lowered here: " Ann "
  // becomes "ann" and finds "Joanna".
  query_ = text.trimmed().toLower();
  watch_->rebuildNow();
}

// Filters by role and by name and keeps the order of the rows. An empty viewerIsAdmin, as before
// the profile has loaded, drops nobody by role; false leaves workers alone, and true leaves
// everyone. The query must already be trimmed and in lower case, and an empty one matches every
// name.
QList<WorkerPeriodTotal> AdminWorkersScreen::rowsFor(const QList<WorkerPeriodTotal>& rows,
                                                     std::optional<bool> viewerIsAdmin, const QString& query) {
  QList<WorkerPeriodTotal> out;
  for (const WorkerPeriodTotal& r : rows) {
    if (viewerIsAdmin && !*viewerIsAdmin && r.profile.role() != AppRole::worker) continue;
    if (!query.isEmpty() && !r.profile.displayName().toLower().contains(query)) continue;
    out.append(r);
  }
  return out;
}

// Builds one person's row from the inside out: the end of the name line, then up to four lines
// beneath it, then the tappable frame. `money` is true for an admin and opens the terms, the pay
// and the balance texts. A null overview leaves out the approvals line and the person's own
// period.
QWidget* AdminWorkersScreen::row(const WorkerPeriodTotal& total, bool money, const WorkerPayOverview* overview,
                                 const QList<PeriodBalance>& balances) {
  const AppLocalizations& t = uiTexts(this);
  const Profile who = total.profile;
  // The work of the range: flats, else days, and the pay for an admin.
  QStringList work;
  // A salaried person counts as worked even with no minutes, flats or days, so their pay still
  // shows for an empty week.
  const bool worked = total.minutes >= 1 || total.flats.value_or(0) >= 1 || total.daysWorked.value_or(0) >= 1 ||
                      who.payBasis() == PayBasis::salary;
  if (worked) {
    // Presence decides here, not size: when flats are given they win over days, even if days are
    // given as well. Pay that is missing becomes a dash, while a pay of 0 is a known amount and is
    // printed.
    if (total.flats) work << t.notifRoundFlats(*total.flats);
    else if (total.daysWorked) work << t.homeAgeDays(*total.daysWorked);
    if (money) work << (total.payPence ? moneyIn(t, *total.payPence) : QStringLiteral("—"));
  }
  const QString workText = work.join(QStringLiteral(" · "));

  // The name line's end: "Inactive" for a member who left, the hours of the range.
  auto* nameEnd = new QWidget;
  auto* ne = new QHBoxLayout(nameEnd);
  ne->setContentsMargins(0, 0, 0, 0);
  ne->setSpacing(8);
  if (!who.active()) {
    auto* inactive = new AppPill(t.peopleInactive(), AppTheme::colors().muted);
    inactive->setObjectName(QStringLiteral("worker-inactive-") + who.id());
    ne->addWidget(inactive, 0, Qt::AlignVCenter);
  }
  if (total.minutes > 0) {
    auto* hours = workersText(formatMinutesClock(total.minutes), 600, 14, [] { return AppTheme::colors().inkText; },
                              QStringLiteral("worker-hours-") + who.id(), true);
    hours->setNoWrap(true);
    ne->addWidget(hours, 0, Qt::AlignVCenter);
  }
  // With neither pill nor hours the holder is dropped, and the row gets a null titleEnd in place
  // of an empty widget.
  if (ne->count() == 0) {
    delete nameEnd;
    nameEnd = nullptr;
  }

  auto* lines = new QWidget;
  auto* v = new QVBoxLayout(lines);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  // Pay terms at the start for an admin, red while they leave the pay unknown; the work at the end.
  if (money || !workText.isEmpty()) {
    auto* termsRow = new QWidget;
    termsRow->setObjectName(QStringLiteral("frame-row-line"));
    auto* tr = new QHBoxLayout(termsRow);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(8);
    if (money) {
      const PayLine terms = payLineOf(t, who);
      // The `muted` flag of the pay line is what turns the text to the danger colour here; without
      // it the text takes the ordinary grey.
      auto* termsText = workersText(terms.text, 400, 13.5, [warn = terms.muted] {
        return warn ? AppTheme::colors().danger : AppTheme::colors().muted;
      }, QStringLiteral("worker-terms-") + who.id());
      termsText->setMaxLines(2);  // long terms in some languages wrap rather than cut
      tr->addWidget(termsText, 1);
    } else {
      // Without terms a stretch takes their place, so the work text still sits at the end of the
      // line.
      tr->addStretch(1);
    }
    if (!workText.isEmpty()) {
      const bool unknown = money && !total.payPence;
      auto* workLine = workersText(workText, 400, 13.5, [unknown] {
        return unknown ? AppTheme::colors().danger : AppTheme::colors().muted;
      }, QStringLiteral("worker-work-") + who.id(), true);
      workLine->setNoWrap(true);
      tr->addWidget(workLine, 0);
    }
    v->addWidget(termsRow);
  }
  // Where the person's approvals stand, from the pay overview.
  if (overview) {
    QString text;
    // Waiting periods come first: the paid-through date is shown only when nothing is pending, and
    // the "nothing approved" text only when there is no such date either.
    bool pending = !overview->pending.isEmpty();
    if (pending) text = QStringLiteral("\u25CF ") + t.workersPending(overview->pending.size());
    else if (overview->paidThrough)
      text = t.workersPaidThrough(formatWallPattern(WallTime(*overview->paidThrough), QStringLiteral("d MMM yyyy"), t.localeName()));
    else text = t.workersNothingApproved();
    // Positive means money still owed, negative means paid ahead, and a person with no balance
    // counts as 0. With 50000 owed and 42000 paid the line adds 8000 as owed; with 53000 paid the
    // result is -3000, and the sign is turned so that 3000 is shown as ahead.
    const qint64 outstanding = overview->balance ? overview->balance->owed - overview->balance->paid : 0;
    if (money && outstanding > 0) text += QStringLiteral(" · ") + t.balOwed(moneyIn(t, outstanding));
    if (money && outstanding < 0) text += QStringLiteral(" · ") + t.balAhead(moneyIn(t, -outstanding));
    // Amber for pending work wins over green for being paid ahead, so a person with both shows
    // amber.
    auto* line = workersText(text, 400, 13, [pending, money, outstanding] {
      if (pending) return AppTheme::colors().amber;
      if (money && outstanding < 0) return AppTheme::colors().confirmGreen;
      return AppTheme::colors().muted;
    }, QStringLiteral("worker-pay-line-") + who.id());
    v->addWidget(line);
  }
  if (money) {
    // Gets the full list of balances, not just those inside the range, so the split can come with
    // a covering period, whose dates are then printed before the amounts.
    const std::optional<period_balance::RowSplit> split = period_balance::rowSplitFor(balances, who.id(), start_, end_);
    if (split && split->split.owed >= 1) {
      // The period in grey, what was paid in green and what is left in amber.
      const AppColorRoles& c = AppTheme::colors();
      QList<TintedRuns::Run> runs;
      if (split->covering)
        runs << TintedRuns::Run{
            formatWallPattern(WallTime(split->covering->startDate), QStringLiteral("d MMM"), t.localeName()) +
                QStringLiteral(" \u2013 ") +
                formatWallPattern(WallTime(split->covering->endDate), QStringLiteral("d MMM"), t.localeName()) +
                QStringLiteral(" · "),
            c.muted};
      // Something left gives two amounts, paid and remaining; exactly 0 left gives the "paid in
      // full" text instead.
      if (split->split.remaining != 0) {
        runs << TintedRuns::Run{t.balPaidTotal() + QLatin1Char(' ') + moneyIn(t, split->split.paid), c.confirmGreen}
             << TintedRuns::Run{QStringLiteral(" · "), c.muted}
             << TintedRuns::Run{t.tsRemaining() + QLatin1Char(' ') + moneyIn(t, split->split.remaining), c.amber};
      } else {
        runs << TintedRuns::Run{t.tsPaidInFull(), c.confirmGreen};
      }
      auto* line = new TintedRuns(runs, [] {
        TextStyle style = AppType::style(400, 13, AppTheme::colors().muted);
        style.tabularFigures = true;
        return style;
      });
      line->setObjectName(QStringLiteral("worker-paid-line-") + who.id());
      v->addWidget(line);
    }
  }
  // The person's own pay period holding the range's first day, when their rhythm is known.
  std::optional<DateRange> period;
  // Looked up by the first day alone: if the range starts on 10 March and the person's period runs
  // from 1 to 31 March, their timesheet opens on 1 to 31 March. With no period found the two
  // initial dates are passed empty.
  if (overview) period = overview->cadence.periodContaining(start_);
  QPointer<AdminWorkersScreen> self(this);
  // The tap holds its own copies of the person and the period, so it doesn't depend on the data
  // this row was built from, and the guarded pointer covers a screen that has gone.
  auto* r = new FrameRow({.title = who.displayName(t.tsWorkerFallback()),
                          .lineView = lines,
                          .leading = new PersonAvatar({.profile = who, .radius = 20, .container = &container_}),
                          .trailing = new FrameRowChevron,
                          .onTap =
                              [self, who, period] {
                                if (!self) return;
                                auto* screen = new WorkerTimesheetScreen(
                                    self->container_, who,
                                    {.standalone = true,
                                     .initialStart = period ? std::optional(period->start) : std::nullopt,
                                     .initialEnd = period ? std::optional(period->end) : std::nullopt});
                                (void)pushDetail(self->column_, screen, who.id());
                              },
                          .key = QStringLiteral("worker-row-") + who.id(),
                          .titleEnd = nameEnd});
  // The person open in the detail pane keeps their row marked.
  return new SelectedRowMark(who.id(), r);
}

// Stacks up to three groups: the totals, what concerns this range, and what lies outside it. A
// null summary prints dashes for the totals. Each later group gets its rule only when at least one
// of its rows will show, so the card never ends in a bare line.
QWidget* AdminWorkersScreen::totalsCard(bool admin, const OrgPeriodSummary* summary,
                                        const std::optional<PaidSplit>& rangeSplit, std::optional<qint64> remainingOther,
                                        std::optional<qint64> approvedUnpaid, int earlierCount) {
  const AppLocalizations& t = uiTexts(this);
  const auto ink = [] { return AppTheme::colors().inkText; };
  const auto amber = [] { return AppTheme::colors().amber; };
  const auto green = [] { return AppTheme::colors().confirmGreen; };
  const QString none = QStringLiteral("\u2014");
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(figureRow(t.tsTotalHours(), summary ? formatMinutesClock(summary->totalMinutes) : none,
                         QStringLiteral("period-total-hours"), true, false, ink));
  if (admin)
    v->addWidget(figureRow(t.tsTotalPayRow(), summary ? moneyIn(t, summary->totalPayPence) : none,
                           QStringLiteral("period-total-money"), true, false, ink));
  const auto rule = [v] {
    v->addSpacing(6);
    v->addWidget(new FrameRule);
    v->addSpacing(1);
  };
  const bool split = admin && rangeSplit && rangeSplit->owed >= 1;
  // Hidden when the whole pay is unapproved, since the row would repeat the total: 30000 out of
  // 120000 is shown, 120000 out of 120000 is not.
  const bool notApproved = admin && summary && summary->totalUnapprovedPence >= 1 &&
                           summary->totalUnapprovedPence != summary->totalPayPence;
  // A manager's reads carry no rates, so to them every worked hour would read as pay missing.
  const bool missing = admin && ((summary && summary->unknownPayCount != 0) || missingOnly_);
  QPointer<AdminWorkersScreen> self(this);
  if (split || notApproved || missing) rule();
  if (split) {
    v->addWidget(figureRow(t.balPaidTotal(), moneyIn(t, rangeSplit->paid), QStringLiteral("period-paid"), false, true, green));
    v->addWidget(figureRow(t.tsRemaining(), moneyIn(t, rangeSplit->remaining), QStringLiteral("period-remaining"), false,
                           true, amber));
  }
  if (notApproved)
    v->addWidget(figureRow(t.tsOrgNotApprovedYet(), moneyIn(t, summary->totalUnapprovedPence),
                           QStringLiteral("period-not-approved"), false, true, amber));
  if (missing) {
    // The count can be 0 while the filter is on. The notice stays even then, because tapping it is
    // how the filter is switched off again.
    const int count = summary ? summary->unknownPayCount : 0;
    v->addWidget(filterNotice(missingOnly_, missingOnly_ ? t.tsMissingPayShowing(count) : t.tsMissingPay(count),
                              missingOnly_ ? t.tsShowAll() : t.tsMissingPayShow(), AppTheme::colors().danger,
                              QStringLiteral("missing-pay-notice"), QStringLiteral("missing-pay-toggle"), [self] {
                                if (!self) return;
                                self->missingOnly_ = !self->missingOnly_;
                                self->watch_->rebuildNow();
                              }));
  }
  const bool other = admin && remainingOther.value_or(0) > 0;
  // At most one of these two figures is present: render() fills remainingOther when the balances
  // have loaded and approvedUnpaid when reading them has failed.
  const bool unpaid = admin && approvedUnpaid.value_or(0) > 0;
  // Not tied to the admin role, so a manager sees this notice too. As with missing pay, an active
  // filter keeps it in place at a count of 0.
  const bool earlier = earlierCount >= 1 || earlierOnly_;
  if (other || unpaid || earlier) rule();
  if (other)
    v->addWidget(figureRow(t.tsRemainingOther(), moneyIn(t, *remainingOther), QStringLiteral("period-remaining-other"),
                           false, false, ink));
  if (unpaid)
    v->addWidget(figureRow(t.tsOrgApprovedUnpaid(), moneyIn(t, *approvedUnpaid), QStringLiteral("period-approved-unpaid"),
                           false, false, ink));
  if (earlier) {
    v->addWidget(filterNotice(earlierOnly_, earlierOnly_ ? t.tsEarlierShowing(earlierCount) : t.tsEarlierNotApproved(earlierCount),
                              earlierOnly_ ? t.tsShowAll() : t.tsMissingPayShow(), AppTheme::colors().deepBrass,
                              QStringLiteral("earlier-notice"), QStringLiteral("earlier-toggle"), [self] {
                                if (!self) return;
                                self->earlierOnly_ = !self->earlierOnly_;
                                self->watch_->rebuildNow();
                              }));
  }
  auto* card = new SectionCard(box);
  card->setObjectName(QStringLiteral("period-totals-card"));
  return card;
}

// Runs from top to bottom on every change: read the providers, derive the sums, clear the old
// list, filter the rows, then rebuild the totals and the list. The totals and the export are set
// before the early returns, so they are there during loading and after an error as well.
void AdminWorkersScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const DateRange range{start_, end_};
  const auto summary = watch_->watch(orgPeriodSummaryProvider(range));
  const auto viewer = watch_->watch(profileProvider);
  std::optional<bool> admin;
  // Stays empty until the profile has a value; a value that holds no profile counts as not an
  // admin.
  if (const ProfileValue* v = viewer.valueOrNull()) admin = *v && (*v)->role() == AppRole::admin;
  const auto overviewValue = watch_->watch(orgPayOverviewProvider);
  const OrgPayOverview* overview = overviewValue.valueOrNull();
  // Only an admin reads the balances; for anyone else they stay unloaded.
  QList<PeriodBalance> balances;
  std::optional<QList<PeriodBalance>> inRange;
  bool balancesFailed = false;
  if (admin.value_or(false)) {
    const auto read = watch_->watch(periodBalancesProvider(range));
    if (const QList<PeriodBalance>* all = read.valueOrNull()) {
      balances = *all;
      // Set before the loop, so an empty list means "loaded, nothing in this range" and an empty
      // optional means "not loaded". The sums below depend on that difference.
      inRange.emplace();
      for (const PeriodBalance& b : *all)
        if (b.startDate >= start_ && b.endDate <= end_) inRange->append(b);
    } else {
      balancesFailed = read.hasError();
    }
  }
  std::optional<PaidSplit> rangeSplit;
  if (inRange) rangeSplit = period_balance::paidSplitOf(*inRange);
  std::optional<qint64> remainingOther, approvedUnpaid;
  if (overview && inRange) {
    qint64 sum = 0;
    for (auto it = overview->workers.cbegin(); it != overview->workers.cend(); ++it) {
      const qint64 outstanding = it->balance ? it->balance->owed - it->balance->paid : 0;
      const std::optional<PaidSplit> mine = period_balance::paidSplitFor(*inRange, it.key());
      // Takes this range's remainder off the person's whole debt: 50000 owed less 30000 paid
      // leaves 20000, and with 12000 of it remaining in the range, 8000 is added. Results below
      // zero are skipped, so one person paid ahead doesn't hide what others are owed.
      const qint64 rest = outstanding - (mine ? mine->remaining : 0);
      if (rest > 0) sum += rest;
    }
    remainingOther = sum;
  }
  // The fallback when the balances can't be read: the whole debt per person, with no split between
  // this range and the rest.
  if (overview && balancesFailed) {
    qint64 sum = 0;
    for (const WorkerPayOverview& w : overview->workers) {
      const qint64 outstanding = w.balance ? w.balance->owed - w.balance->paid : 0;
      if (outstanding > 0) sum += outstanding;
    }
    approvedUnpaid = sum;
  }
  const auto overviewOf = [overview](const QString& id) -> const WorkerPayOverview* {
    if (!overview) return nullptr;
    const auto it = overview->workers.constFind(id);
    return it == overview->workers.constEnd() ? nullptr : &*it;
  };
  // The cast relies on the constructor having given body_ a QVBoxLayout.
  auto* box = static_cast<QVBoxLayout*>(body_->layout());
  // takeAt() hands over the item, so it is deleted here, while its widget is hidden and detached
  // at once but destroyed later.
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  shown_.clear();
  const OrgPeriodSummary* loaded = summary.valueOrNull();
  const QList<WorkerPeriodTotal> listed = rowsFor(loaded ? loaded->rows : QList<WorkerPeriodTotal>{}, admin, query_);
  int earlierCount = 0;
  // The start of a pending period decides. For a range from 10 March, a period of 3 to 9 March
  // counts, and so does one from 8 to 14 March that reaches into the range; one starting on the
  // 10th does not.
  const auto earlierWork = [&](const WorkerPeriodTotal& r) {
    const WorkerPayOverview* o = overviewOf(r.profile.id());
    if (!o) return false;
    for (const DateRange& p : o->pending)
      if (p.start < start_) return true;
    return false;
  };
  // Counted after the role and search filters but before the two notice filters, so switching
  // those doesn't change the number.
  for (const WorkerPeriodTotal& r : listed)
    if (earlierWork(r)) ++earlierCount;
  for (const WorkerPeriodTotal& r : listed) {
    // Keeps people whose pay is unknown although there is work to pay, by the same test row()
    // uses. 480 minutes without pay stays, an hourly person with nothing recorded goes, and a
    // salaried person without pay stays. With both filters on, a row has to pass both.
    if (missingOnly_ && (r.payPence || (r.minutes < 1 && r.flats.value_or(0) < 1 && r.daysWorked.value_or(0) < 1 &&
                                        r.profile.payBasis() != PayBasis::salary)))
      continue;
    if (earlierOnly_ && !earlierWork(r)) continue;
    shown_.append(r);
  }

  // The totals card, and the export row under it, or beside the navigator on a desktop.
  while (QLayoutItem* item = totalsSlot_->takeAt(0)) {
    // The export row is spared because it is reused: only its layout item goes. The old card may
    // hold the notice whose tap started this run, so it too is destroyed later and not at once.
    if (QWidget* w = item->widget(); w && w != export_) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  // Taken out of the line first, then added where the current form wants it; on a phone it wasn't
  // there and the call does nothing.
  topLine_->removeWidget(export_);
  const bool desktop = pobi::Desktop::of(this);
  placeNavigator(desktop);
  totalsSlot_->addWidget(totalsCard(admin.value_or(false), loaded, rangeSplit, remainingOther, approvedUnpaid, earlierCount));
  // The export gets the filtered rows, so it follows the search and both notice filters. It isn't
  // ready until a summary has loaded, even though the row is already visible.
  export_->setInputs({.compact = desktop, .rows = shown_, .start = start_, .end = end_, .ready = loaded != nullptr});
  if (desktop) topLine_->addWidget(export_, 0, Qt::AlignVCenter);
  else totalsSlot_->addWidget(export_);
  // The error state appears only when there is no summary to show; an error beside a value that is
  // still held leaves the list in place. Trying again discards the roster and the members along
  // with the summary.
  if (!loaded && summary.hasError()) {
    QPointer<AdminWorkersScreen> self(this);
    box->addWidget(new AppErrorState(t.peopleLoadFailed(), [self] {
      if (!self) return;
      self->container_.invalidate(orgRosterProvider);
      self->container_.invalidate(orgMembersProvider);
      self->container_.invalidate(orgPeriodSummaryProvider);
    }, summary.error()));
    return;
  }
  if (!loaded) {
    box->addWidget(new SkeletonList(5, 76, AsyncLoadingShape::rows));
    return;
  }
  if (shown_.isEmpty()) {
    // The title quotes the field's own text, because query_ has been put in lower case.
    box->addWidget(query_.isEmpty()
                       ? new AppEmptyState(t.workersNoneTitle(), t.workersNoneBody(), LumoGlyph::peopleGroup)
                       : new AppEmptyState(t.peopleNoMatchTitle(search_->text().trimmed()), t.peopleNoMatchBody(),
                                           LumoGlyph::search));
    return;
  }
  std::vector<QWidget*> rows;
  for (const WorkerPeriodTotal& total : shown_)
    rows.push_back(row(total, admin.value_or(false), overviewOf(total.profile.id()), balances));
  box->addWidget(new FrameListCard({.rows = rows}));
  box->addStretch(1);
}

}  // namespace app
