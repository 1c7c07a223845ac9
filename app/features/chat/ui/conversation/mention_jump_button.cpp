/*
 * Builds a round "@" button with a count badge over its top end corner. The constructor makes the
 * disc and the badge, and setCount fills in the text and places both for the layout direction, so
 * it has to be called before the badge has its proper size and place. The widget itself paints
 * only the disc's shadow, beneath its children.
 */
#include "app/features/chat/ui/conversation/mention_jump_button.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace app {

// 50 still reads "50"; from 51 on the label stays "50+", which bounds the badge's width.
QString mentionCountLabel(int count) { return count > 50 ? QStringLiteral("50+") : QString::number(count); }

namespace {

const QColor kBadgeBrass(169, 120, 58);

// The white disc with the "@".
class AtDisc : public QWidget {
 public:
  AtDisc() { setFixedSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the one-pixel outline falls on whole pixels and is not cut
    // off at the edge.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
    const TextStyle s = AppType::style(600, 19, AppTheme::colors().inkText, 1.0);
    p.setFont(s.font);
    p.setPen(AppTheme::colors().inkText);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("@"));
  }
};

}  // namespace

MentionJumpButton::MentionJumpButton(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chat-mention-jump-box"));
  setFixedSize(56, 64);  // room for the disc, its badge above and its shadow below
  auto* press = new PressFeedback(new AtDisc, PressKind::pill, this);
  press->setObjectName(QStringLiteral("chat-mention-jump"));
  press->setBorderRadius(22);
  press->setToolTip(uiTexts(this).chatMentionJump());
  press->setAccessibleName(uiTexts(this).chatMentionJump());
  press->setOnTap(std::move(onTap));
  press->setGeometry(4, 12, 44, 44);
  badge_ = new QWidget(this);
  badge_->setObjectName(QStringLiteral("chat-mention-jump-count"));
  // The badge covers part of the disc; letting the mouse through keeps that part tappable.
  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  paintBehind(badge_, [](QPainter& p, QWidget& w) {
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(w.rect()), 10, kBadgeBrass);
  });
  auto* bl = new QHBoxLayout(badge_);
  bl->setContentsMargins(5, 0, 5, 0);
  badgeText_ = new StyledText({}, [] { return AppType::style(700, 11, Qt::white, 1.0); });
  badgeText_->setAlignment(Qt::AlignCenter);
  bl->addWidget(badgeText_);
}

void MentionJumpButton::setCount(int count) {
  count_ = count;
  badgeText_->setText(mentionCountLabel(count));
  // The 10 stands for the layout's two side margins of 5. The minimum of 20 equals the badge's
  // height, so a single digit sits in a full circle.
  const int w = std::max(20, badgeText_->sizeHint().width() + 10);
  // Over the disc's top end corner: 6 above it and 4 beyond its end edge.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Found by object name, so the name set in the constructor must stay the same. In left to right
  // the disc spans 4 to 48 and the badge ends at 52; in right to left the disc spans 8 to 52 and
  // the badge starts at 4.
  if (auto* disc = findChild<QWidget*>(QStringLiteral("chat-mention-jump"))) disc->setGeometry(rtl ? 8 : 4, 12, 44, 44);
  badge_->setGeometry(rtl ? 4 : 52 - w, 6, w, 20);
  badge_->raise();
}

void MentionJumpButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // This rectangle must match the disc's geometry in setCount, or the shadow slips out from under
  // it.
  paintShadows(p, QRectF(rtl ? 8 : 4, 12, 44, 44), 22, {BoxShadow{QColor(58, 50, 34, 30), QPointF(0, 2), 6, 0}}, true);
}

}  // namespace app
