/*
 * Works out which actions a chat message offers and shows them, with a row of quick reactions, in
 * a popup card. offerFor turns the message and the facts about the reader into flags. The
 * MessageActionsMenu constructor turns those flags into a set of kinds, has menuLayout split and
 * order them, and builds one row per kind with the icon and label from messageActionLook. A tap
 * closes the card first and then runs the caller's callback. The card deletes itself on close, so
 * the caller needs a new one for the next opening.
 */
#include "app/features/chat/ui/conversation/message_actions.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/chat/logic/forward_batch.h"
#include "app/features/chat/logic/message_menu_layout.h"
#include "app/l10n/app_localizations.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace app {

// Without facts.me the message counts as someone else's and the reader as neither admin nor
// manager, so readBy, hideSender, report and pin stay off, while copy and forward depend on the
// message alone.
MessageActionsOffer offerFor(const ChatMessage& message, const MessageActionFacts& facts) {
  MessageActionsOffer out;
  const bool deleted = message.deletedAt.has_value();
  const bool system = message.systemKind().has_value();
  const bool mine = facts.me && message.senderId == facts.me->id();
  const bool office = facts.me && (facts.me->role() == AppRole::admin || facts.me->role() == AppRole::manager);
  out.copy = !deleted && !message.body.trimmed().isEmpty();
  out.forward = canForwardMessage(message);
  out.select = out.forward && facts.known && !facts.recording;
  out.readBy = mine && !deleted;
  // chatKind is tested before it is dereferenced, so hiding the sender is not offered while the
  // chat list is still loading.
  out.hideSender = facts.me && !mine && !system && facts.chatKind && *facts.chatKind != ChannelKind::dm;
  out.report = facts.me && !mine && !deleted && !system;
  out.pin = facts.mayPost && !facts.pinnedBy && !deleted && !system && facts.me;
  // pinnedBy has a value or it has none, so pin and unpin exclude each other. Unlike pinning,
  // unpinning is also offered for a deleted message, so its pin can still be taken away.
  out.unpin = facts.mayPost && facts.pinnedBy &&
              ((facts.me && *facts.pinnedBy == facts.me->id()) || facts.channelAdmin || office);
  // The sender may delete for everyone in each kind of chat. For another's message a custom
  // channel asks channelAdmin alone, so an app manager without it gets false there, and a dm
  // leaves the flag false. An empty chatKind equals neither value and falls to the
  // admin-or-manager rule.
  if (!deleted) {
    if (mine)
      out.deleteForEveryone = true;
    else if (facts.chatKind == ChannelKind::custom)
      out.deleteForEveryone = facts.channelAdmin;
    else if (facts.chatKind != ChannelKind::dm)
      out.deleteForEveryone = office;
  }
  return out;
}

// Expects a trimmed reason, since a string of blanks is not empty and would pass. size() counts
// UTF-16 units, so most emoji use two or more of the 500; exactly 500 passes and 501 gives the
// too-long text.
std::optional<QString> reportReasonError(const AppLocalizations& texts, const QString& trimmed) {
  if (trimmed.isEmpty()) return texts.chatReportEmpty();
  if (trimmed.size() > 500) return texts.chatReportTooLong();
  return std::nullopt;
}

