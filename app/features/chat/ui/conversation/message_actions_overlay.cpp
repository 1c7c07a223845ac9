/*
 * Shows one message's actions as a modal route: the bubble is lifted over a dark veil, with a pill
 * of quick reactions and a card of actions. showMessageActions maps the bubble into the navigator,
 * pushes a MessageActionsOverlay with a LiftTransition and awaits the result. The transition holds
 * a linear progress, from which the overlay derives opacity, scale and position. rebuild() places
 * the pieces at each resize, and follow() moves them at each step of the progress. The choice
 * travels back through the route as a string, written by encode and read by decode.
 * showMessageMenu is a separate, shorter sheet of actions.
 */
#include "app/features/chat/ui/conversation/message_actions_overlay.h"

#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/sheets/sheet_drag.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace actions_overlay {

const QString kRouteName = QStringLiteral("chat-message-actions");
constexpr double kFade = 32;       // the clipped bubble's faded edges
constexpr double kSideRoom = 9;    // room for the clipped bubble's tail and shadow
constexpr double kFlingSpeed = 200;  // points per second down the veil that close it

// How far the route has come in or gone out, as each piece eases.
struct Eased {
  double fade = 0;  // the veil, the pill and the card
  double lift = 0;  // the bubble from its place to its target
};

// t is the linear progress, rising from 0 to 1 on the way in and falling back on the way out.
// Leaving, the fade at t = 0.5 is already down to 0.125. Both directions give 1 at t = 1, so
// switching to leaving at rest causes no jump.
Eased eased(double t, bool leaving, bool reduced) {
  static const QEasingCurve inCubic(QEasingCurve::InCubic);
  Eased e;
  e.fade = leaving ? inCubic.valueForProgress(t) : Curves::easeOutCubic().valueForProgress(t);
  // Under reduced motion the bubble stands at its target from the first frame and only the fades
  // run. On leaving, the curve is fed the part already gone, 1 - t, so the bubble sets off fast
  // and settles gently into its old place.
  e.lift = reduced ? 1.0 : leaving ? 1 - Curves::easeOutCubic().valueForProgress(1 - t)
                                   : Curves::easeOutCubic().valueForProgress(t);
  return e;
}

// These words end the object names of the card's rows, as in msg-actions-reply. They differ from
// the names used by the popup menu, so a lookup by name must know which of the two is open.
QString keyOf(MessageActionKind kind) {
  using K = MessageActionKind;
  switch (kind) {
    case K::reply: return QStringLiteral("reply");
    case K::forward: return QStringLiteral("forward");
    case K::copy: return QStringLiteral("copy");
    case K::pin: return QStringLiteral("pin");
    case K::unpin: return QStringLiteral("unpin");
    case K::readBy: return QStringLiteral("readBy");
    case K::hideSender: return QStringLiteral("hideSender");
    case K::report: return QStringLiteral("report");
    case K::delete_: return QStringLiteral("delete");
    case K::deleteForMe: return QStringLiteral("deleteForMe");
    case K::deleteForEveryone: return QStringLiteral("deleteForEveryone");
    case K::select: return QStringLiteral("select");
  }
  return {};
}

// A white rounded surface; its shadow is the overlay's to paint, since it falls outside.
class Surface : public QWidget {
 public:
  Surface(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius is capped at half the height, so a pill scaled down to 42 high gets 21 instead of
    // 28 and keeps round ends.
    fillRounded(p, QRectF(rect()), std::min(radius_, height() / 2.0), Qt::white);
    // The reader's current reaction sits on a light disc.
    for (const QObject* o : children())
      if (auto* w = qobject_cast<const QWidget*>(o); w && w->property("mine").toBool()) {
        // The disc belongs to the pill's own painting, so it lies under the emoji, which is a
        // child widget drawn afterwards. A cell of 44 gets a disc of 40.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(242, 231, 213));
        p.drawEllipse(QRectF(w->geometry()).adjusted(2, 2, -2, -2));
      }
  }

