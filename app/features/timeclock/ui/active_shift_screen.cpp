/*
 * Draws the page of a running shift and carries out its end. The watch scope runs render() when
 * the active shift or today's list changes; render() puts a skeleton, an error or the body into
 * one host, and showShift() fills the body and arms a ticker that arms itself again at each
 * firing. endShift() is a coroutine that asks the guard, stops tracking, finds a position, writes
 * the clock-out and shows the result. The page can be gone after its awaits, so it is held through
 * a QPointer and tested before its members are used again.
 */
#include "app/features/timeclock/ui/active_shift_screen.h"

#include "app/core/domain/timeclock/data/shift_transitions.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/places/tracking.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timeclock/ui/shift_ended_sheet.h"
#include "app/features/timeclock/ui/timeclock_links.h"
#include "app/features/timeclock/ui/widgets/clock_hero.h"
#include "app/features/timeclock/ui/widgets/clock_out_guard.h"
#include "app/features/timeclock/ui/widgets/clock_write_failures.h"
#include "app/features/tracking/ui/tracking_status_row.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/errors.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using namespace std::chrono;
using namespace dark_glass;

namespace {

// A gold dot in a faint gold disc; it does not move.
class LiveDot : public QWidget {
 public:
  LiveDot() { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(kGold, 46));
    p.drawEllipse(rect());
    p.setBrush(kGold);
    // Eight wide and inset by four, so the dot sits centred in the disc of sixteen.
    p.drawEllipse(QRectF(4, 4, 8, 8));
  }
};

class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), withAlpha(kCream, 30)); }
};

// The dark stadium of "End shift".
class PillFace : public QWidget {
 public:
  PillFace() { setFixedHeight(60); }
  bool busy = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), height() / 2.0, kInk);
    // While busy only the stadium is drawn, as the busy indicator that buildBody() lays over the
    // face takes the label's place.
    if (busy) return;
    const QString label = AppLocalizations::of(this).shiftEndShiftPill();
    const TextStyle style = AppType::style(600, 17, QColor(255, 255, 255), 1.2);
    const QFont font = fontFor(style, label);
    const QFontMetricsF fm(font);
    // Icon 20, gap 10, then the label, centred as one group. With a label of 90 on a pill of 320
    // the group is 120 wide and starts at 100: icon at 100, text at 130. Right to left the icon
    // stands at 320 - 100 - 20 = 200 and the text ends 10 before it.
    const double w = 20 + 10 + fm.horizontalAdvance(label);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double x = (width() - w) / 2;
    LumoIcon::paint(p, QRectF(rtl ? width() - x - 20 : x, (height() - 20) / 2.0, 20, 20), LumoGlyph::stopSquare, kGold, 20,
                    {}, layoutDirection());
    p.setFont(font);
    p.setPen(style.color);
    const double tx = x + 30;
    const double tw = fm.horizontalAdvance(label) + 1;
    p.drawText(QRectF(rtl ? width() - tx - tw : tx, 0, tw, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  }
};

}  // namespace

// The first answer that applies wins: location skipped, a non-empty address, both coordinates to
// five decimals (52.5 and 13.4 read "52.50000, 13.40000"), then unknown. One coordinate alone
// counts as unknown.
QString ActiveShiftScreen::clockInPlace(const Shift& shift) {
  const AppLocalizations& t = AppLocalizations::of();
  if (shift.locationSkipped()) return t.shiftNoLocation();
  if (shift.clockInAddress() && !shift.clockInAddress()->isEmpty()) return *shift.clockInAddress();
  if (shift.clockInLat() && shift.clockInLng())
    return QString::number(*shift.clockInLat(), 'f', 5) + QStringLiteral(", ") + QString::number(*shift.clockInLng(), 'f', 5);
  return t.shiftUnknownLocation();
}

