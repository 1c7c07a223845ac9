/*
 * The running card builds its widgets once; setInputs then relabels them for a running or paused
 * shift and ends in refreshElapsed. Between calls, refreshElapsed also runs each time the
 * ClockTicker above the card moves, but only from showEvent until hideEvent. The idle card holds
 * little more than the clock-in callback and its pill. Both draw their background through
 * paintCard, which differs only in the outline.
 */
#include "app/features/timeclock/ui/widgets/running_timer_card.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/dark_glass_pill.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timeclock/ui/clock_day_pieces.h"
#include "app/features/timeclock/ui/widgets/clock_hero.h"
#include "app/l10n/app_localizations.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPen>

namespace app {

namespace {

constexpr double kRadius = 14;
constexpr int kPad = 16;

const AppColorRoles& colors() { return AppTheme::colors(); }

// White, rounded, with a thin outline: solid under a running stopwatch, dashed on the idle card.
void paintCard(QWidget* w, bool dashed) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts the centre of the 1 px outline on pixel centres, so the line stays
  // sharp and is not cut off at the widget's edge.
  const QRectF r = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, r, kRadius, colors().surface);
  if (!dashed) {
    strokeRounded(p, r, kRadius, colors().hairline, 1);
    return;
  }
  QPen pen(colors().rimSand, 1);
  // Dash lengths count in pen widths; with a pen of 1 that is 4 px drawn and 3 px left open.
  pen.setDashPattern({4, 3});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, kRadius, kRadius);
}

}  // namespace

// ---- RunningTimerCard

RunningTimerCard::RunningTimerCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("running-timer-card"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(kPad, kPad, kPad, kPad);
  v->setSpacing(10);

  auto* rowBody = new QWidget;
  auto* rl = new QHBoxLayout(rowBody);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(8);
  auto* words = new QWidget;
  auto* wl = new QVBoxLayout(words);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->setSpacing(2);
  elapsed_ = new StyledText(QString(), [] {
    TextStyle s = AppType::style(600, 32, colors().inkText, 1.1, -0.5);
    // Digits of equal width keep the stopwatch from shifting sideways as the seconds change.
    s.tabularFigures = true;
    return s;
  });
  elapsed_->setObjectName(QStringLiteral("timer-elapsed"));
  elapsed_->setNoWrap(true);
  since_ = new StyledText(QString(), [] { return AppType::style(500, 13, colors().muted, 1.3); });
  since_->setObjectName(QStringLiteral("timer-since"));
  hint_ = new StyledText(QString(), [] { return AppType::style(400, 12, colors().softInk, 1.35); });
  hint_->setObjectName(QStringLiteral("shift-paused-hint"));
  wl->addWidget(elapsed_);
  wl->addWidget(since_);
  wl->addWidget(hint_);
  rl->addWidget(words, 1);
  rl->addWidget(new DirectionalChevron, 0, Qt::AlignVCenter);
  row_ = new PressFeedback(rowBody, PressKind::row);
  row_->setObjectName(QStringLiteral("timer-open"));
  row_->setFocusPolicy(Qt::StrongFocus);
  row_->setOnTap([this] {
    // in_ is read at the moment of the tap, so the latest callback runs and a tap before the first
    // setInputs does nothing. Busy does not block this row, unlike the two buttons.
    if (in_ && in_->open) in_->open();
  });
  v->addWidget(row_);

  // Both buttons start without options; label, callback and key arrive with setInputs.
  pause_ = new GlassSheetButton({});
  end_ = new GlassSheetButton({});
  v->addWidget(pause_);
  v->addWidget(end_);
}