 private:
  double radius_;
};

// The more-reactions face: a light disc, 32 of the cell's 44, holding the plus glyph at 18; both
// follow the pill's scale.
class MoreDisc : public QWidget {
 public:
  MoreDisc() {
    setObjectName(QStringLiteral("msg-actions-emoji-more-disc"));
    // Lets presses through to the PressFeedback around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The cell may shrink with the pill: at 33 points the scale is 0.75, which gives a disc radius
    // of 12 and a glyph of 13.5.
    const double scale = std::min(width(), height()) / 44.0;
    const QPointF c = QRectF(rect()).center();
    const double r = 16 * scale;
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().warmWell);
    p.drawEllipse(c, r, r);
    const double g = 18 * scale;
    LumoIcon::paint(p, QRectF(c.x() - g / 2, c.y() - g / 2, g, g), LumoGlyph::plus, AppTheme::colors().inkText, g,
                    std::nullopt, layoutDirection());
  }
};

// The lifted bubble: drawn whole, or clipped to its room, scrolled by the wheel and faded at the
// edges where it hides content; a tap on the clipped one closes the overlay.
class Lifted : public QWidget {
 public:
  Lifted(const LiftedBubble& b, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), b_(b), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("msg-actions-bubble"));
    // A child without size, whose object name tells which edges are faded now; scrollBy keeps it
    // up to date.
    marker_ = new QWidget(this);
    marker_->setFixedSize(0, 0);
  }
  // fullHeight is the bubble's unclipped height, which bounds the scrolling. A whole bubble lets
  // the mouse through, so a tap on it reaches the overlay and counts as a tap on the veil; a
  // clipped one takes the wheel and the tap itself. scrollBy(0) pulls the old scroll position back
  // into the new range.
  void setClipped(bool clipped, double fullHeight) {
    clipped_ = clipped;
    full_ = fullHeight;
    setAttribute(Qt::WA_TransparentForMouseEvents, !clipped);
    scrollBy(0);
  }
  [[nodiscard]] double scroll() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = clipped_ ? kSideRoom : 0;
    // Here the bubble is drawn live by its own callback instead of from the picture, and without
    // the faded edges. The shift is needed only when clipped: a whole bubble's widget has already
    // been moved by the offset in follow().
    if (keepsTextAsText(p) && b_.paint) {
      if (clipped_) p.translate(b_.offset.x() + side, b_.offset.y() - scroll_);
      b_.paint(p);
      return;
    }
    if (!clipped_) {
      p.drawPixmap(QPointF(0, 0), b_.picture);
      return;
    }
    // Drawn into a layer so that the edges can be faded out of it.
    QPixmap layer(size() * devicePixelRatioF());
    // The ratio must be set before painting, so that the layer is addressed in the widget's own
    // points while it holds the screen's full pixels.
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
      QPainter lp(&layer);
      lp.drawPixmap(QPointF(b_.offset.x() + side, b_.offset.y() - scroll_), b_.picture);
      // The share of the height that fades, capped at one half so that the two fades cannot cross:
      // 320 high gives 0.1, while 40 high would give 0.8 and gets 0.5. The inner max avoids
      // dividing by zero.
      const double stop = std::min(kFade / std::max(1.0, double(height())), 0.5);
      QLinearGradient g(0, 0, 0, height());
      g.setColorAt(0, above() ? Qt::transparent : Qt::black);
      g.setColorAt(stop, Qt::black);
      g.setColorAt(1 - stop, Qt::black);
      g.setColorAt(1, below() ? Qt::transparent : Qt::black);
      // DestinationIn keeps the picture in proportion to the gradient's alpha: black leaves it
      // whole and transparent removes it. An edge with nothing hidden beyond it is black as well
      // and stays sharp.
      lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      lp.fillRect(rect(), g);
    }
    p.drawPixmap(0, 0, layer);
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!clipped_) return;
    // One notch of a common wheel is 120 units and moves 40 points. The sign is turned because
    // rolling away from the user gives a positive delta and should scroll back to the top.
    scrollBy(-e->angleDelta().y() / 120.0 * 40);
    e->accept();
  }
  void resizeEvent(QResizeEvent*) override { scrollBy(0); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (clipped_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  // The half-point margin here and in below() keeps rounding from counting as hidden content,
  // since the widget's height is rounded up to whole points.
  [[nodiscard]] bool above() const { return clipped_ && scroll_ > 0.5; }
  [[nodiscard]] bool below() const { return clipped_ && scroll_ + height() < full_ - 0.5; }
  void scrollBy(double dy) {
    // With 600 points of bubble in 400 of height the position runs from 0 to 200. The inner max
    // keeps the upper bound at 0 when everything fits, as clamp needs bounds in order.
    scroll_ = std::clamp(scroll_ + dy, 0.0, std::max(0.0, full_ - height()));
    const bool a = above(), b = below();
    marker_->setObjectName(QStringLiteral("msg-actions-bubble-fade:") +
                           (a && b ? QStringLiteral("above,below") : a ? QStringLiteral("above")
                                                                 : b ? QStringLiteral("below")
                                                                     : QStringLiteral("none")));
    update();
  }
  LiftedBubble b_;
  std::function<void()> onTap_;
  QWidget* marker_;
  bool clipped_ = false;
  double full_ = 0;
  double scroll_ = 0;
};

// Comes in over 200 ms (150 under reduced motion) and goes over 150; the overlay draws every piece
// from its progress, so the navigator's own barrier stays clear.
class LiftTransition : public pobi::ModalTransition {
 public:
  LiftTransition(int inMs, std::function<void()> onClosed)
      : inMs_(inMs), onClosed_(std::move(onClosed)), t_(0, this) {}
  void setOnLeaving(std::function<void()> onLeaving) { onLeaving_ = std::move(onLeaving); }
  [[nodiscard]] MotionValue* progress() { return &t_; }
  [[nodiscard]] double barrierOpacity() const override { return 0; }
  void entered(pobi::Route*) override {
    // The time is scaled by the way still to go, so the speed stays the same from wherever it
    // starts: with 200 ms, a start at 0.25 takes 150. The run is linear because eased() shapes it
    // later.
    t_.animateTo(1, int(std::lround(inMs_ * (1 - t_.value()))), QEasingCurve(QEasingCurve::Linear));
  }
  void leave(std::function<void()> gone) override {
    // Tells the overlay first, so that the first step of the way out already uses the leaving
    // curves.
    if (onLeaving_) onLeaving_();
    auto closed = onClosed_;
    // Leaving halfway in, at 0.5, takes 75 ms instead of 150. The last callback holds its own
    // copies of gone and closed and reads no member, so it still works if gone() destroys this
    // transition. closed runs last, once the route has been told to go.
    t_.animateTo(0, int(std::lround(150 * t_.value())), QEasingCurve(QEasingCurve::Linear),
                 [gone = std::move(gone), closed] {
                   gone();
                   if (closed) closed();
                 });
  }

 private:
  int inMs_;
  std::function<void()> onLeaving_;
  std::function<void()> onClosed_;
  MotionValue t_;
};

// The route's result is a QVariant, so the choice is packed as text: a reaction becomes its emoji
// after the prefix, an action the number of its kind. decode must keep the same prefixes and their
// lengths, 9 and 7.
QString encode(const MessageActionsChoice& c) {
  switch (c.kind) {
    case MessageActionsChoice::Kind::reaction: return QStringLiteral("reaction:") + c.emoji;
    case MessageActionsChoice::Kind::more: return QStringLiteral("more");
    case MessageActionsChoice::Kind::action: return QStringLiteral("action:%1").arg(int(c.action));
  }
  return {};
}

// Text without a known prefix gives none, which the caller of showMessageActions sees as nothing
// chosen.
std::optional<MessageActionsChoice> decode(const QString& s) {
  if (s == QStringLiteral("more")) return MessageActionsChoice{.kind = MessageActionsChoice::Kind::more};
  if (s.startsWith(QStringLiteral("reaction:")))
    return MessageActionsChoice{.kind = MessageActionsChoice::Kind::reaction, .emoji = s.mid(9)};
  if (s.startsWith(QStringLiteral("action:")))
    return MessageActionsChoice{.kind = MessageActionsChoice::Kind::action,
                                .action = static_cast<MessageActionKind>(s.mid(7).toInt())};
  return std::nullopt;
}

}  // namespace actions_overlay
using namespace actions_overlay;