ActiveShiftScreen::ActiveShiftScreen(pobi::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("active-shift"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  stateHost_ = new QWidget;
  auto* hostLayout = new QVBoxLayout(stateHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(stateHost_, 1);
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  // A step of its own, since render() reads through watch_, which has to be assigned by then.
  watch_->rebuildNow();
}

// The container's clock gives milliseconds and Instant takes microseconds: 1500 becomes 1500000.
pobi::Instant ActiveShiftScreen::now() const { return pobi::Instant::fromEpochMicros(container_.clock().nowMs() * 1000); }

void ActiveShiftScreen::render() {
  const pobi::AsyncValue<std::optional<Shift>> value = watch_->watch(activeShiftProvider);
  const pobi::AsyncValue<QList<Shift>> todays = watch_->watch(todayShiftsProvider);
  // Replaced only by a list that has arrived, so the day's total goes on from the previous one
  // while a new list loads or fails.
  if (const QList<Shift>* today = todays.valueOrNull()) today_ = *today;
  const AppLocalizations& t = AppLocalizations::of(this);
  auto put = [this](QWidget* w) {
    // Deleted later rather than at once, because a handler of the old view, such as the error
    // state's retry, may still be running.
    if (state_) state_->deleteLater();
    state_ = w;
    body_ = nullptr;
    stateHost_->layout()->addWidget(w);
  };
  if (value.hasValue()) {
    hadAnswer_ = true;
    const std::optional<Shift>& shift = value.value();
    if (!shift || !shift->isActive()) {
      // leave() changes the navigator, so it waits for the next turn of the event loop, outside
      // this render(). With the page as the timer's context, the call is dropped if the page goes
      // first.
      ticker_.cancel();
      // No shift runs any more, whoever ended it.
      QTimer::singleShot(0, this, [this] { leave(); });
      return;
    }
    // Once built, the body stays as long as the page: the put() calls here and below are made only
    // without a body. A later error or reload therefore leaves the typed note and the label
    // pointers intact.
    if (!body_) {
      put(new QWidget);
      buildBody();
    }
    showShift(*shift);
    return;
  }
  if (value.hasError()) {
    if (!body_) put(new AppErrorState(t.shiftLoadFailed(), [this] { container_.invalidate(activeShiftProvider); }, value.error()));
    return;
  }
  // Only for the very first load. After a failed load state_ is set, so a retry keeps the error
  // view until an answer comes.
  if (!hadAnswer_ && !state_) put(new SkeletonList(3, 72, AsyncLoadingShape::cards));
}

// Builds into the widget that put() has just made state_, so it has to follow that call. The time,
// place and total stay empty until showShift() fills them.
void ActiveShiftScreen::buildBody() {
  const AppLocalizations& t = AppLocalizations::of(this);
  body_ = state_;
  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* scrollHost = new QWidget;
  auto* column = ShellPages::scrolledColumn(scrollHost, QStringLiteral("active-shift-scroll"));
  auto* c = new QVBoxLayout(column);
  c->setContentsMargins(16, 6, 16, 24);
  c->setSpacing(12);

  // The hero: on the clock, the running time, where it began and the day's total.
  auto* hero = new QWidget;
  auto* h = new QVBoxLayout(hero);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* eyebrow = new QHBoxLayout;
  eyebrow->setSpacing(8);
  eyebrow->addWidget(new LiveDot);
  eyebrow->addWidget(new StyledText(t.shiftOnTheClock().toUpper(), [] { return AppType::style(700, 12, kGold, 1.3, 1.4); }), 1);
  h->addLayout(eyebrow);
  elapsed_ = new StyledText(QString(), [] {
    TextStyle s = AppType::style(600, 56, kCream, 1.0, -1.5);
    // Digits of equal width keep the time from shifting sideways as it counts.
    s.tabularFigures = true;
    return s;
  });
  elapsed_->setObjectName(QStringLiteral("shift-elapsed"));
  elapsed_->setShrinkToFit(true);
  h->addWidget(elapsed_);
  h->addWidget(new StyledText(t.shiftWorkTimeThisShift(), [] { return AppType::style(400, 14, withAlpha(kCream, 170)); }));
  h->addWidget(new Divider);
  auto* where = new QHBoxLayout;
  where->setSpacing(10);
  where->addWidget(new LumoIcon(LumoGlyph::pin, 18, kGold), 0, Qt::AlignTop);
  auto* whereText = new QVBoxLayout;
  whereText->setSpacing(2);
  whereText->addWidget(new StyledText(t.shiftClockedInAtLabel(), [] { return AppType::style(500, 12, withAlpha(kCream, 150)); }));
  place_ = new StyledText(QString(), [] { return AppType::style(500, 15, kCream, 1.35); });
  place_->setObjectName(QStringLiteral("shift-place"));
  place_->setMaxLines(2);
  whereText->addWidget(place_);
  where->addLayout(whereText, 1);
  h->addLayout(where);
  h->addWidget(new Divider);
  auto* totalRow = new QHBoxLayout;
  totalRow->addWidget(new StyledText(t.shiftTotalToday(), [] { return AppType::style(500, 14, withAlpha(kCream, 190)); }), 1);
  total_ = new StyledText(QString(), [] {
    TextStyle s = AppType::style(600, 17, kCream, 1.2);
    s.tabularFigures = true;
    return s;
  });
  total_->setObjectName(QStringLiteral("shift-total-today"));
  total_->setNoWrap(true);
  totalRow->addWidget(total_);
  h->addLayout(totalRow);
  c->addWidget(new DarkGlassCard(hero, QMargins(20, 20, 20, 20), QStringLiteral("shift-hero")));
  c->addWidget(new ClockOutReminder(container_, ClockOutReminderOn::shift, QMargins(0, 12, 0, 12)));
  c->addWidget(new ActiveTrackingStatusRow(container_));
  c->addSpacing(6);
  c->addWidget(new SectionLabel(t.tsAddNote()));
  note_ = new GlassPlainField({.hint = &AppLocalizations::shiftNoteHint,
                               .fieldKey = QStringLiteral("shift-note"),
                               .lines = 3,
                               .keyboard = KeyboardKind::multiline,
                               .capitalization = Capitalization::sentences});
  note_->setMinimumHeight(92);
  c->addWidget(note_);
  c->addStretch(1);
  v->addWidget(scrollHost, 1);

  // The pinned way out.
  foot_ = new QWidget;
  foot_->setObjectName(QStringLiteral("shift-foot"));
  auto* f = new QVBoxLayout(foot_);
  f->setContentsMargins(0, 8, 0, 16);
  auto* face = new PillFace;
  // Kept as a plain QWidget in the class, as PillFace is known only in this source; setEnding()
  // casts it back.
  pillFace_ = face;
  auto* faceLayout = new QHBoxLayout(face);
  faceLayout->setContentsMargins(0, 0, 0, 0);
  pillBusy_ = new PatientBusy({.verb = BusyVerb::work, .color = QColor(255, 255, 255)});
  pillBusy_->hide();
  faceLayout->addWidget(pillBusy_, 0, Qt::AlignCenter);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setObjectName(QStringLiteral("shift-end"));
  press->setBorderRadius(30);
  press->setFocusPolicy(Qt::StrongFocus);
  press->setAccessibleName(t.shiftEndShiftPill());
  setAccessibleRole(press, QAccessible::Button);
  press->setOnTap([this] { endShift(); });
  pill_ = press;
  // Inside the page's width with the column's own side margins, so the pill is as wide as the cards.
  auto* sides = new QWidget;
  auto* sl = new QVBoxLayout(sides);
  sl->setContentsMargins(16, 0, 16, 0);
  sl->addWidget(press);
  f->addWidget(new PageWidth(sides));
  v->addWidget(foot_);
  ToastHost::standAbove(foot_);
}

void ActiveShiftScreen::showShift(const Shift& shift) {
  shown_ = shift;
  place_->setText(clockInPlace(shift));
  startTicking(shift);
  // Fills the texts at once instead of at the next full second, and also when startTicking() has
  // held back because the page is hidden.
  tick();
}

// One ticker per pause state: a pause or a resume starts it again from the new values.
void ActiveShiftScreen::startTicking(const Shift& shift) {
  // The start, the pause and the paused seconds together tell one state from another; -1 stands
  // for no pause. Pausing changes the second value even while the third is still the same.
  const std::tuple<qint64, qint64, qint64> key{shift.clockInAt().epochMicros(),
                                               shift.pausedAt() ? shift.pausedAt()->epochMicros() : -1,
                                               shift.pausedSeconds()};
  if (tickKey_ == key && ticker_.isActive()) return;
  tickKey_ = key;
  ticker_.cancel();
  // A hidden page gets no ticker; showEvent() starts it when the page is seen again.
  if (!isVisible()) return;
  // Runs to the clock's next full second: at 12345 ms the delay is 1000 - 345 = 655, and on an
  // exact second it is 1000, never 0. Computed afresh for each firing, it lets no delay add up.
  ticker_.start(container_.clock(), 1000 - container_.clock().nowMs() % 1000, [this] {
    tick();
    // Forgotten so that startTicking() gets past its early return even if the ticker still counts
    // as active inside its own callback.
    tickKey_.reset();
    if (shown_) startTicking(*shown_);
  });
}

void ActiveShiftScreen::tick() {
  if (!shown_ || !elapsed_) return;
  const pobi::Instant at = now();
  elapsed_->setText(clockHms(shown_->activeElapsed(at)));
  microseconds today{0};
  bool counted = false;
  for (const Shift& s : today_) {
    today += s.activeElapsed(at);
    counted = counted || s.id() == shown_->id();
  }
  // Adds the running shift when the list holds others but not this one, for example one begun the
  // day before. Listed shifts of 2 h and 1 h with 30 min running give 3:30:00; a running shift
  // already in the list is counted once.
  if (!counted && !today_.isEmpty()) today += shown_->activeElapsed(at);
  total_->setText(clockHms(today));
}

QString ActiveShiftScreen::elapsedText() const { return elapsed_ ? elapsed_->text() : QString(); }
QString ActiveShiftScreen::totalTodayText() const { return total_ ? total_->text() : QString(); }
void ActiveShiftScreen::setNote(const QString& note) {
  if (note_) note_->setText(note);
}

void ActiveShiftScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) {
    // Time went on while the page was hidden, so the ticker is armed anew and the texts are
    // brought up to date straight away.
    tickKey_.reset();
    startTicking(*shown_);
    tick();
  }
}

