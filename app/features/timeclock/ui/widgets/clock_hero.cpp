/*
 * Shows the dark clock card: a big time with words beside or below it, two small figures during a
 * shift, and either a clock-in button or the pause and clock-out pair. State enters through
 * setInputs, which switches the parts and then calls refreshTimes, placeTop and syncTicking in
 * that order, because placeTop measures the texts just written. While a shift is on a visible
 * hero, tick_ runs refreshTimes again at each new second. Time is read from the clock passed in,
 * and taps leave through the callbacks in the inputs.
 */
#include "app/features/timeclock/ui/widgets/clock_hero.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace app {

using namespace std::chrono;

// Drops the seconds, turns a negative span into "0:00" and does not wrap at a day: 25 h 5 min 59 s
// is 1505 minutes and gives "25:05".
QString clockHm(microseconds d) {
  // The type needs its full name here, because the variable minutes already hides it inside its
  // own initialiser.
  const qint64 minutes = std::max<qint64>(0, duration_cast<std::chrono::minutes>(d).count());
  return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Hours are padded to two digits but may grow beyond them, and a negative span counts as zero.
// 3725 s gives 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05".
QString clockHms(microseconds d) {
  const qint64 s = std::max<qint64>(0, duration_cast<seconds>(d).count());
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Uses the time zone of the shift, so the zone of the device does not alter the time shown.
QString shiftClockTime(const Shift& shift, const pobi::Instant& at, const QString& skeleton) {
  return formatWallSkeleton(OrgClock::inZone(at, shift.tz()), skeleton, AppLocalizations::of().localeName());
}

namespace {

using namespace dark_glass;

constexpr int kPairHeight = 60;
constexpr int kSingleHeight = 66;
constexpr int kGlyph = 19;
constexpr int kGap = 16;
// The least width that placeTop sets aside for the words, even when their longest word is
// narrower.
constexpr double kMinWord = 96;

// This style and the three below serve both the labels and the measuring in placeTop. A style
// changed in only one of those places would make the measured width differ from the drawn one.
TextStyle bigTimeStyle() {
  TextStyle s = AppType::style(600, 54, kCream, 1.0, -1.5);
  // Digits of equal width keep the time from shifting sideways as it counts.
  s.tabularFigures = true;
  return s;
}
TextStyle eyebrowStyle() { return AppType::style(700, 11, kGold, 1.4, 1.5); }
TextStyle headlineStyle() { return AppType::style(600, 19, kCream, 1.25); }
TextStyle lineStyle() { return AppType::style(400, 13, withAlpha(kCream, 178), 1.35); }

}  // namespace

// ---- HeroButton

class HeroButton::Face : public QWidget {
 public:
  // Lets the mouse through, so presses land on the PressFeedback around it. It keeps no state of
  // its own and reads the owner's fields at each paint, which is why set has to call update on it.
  explicit Face(HeroButton* owner) : QWidget(owner), owner_(owner) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is half of the 1.5 px outline, so the stroke is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const double radius = r.height() / 2;
    if (owner_->primary_) {
      fillRounded(p, r, radius, kCream);
    } else {
      strokeRounded(p, r, radius, withAlpha(QColor(255, 255, 255), 56), 1.5);
    }
    // A busy button paints only its background; the spinner takes the place of glyph and label.
    if (owner_->busy_) return;
    const QColor text = owner_->primary_ ? kInk : kCream;
    const QColor glyph = owner_->primary_ ? AppTheme::colors().amber : withAlpha(kCream, 178);
    TextStyle style = AppType::style(600, 16, text, 1.2);
    QFont font = fontFor(style, owner_->label_);
    QFontMetricsF fm(font);
    const double want = kGlyph + 9 + fm.horizontalAdvance(owner_->label_);
    const double room = width() - 24;
    // Shrinks the content when it is wider than the button less 24 px, and never enlarges it. With
    // 200 px wanted and 150 px of room the scale is 0.75, so the glyph goes from 19 to 14.25 px
    // and the gap from 9 to 6.75.
    const double scale = want > room && want > 0 ? room / want : 1.0;
    if (scale < 1.0) {
      font.setPointSizeF(font.pointSizeF() * scale);
      fm = QFontMetricsF(font);
    }
    const double g = kGlyph * scale;
    // Measures the label again with the final font, because text width need not follow the font
    // size exactly and the centring depends on it.
    const double total = g + 9 * scale + fm.horizontalAdvance(owner_->label_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = (width() - total) / 2;
    // x counts from the leading edge and is mirrored for right-to-left. With a width of 200, x =
    // 50 and a 19 px glyph, the box starts at 50, or at 200 - 50 - 19 = 131 when mirrored.
    const QRectF glyphBox(rtl ? width() - x - g : x, (height() - g) / 2, g, g);
    LumoIcon::paint(p, glyphBox, owner_->glyph_, glyph, g, {}, layoutDirection());
    x += g + 9 * scale;
    const double tw = fm.horizontalAdvance(owner_->label_);
    // The extra pixel leaves room for rounding, so the end of the label is not clipped.
    const QRectF textBox(rtl ? width() - x - tw : x, 0, tw + 1, height());
    p.setFont(font);
    p.setPen(text);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, owner_->label_);
  }

 private:
  HeroButton* owner_;
};

HeroButton::HeroButton(LumoGlyph glyph, bool primary, int height, const QString& key, QWidget* parent)
    : QWidget(parent), glyph_(glyph), primary_(primary), height_(height) {
  setObjectName(key);
  setFixedHeight(height);
  face_ = new Face(this);
  press_ = new PressFeedback(face_, PressKind::pill, this);
  press_->setBorderRadius(height / 2.0);
  press_->setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(press_, QAccessible::Button);
  press_->setOnTap([this] { tap(); });
  // Stays out of the layout, since it has to lie over the face; set and paintEvent centre it by
  // hand.
  spinner_ = new BusySpinner(20, kCream, withAlpha(kCream, 40), this);
  spinner_->hide();
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press_);
}

