/*
 * Shows a birthday card while the user's birthday is today and plays its burst once per day key.
 * render() works out the key, name and organisation from the watched providers and rebuilds the
 * card only when one of them changes. The card runs a single animation from 0 to 1, and setT()
 * hands that value to the confetti behind the words, the cake, and the paper flying above. The
 * last played key is static, so a rebuilt card with the same key appears already settled.
 */
#include "app/features/pride/ui/birthday_home_card.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/pride/ui/milestone_cards.h"
#include "app/features/pride/ui/pride_pieces.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

namespace app {

namespace {

constexpr int kRunMs = 1800;
constexpr double kOriginInset = 44;

// Shared by all cards in the process and not stored, so a restart of the app can play the burst
// again.
std::optional<QString>& lastPlayedKey() {
  static std::optional<QString> key;
  return key;
}

// One piece of flying paper. The angle is in radians, speed in pixels per second, spin and flip in
// radians per second, and delay in seconds.
struct Paper {
  double angle, speed, spin, flip, width, height;
  QColor colour;
  double delay;
  bool round;
};

// The fixed seed gives the same pieces on each run. They share one random stream, so adding,
// removing or reordering a draw changes the pieces that follow.
const std::vector<Paper>& papers() {
  static const std::vector<Paper> all = [] {
    QRandomGenerator rng(20261009);
    const std::array<QColor, 5> colours{QColor(0xA9, 0x78, 0x3A), QColor(0xE4, 0xC1, 0x85), QColor(0x8F, 0x63, 0x29),
                                        QColor(0xD9, 0xCD, 0xB8), QColor(0x2B, 0x27, 0x22)};
    std::vector<Paper> out;
    for (int i = 0; i < 42; ++i) {
      Paper p{};
      // Angles run from 225 to 345 degrees. As y grows downwards on screen, all of these start
      // upwards, leaning slightly to the right on average.
      p.angle = (225 + 120 * rng.generateDouble()) * std::numbers::pi / 180;
      p.speed = 320 + 420 * rng.generateDouble();
      p.spin = 14 * (rng.generateDouble() - 0.5);
      p.flip = 6 + 10 * rng.generateDouble();
      p.round = i % 3 == 0;
      if (p.round) {
        p.width = p.height = 6;
      } else {
        p.width = 4 + 3 * rng.generateDouble();
        p.height = 8 + 6 * rng.generateDouble();
      }
      p.colour = colours[size_t(i % 5)];
      p.delay = 0.12 * rng.generateDouble();
      out.push_back(p);
    }
    return out;
  }();
  return all;
}

// The ease-out-back curve: overshoots a little and settles.
double easeOutBack(double u) { return Curves::easeOutBack().valueForProgress(u); }

// The dots behind the words. Animated, they fly out from the cake's side to their resting places;
// otherwise they stay in place and fade in with t.
class ConfettiLayer : public QWidget {
 public:
  explicit ConfettiLayer(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("home-birthday-confetti"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void set(double t, bool animate) {
    if (t == t_ && animate == animate_) return;
    t_ = t;
    animate_ = animate;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = width(), h = height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QPointF origin(rtl ? w - kOriginInset : kOriginInset, h / 2);
    const QColor gold = AppTheme::colors().accent;
    for (int i = 0; i < birthday_confetti::kDots; ++i) {
      const auto& d = birthday_confetti::dots()[size_t(i)];
      const QRectF r = birthday_confetti::clearOfWords(birthday_confetti::restingRect(i, w, h, rtl), w, h, rtl);
      QColor c = gold;
      // At t = 1 both modes draw the same resting dots at their full table opacity.
      if (!animate_ || t_ >= 1) {
        c.setAlphaF(float(std::clamp(d.opacity * t_, 0.0, 1.0)));
        p.setBrush(c);
        p.drawEllipse(r);
        continue;
      }
      // Each dot starts a little after the one before and flies for 0.444 of the run. Dot 0 moves
      // from t = 0 to 0.444, dot 21 from about 0.151 to 0.595, so with these numbers they have
      // landed well before the end.
      const double u = std::clamp((t_ / 0.6 - 0.012 * i) / 0.74, 0.0, 1.0);
      if (u <= 0) continue;
      const double e = easeOutBack(u);
      const QPointF centre = origin + (r.center() - origin) * e;
      // Reaches exactly 1 at u = 1, so the size does not jump when the resting branch takes over.
      const double scale = 0.4 + 0.6 * u;
      c.setAlphaF(float(d.opacity * std::clamp(3 * u, 0.0, 1.0)));
      p.setBrush(c);
      p.drawEllipse(centre, r.width() * scale / 2, r.height() * scale / 2);
    }
  }

 private:
  double t_ = 0;
  bool animate_ = false;
};

// The paper thrown over the whole card. It draws nothing at either end of the run, so a finished
// burst leaves no trace.
class PaperLayer : public QWidget {
 public:
  explicit PaperLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-birthday-paper"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setT(double t) {
    if (t == t_) return;
    t_ = t;
    update();
  }
  // In this layer's own coordinates; place() sets it again whenever the card is laid out.
  QPointF origin;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (t_ <= 0 || t_ >= 1) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (const Paper& piece : papers()) {
      // Age of the piece in seconds. The 1.8 is kRunMs in seconds, so the two must be changed
      // together.
      const double s = 1.8 * t_ - piece.delay;
      if (s <= 0 || s >= 1.5) continue;
      // Drag slows the throw: travel levels off near 0.417, so a piece with speed 600 gets at most
      // about 250 pixels from the throw itself. The fall is added separately in dy.
      const double travel = (1 - std::exp(-2.4 * s)) / 2.4;
      double dx = std::cos(piece.angle) * piece.speed * travel;
      if (rtl) dx = -dx;
      const double dy = std::sin(piece.angle) * piece.speed * travel + 0.55 * 380 * s * s;
      // Fades in over 0.08 s, starts to fade out at 0.99 s and reaches zero at 1.5 s, the cut-off
      // above. With the longest delay of 0.12 s the last piece is gone by 1.62 s, before the run
      // ends.
      const double alpha = std::clamp(s / 0.08, 0.0, 1.0) * std::clamp(1 - (s - 0.99) / 0.51, 0.0, 1.0);
      QColor c = piece.colour;
      c.setAlphaF(float(alpha));
      p.save();
      p.translate(origin + QPointF(dx, dy));
      p.rotate(piece.spin * s * 180 / std::numbers::pi);
      p.setBrush(c);
      if (piece.round) {
        p.drawEllipse(QPointF(0, 0), piece.width / 2, piece.width / 2);
      } else {
        // The cosine narrows the strip as if it were tumbling. The floor of 15% keeps an edge-on
        // piece visible: a width of 5 never drops below 0.75.
        const double w = std::max(piece.width * std::abs(std::cos(piece.flip * s)), 0.15 * piece.width);
        p.drawRoundedRect(QRectF(-w / 2, -piece.height / 2, w, piece.height), 1.2, 1.2);
      }
      p.restore();
    }
  }