// rect is the bubble's place in the overlay's own coordinates. progress may be null, and the
// overlay then shows its final state. Only the bubble and the pill are made here; the card waits
// for the first resize, as its form depends on the room there is.
MessageActionsOverlay::MessageActionsOverlay(MessageActionsAsk ask, QRectF rect, MotionValue* progress, QWidget* parent)
    : QWidget(parent), ask_(std::move(ask)), rect_(rect), progress_(progress) {
  setObjectName(QStringLiteral("msg-actions-scrim"));
  setAttribute(Qt::WA_NoSystemBackground);
  QSet<MessageActionKind> allowed{MessageActionKind::reply, MessageActionKind::deleteForMe};
  const MessageActionsOffer& o = ask_.offer;
  if (o.forward) allowed.insert(MessageActionKind::forward);
  if (o.copy) allowed.insert(MessageActionKind::copy);
  if (o.pin) allowed.insert(MessageActionKind::pin);
  if (o.unpin) allowed.insert(MessageActionKind::unpin);
  if (o.readBy) allowed.insert(MessageActionKind::readBy);
  if (o.hideSender) allowed.insert(MessageActionKind::hideSender);
  if (o.report) allowed.insert(MessageActionKind::report);
  if (o.deleteForEveryone) allowed.insert(MessageActionKind::deleteForEveryone);
  if (o.select) allowed.insert(MessageActionKind::select);
  layout_ = menuLayout(allowed);

  QPointer<MessageActionsOverlay> self(this);
  bubble_ = new Lifted(ask_.bubble, [self] { if (self) self->dismiss(); }, this);

  // The pill of quick reactions and the more button.
  pill_ = new Surface(28, this);
  pill_->setObjectName(QStringLiteral("msg-actions-pill"));
  auto* pl = new QHBoxLayout(pill_);
  pl->setSpacing(0);
  const AppLocalizations& t = uiTexts(this);
  for (const QString& emoji : quickReactions()) {
    auto* face = new QLabel(emoji);
    face->setAlignment(Qt::AlignCenter);
    auto* cell = new PressFeedback(face, PressKind::pill);
    cell->setObjectName(QStringLiteral("msg-actions-emoji-") + emoji);
    cell->setAccessibleName(emoji);
    // Read by the pill's paintEvent, which puts the light disc under the reader's own reaction.
    cell->setProperty("mine", ask_.myReaction && *ask_.myReaction == emoji);
    cell->setOnTap([self, emoji] {
      AppHaptics::commit();
      if (self) self->choose({.kind = MessageActionsChoice::Kind::reaction, .emoji = emoji});
    });
    pl->addWidget(cell);
  }
  auto* more = new PressFeedback(new MoreDisc, PressKind::pill);
  more->setObjectName(QStringLiteral("msg-actions-emoji-more"));
  more->setToolTip(t.chatReactMore());
  more->setAccessibleName(t.chatReactMore());
  more->setOnTap([self] {
    AppHaptics::tick();
    if (self) self->choose({.kind = MessageActionsChoice::Kind::more});
  });
  pl->addWidget(more);

  // The progress belongs to the transition, so the overlay is given as context and the connection
  // ends with whichever of the two goes first.
  if (progress_) connect(progress_, &MotionValue::changed, this, [this] { follow(); });
}