// Replaces the whole state, action included, so each call has to pass all five values. A busy
// button is disabled, and tap tests busy_ as well.
void HeroButton::set(const QString& label, LumoGlyph glyph, bool primary, bool busy, std::function<void()> action) {
  label_ = label;
  glyph_ = glyph;
  primary_ = primary;
  busy_ = busy;
  action_ = std::move(action);
  press_->setAccessibleName(label);
  press_->setEnabled(!busy);
  spinner_->setVisible(busy);
  if (busy) {
    spinner_->setGeometry((width() - 20) / 2, (height() - 20) / 2, 20, 20);
    spinner_->raise();
  }
  face_->update();
  update();
}

void HeroButton::tap() {
  // The action may be empty, as it is with default inputs, and calling an empty std::function
  // would throw.
  if (busy_ || !action_) return;
  action_();
}

QSize HeroButton::sizeHint() const { return {160, height_}; }
QSize HeroButton::minimumSizeHint() const { return {80, height_}; }

void HeroButton::paintEvent(QPaintEvent*) {
  // The button may have been resized since set placed the spinner, so its place is worked out
  // again at each paint.
  if (spinner_->isVisible()) spinner_->setGeometry((width() - 20) / 2, (height() - 20) / 2, 20, 20);
}

// ---- ClockHero