void ActiveShiftScreen::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  ticker_.cancel();
}

void ActiveShiftScreen::leave() {
  pobi::Route* route = pobi::Route::of(this);
  // Does nothing while another route lies on top, so a sheet is not pulled from under the member;
  // endShift() calls this again after its own sheet has closed.
  if (!route || !route->isActive() || !route->isCurrent()) return;
  route->navigator()->removeRoute(route, std::nullopt);
}

void ActiveShiftScreen::setEnding(bool ending) {
  ending_ = ending;
  auto* face = static_cast<PillFace*>(pillFace_);
  if (!face) return;
  // ending_ bars a second run for the whole of endShift(), while the busy look is left off as long
  // as the guard's sheet asks the member something. A tap in that time still ends at the ending_
  // check.
  const bool busy = ending_ && !guardSheet_;
  face->busy = busy;
  pillBusy_->setVisible(busy);
  pill_->setEnabled(!busy);
  face->update();
}

void ActiveShiftScreen::refreshClocks() { refreshClocksIn(container_); }

// True when the clock-out has yet to reach the server: the shift has only a provisional id, or the
// queue holds a clock-out for it. A queue that cannot be read counts as nothing waiting, so the
// finished clock-out does not turn into a failure here.
QCoro::Task<bool> ActiveShiftScreen::waitsToSend(const Shift& ended) {
  if (ended.id().startsWith(QLatin1String(kProvisionalPrefix))) co_return true;
  try {
    if (const auto queue = container_.read(punchQueueProvider))
      for (const PendingPunch& p : queue->all())
        if (p.kind() == PunchKind::clockOut && p.shiftId() == ended.id()) co_return true;
  } catch (...) {
  }
  co_return false;
}