MessageActionLook messageActionLook(MessageActionKind kind, const AppLocalizations& t) {
  using K = MessageActionKind;
  switch (kind) {
    case K::reply: return {ChatGlyph::reply, t.chatReply()};
    case K::forward: return {ChatGlyph::forward, t.chatForward()};
    case K::copy: return {LumoGlyph::copyStack, t.chatCopyText()};
    case K::pin: return {LumoGlyph::pushPin, t.chatPin()};
    case K::unpin: return {ChatGlyph::pushPinFilled, t.chatUnpin()};
    case K::readBy: return {LumoGlyph::eye, t.chatReadBy()};
    case K::hideSender: return {LumoGlyph::circleSlash, t.chatHideSender()};
    case K::report: return {LumoGlyph::flag, t.chatReport(), true};
    case K::delete_: return {LumoGlyph::trash, t.commonDelete(), true};
    case K::deleteForMe: return {LumoGlyph::eyeOff, t.chatDeleteForMe()};
    case K::deleteForEveryone: return {LumoGlyph::trash, t.chatDeleteForEveryone(), true};
    case K::select: return {LumoGlyph::checkCircle, t.commonSelect()};
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler can
  // warn when a new kind has no case.
  return {ChatGlyph::reply, {}};
}

namespace {

// Returns the press wrapper, not the row inside it, so the object name and the tap handler sit on
// the outer widget. The ink is read once and captured, so a row keeps its colour for as long as
// the card lives.
QWidget* entry(const MessageActionLook& look, const QString& key, std::function<void()> onTap) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(14, 10, 14, 10);
  l->setSpacing(12);
  const QColor ink = look.danger ? AppTheme::colors().danger : AppTheme::colors().inkText;
  l->addWidget(new ChatIconView(look.icon, 18, ink));
  const QString label = look.label;
  l->addWidget(new StyledText(label, [ink] { return AppType::style(500, 15, ink, 1.25); }), 1);
  auto* press = new PressFeedback(row, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

}  // namespace

MessageActionsMenu::MessageActionsMenu(MessageActionsOffer offer, std::function<void(MessageAction)> onAction,
                                       std::function<void(const QString&)> onReact, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("chat-actions-menu"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Closing schedules the deletion of the card, which is why the tap handlers hold a QPointer and
  // test it before use.
  setAttribute(Qt::WA_DeleteOnClose);
  const AppLocalizations& t = uiTexts(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(0);
  QPointer<MessageActionsMenu> self(this);
  // Makes the tap handler for one action. The popup is closed before onAction runs, so whatever
  // the caller opens next does not meet a popup still on screen. onAction and onReact are called
  // without a test, so both must hold a function.
  auto act = [self, onAction](MessageAction a) {
    return [self, onAction, a] {
      if (!self) return;
      self->close();
      onAction(a);
    };
  };

  auto* quick = new QWidget;
  auto* ql = new QHBoxLayout(quick);
  ql->setContentsMargins(6, 4, 6, 6);
  ql->setSpacing(2);
  int n = 0;
  for (const QString& emoji : quickReactions()) {
    auto* face = new QLabel(emoji);
    face->setFont(emojiFont(22));
    face->setAlignment(Qt::AlignCenter);
    face->setFixedSize(38, 38);
    auto* press = new PressFeedback(face, PressKind::pill);
    press->setObjectName(QStringLiteral("chat-react-%1").arg(n++));
    press->setAccessibleName(emoji);
    press->setOnTap([self, onReact, emoji] {
      if (!self) return;
      self->close();
      onReact(emoji);
    });
    ql->addWidget(press);
  }
  column->addWidget(quick);
  quickRow_ = quick;
  // Reply and deleteForMe go in whatever the offer says. The flags are copied one by one here and
  // again in MessageActionsOverlay, so a new flag needs a line in both places.
  QSet<MessageActionKind> allowed{MessageActionKind::reply, MessageActionKind::deleteForMe};
  if (offer.forward) allowed.insert(MessageActionKind::forward);
  if (offer.copy) allowed.insert(MessageActionKind::copy);
  if (offer.pin) allowed.insert(MessageActionKind::pin);
  if (offer.unpin) allowed.insert(MessageActionKind::unpin);
  if (offer.readBy) allowed.insert(MessageActionKind::readBy);
  if (offer.hideSender) allowed.insert(MessageActionKind::hideSender);
  if (offer.report) allowed.insert(MessageActionKind::report);
  if (offer.deleteForEveryone) allowed.insert(MessageActionKind::deleteForEveryone);
  if (offer.select) allowed.insert(MessageActionKind::select);
  const MenuLayout layout = menuLayout(allowed);
  auto add = [&](MessageActionKind kind) {
    using K = MessageActionKind;
    // Built once and shared by all cards. delete_ is not among the kinds put in allowed, so its
    // row is used only if menuLayout returns that kind itself. For a kind without a row, value()
    // gives a null name and the first action, reply, so a new kind must be added here.
    static const QHash<K, std::pair<const char*, MessageAction>> kRows{
        {K::reply, {"chat-action-reply", MessageAction::reply}},
        {K::forward, {"chat-action-forward", MessageAction::forward}},
        {K::copy, {"chat-action-copy", MessageAction::copy}},
        {K::pin, {"chat-action-pin", MessageAction::pin}},
        {K::unpin, {"chat-action-unpin", MessageAction::unpin}},
        {K::readBy, {"chat-action-read-by", MessageAction::readBy}},
        {K::hideSender, {"chat-action-hide-sender", MessageAction::hideSender}},
        {K::report, {"chat-action-report", MessageAction::report}},
        {K::delete_, {"chat-action-delete", MessageAction::deleteEither}},
        {K::deleteForMe, {"chat-action-delete-me", MessageAction::deleteForMe}},
        {K::deleteForEveryone, {"chat-action-delete-all", MessageAction::deleteForEveryone}},
        {K::select, {"chat-action-select", MessageAction::select}},
    };
    const auto& [key, action] = kRows.value(kind);
    column->addWidget(entry(messageActionLook(kind, t), QLatin1String(key), act(action)));
  };
  for (MessageActionKind kind : layout.upper) add(kind);
  for (MessageActionKind kind : layout.lower) {
    if (kind == MessageActionKind::select) {
      auto* rule = new QWidget;
      rule->setFixedHeight(1);
      rule->setObjectName(QStringLiteral("chat-action-foot-rule"));
      rule->setAutoFillBackground(true);
      QPalette pal = rule->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().hairline);
      rule->setPalette(pal);
      column->addWidget(rule);
    }
    add(kind);
  }
  adjustSize();
}

// Appends one more button at each call, so call it once per card. onMore may be empty; the tap
// then just closes the card.
void MessageActionsMenu::setOnMoreReactions(std::function<void()> onMore) {
  auto* more = new PressFeedback(new LumoIcon(LumoGlyph::plus, 20, AppTheme::colors().muted), PressKind::pill);
  more->setObjectName(QStringLiteral("chat-react-more"));
  more->setFixedSize(38, 38);
  more->setToolTip(uiTexts(this).chatEmojiTitle());
  more->setAccessibleName(uiTexts(this).chatEmojiTitle());
  QPointer<MessageActionsMenu> self(this);
  more->setOnTap([self, onMore = std::move(onMore)] {
    if (!self) return;
    self->close();
    if (onMore) onMore();
  });
  quickRow_->layout()->addWidget(more);
  adjustSize();
}

void MessageActionsMenu::popupAt(const QPoint& global) {
  // The clamp below uses width() and height(), so the card must have its final size before it is
  // shown.
  adjustSize();
  QPoint at = global;
  if (QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
    const QRect room = screen->availableGeometry();
    // Keeps 4 points free at the edges. With room from 0 to 1919 and a card 240 wide, x stays
    // within 4 and 1675, so a click at 1800 opens the card at 1675.
    at.setX(std::clamp(at.x(), room.left() + 4, room.right() - width() - 4));
    at.setY(std::clamp(at.y(), room.top() + 4, room.bottom() - height() - 4));
  }
  move(at);
  show();
}

void MessageActionsMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The card is drawn 4 inside the translucent window, which leaves a strip for the shadow, as
  // nothing can be painted outside the window. The column's margin of 8 thus keeps the rows 4
  // inside the card's edge.
  const QRectF card = QRectF(rect()).adjusted(4, 4, -4, -4);
  paintShadows(p, card, 16, {BoxShadow{QColor(58, 50, 34, 40), QPointF(0, 4), 12, 0}});
  fillRounded(p, card, 16, Qt::white);
}

}  // namespace app