namespace {

// Returns the box and hands its two labels back through the reference parameters, so the caller
// can fill them later. The labels belong to the box and live as long as it does.
QWidget* statBox(StyledText*& value, StyledText*& label) {
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(9);
  value = new StyledText(QString(), [] {
    TextStyle s = AppType::style(600, 22, kCream, 1.1);
    s.tabularFigures = true;
    return s;
  });
  value->setNoWrap(true);
  label = new StyledText(QString(), [] { return AppType::style(500, 12, withAlpha(kCream, 150), 1.25); });
  label->setMaxLines(2);
  label->setMaximumWidth(72);
  l->addWidget(value, 0, Qt::AlignVCenter);
  l->addWidget(label, 0, Qt::AlignVCenter);
  l->addStretch(1);
  return box;
}

class UprightRule : public QWidget {
 public:
  UprightRule() { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), withAlpha(kCream, 40)); }
};

}  // namespace

// The clock is kept by reference and has to outlive the hero. wrapClockIn may be empty.
ClockHero::ClockHero(pobi::Clock& clock, std::function<QWidget*(QWidget*)> wrapClockIn, QWidget* parent)
    : QWidget(parent), clock_(clock) {
  setObjectName(QStringLiteral("clock-hero"));
  setAttribute(Qt::WA_StaticContents, false);

  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(18);

  // The top block: time and words, beside or above each other.
  top_ = new QWidget;
  topLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, top_);
  topLayout_->setContentsMargins(0, 0, 0, 0);
  topLayout_->setSpacing(kGap);
  time_ = new StyledText(QStringLiteral("0:00"), [] { return bigTimeStyle(); });
  time_->setObjectName(QStringLiteral("clock-hero-time"));
  time_->setShrinkToFit(true);
  auto* words = new QWidget;
  auto* wl = new QVBoxLayout(words);
  wl->setContentsMargins(0, 0, 0, 0);
  wl->setSpacing(2);
  eyebrow_ = new StyledText(AppLocalizations::of().clockHeroEyebrow(), [] { return eyebrowStyle(); });
  headline_ = new StyledText(QString(), [] { return headlineStyle(); });
  headline_->setObjectName(QStringLiteral("clock-hero-headline"));
  line_ = new StyledText(QString(), [] { return lineStyle(); });
  line_->setObjectName(QStringLiteral("clock-hero-line"));
  wl->addWidget(eyebrow_);
  wl->addWidget(headline_);
  wl->addWidget(line_);
  topLayout_->addWidget(time_, 0, Qt::AlignVCenter);
  topLayout_->addWidget(words, 1, Qt::AlignVCenter);
  topPress_ = new PressFeedback(top_, PressKind::card);
  topPress_->setObjectName(QStringLiteral("clock-hero-open"));
  // Reads in_ at the moment of the tap, so later inputs need no new connection.
  topPress_->setOnTap([this] {
    if (in_.shift && in_.open) in_.open();
  });
  v->addWidget(topPress_);

  // The two small figures under a running shift.
  stats_ = new QWidget;
  auto* sl = new QHBoxLayout(stats_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(14);
  sl->addWidget(statBox(leftValue_, leftLabel_), 1);
  sl->addWidget(new UprightRule);
  sl->addWidget(statBox(rightValue_, rightLabel_), 1);
  leftValue_->setObjectName(QStringLiteral("clock-hero-left"));
  rightValue_->setObjectName(QStringLiteral("clock-hero-right"));
  v->addWidget(stats_);

  // The buttons: one clock-in button, or the pause toggle and the clock-out.
  clockInButton_ = new HeroButton(LumoGlyph::stopwatchIn, true, kSingleHeight, QStringLiteral("hero-clock-in"));
  // A wrapper has to return a widget that holds the button, because only its result goes into the
  // layout. setInputs also shows and hides that result, not the button itself.
  single_ = wrapClockIn ? wrapClockIn(clockInButton_) : clockInButton_;
  v->addWidget(single_);
  pair_ = new QWidget;
  auto* pl = new QHBoxLayout(pair_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(10);
  pauseButton_ = new HeroButton(LumoGlyph::pauseRects, false, kPairHeight, QStringLiteral("shift-pause"));
  clockOutButton_ = new HeroButton(LumoGlyph::stopSquare, true, kPairHeight, QStringLiteral("hero-clock-out"));
  pl->addWidget(pauseButton_, 100);
  pl->addWidget(clockOutButton_, 125);
  v->addWidget(pair_);

  auto* card = new DarkGlassCard(body, QMargins(20, 20, 20, 20), QStringLiteral("clock-hero-card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // Puts the hero into its state without a shift. It has to come last, as it touches nearly all
  // the widgets created above.
  setInputs({});
}

// The clock counts in milliseconds and the instant in microseconds, hence the factor 1000.
pobi::Instant ClockHero::now() const { return pobi::Instant::fromEpochMicros(clock_.nowMs() * 1000); }

void ClockHero::setInputs(ClockHeroInputs inputs) {
  in_ = std::move(inputs);
  const AppLocalizations& t = AppLocalizations::of(this);
  const bool has = in_.shift.has_value();
  const bool paused = has && in_.shift->isPaused();
  topPress_->setEnabled(has);
  topPress_->setFocusPolicy(has ? Qt::StrongFocus : Qt::NoFocus);
  stats_->setVisible(has);
  single_->setVisible(!has);
  pair_->setVisible(has);
  clockInButton_->set(t.clockIn(), LumoGlyph::stopwatchIn, true, in_.busy, in_.clockIn);
  // Without a shift the pair and the figures are hidden, so they may keep their old texts until
  // the next shift fills them.
  if (has) {
    auto* pl = static_cast<QHBoxLayout*>(pair_->layout());
    // The primary button gets the larger share, 125 to 100: resume during a pause, clock-out while
    // the shift runs.
    pl->setStretchFactor(pauseButton_, paused ? 125 : 100);
    pl->setStretchFactor(clockOutButton_, paused ? 100 : 125);
    // The object name follows the state, so a lookup for "shift-resume" succeeds only during a
    // pause.
    pauseButton_->setObjectName(paused ? QStringLiteral("shift-resume") : QStringLiteral("shift-pause"));
    pauseButton_->set(paused ? t.commonResume() : t.commonPause(), paused ? LumoGlyph::playTriangle : LumoGlyph::pauseRects,
                      paused, in_.busy, in_.pauseToggle);
    clockOutButton_->set(t.clockOutAction(), LumoGlyph::stopSquare, !paused, in_.busy, in_.clockOut);
    leftLabel_->setText(paused ? t.clockHeroWorkedBefore() : t.clockHeroClockedIn());
    rightLabel_->setText(paused ? t.clockHeroPausedAt() : t.pausesTitle());
  }
  headline_->setText(!has ? t.clockHeroOff() : paused ? t.clockOnPause() : t.clockOnTheClock());
  refreshTimes();
  placeTop();
  syncTicking();
}

// Writes the texts that depend on the time. The headline comes from setInputs and has to be set
// beforehand, because the accessible name at the end joins it to the time.
void ClockHero::refreshTimes() {
  const AppLocalizations& t = AppLocalizations::of(this);
  const pobi::Instant at = now();
  if (!in_.shift) {
    time_->setText(QStringLiteral("0:00"));
    // A shift of today, however short, is something clocked: "0:00 worked today", not nothing.
    line_->setText(!in_.workedToday ? t.todayNothingTitle() : t.clockHeroWorkedToday(clockHm(*in_.workedToday)));
    return;
  }
  const Shift& s = *in_.shift;
  const QString worked = clockHm(s.activeElapsed(at));
  if (s.isPaused()) {
    // During a pause the big figure counts the pause and the worked time moves to the left figure.
    // Paused at 12:10 and read at 12:34 it shows "0:24"; a pause start later than this clock
    // counts as zero.
    const microseconds pause{std::max<qint64>(0, at.epochMicros() - s.pausedAt()->epochMicros())};
    const QString since = shiftClockTime(s, *s.pausedAt(), QStringLiteral("Hm"));
    time_->setText(clockHm(pause));
    line_->setText(t.clockHeroPausedSince(since, worked));
    leftValue_->setText(worked);
    rightValue_->setText(since);
  } else {
    const QString since = shiftClockTime(s, s.clockInAt(), QStringLiteral("Hm"));
    time_->setText(worked);
    line_->setText(in_.pauses ? t.clockHeroSincePauses(since, *in_.pauses) : t.clockHeroSince(since));
    leftValue_->setText(since);
    // An unknown number of pauses shows a dash, not a zero, and the line above then leaves pauses
    // out.
    rightValue_->setText(in_.pauses ? QString::number(*in_.pauses) : QStringLiteral("–"));
  }
  topPress_->setAccessibleName(headline_->text() + QStringLiteral(", ") + time_->text());
}

// The time stays on one line beside the words while the widest word still fits next to it.
void ClockHero::placeTop() {
  // Until the top block has a width, the hero's own width stands in, less the card's margins of 20
  // px on each side.
  const double room = top_->width() > 0 ? top_->width() : width() - 40;
  const QFontMetricsF big(bigTimeStyle().font);
  const double timeWidth = big.horizontalAdvance(time_->text());
  double widest = kMinWord;
  const QRegularExpression blanks(QStringLiteral("\\s+"));
  const std::pair<StyledText*, TextStyle> texts[] = {
      {eyebrow_, eyebrowStyle()}, {headline_, headlineStyle()}, {line_, lineStyle()}};
  for (const auto& [text, style] : texts) {
    const QFontMetricsF fm(style.font);
    // Text can wrap at blanks, so the longest single word sets the narrowest column that the words
    // can take.
    for (const QString& word : text->text().split(blanks, Qt::SkipEmptyParts))
      widest = std::max(widest, fm.horizontalAdvance(word));
  }
  // With a time 110 px wide and a widest word of 96 px the row needs 110 + 16 + 96 = 222 px: at
  // 220 px of room the time goes above, at 240 px it stays beside the words.
  const bool above = timeWidth + kGap + widest > room;
  const auto want = above ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  // Runs on every resize, so the layout is touched only when the direction really changes.
  if (topLayout_->direction() != want) {
    topLayout_->setDirection(want);
    topLayout_->setSpacing(above ? 12 : kGap);
    topLayout_->setAlignment(time_, above ? Qt::AlignLeading : Qt::AlignVCenter);
  }
}

bool ClockHero::timeAbove() const { return topLayout_->direction() == QBoxLayout::TopToBottom; }

// One timer, and only while a shift is on screen: nothing ticks on an idle or hidden hero.
void ClockHero::syncTicking() {
  if (!in_.shift || !isVisible()) {
    tick_.cancel();
    return;
  }
  // A pending tick is kept, so repeated setInputs calls neither add timers nor push the next
  // refresh back.
  if (tick_.isActive()) return;
  // Aims at the next full second: a clock value ending in 250 waits 750 ms, and one exactly on the
  // second waits 1000, never 0. Working it out anew for each tick keeps small delays from adding
  // up.
  const qint64 toNextSecond = 1000 - clock_.nowMs() % 1000;
  tick_.start(clock_, toNextSecond, [this] {
    refreshTimes();
    // Starts the next wait, or stops if the shift has gone or the hero is no longer visible.
    syncTicking();
  });
}

QString ClockHero::bigTime() const { return time_->text(); }
QString ClockHero::headline() const { return headline_->text(); }
QString ClockHero::line() const { return line_->text(); }
QString ClockHero::leftFigure() const { return leftValue_->text(); }
QString ClockHero::rightFigure() const { return rightValue_->text(); }

void ClockHero::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The texts stood still while the hero was hidden, so they are brought up to date before ticking
  // starts again.
  refreshTimes();
  syncTicking();
}

void ClockHero::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  tick_.cancel();
}

void ClockHero::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeTop();
}

void ClockHero::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutDirectionChange) placeTop();
}

}  // namespace app