MessageActionsOverlay::~MessageActionsOverlay() = default;

// Builds the card for the placement in placed_, so rebuild() must store the new placement before
// calling this. The result is either the card itself or a scroll area around it; both are children
// of the overlay, and card_ may hold either.
QWidget* MessageActionsOverlay::makeCard() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<MessageActionsOverlay> self(this);
  auto row = [&](MessageActionKind kind) {
    const MessageActionLook look = messageActionLook(kind, t);
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(16, 0, 16, 0);
    l->setSpacing(14);
    const QColor ink = look.danger ? AppTheme::colors().danger : AppTheme::colors().inkText;
    l->addWidget(new ChatIconView(look.icon, 20, ink));
    auto* label = new StyledText(look.label, [ink] { return AppType::style(400, 16, ink, 1.45); });
    // A long label in a long language shrinks to its one line rather than lose its end.
    label->setShrinkToFit(true);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    l->addWidget(label, 1);
    auto* press = new PressFeedback(box, PressKind::row);
    press->setObjectName(QStringLiteral("msg-actions-") + keyOf(kind));
    press->setFixedHeight(int(kMenuRowHeight));
    press->setOnTap([self, kind] {
      if (self) self->choose({.kind = MessageActionsChoice::Kind::action, .action = kind});
    });
    return press;
  };
  auto* card = new Surface(20, nullptr);
  card->setObjectName(QStringLiteral("msg-actions-cards"));
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(0, int(kMenuCardInset), 0, int(kMenuCardInset));
  cl->setSpacing(0);
  auto* upper = new QWidget;
  auto* ul = new QVBoxLayout(upper);
  ul->setContentsMargins(0, 0, 0, 0);
  ul->setSpacing(0);
  for (MessageActionKind kind : layout_.upper) ul->addWidget(row(kind));
  if (placed_.upperRowsScroll) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("msg-actions-top-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    upper->setAutoFillBackground(false);
    scroll->setWidget(upper);
    // The count of rows shown may be fractional, which leaves a row cut at the edge: at a row
    // height of 48, for instance, 3.5 rows would give 168.
    scroll->setFixedHeight(int(std::lround(placed_.upperRowsShown * kMenuRowHeight)));
    // The row cut at the edge fades into the card, so it reads as more to scroll, not as a fault.
    auto* faded = new GlassScrollFade(scroll, scroll, true, true);
    faded->setBackdrop([] { return QColor(Qt::white); });
    cl->addWidget(faded);
  } else {
    cl->addWidget(upper);
  }
  for (MessageActionKind kind : layout_.lower) {
    // The line above select is drawn only when the placement allows for it. Its height counts in
    // the card's, so this test and the placement must agree.
    if (kind == MessageActionKind::select && placed_.footRule) {
      auto* rule = new QWidget;
      rule->setObjectName(QStringLiteral("msg-actions-foot-rule"));
      auto* rl = new QHBoxLayout(rule);
      rl->setContentsMargins(16, 0, 16, 0);
      auto* line = new QWidget;
      line->setFixedHeight(1);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().hairline);
      line->setPalette(pal);
      rl->addWidget(line);
      rule->setFixedHeight(1);
      cl->addWidget(rule);
    }
    cl->addWidget(row(kind));
  }
  if (!placed_.cardScrolls) {
    card->setParent(this);
    return card;
  }
  // Even the shortest card does not fit: the whole card scrolls in the room left.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("msg-actions-cards-scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  scroll->viewport()->setAutoFillBackground(false);
  // The scroll area takes ownership of the card, which had no parent until now.
  scroll->setWidget(card);
  return scroll;
}