 private:
  double t_ = 0;
};

// The card itself: the cake and the words over the confetti, the paper above it all.
class BirthdayCardBody : public QWidget {
 public:
  BirthdayCardBody(const QString& firstName, const QString& orgName, const QString& key) {
    setObjectName(QStringLiteral("home-birthday"));
    const AppLocalizations& t = uiTexts(this);
    auto* inner = new QWidget;
    // Kept out of the row layout so it can lie under the words; place() gives it its size and
    // stacking.
    confetti_ = new ConfettiLayer(inner);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(18, 20, 18, 20);
    row->setSpacing(14);
    cake_ = new CakeSquare;
    row->addWidget(cake_, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    words->addStretch(1);
    auto* hello = new StyledText(t.prideHappyBirthday(firstName), [] { return AppType::style(600, 18, AppTheme::colors().inkText, 1.25); });
    hello->setObjectName(QStringLiteral("home-birthday-title"));
    words->addWidget(hello);
    if (!orgName.isEmpty()) {
      auto* from = new StyledText(t.prideFromEveryone(orgName), [] { return AppType::bodySmall(); });
      from->setObjectName(QStringLiteral("home-birthday-from"));
      words->addWidget(from);
    }
    words->addStretch(1);
    row->addLayout(words, 1);
    auto* shell = new FrameCardShell(inner);
    shell->setObjectName(QStringLiteral("home-birthday-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 14);
    outer->addWidget(shell);
    inner_ = inner;
    // The layouts can resize the inner widget apart from this one, so its own resize events are
    // needed to keep the confetti and the paper's origin aligned.
    inner->installEventFilter(this);

    if (lastPlayedKey() == key) {
      t_ = 1;
    } else {
      // Stored as the burst starts, not when it ends. If the name or organisation arrives midway
      // and the card is rebuilt, the new one settles at once instead of playing again.
      lastPlayedKey() = key;
      // With reduced motion there is no paper and no haptic tick, and the dots only fade in over
      // 150 ms.
      animate_ = !PobiMotion::isReduced();
      if (animate_) {
        AppHaptics::tick();
        // A child of the whole card, not of the inner widget, so pieces can fly past the inner
        // edges.
        paper_ = new PaperLayer(this);
      }
      burst_ = new QVariantAnimation(this);
      burst_->setStartValue(0.0);
      burst_->setEndValue(1.0);
      burst_->setDuration(animate_ ? kRunMs : 150);
      connect(burst_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setT(v.toDouble()); });
      burst_->start();
    }
    // Brings the layers to their first state. A settled card gets its only setT() call here, since
    // it has no animation.
    setT(t_);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == inner_ && e->type() == QEvent::Resize) place();
    return QWidget::eventFilter(o, e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place();
  }

 private:
  class CakeSquare : public QWidget {
   public:
    CakeSquare() { setFixedSize(52, 52); }
    void setScale(double s) {
      scale_ = s;
      update();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      // Moves the centre to the origin before scaling, so the square grows evenly around its
      // middle.
      p.translate(26, 26);
      p.scale(scale_, scale_);
      p.translate(-26, -26);
      p.setPen(Qt::NoPen);
      p.setBrush(AppTheme::colors().warmWell);
      p.drawRoundedRect(QRectF(0, 0, 52, 52), 14, 14);
      LumoIcon::paint(p, QRectF(13, 13, 26, 26), LumoGlyph::cake, AppTheme::colors().accent, 26);
    }

   private:
    double scale_ = 1;
  };

  void place() {
    if (!inner_) return;
    confetti_->setGeometry(inner_->rect());
    confetti_->lower();
    if (paper_) {
      paper_->setGeometry(rect());
      // The inner widget's position is mapped into the card's coordinates so that paper and
      // confetti burst from the same point.
      const QPoint at = inner_->mapTo(this, QPoint(0, 0));
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      paper_->origin = QPointF(at.x() + (rtl ? inner_->width() - kOriginInset : kOriginInset), at.y() + inner_->height() / 2.0);
      paper_->raise();
    }
  }
  void setT(double t) {
    t_ = t;
    confetti_->set(t, animate_);
    // The cake swells and returns in the first 22% of the run, about 396 ms: scale 1 at t = 0,
    // 1.12 at t = 0.11, and 1 again from t = 0.22. Without animation pop is fixed at 1, which
    // leaves the scale at 1.
    const double pop = animate_ ? std::clamp(t / 0.22, 0.0, 1.0) : 1.0;
    cake_->setScale(1 + 0.12 * std::sin(std::numbers::pi * pop));
    if (paper_) paper_->setT(t);
  }

  QWidget* inner_ = nullptr;
  ConfettiLayer* confetti_ = nullptr;
  PaperLayer* paper_ = nullptr;
  CakeSquare* cake_ = nullptr;
  QVariantAnimation* burst_ = nullptr;
  bool animate_ = false;
  double t_ = 0;
};

}  // namespace

namespace birthday_confetti {

// Positions are percentages of the card, sizes are pixels, and the last number is the opacity.
const std::array<Dot, kDots>& dots() {
  static const std::array<Dot, kDots> table{{
      {45, 25, 6, 8, 0.25}, {13, 74, 5, 6, 0.25}, {68, 33, 5, 5, 0.8},  {57, 14, 5, 5, 0.8},  {11, 78, 5, 5, 0.25},
      {77, 80, 6, 5, 0.4},  {9, 77, 5, 6, 0.8},   {22, 75, 5, 8, 0.6},  {75, 29, 5, 8, 0.4},  {51, 18, 8, 8, 0.25},
      {76, 13, 8, 5, 0.8},  {91, 74, 6, 6, 0.8},  {78, 64, 6, 6, 0.4},  {27, 37, 5, 8, 0.6},  {71, 69, 6, 8, 0.8},
      {40, 83, 5, 5, 0.8},  {25, 49, 5, 6, 0.8},  {9, 15, 8, 8, 0.6},   {47, 50, 8, 6, 0.8},  {12, 17, 6, 6, 0.25},
      {11, 45, 8, 8, 0.8},  {40, 55, 8, 6, 0.25},
  }};
  return table;
}

QRectF restingRect(int i, double width, double height, bool rtl) {
  const Dot& d = dots()[size_t(i)];
  // The dot's own width is taken off in right-to-left so that it mirrors exactly. For x = 45 and
  // width 6 on a 300 wide card, left is 135, or 159 mirrored, which puts the right edge 135 from
  // the other side.
  const double left = rtl ? (1 - d.x / 100) * width - d.width : d.x / 100 * width;
  return {left, d.y / 100 * height, d.width, d.height};
}

// Moves dots that start 80 pixels or more from the start edge, where the words are, into a strip
// along the top or bottom. Dots nearer the edge stay put, and the horizontal position is kept.
QRectF clearOfWords(const QRectF& r, double width, double height, bool rtl) {
  const double fromStart = rtl ? width - r.right() : r.left();
  if (fromStart < 80) return r;
  const double cy = r.center().y();
  const bool upper = cy < height / 2;
  const double a = std::clamp(cy / height, 0.0, 1.0);
  // Stretches the position within the half to 0..1, then spreads it over the strip. On a 100 high
  // card, an 8 high dot centred at 25 gives b = 0.5 and top = 5.5; centred at 75 it gives top =
  // 86.5.
  const double b = upper ? 2 * a : 2 * (a - 0.5);
  const double top = upper ? 3 + b * (13 - r.height()) : height - 16 + b * (13 - r.height());
  return {r.left(), top, r.width(), r.height()};
}

}  // namespace birthday_confetti

// Joins the year being celebrated with the month and day of birth, zero-padded: 2031 and a
// birthday on 9 March give 2031-03-09. The year lets the burst play again at the next birthday.
QString BirthdayHomeCard::dayKey(int year, const QDate& birthday) {
  return QStringLiteral("%1-%2-%3")
      .arg(year, 4, 10, QLatin1Char('0'))
      .arg(birthday.month(), 2, 10, QLatin1Char('0'))
      .arg(birthday.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> BirthdayHomeCard::lastPlayed() { return lastPlayedKey(); }

BirthdayHomeCard::BirthdayHomeCard(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("home-birthday-slot"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, container, [this] { render(); });
  watch_->rebuildNow();
}

void BirthdayHomeCard::render() {
  std::optional<QString> key;
  QString first, org;
  if (prideIsOn(*watch_)) {
    const auto mine = watch_->watch(myBirthdayProvider);
    const std::optional<Birthday>* b = mine.valueOrNull();
    const QDate today = prideToday(*watch_).date();
    // Three things must hold before the date is compared: a value is at hand, it contains a
    // birthday, and that has a date of birth.
    if (b && *b && (*b)->dateOfBirth && isBirthdayOn(*(*b)->dateOfBirth, today)) {
      key = dayKey(today.year(), *(*b)->dateOfBirth);
      const auto profile = watch_->watch(profileProvider);
      if (profile.valueOrNull() && *profile.valueOrNull())
        first = prideNameOf((*profile.valueOrNull())->fullName().value_or(QString())).first;
      org = currentOrgName(*watch_).value_or(QString());
    }
  }
  // Everything the card displays goes into this string, so a changed name or organisation also
  // forces a rebuild.
  const QString shown = key ? *key + QLatin1Char('|') + first + QLatin1Char('|') + org : QString();
  // Provider updates that change nothing visible stop here, which keeps a running burst from being
  // torn down.
  if (shown == shownKey_ && (column_->count() > 0) == key.has_value()) return;
  shownKey_ = shown;
  // The old card is cleared first, so the slot holds at most one.
  pride_pieces::clearColumn(column_);
  setVisible(key.has_value());
  if (key) column_->addWidget(new BirthdayCardBody(first, org, *key));
}

}  // namespace app