QCoro::Task<void> ActiveShiftScreen::endShift() {
  if (ending_ || !shown_) co_return;
  QPointer<ActiveShiftScreen> self(this);
  // A copy, as render() may replace shown_ during the awaits below.
  const Shift shift = *shown_;
  setEnding(true);
  // The callback reports that the guard's sheet is up, and setEnding() runs again to take the busy
  // look away behind it. It tests the pointer because it can be called after the page has gone.
  auto guarding = ensureMayClockOut(this, container_, [self] {
    if (!self) return;
    self->guardSheet_ = true;
    self->setEnding(true);
  });
  const bool mayGo = co_await std::move(guarding);
  if (!self) co_return;
  guardSheet_ = false;
  if (!mayGo) co_return setEnding(false);

  const AppLocalizations& t = AppLocalizations::of(this);
  // Fetched while the page still stands, so that a failure can be told even when the page has gone
  // by then. The host may go as well, hence a QPointer.
  QPointer<ToastHost> messenger = ToastHost::of(this);
  // Used after the awaits, where container_ can no longer be read if the page is gone. The
  // container therefore has to outlive the whole run.
  pobi::ProviderContainer& c = container_;
  // Read only after the guard's answer, so words typed until then count. A note of spaces alone is
  // sent as none.
  const QString typed = note_ ? note_->text().trimmed() : QString();
  const std::optional<QString> note = typed.isEmpty() ? std::nullopt : std::optional(typed);
  // Ends before the clock-out is written, which is why branches below call
  // ensureTrackingForActiveShift() where the shift goes on.
  stopTracking();

  auto locating = clockOutPosition(this, c, shift.locationSkipped(), t.clockVerbEndShift());
  const ClockOutPosition position = co_await std::move(locating);
  if (!self) co_return;
  if (position.refused) {
    // The shift goes on without its clock-out, and so does its route.
    auto keeping = ensureTrackingForActiveShift(c);
    co_await std::move(keeping);
    if (self) setEnding(false);
    co_return;
  }
  // A failed position skips the write and takes the same way out as a failed write.
  std::exception_ptr failure = position.failure;
  const std::optional<PunchFix> fix = position.fix;
  std::optional<Shift> ended;
  if (!failure) {
    // The exception is stored and dealt with below, since a catch block may not contain co_await.
    try {
      auto writing = c.read(shiftRepositoryProvider)
                         ->clockOut(shift.orgId(), shift.id(), {.fix = fix, .known = shift, .note = note});
      ended = co_await std::move(writing);
    } catch (...) {
      failure = std::current_exception();
    }
    // Both are treated as nothing left to end: the clocks are refreshed and the page closes,
    // without an error toast or a report.
    if (failure && (failedWith<ShiftStateError>(failure) || refusedWith(failure, "SH003"))) {
      refreshClocksIn(c);
      if (!self) co_return;
      leave();
      co_return setEnding(false);
    }
  }
  if (!failure) {
    AppHaptics::commit();
    // The clock-out is written from here on, so each way out refreshes the clocks, whether or not
    // the page is still there.
    if (!self) {
      refreshClocksIn(c);
      co_return;
    }
    auto checking = waitsToSend(*ended);
    const bool waits = co_await std::move(checking);
    if (!self) {
      refreshClocksIn(c);
      co_return;
    }
    auto showing = showShiftEndedSheet(this, c, *ended, waits, true);
    const std::optional<ShiftEndedAction> answer = co_await std::move(showing);
    // The opener is an optional hook; without one, choosing to edit just closes the sheet.
    if (self && answer == ShiftEndedAction::edit && timeChangeRequestOpener()) {
      auto asking = timeChangeRequestOpener()(this, c, *ended);
      (void)co_await std::move(asking);
    }
    refreshClocksIn(c);
    if (!self) co_return;
    leave();
    co_return setEnding(false);
  }

  AppHaptics::failure();
  // This refusal has words of its own and returns before the crash report below.
  if (refusedWith(failure, "TK007")) {
    if (!self) {
      if (messenger) AppFeedback::withMessenger(messenger, t.clockOutMandatoryTitle(), FeedbackKind::error);
      co_return;
    }
    AppFeedback::error(this, t.clockOutMandatoryTitle());
    auto keeping = ensureTrackingForActiveShift(c);
    co_await std::move(keeping);
    if (self) setEnding(false);
    co_return;
  }
  CrashReporting::report(QStringLiteral("clock out"), failure);
  if (!self) {
    if (messenger) AppFeedback::withMessenger(messenger, t.failClockOutTitle(), FeedbackKind::error);
    co_return;
  }
  // The toast can outlive the page, so both its refresh and its retry test the pointer first.
  AppFeedback::failure(
      this, failure, t.failClockOutTitle(), [self] { if (self) self->refreshClocks(); },
      [self] { if (self) self->endShift(); });
  // Not after a time-out: the clock-out may have landed without an answer.
  if (!ended && !failedWith<pobi::TimeoutException>(failure)) (void)ensureTrackingForActiveShift(c);
  // Has to clear ending_, or the retry offered by the toast would return at the top of endShift().
  setEnding(false);
}

}  // namespace app