void MessageActionsOverlay::rebuild() {
  const MessageActionsRoom room{.width = double(width()), .height = double(height()), .topInset = 0, .bottomInset = 0,
                                .desktop = pobi::Desktop::of(this)};
  const MessageActionsPlacement next = placeMessageActions(layout_, rect_, ask_.onRight, room);
  // The card is made again only when one of these three changes. An ordinary resize keeps the same
  // widgets, and with them the scroll position of the upper rows.
  const bool sameCard = card_ && next.upperRowsShown == placed_.upperRowsShown && next.cardScrolls == placed_.cardScrolls &&
                        next.footRule == placed_.footRule;
  placed_ = next;
  if (!sameCard) {
    delete card_;
    // The effect was tied to the card just deleted, so the pointer must be cleared before follow()
    // passes it on with the new card.
    cardFx_ = nullptr;
    card_ = makeCard();
    // A child added to a parent that is already visible stays hidden until it is shown.
    card_->show();
  }
  // A clipped bubble gets 9 more points on both sides, so a bubble 240 wide has a widget of 258;
  // Lifted adds the same 9 when it draws.
  const double wide = placed_.bubbleClipped ? rect_.width() + 2 * kSideRoom : rect_.width();
  static_cast<Lifted*>(bubble_)->setClipped(placed_.bubbleClipped, rect_.height());
  // A whole bubble is drawn with its tail and shadow around it; a clipped one within its room.
  const QSizeF whole = ask_.bubble.picture.deviceIndependentSize();
  if (placed_.bubbleClipped) bubble_->resize(int(std::ceil(wide)), int(std::ceil(placed_.bubbleHeight)));
  else bubble_->resize(int(std::ceil(whole.width())), int(std::ceil(whole.height())));
  bubble_->setVisible(placed_.bubbleHeight > 0);
  // The pill keeps its 320-point look, scaled down (never up) to the width it is given.
  const double scale = std::min(1.0, placed_.pillWidth / kReactionPillWidth);
  // At a width of 280 the scale is 0.875 and a cell 38.5, cut to 38 so that the cells cannot
  // outgrow the pill. Seven cells and the margins then come to 276.5.
  const int cell = int(std::floor(44 * scale));
  auto* pl = static_cast<QHBoxLayout*>(pill_->layout());
  pl->setContentsMargins(int(6 * scale), 0, int(6 * scale), 0);
  for (auto* c : pill_->findChildren<PressFeedback*>(Qt::FindDirectChildrenOnly)) {
    c->setFixedSize(cell, cell);
    // The more button holds no label, so it is passed over here; its disc scales itself when
    // painted.
    if (auto* face = c->findChild<QLabel*>()) face->setFont(emojiFont(26 * scale));
  }
  // The 7 must match the cells made in the constructor, one per quick reaction and the more
  // button. At full size this is 44 * 7 + 12 = 320.
  const double pillW = cell * 7 + 12 * scale;
  pill_->setGeometry(QRect(int(std::lround(placed_.pillLeft + (placed_.pillWidth - pillW) / 2)),
                           int(std::lround(placed_.pillTop + (kReactionPillHeight - 56 * scale) / 2)),
                           int(std::ceil(pillW)), int(std::ceil(56 * scale))));
  // The pill hangs from the bubble's side: centred in its box only when the box is the whole width.
  if (placed_.pillWidth >= kReactionPillWidth - 0.5) pill_->move(int(std::lround(placed_.pillLeft)), pill_->y());
  // A scrolling card gets the room that is left, any other its natural height.
  const double cardH = placed_.cardScrolls ? placed_.cardRoom : placed_.cardHeight;
  card_->setGeometry(QRect(int(std::lround(placed_.cardLeft)), int(std::lround(placed_.cardTop)),
                           int(std::lround(placed_.cardWidth)), int(std::ceil(cardH))));
  // The pieces have new places and perhaps a new card, so the current progress has to be applied
  // to them again.
  follow();
}

