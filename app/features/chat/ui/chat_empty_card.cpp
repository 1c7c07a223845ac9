/*
 * Lays out the card of an empty conversation once, in its constructor: an avatar with a small disc
 * on its corner, a title, a line of text and, when a callback is given, a pill. The callback
 * travels from the card through HelloPill into a PressFeedback, which runs it on a tap. Card, disc
 * and pill each paint their own background, and Qt draws their child widgets over it.
 */
#include "app/features/chat/ui/chat_empty_card.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

// The white disc with the chat mark over the avatar's bottom-end corner.
class ChatMark : public QWidget {
 public:
  ChatMark() {
    setFixedSize(30, 30);
    // Presses on the disc go through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().surface);
    p.drawEllipse(QRectF(rect()));
    LumoIcon::paint(p, QRectF(7, 7, 16, 16), LumoGlyph::chatSquare, AppTheme::colors().accent, 16);
  }
};

// Takes the avatar over by making it a child, so the avatar is deleted with this box and the
// caller must not delete it.
class AvatarBox : public QWidget {
 public:
  explicit AvatarBox(QWidget* avatar) : mark_(new ChatMark) {
    setFixedSize(76, 76);
    avatar->setParent(this);
    // There is no layout here, so the avatar's size must be settled before it is passed in. One 64
    // wide lands at x = 6.
    avatar->move((76 - avatar->width()) / 2, (76 - avatar->height()) / 2);
    mark_->setParent(this);
  }

 protected:
  // In a left-to-right layout the mark sits at 76 - 30 = 46 on both axes; in a right-to-left one x
  // is 0. raise() keeps it above the avatar.
  void resizeEvent(QResizeEvent*) override {
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - mark_->width();
    mark_->move(x, height() - mark_->height());
    mark_->raise();
  }

 private:
  ChatMark* mark_;
};

// The white "Say hello" pill.
class HelloPill : public QWidget {
 public:
  explicit HelloPill(std::function<void()> onTap) {
    setFixedHeight(48);
    auto* face = new QWidget;
    auto* h = new QHBoxLayout(face);
    h->setContentsMargins(20, 0, 20, 0);
    h->setSpacing(8);
    h->addWidget(new StyledText(QStringLiteral("👋"), [] { return AppType::style(400, 22); }));
    h->addWidget(new StyledText(uiTexts(this).chatSayHello(), [] { return AppType::style(600, 15.5); }), 0, Qt::AlignVCenter);
    auto* press = new PressFeedback(face, PressKind::pill);
    // Half the fixed height of 48, and the radius used in paintEvent, so the press effect covers
    // the same shape as the painted pill.
    press->setBorderRadius(24);
    press->setOnTap(std::move(onTap));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(press);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(AppTheme::colors().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  }
};

}  // namespace

ChatEmptyCard::ChatEmptyCard(QWidget* avatar, const QString& line, std::function<void()> onSayHello, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat-empty-card"));
  const AppLocalizations& t = uiTexts(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 28, 24, 28);
  v->setSpacing(10);
  v->addWidget(new AvatarBox(avatar), 0, Qt::AlignHCenter);
  auto* title = new StyledText(t.chatNoMessagesYet(), [] { return AppType::style(600, 21); });
  title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  v->addWidget(title);
  auto* text = new StyledText(line, [] { return AppType::style(400, 14.5, AppTheme::colors().muted); });
  text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  v->addWidget(text);
  // An empty function means there is nothing to offer, and both the pill and the extra gap are
  // left out.
  if (onSayHello) {
    v->addSpacing(6);
    auto* hello = new HelloPill(std::move(onSayHello));
    hello->setObjectName(QStringLiteral("chat-say-hello"));
    v->addWidget(hello, 0, Qt::AlignHCenter);
  }
}

// The shade is painted first and the face over it. The face stops 4 above the bottom edge while
// the shade reaches it: on a card 200 high the face ends at 196, and a soft strip shows below. The
// shade is also 2 narrower on each side.
void ChatEmptyCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor shade = AppTheme::colors().shadeBrown;
  shade.setAlphaF(0.06);
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 6, -2, 0), 24, 24);
  p.setBrush(AppTheme::colors().surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -4), 24, 24);
}

}  // namespace app
