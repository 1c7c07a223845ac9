/*
 * Paints a card with a badge, a title and a line of praise, and lets the badge grow the first time
 * the card is shown. The badge keeps no scale of its own: it reads badgeScale() from the card at
 * each paint, while the card's animation writes scale_ and asks the badge to repaint.
 */
#include "app/core/ui/cards/day_done_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

class Badge : public QWidget {
 public:
  explicit Badge(const DayDoneCard* card) : card_(card) {
    setObjectName(QStringLiteral("day-done-tick"));
    setFixedSize(88, 88);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // With the origin at the centre the badge scales evenly from its middle; at 1 the outer circle
    // of radius 44 just fills the 88 square.
    p.translate(44, 44);
    p.scale(card_->badgeScale(), card_->badgeScale());
    p.setPen(Qt::NoPen);
    p.setBrush(c.lightCream);
    p.drawEllipse(QPointF(0, 0), 44, 44);
    p.setBrush(c.ink);
    p.drawEllipse(QPointF(0, 0), 36, 36);
    LumoIcon::paint(p, QRectF(-17, -17, 34, 34), LumoGlyph::tickBold, c.gold, 34, 2.4);
  }

 private:
  const DayDoneCard* card_;
};

}  // namespace

DayDoneCard::DayDoneCard(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("day-done"));
  ShadowUnderlay::castSoft(this, 22, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 14, 0}},
                           QMarginsF(0, 10, 0, 6));
  auto* column = new QVBoxLayout(this);
  // 10 and 6 are the bands above and below the painted card, 26 is the padding inside it. The
  // shadow margins and the box in paintEvent() use the same 10 and 6, so the three must change
  // together.
  column->setContentsMargins(24, 10 + 26, 24, 6 + 26);
  column->setSpacing(12);
  badge_ = new Badge(this);
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  auto* t = new StyledText(title, [] { return AppType::style(600, 22); });
  t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(t);
  auto* praise = new StyledText(uiTexts(this).dayDoneGreatWork(), [] { return AppType::style(400, 15, AppTheme::colors().muted); });
  praise->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(praise);
  setAccessibleRole(this, QAccessible::StaticText);
  setAccessibleName(title + QLatin1Char(' ') + uiTexts(this).dayDoneGreatWork());
  setLiveRegion(this);
}

void DayDoneCard::showEvent(QShowEvent*) {
  // Hiding the card and showing it again neither announces nor pops it a second time.
  if (shownOnce_) return;
  shownOnce_ = true;
  announce(this);
  // With reduced motion scale_ stays at 1 and the badge is full size at once. The announcement
  // comes before this line, so it is made either way.
  if (PobiMotion::of(this).reduced) return;
  scale_ = 0.6;
  pop_ = new QVariantAnimation(this);
  pop_->setStartValue(0.6);
  pop_->setEndValue(1.0);
  pop_->setDuration(450);
  pop_->setEasingCurve(Curves::easeOutBack());
  connect(pop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toDouble();
    badge_->update();
  });
  // The animation deletes itself at its end, so pop_ must not be used after that.
  pop_->start(QAbstractAnimation::DeleteWhenStopped);
}

void DayDoneCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF box = QRectF(rect()).adjusted(0, 10, 0, -6);
  fillRounded(p, box, 22, c.surface);
  // Half a pixel in, with the radius cut by the same half, the 1-wide line lies inside the box and
  // its outer edge follows the 22 corner.
  strokeRounded(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 21.5, c.hairline, 1);
}

}  // namespace app