// Only the top moves; the left edge and the width stay those of the bubble in the chat. From 500
// to a target of 300, a lift of 0.5 gives 400. The height is the placed one from the first frame.
QRectF MessageActionsOverlay::bubbleShown() const {
  const double t = progress_ ? progress_->value() : 1;
  const Eased e = eased(t, leaving_, PobiMotion::isReduced());
  const double top = rect_.top() + (placed_.bubbleTop - rect_.top()) * e.lift;
  const double side = placed_.bubbleClipped ? kSideRoom : 0;
  return {rect_.left() - side, top, rect_.width() + 2 * side, placed_.bubbleHeight};
}

void MessageActionsOverlay::follow() {
  const double t = progress_ ? progress_->value() : 1;
  const bool reduced = PobiMotion::isReduced();
  const Eased e = eased(t, leaving_, reduced);
  // A whole bubble's picture includes its tail and shadow and so starts at the offset from the
  // bubble's rect. A clipped one applies the offset while painting, so adding it here would count
  // it twice.
  const QPointF at = bubbleShown().topLeft() + (placed_.bubbleClipped ? QPointF() : ask_.bubble.offset);
  bubble_->move(at.toPoint());
  // The pill and the card grow from 0.92 to full size as they fade in, at 0.96 halfway through the
  // fade. The points passed below name the bottom edge of the pill and the top edge of the card,
  // on the bubble's side.
  const double scale = reduced ? 1.0 : 0.92 + 0.08 * e.fade;
  applyFadeScale(pill_, pillFx_, e.fade, scale, QPointF(ask_.onRight ? 1 : 0, 1));
  applyFadeScale(card_, cardFx_, e.fade, scale, QPointF(ask_.onRight ? 1 : 0, 0));
  // The veil and the shadows are painted by the overlay itself, so they need a repaint at each
  // step too.
  update();
}

void MessageActionsOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double t = progress_ ? progress_->value() : 1;
  const Eased e = eased(t, leaving_, PobiMotion::isReduced());
  // Routed pages draw in their lightest form, so the veil darkens more in place of a blur.
  const double lite = RenderLite::amountOf(this);
  // The fade is already part of the veil's alpha, so the painter's opacity is set only after this
  // fill; otherwise it would count twice. At full fade the alpha is 46, and about 77 when lite is
  // 1.
  p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * (0.18 + 0.12 * lite) * e.fade))));
  p.setOpacity(e.fade);
  const QColor shade(0, 0, 0, 46);
  paintShadows(p, QRectF(pill_->geometry()), pill_->height() / 2.0, {BoxShadow{shade, QPointF(0, 3), 12, 0}});
  // A card that scrolls as a whole is drawn without a shadow.
  if (!placed_.cardScrolls)
    paintShadows(p, QRectF(card_->geometry()), 20, {BoxShadow{shade, QPointF(0, 3), 12, 0}});
}

// The first resize also creates the card, which paintEvent relies on.
void MessageActionsOverlay::resizeEvent(QResizeEvent*) { rebuild(); }

void MessageActionsOverlay::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  pressAt_ = e->position();
  pressClock_.start();
}

void MessageActionsOverlay::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressed_) return;
  pressed_ = false;
  const QPointF moved = e->position() - pressAt_;
  // At least one millisecond is assumed, so that the speed below has no division by zero.
  const double seconds = std::max(pressClock_.elapsed(), qint64(1)) / 1000.0;
  if (std::hypot(moved.x(), moved.y()) < 8) {
    // Moving less than 8 points from the press counts as a tap. Beyond that only a mostly
    // vertical, downward and quick move closes: 60 points in 200 ms is 300 per second and does, 60
    // in 400 ms is 150 and does not.
    dismiss();  // a tap on the veil
  } else if (std::abs(moved.y()) > std::abs(moved.x()) && moved.y() / seconds > kFlingSpeed) {
    dismiss();  // a quick fling down
  }
}

// The first choice wins. The route takes up to 150 ms to leave and the cells can still be tapped
// meanwhile, so chosen_ is set before the removal and shared with dismiss().
void MessageActionsOverlay::choose(const MessageActionsChoice& choice) {
  if (chosen_) return;
  chosen_ = true;
  pobi::Route* route = pobi::Route::of(this);
  if (route && route->isActive()) route->navigator()->removeRoute(route, QVariant(encode(choice)));
}