void RunningTimerCard::setInputs(RunningTimerInputs inputs) {
  in_ = std::move(inputs);
  const AppLocalizations& t = AppLocalizations::of(this);
  // Refers into in_, so it holds only until the next setInputs replaces the inputs.
  const Shift& s = in_->shift;
  const bool paused = s.isPaused();
  // pausedAt() is dereferenced only in the paused branch, which relies on isPaused() being true
  // only when a pause time is there.
  since_->setText(paused ? t.timerPausedSince(shiftClockTime(s, *s.pausedAt(), QStringLiteral("jm")))
                         : t.timerStartedAt(shiftClockTime(s, s.clockInAt(), QStringLiteral("jm"))));
  hint_->setText(t.timerPausedHint());
  hint_->setVisible(paused);
  const bool busy = in_->busy;
  // One button serves both directions: its label, glyph and key follow the pause state while the
  // callback stays the same toggle. While busy it gets an empty callback, so a second press cannot
  // start another action.
  pause_->setOptions({.label = paused ? t.commonResume() : t.commonPause(),
                      .onPressed = busy ? std::function<void()>{} : in_->pauseToggle,
                      .glyph = paused ? LumoGlyph::play : LumoGlyph::pauseCircle,
                      .key = paused ? QStringLiteral("shift-resume") : QStringLiteral("shift-pause")});
  // The end button alone shows the busy wording, even when the action under way is a pause or
  // resume.
  end_->setOptions({.label = t.timerEnd(),
                    .onPressed = busy ? std::function<void()>{} : in_->end,
                    .primary = true,
                    .busy = busy ? std::optional(BusyVerb::work) : std::nullopt,
                    .key = QStringLiteral("timer-end")});
  // Runs last because the accessible name it builds includes the text of since_ set above. It also
  // brings the time up to date without waiting for a tick.
  refreshElapsed();
}

void RunningTimerCard::refreshElapsed() {
  // The card can be shown before it has any inputs.
  if (!in_) return;
  // The time is worked out afresh from the shift on each call, not counted up, so ticks missed
  // while hidden cause no drift.
  elapsed_->setText(clockHms(in_->shift.activeElapsed(ClockTicker::of(this))));
  row_->setAccessibleName(elapsed_->text() + QStringLiteral(", ") + since_->text());
}

QString RunningTimerCard::elapsedText() const { return elapsed_->text(); }
QString RunningTimerCard::sinceText() const { return since_->text(); }
// isHidden() asks about the hint's own flag, so the answer also holds while the card itself is off
// screen; isVisible() would then be false.
bool RunningTimerCard::showsPausedHint() const { return !hint_->isHidden(); }

// The page's ticker moves only while it is on screen with something running; a hidden card lets go.
void RunningTimerCard::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Drops an earlier connection, so two show events in a row do not refresh twice per tick. On the
  // first show tick_ is empty and this does nothing.
  disconnect(tick_);
  // Catches up at once with the time that passed while hidden.
  refreshElapsed();
  // The ticker is looked up on showing, when the card has its place in the page; in the
  // constructor it may not have a parent yet. With no ticker above, the time changes only on
  // setInputs or the next show.
  if (ClockTicker* ticker = ClockTicker::above(this))
    tick_ = connect(ticker, &ClockTicker::moved, this, [this] { refreshElapsed(); });
}

void RunningTimerCard::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  disconnect(tick_);
}

void RunningTimerCard::paintEvent(QPaintEvent*) { paintCard(this, false); }

// ---- IdleClockCard

IdleClockCard::IdleClockCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("my-clock-idle"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(kPad, 14, 14, 14);
  h->setSpacing(12);
  h->addWidget(new LumoIcon(LumoGlyph::stopwatch, 22, colors().deepBrass), 0, Qt::AlignVCenter);
  auto* words = new QWidget;
  auto* wl = new QVBoxLayout(words);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->setSpacing(2);
  wl->addWidget(new StyledText(t.clockYourClock(), [] { return AppType::style(600, 15, colors().inkText, 1.25); }));
  wl->addWidget(new StyledText(t.clockNotClockedIn(), [] { return AppType::style(400, 13, colors().muted, 1.3); }));
  h->addWidget(words, 1, Qt::AlignVCenter);
  pill_ = new DarkGlassPill({.glyph = LumoGlyph::stopwatch,
                             .label = t.clockIn(),
                             .onTap = [this] {
                               // Looks up clockIn_ when tapped, so the pill need not be rebuilt
                               // when setInputs brings another callback.
                               if (clockIn_) clockIn_();
                             },
                             .key = QStringLiteral("clock-in-pill")});
  h->addWidget(pill_, 0, Qt::AlignVCenter);
}

void IdleClockCard::setInputs(std::function<void()> clockIn, bool busy) {
  clockIn_ = std::move(clockIn);
  pill_->setBusy(busy);
}

void IdleClockCard::paintEvent(QPaintEvent*) { paintCard(this, true); }

// The pill never takes more than half the card.
void IdleClockCard::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Set again on each resize because the limit follows the card: a width of 321 gives the pill at
  // most 160.
  pill_->setMaximumWidth(width() / 2);
}

}  // namespace app
