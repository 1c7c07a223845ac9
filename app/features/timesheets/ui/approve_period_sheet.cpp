/*
 * Builds the sheet's fixed widgets once, then refills its slots in render(), which runs when the
 * watched timesheet or pay balance changes and after changes made in the sheet itself. render()
 * works out what is owed, keeps the pay field in step with it and controls what can be pressed by
 * giving or withholding tap handlers. confirm() sends a copy of the figures on show; success
 * closes the sheet with the paid and pending amounts, while a failure goes to fail(), which picks
 * a message and renders again. Amounts are held as whole pence. Code that resumes after an await
 * checks a QPointer first, because the sheet may have closed meanwhile.
 */
#include "app/features/timesheets/ui/approve_period_sheet.h"

#include "app/core/util/bidi_isolate.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timesheets/logic/approval_split.h"
#include "app/core/domain/timesheets/logic/pay_math.h"
#include "app/core/money/currency.h"
#include "app/core/money/money.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/uuid.h"
#include "app/features/timesheets/ui/add_adjustment_sheet.h"
#include "app/features/timesheets/ui/widgets/pay_lines.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace app {

namespace {

// The typographic minus sign, put in front of amounts that are passed on as positive numbers, so a
// carried -2000 is negated before it is formatted.
const QChar kApproveMinus(0x2212);

QString approveDateText(QDate day) {
  return formatWallPattern(WallTime(day), QStringLiteral("d MMM yyyy"), uiTexts().localeName());
}

// The database spelling of the basis, used for the stored breakdown and not for text on the sheet,
// so it must not be translated.
QString approveBasisText(PayBasis basis) { return payBasisToDb(basis); }

// Empties a slot but keeps its layout for the next fill. The old widgets leave the sheet at once,
// so a new row can take the same object name, but deleteLater() puts off their destruction until
// control is back in the event loop, as one of them may still be running its own handler. The slot
// must have a layout, which approveSlot() gives it.
void clearSlot(QWidget* slot) {
  QLayout* l = slot->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

// An empty container that lives as long as the sheet, so render() can swap what is inside without
// disturbing the order of the list around it.
QWidget* approveSlot() {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  return w;
}

// One figure row of the panel.
QWidget* figureLine(const QString& label, const QString& value, std::optional<QColor> colour = {}, const QString& key = {},
              bool strong = false) {
  auto* row = new QWidget;
  if (!key.isEmpty()) row->setObjectName(key);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(12);
  auto* l = new StyledText(label, [strong] {
    return strong ? AppType::style(650, 16, AppTheme::colors().inkText) : AppType::style(400, 15, AppTheme::colors().muted);
  });
  h->addWidget(l, 1);
  // A colour passed in is captured and stays until the row is rebuilt; the default ink is looked
  // up each time the style function runs.
  auto* v = new StyledText(value, [strong, colour] {
    return AppType::style(strong ? 650 : 600, strong ? 16 : 15, colour.value_or(AppTheme::colors().inkText));
  });
  // The value gets its own name derived from the row's, so the row "approve-net" holds
  // "approve-net-value".
  v->setObjectName(key.isEmpty() ? QString() : key + QStringLiteral("-value"));
  v->setNoWrap(true);
  h->addWidget(v);
  return row;
}

QWidget* approveNotice(const QString& text, const QColor& colour, const QString& key) {
  auto* s = new StyledText(text, [colour] { return AppType::style(600, 14, colour); });
  s->setObjectName(key);
  return s;
}

// Functions rather than constants, so the theme's colours are read at the time of the call.
QColor approveOwedColour() { return AppTheme::colors().deepBrass; }
QColor approvePaidColour() { return AppTheme::colors().confirmGreen; }

}  // namespace

// Order matters here: subtitle() reads end_ and name_, so both are set before the header is made,
// and render() touches the slots, the fields and the confirm button, so the watch scope that runs
// it comes last.
ApprovePeriodSheet::ApprovePeriodSheet(pobi::ProviderContainer& container, TimesheetQuery query, Profile worker,
                                       QDate today, QWidget* parent)
    : QWidget(parent), container_(container), query_(std::move(query)), worker_(std::move(worker)), today_(today) {
  setObjectName(QStringLiteral("approve-period-sheet"));
  const AppLocalizations& t = uiTexts(this);
  end_ = approvableEnd(query_.end, today_);
  name_ = worker_.displayName(t.tsWorkerFallback());
  endSlot_ = approveSlot();
  noticeSlot_ = approveSlot();
  figuresSlot_ = approveSlot();
  remainderSlot_ = approveSlot();
  warningSlot_ = approveSlot();
  // The callbacks below are held by child widgets and may run late, so they hold a guarded pointer
  // in place of a bare this.
  QPointer<ApprovePeriodSheet> self(this);
  payNow_ = new GlassPlainField({.hint = storedWords(QStringLiteral("0.00")),
                                 .fieldKey = QStringLiteral("approve-pay-now"),
                                 .keyboard = KeyboardKind::decimal,
                                 .prefix = OrgMoney::affix(),
                                 .onChanged =
                                     [self](const QString&) {
                                       // Text written by render() itself must not count as typing.
                                       // A real edit sets edited_ for the rest of the sheet's
                                       // life, which stops the prefill, and drops the last error,
                                       // since that spoke of the earlier amount. The rebuild is
                                       // scheduled rather than run inside the field's own change
                                       // signal.
                                       if (!self || self->prefilling_) return;
                                       self->edited_ = true;
                                       self->error_.reset();
                                       // watch_ is still null while the constructor is building
                                       // the widgets.
                                       if (self->watch_) self->watch_->scheduleRebuild();
                                     },
                                 .capitalization = Capitalization::none});
  note_ = new GlassPlainField({.hint = &AppLocalizations::punchNoteOptional,
                               .fieldKey = QStringLiteral("approve-note"),
                               .lines = 2,
                               .maxLines = 2,
                               .maxLength = 300});
  auto* locks = new StyledText(t.approveLocksBody(), [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
  auto* foot = new QWidget;
  auto* footCol = new QVBoxLayout(foot);
  footCol->setContentsMargins(0, 0, 0, 0);
  confirm_ = new GlassSheetButton({});
  confirm_->setObjectName(QStringLiteral("approve-confirm"));
  footCol->addWidget(confirm_);
  header_ = new GlassSheetHeader({.title = t.approveSheetTitle(),
                                  .subtitle = subtitle(),
                                  .glyph = LumoGlyph::tickRing,
                                  .closeKey = QStringLiteral("approve-close")});
  auto* sheet = new GlassFullSheet(
      {.header = header_,
       .children = {endSlot_, noticeSlot_, figuresSlot_, new GlassSectionLabel(t.approvePayNowLabel(currencySymbol(OrgMoney::code()))),
                    payNow_, remainderSlot_, new GlassSectionLabel(t.punchNoteOptional()), note_, locks, warningSlot_},
       .foot = foot,
       .listKey = QStringLiteral("approve-list")});
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(sheet);
  // The first rebuild is run directly, so the sheet has its content before the constructor
  // returns.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// Text that can't be read as an amount, an empty field included, counts as zero, which means
// approving without paying anything now.
qint64 ApprovePeriodSheet::payNow() const { return parsePounds(payNow_->text().trimmed()).value_or(0); }
QString ApprovePeriodSheet::payNowText() const { return payNow_->text(); }
// Goes through the field without setting prefilling_, so it is treated like typing by hand.
void ApprovePeriodSheet::typePayNow(const QString& text) { payNow_->setText(text); }
void ApprovePeriodSheet::setNote(const QString& text) { note_->setText(text); }

// Keeps the end inside the range: with a start of 1 June and today 20 June, 25 June becomes 20
// June and 28 May becomes 1 June. std::clamp requires that the start is not after today. render()
// leaves the header alone, so the subtitle is renewed here; the rebuild then watches the timesheet
// of the new range. An amount already typed is kept.
void ApprovePeriodSheet::setEnd(QDate day) {
  end_ = std::clamp(day, query_.start, today_);
  header_->setSubtitle(subtitle());
  watch_->rebuildNow();
}

// The name and the range approved: the first day asked for, the last day chosen.
QString ApprovePeriodSheet::subtitle() const {
  const AppLocalizations& t = uiTexts(this);
  const QString range = approveDateText(query_.start) + QStringLiteral(" – ") + approveDateText(end_);
  // Name and range are isolated separately, so a name written in the other direction can't reorder
  // the dates beside it.
  return t.notifShiftEndedByAppBody(isolatedRun(t.localeName(), name_), isolatedRun(t.localeName(), range));
}

// Rebuilds the changing parts from the providers and the sheet's own flags. It can run at any
// time, including in the middle of a save, so it keeps nothing from the previous pass except
// members such as edited_, error_ and lastPrefill_.
void ApprovePeriodSheet::render() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ApprovePeriodSheet> self(this);
  // Both values are watched before the early return below, so a change in either one brings
  // render() back even while the timesheet is still loading.
  const auto sheetValue = watch_->watch(timesheetProvider(shownQuery()));
  const auto balanceValue = watch_->watch(payBalanceProvider(query_.workerId));
  timesheet_.reset();
  if (const Timesheet* ts = sheetValue.valueOrNull()) timesheet_ = *ts;
  // Positive when the worker is still owed money from before, negative when they were paid ahead.
  // Without a loaded balance it counts as zero.
  qint64 carried = 0;
  if (const auto* b = balanceValue.valueOrNull(); b && *b) carried = (*b)->owed - (*b)->paid;

  // The end date row.
  clearSlot(endSlot_);
  {
    auto* body = new QWidget;
    auto* h = new QHBoxLayout(body);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(new LumoIcon(LumoGlyph::calendarDay, 20, AppTheme::colors().accent));
    h->addWidget(new StyledText(t.approveChangeEnd(approveDateText(end_)),
                                [] { return AppType::style(600, 15, AppTheme::colors().inkText); }),
                 1);
    h->addWidget(new LumoIcon(LumoGlyph::chevronNext, 15, AppTheme::colors().faint));
    auto* press = new PressFeedback(body, PressKind::card);
    press->setObjectName(QStringLiteral("approve-change-end"));
    // During a save the row has no tap handler, so the range can't be changed from here while it
    // is being approved.
    if (!busy_) press->setOnTap([self] { if (self) (void)self->pickEnd(); });
    endSlot_->layout()->addWidget(new GlassPanel(press));
  }

  const bool running = timesheet_ && timesheet_->hasRunningShift();
  const bool payUnknown = timesheet_ && timesheet_->payUnknown();
  clearSlot(noticeSlot_);
  // An end of today or later brings a notice and nothing more. A running shift is stricter: it
  // also takes the handler off the confirm button further down.
  if (end_ >= today_)
    noticeSlot_->layout()->addWidget(approveNotice(t.approveNotEnded(name_), AppTheme::colors().amber, QStringLiteral("approve-not-ended")));
  if (running)
    noticeSlot_->layout()->addWidget(
        approveNotice(t.approveStillClockedIn(name_), AppTheme::colors().danger, QStringLiteral("approve-running")));
  noticeSlot_->setVisible(noticeSlot_->layout()->count() > 0);

  clearSlot(figuresSlot_);
  clearSlot(remainderSlot_);
  clearSlot(warningSlot_);
  // Cleared before the loading check, so owedNow_ is empty whenever no timesheet is shown, and
  // confirm() then refuses to start.
  owedNow_.reset();
  if (!timesheet_) {
    figuresSlot_->layout()->addWidget(new PatientBusy({}));
    // An earlier error stays visible while fresh figures load, which matters after fail() has
    // asked for a reload.
    payNow_->setError(error_);
    confirm_->setVisible(false);
    remainderSlot_->hide();
    warningSlot_->hide();
    return;
  }
  const Timesheet& ts = *timesheet_;
  const AdjustedPay adjusted = applyAdjustments(ts.adjustments, ts.grossPence);
  // What was carried is added to this period's net and stops at zero. Carried -2000 with a net of
  // 15000 gives 13000 owed; carried -20000 with the same net gives 0, not -5000.
  const qint64 owed = std::max<qint64>(carried + adjusted.netPence, 0);
  owedNow_ = owed;

  auto* panelBody = new QWidget;
  auto* p = new QVBoxLayout(panelBody);
  p->setContentsMargins(0, 0, 0, 0);
  p->setSpacing(0);
  p->addWidget(figureLine(t.planHours(), formatMinutesClock(ts.totalMinutes)));
  p->addWidget(figureLine(t.tsWorkedDays(), QString::number(ts.daysWorked)));
  if (const std::optional<QString> basisLine = pay_lines::payBasisLine(t, ts)) {
    auto* b = new StyledText(*basisLine, [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    b->setObjectName(QStringLiteral("approve-basis-line"));
    p->addWidget(b);
  }
  p->addWidget(new GlassRule);
  // With pay unknown, a sentence takes the place of the gross and the net shows a dash, so a zero
  // isn't read as a real result.
  if (payUnknown) {
    auto* none = new StyledText(t.approvePayNoRate(), [] { return AppType::style(400, 12.5, AppTheme::colors().muted); });
    none->setObjectName(QStringLiteral("approve-gross"));
    p->addWidget(none);
  } else {
    p->addWidget(figureLine(t.payrollColGross(), moneyIn(t, ts.grossPence), {}, QStringLiteral("approve-gross")));
  }
  if (adjusted.deductionsPence > 0)
    p->addWidget(figureLine(t.approveDeductionsLabel(), kApproveMinus + moneyIn(t, adjusted.deductionsPence), AppTheme::colors().danger));
  if (adjusted.bonusesPence > 0)
    p->addWidget(figureLine(t.approveBonusesLabel(), QStringLiteral("+") + moneyIn(t, adjusted.bonusesPence), approvePaidColour()));
  p->addWidget(new GlassRule);
  p->addWidget(figureLine(t.approveNetPeriod(), payUnknown ? QStringLiteral("—") : moneyIn(t, adjusted.netPence), {},
                    QStringLiteral("approve-net"), true));
  if (carried < 0)
    p->addWidget(figureLine(t.approveCarried(), kApproveMinus + moneyIn(t, -carried), approvePaidColour(), QStringLiteral("approve-carried")));
  else if (carried > 0)
    p->addWidget(figureLine(t.approveCarried(), QStringLiteral("+") + moneyIn(t, carried), AppTheme::colors().amber,
                      QStringLiteral("approve-carried")));
  p->addWidget(figureLine(t.approveOwedNow(), moneyIn(t, owed), approveOwedColour(), QStringLiteral("approve-owed"), true));
  figuresSlot_->layout()->addWidget(new GlassPanel(panelBody, QMargins(16, 10, 16, 10)));
  auto* bonus = new GlassSheetButton({.label = t.adjAddBonus(), .glyph = LumoGlyph::plusCircle,
                                      .key = QStringLiteral("approve-add-bonus")});
  bonus->setObjectName(QStringLiteral("approve-add-bonus"));
  if (!busy_) {
    // The button's present options are read, changed and set again, so its label, glyph and key
    // are kept.
    GlassSheetButton::Options o = bonus->options();
    o.onPressed = [self] { if (self) (void)self->addBonus(); };
    bonus->setOptions(o);
  }
  figuresSlot_->layout()->addWidget(bonus);

  // Until the admin types, pay now follows what is owed.
  if (!edited_ && lastPrefill_ != owed) {
    // Remembering the last prefill avoids rewriting the field on each render when the amount owed
    // hasn't moved.
    lastPrefill_ = owed;
    // The flag is up just for this write; without it onChanged would set edited_ and the field
    // would stop following the amount owed.
    prefilling_ = true;
    payNow_->setText(penceToDecimalString(owed));
    prefilling_ = false;
  }
  // Read after the prefill, so the checks and the button label below use the text now in the
  // field.
  const qint64 now = payNow();
  const bool over = now > owed;
  // Too high an amount takes precedence over a stored error, which shows again if the amount is
  // lowered without clearing it.
  payNow_->setError(over ? std::optional(t.balTooMuch(moneyIn(t, owed))) : error_);
  if (!over) {
    // With 10000 owed, paying 6000 leaves 4000 pending, paying 10000 is in full, and 12000 is
    // over, which shows no remainder at all.
    auto* rest = now < owed ? approveNotice(t.approveStaysPending(moneyIn(t, owed - now)), AppTheme::colors().muted,
                                     QStringLiteral("approve-remainder"))
                            : approveNotice(t.approvePaidInFull(), approvePaidColour(), QStringLiteral("approve-remainder"));
    remainderSlot_->layout()->addWidget(rest);
  }
  remainderSlot_->setVisible(!over);
  if (payUnknown)
    warningSlot_->layout()->addWidget(
        approveNotice(t.approvePayUnknownWarning(moneyIn(t, 0)), AppTheme::colors().danger, QStringLiteral("approve-pay-unknown")));
  warningSlot_->setVisible(payUnknown);

  // A zero payment is allowed: the label then says that nothing is paid, and the button still
  // approves the range.
  GlassSheetButton::Options o{.label = now < 1 ? t.approveNothingPaid() : t.approveAndPay(moneyIn(t, now)),
                              .primary = true,
                              .glyph = LumoGlyph::tickBold,
                              .key = QStringLiteral("approve-confirm")};
  // Busy, over the amount owed, or a shift still running: in each case the button gets no handler.
  // Unknown pay only brings the warning above.
  if (busy_) o.busy = BusyVerb::save;
  else if (!over && !running) o.onPressed = [self] { if (self) (void)self->confirm(); };
  confirm_->setOptions(o);
  confirm_->setVisible(true);
}

// A figure that isn't known is left out rather than stored as zero or null, so readers must test
// for the key.
QJsonObject ApprovePeriodSheet::breakdownOf(const Timesheet& ts) {
  QJsonObject out;
  if (ts.result) {
    out = ts.result->breakdown;
  } else {
    out.insert(QStringLiteral("basis"), approveBasisText(ts.basis));
    if (ts.hourlyRatePence) out.insert(QStringLiteral("rate"), penceToDecimalString(*ts.hourlyRatePence));
    if (ts.finishedFlats) out.insert(QStringLiteral("flats"), *ts.finishedFlats);
    // Written even when the count is zero, as long as the timesheet has per-flat work.
    if (ts.hasPerFlat) out.insert(QStringLiteral("unpriced"), ts.unpricedFlats);
  }
  // A single segment would repeat the figures above, so the list starts at two: a rate change
  // halfway through the range gives two entries, each with its own dates, basis and minutes. Money
  // goes in as decimal text, minutes as a number.
  if (ts.segments.size() >= 2) {
    QJsonArray contracts;
    for (const PaySegment& s : ts.segments) {
      QJsonObject c{{QStringLiteral("from"), dayKey(s.start)},
                    {QStringLiteral("to"), dayKey(s.end)},
                    {QStringLiteral("basis"), approveBasisText(s.terms.basis)},
                    {QStringLiteral("minutes"), qint64(s.minutes)}};
      if (s.terms.hourlyRatePence) c.insert(QStringLiteral("rate"), penceToDecimalString(*s.terms.hourlyRatePence));
      if (s.pence) c.insert(QStringLiteral("gross"), penceToDecimalString(*s.pence));
      contracts.append(c);
    }
    // insert() replaces a value already stored under this key, including one from the engine's
    // breakdown.
    out.insert(QStringLiteral("contracts"), contracts);
  }
  return out;
}

// Saves the approval and closes the sheet. It returns at once during a save or before the figures
// have loaded.
QCoro::Task<void> ApprovePeriodSheet::confirm() {
  if (busy_ || !timesheet_ || !owedNow_) co_return;
  // Copied before render() runs below, because that resets timesheet_ and owedNow_. The copies
  // also keep the request and the result on the figures the admin saw, whatever loads during the
  // wait.
  const Timesheet ts = *timesheet_;
  const qint64 owed = *owedNow_;
  const qint64 now = payNow();
  // Set before render(), so that pass already draws the busy button and leaves out the handlers of
  // the date row and the bonus button.
  busy_ = true;
  error_.reset();
  render();
  QPointer<ApprovePeriodSheet> self(this);
  const TimesheetRepository repo = container_.read(timesheetRepositoryProvider);
  // The same calculation on the same timesheet as in render(), so the deductions, bonuses and net
  // sent match those shown.
  const AdjustedPay adjusted = applyAdjustments(ts.adjustments, ts.grossPence);
  const QString note = note_->text().trimmed();
  try {
    auto approving = repo.approvePeriod(query_.workerId, query_.start, end_, ts.basis, ts.hourlyRatePence,
                                        int(ts.totalMinutes), ts.grossPence, adjusted.deductionsPence,
                                        adjusted.bonusesPence, adjusted.netPence, breakdownOf(ts), now,
                                        note.isEmpty() ? std::nullopt : std::optional(note));
    (void)co_await std::move(approving);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // With the sheet gone there is nobody to show a message to, so what remains is reporting
    // failures that aren't refusals of the pay rules.
    if (self) self->fail(failure, owed);
    else if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("pay approve"), failure);
    co_return;
  }
  // Busy stays set: the sheet goes.
  if (self) popSheet(self, QVariant::fromValue(ApprovalResult{.paidPence = now, .pendingPence = owed - now}));
}

// Turns a failed approval into a message and makes the sheet usable again. The amount owed is
// passed in from confirm(), since owedNow_ may have been reset or recalculated by a render in
// between.
void ApprovePeriodSheet::fail(std::exception_ptr failure, qint64 owed) {
  const AppLocalizations& t = uiTexts(this);
  AppHaptics::failure();
  // A refusal under the pay rules is an answer for the admin to act on, so it isn't reported as a
  // crash.
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("pay approve"), failure);
  // The hours moved under the sheet: read everything again so it shows the fresh figures.
  if (isStaleHoursError(failure)) timesheet_providers::invalidatePayProviders(container_);
  QString text;
  try {
    // Rethrowing is how the text is read out of an exception_ptr; something not derived from
    // std::exception leaves the text empty.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
  }
  // Cleared before render(), which would otherwise draw the sheet as busy again and give out no
  // handlers.
  busy_ = false;
  // The first match wins, and the last branch catches whatever is not recognised. An overlap is
  // also detected by the constraint name in the error text.
  if (isOverOwedError(failure)) error_ = t.balTooMuch(moneyIn(t, owed));
  else if (isOverlapError(failure) || text.contains(QLatin1String("pay_periods_no_overlap"))) error_ = t.tsOverlap();
  else if (isRunningShiftError(failure)) error_ = t.approveStillClockedIn(name_);
  else if (isFutureDaysError(failure)) error_ = t.approveUpToToday();
  else if (isStaleHoursError(failure)) error_ = t.approveHoursChanged();
  else if (isLockedPeriodError(failure)) error_ = t.tsLockedPeriodError();
  else error_ = t.tsApproveFailed();
  render();
}

// The picker offers the same limits that setEnd() enforces, from the first day of the range to
// today. If no day comes back, the range stays as it was.
QCoro::Task<void> ApprovePeriodSheet::pickEnd() {
  if (busy_) co_return;
  const AppLocalizations& t = uiTexts(this);
  QPointer<ApprovePeriodSheet> self(this);
  DayPickerAsk ask{.eyebrow = t.tileTimesheets(),
                   .first = query_.start,
                   .last = today_,
                   .title = t.pickerRangeTo(),
                   .today = today_,
                   .initial = end_,
                   .typeInstead = true};
  auto picking = showGlassDayPicker(this, std::move(ask));
  const std::optional<QDate> day = co_await std::move(picking);
  if (self && day) self->setEnd(*day);
}

// Finds out who is adding the bonus, asks for its details, then saves it. Without a profile, or if
// the profile can't be read, it ends before asking anything.
QCoro::Task<void> ApprovePeriodSheet::addBonus() {
  if (busy_ || addingBonus_ || !timesheet_) co_return;
  QPointer<ApprovePeriodSheet> self(this);
  pobi::ProviderContainer& c = container_;
  std::optional<Profile> me;
  try {
    auto reading = c.future(profileProvider);
    const ProfileValue value = co_await std::move(reading);
    if (value) me = *value;
  } catch (...) {
  }
  if (!self || !me) co_return;
  const AdjustmentAsk ask{.direction = AdjustmentDirection::bonus,
                          .first = query_.start,
                          .last = end_,
                          .grossPence = timesheet_->grossPence,
                          .payLeftPence = timesheet_->netPayPence(),
                          .initialDay = today_,
                          .today = today_,
                          .personName = name_};
  auto asking = showAddAdjustmentSheet(this, ask);
  const std::optional<AdjustmentEntry> entry = co_await std::move(asking);
  if (!self || !entry) co_return;
  addingBonus_ = true;
  const TimesheetRepository repo = c.read(timesheetRepositoryProvider);
  // Kept outside the try block, so success and failure both pass the same check that the sheet
  // still exists.
  std::exception_ptr failure;
  try {
    auto adding = repo.addAdjustment(newUuid(), worker_.orgId(), query_.workerId, entry->date,
                                     AdjustmentDirection::bonus, entry->kind, entry->amountPence,
                                     entry->percentBasisPoints, entry->reason, me->id());
    co_await std::move(adding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  const AppLocalizations& t = uiTexts(self);
  self->addingBonus_ = false;
  if (!failure) {
    // The reload brings the new net into render(), and a pay field that nobody has edited moves up
    // with it.
    timesheet_providers::invalidatePayProviders(c);
    AppFeedback::success(self, t.adjBonusSaved());
    co_return;
  }
  AppHaptics::failure();
  if (!isPayRefusal(failure)) CrashReporting::report(QStringLiteral("bonus add"), failure);
  // A timeout doesn't tell whether the bonus was stored, so it gets its own wording instead of a
  // plain failure. A locked period is tested first.
  bool timedOut = false;
  try {
    std::rethrow_exception(failure);
  } catch (const pobi::TimeoutException&) {
    timedOut = true;
  } catch (...) {
  }
  self->error_ = isLockedPeriodError(failure) ? t.dedLocked()
                 : timedOut                   ? t.failNotSureTitle() + QLatin1Char('\n') + t.failNotSureBody()
                                              : t.adjBonusFailed();
  self->render();
}

// Today is read from the organisation's clock once, so the picker, the clamp and the notices keep
// to the same day even if the sheet stays open past midnight. The result is the one confirm()
// passes to popSheet().
QCoro::Task<std::optional<ApprovalResult>> showApprovePeriodSheet(QWidget* context, pobi::ProviderContainer& container,
                                                                  TimesheetQuery query, Profile worker) {
  auto* sheet = new ApprovePeriodSheet(container, std::move(query), std::move(worker), OrgClock::today());
  auto opening = showLiquidGlassSheet<ApprovalResult>(context, sheet);
  co_return co_await std::move(opening);
}

}  // namespace app