void MessageActionsOverlay::dismiss() {
  if (chosen_) return;
  chosen_ = true;
  pobi::Route* route = pobi::Route::of(this);
  // Removed without a result, which showMessageActions turns into none.
  if (route && route->isActive()) route->navigator()->removeRoute(route);
}

// Offers only pinning and deletion, in a sheet; deleteForMe and cancel are there whatever the
// flags say.
QCoro::Task<std::optional<MessageAction>> showMessageMenu(QWidget* context, bool canDeleteForEveryone, bool canPin,
                                                          bool canUnpin) {
  const AppLocalizations& t = uiTexts(context);
  // Cancel chooses nothing, like closing the sheet.
  std::vector<SheetMenuEntry<std::optional<MessageAction>>> entries;
  if (canPin)
    entries.push_back({.value = MessageAction::pin, .label = t.chatPin(), .glyph = LumoGlyph::pushPin, .key = "msg-menu-pin"});
  if (canUnpin)
    entries.push_back({.value = MessageAction::unpin, .label = t.chatUnpin(), .glyph = LumoGlyph::pushPin, .key = "msg-menu-unpin"});
  entries.push_back({.value = MessageAction::deleteForMe, .label = t.chatDeleteForMe(), .glyph = LumoGlyph::eyeOff,
                     .key = "msg-menu-delete-me"});
  if (canDeleteForEveryone)
    entries.push_back({.value = MessageAction::deleteForEveryone, .label = t.chatDeleteForEveryone(),
                       .glyph = LumoGlyph::trash, .danger = true, .key = "msg-menu-delete-all"});
  entries.push_back({.value = std::nullopt, .label = t.commonCancel(), .glyph = LumoGlyph::close, .dismisses = true,
                     .key = "msg-menu-cancel"});
  auto asking = showSheetMenu<std::optional<MessageAction>>(context, std::move(entries));
  const auto picked = co_await std::move(asking);
  // picked is an optional within an optional: the outer one is empty when the sheet was closed,
  // the inner one when cancel was tapped. Both come back as none.
  co_return picked ? *picked : std::nullopt;
}

QCoro::Task<std::optional<MessageActionsChoice>> showMessageActions(QWidget* context, MessageActionsAsk ask) {
  pobi::Navigator* nav = pobi::Navigator::maybeOf(context, true);
  if (!nav) {
    // Nothing will open, so onClosed is called at once; a caller that undoes something there gets
    // its call on this path too.
    if (ask.onClosed) ask.onClosed();
    co_return std::nullopt;
  }
  AppHaptics::tick();
  // The bubble's rect comes in global coordinates. Only its corner is mapped and rounded to whole
  // points; the size is kept as it is.
  const QRectF rect(QPointF(nav->mapFromGlobal(ask.bubble.rect.topLeft().toPoint())), ask.bubble.rect.size());
  // Must stand before the next line, which moves ask away together with onClosed, and which needs
  // the progress of this transition.
  auto* transition = new LiftTransition(PobiMotion::of(context).overlay, ask.onClosed);
  auto* overlay = new MessageActionsOverlay(std::move(ask), rect, transition->progress());
  // The overlay may be gone when the transition leaves, so it is held by a QPointer.
  transition->setOnLeaving([o = QPointer<MessageActionsOverlay>(overlay)] {
    if (o) o->setLeaving();
  });
  pobi::RouteOptions options;
  options.kind = pobi::RouteKind::Dialog;
  options.name = kRouteName;
  options.dismissible = true;
  options.transition = transition;
  // Covers the navigator's whole area from (0, 0), so the overlay's coordinates match those the
  // bubble's rect was mapped into.
  options.place = [](const QSize& area, QWidget*) { return QRect(QPoint(0, 0), area); };
  options.barrier = QColor(0, 0, 0, 0);
  const pobi::RouteResult result = co_await nav->push(overlay, options);
  // A route closed by dismiss() carries no value, so it ends here and decode only sees text
  // written by encode.
  if (!result || !result->isValid()) co_return std::nullopt;
  co_return decode(result->toString());
}

}  // namespace app
