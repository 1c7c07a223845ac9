/*
 * Turns one conversation's summary into a painted row, in two stages. Plain functions first work
 * out what to show: chatRowContent picks title, preview, time and flags, previewRuns splits the
 * preview into sender, mention and plain runs, and placePreviewRuns gives those runs positions for
 * a given width and direction. The ChatRow constructor then builds child widgets from that content
 * once, so a changed summary needs a new row. Placement is left to PreviewText's paint, because
 * the width is known only there.
 */
#include "app/features/chat/ui/chat_row.h"

#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/domain/chat/logic/conversation_list.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/features/chat/logic/kind_text.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/presence_widgets.h"
#include "app/l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <utility>

namespace app {

// The strings repeat the enumerators' spelling. With no default case, compiler warnings can point
// out an enumerator that was added without a name here.
QString chatRowActionName(ChatRowAction action) {
  switch (action) {
    case ChatRowAction::markRead: return QStringLiteral("markRead");
    case ChatRowAction::markUnread: return QStringLiteral("markUnread");
    case ChatRowAction::archive: return QStringLiteral("archive");
    case ChatRowAction::unarchive: return QStringLiteral("unarchive");
    case ChatRowAction::notifications: return QStringLiteral("notifications");
    case ChatRowAction::pin: return QStringLiteral("pin");
    case ChatRowAction::unpin: return QStringLiteral("unpin");
    case ChatRowAction::deleteChat: return QStringLiteral("deleteChat");
  }
  // Reached only by a value outside the enum; the name is then a null string.
  return {};
}

// Splits without losing a character: the runs' texts joined in order give `text` back. "Ann: hi
// @bob" with sender "Ann" becomes "Ann:" (sender), " hi " (plain) and "@bob" (mention). The space
// after the colon stays with the plain run, and placePreviewRuns deals with it.
QList<PreviewRun> previewRuns(const QString& text, const std::optional<QString>& senderName) {
  QList<PreviewRun> runs;
  QString rest = text;
  // The name must open the text exactly, case included; otherwise there is no sender run and the
  // whole text is searched for mentions. An empty name would match any text, so it is ruled out
  // first.
  if (senderName && !senderName->isEmpty() && text.startsWith(*senderName)) {
    qsizetype end = senderName->size();
    // The bounds check comes first because the text may be nothing but the name. Without a colon
    // the name alone forms the run.
    if (end < text.size() && text.at(end) == QLatin1Char(':')) ++end;
    runs.append({text.left(end), PreviewRun::Kind::sender});
    rest = text.mid(end);
  }
  // Static, so the pattern is compiled once and not for each row painted or built.
  static const QRegularExpression mention(QStringLiteral("@[A-Za-z0-9_.]+"));
  qsizetype at = 0;
  for (auto it = mention.globalMatch(rest); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // `at` is the end of the last mention. The test keeps out empty plain runs when the text opens
    // with a mention or two mentions touch.
    if (m.capturedStart() > at) runs.append({rest.mid(at, m.capturedStart() - at), PreviewRun::Kind::plain});
    runs.append({m.captured(), PreviewRun::Kind::mention});
    at = m.capturedEnd();
  }
  if (at < rest.size()) runs.append({rest.mid(at), PreviewRun::Kind::plain});
  return runs;
}

// Works in two passes: the first measures and cuts the runs in reading order, the second turns
// widths into left edges. The split is needed because a right-to-left layout counts back from the
// total message width, which is known only after cutting.
QList<PlacedRun> placePreviewRuns(const QList<PreviewRun>& runs, double width, Qt::LayoutDirection row,
                                  const std::function<QFont(const PreviewRun&)>& fontOf) {
  // One direction is found for the whole message, so a Latin "@name" inside an Arabic sentence
  // does not turn its own run around. The sender is left out, as its script says nothing about the
  // message.
  QString message;
  for (const PreviewRun& r : runs)
    if (r.kind != PreviewRun::Kind::sender) message += r.text;
  const Qt::LayoutDirection own = readingDirection(message, row);
  QList<PlacedRun> out;
  double used = 0, senderW = 0;
  bool first = true;
  for (const PreviewRun& r : runs) {
    const QFontMetricsF fm(fontOf(r));
    const bool sender = r.kind == PreviewRun::Kind::sender;
    QString text = r.text;
    // `first` is true for the first run that is not the sender, and the exchange clears it in the
    // same step. Its leading space is counted with the sender's width, so the message block starts
    // at its first visible character.
    if (!sender && std::exchange(first, false)) {
      // The space after the sender's colon stands between the two, not inside the message.
      qsizetype lead = 0;
      while (lead < text.size() && text[lead].isSpace()) ++lead;
      const double gap = fm.horizontalAdvance(text.left(lead));
      used += gap;
      senderW += gap;
      text = text.mid(lead);
    }
    PlacedRun one{text, r.kind, 0, fm.horizontalAdvance(text), sender ? row : own};
    // With width 60, a sender of 30, a gap of 4 and "hi " of 16, 50 is used; a mention of 34 would
    // reach 84, so it is elided into the 10 left.
    const bool cut = used + one.width > width;
    if (cut) {
      // The gap alone can carry `used` past the width, so the space left is held at zero or more.
      one.text = fm.elidedText(text, Qt::ElideRight, std::max(0.0, width - used));
      one.width = fm.horizontalAdvance(one.text);
    }
    used += one.width;
    if (sender) senderW += one.width;
    out << one;
    if (cut) break;
  }
  // Sender 30, gap 4 and message 50 in a width of 200: left to right the block starts at 34. In a
  // right-to-left row it starts at 200 - 34 - 50 = 116 and the sender at 170, which leaves the gap
  // between 166 and 170.
  const double messageW = used - senderW;
  const double blockLeft = row == Qt::RightToLeft ? width - senderW - messageW : senderW;
  double along = 0, inMessage = 0;
  for (PlacedRun& one : out) {
    if (one.kind == PreviewRun::Kind::sender) {
      one.left = row == Qt::RightToLeft ? width - along - one.width : along;
      along += one.width;
    } else {
      // A message read right to left fills its block from the right edge, so later runs land
      // further left whatever the row's direction is.
      one.left = own == Qt::RightToLeft ? blockLeft + messageW - inMessage - one.width : blockLeft + inMessage;
      inMessage += one.width;
    }
  }
  return out;
}

// Touches no widget and takes the current moment from its inputs, so equal inputs can be checked
// without building a row.
ChatRowContent chatRowContent(const AppLocalizations& t, const ChatRowInputs& in) {
  const ChannelSummary& s = in.summary;
  ChatRowContent c;
  c.title = s.title(t, in.profiles);
  // A sender who is neither the member nor among the profiles leaves senderName empty, and
  // previewRuns then picks out no sender.
  if (s.lastSenderId) {
    if (in.me && *s.lastSenderId == in.me->id()) c.senderName = t.chatYou();
    else if (const Profile* sender = in.profiles.find(*s.lastSenderId)) c.senderName = sender->displayName(t.commonSomeone());
  }
  // The member's own message is never hidden, even if their id is in hiddenSenders.
  const bool mine = in.me && s.lastSenderId && *s.lastSenderId == in.me->id();
  // The order of the branches matters: a pin notice is shown even when its sender is hidden, since
  // the system case is tested first.
  if (s.lastSystem && s.lastMessageAt) {
    // A pin notice says what happened, in the words of the conversation's own line.
    const QString who = personName(s.lastSenderId ? in.profiles.find(*s.lastSenderId) : nullptr, t.commonSomeone());
    c.preview = *s.lastSystem == QLatin1String("pinned") ? t.chatPinnedSystem(who) : t.chatUnpinnedSystem(who);
  } else if (s.lastSenderId && !mine && in.hiddenSenders.contains(*s.lastSenderId)) {
    c.preview = t.chatHiddenMessage();
    c.hiddenSender = true;
  } else {
    c.preview = previewLine(t, s, c.senderName);
  }
  if (s.lastMessageAt)
    c.time = conversationTimeLabel(*s.lastMessageAt, t.localeName(), in.now,
                                   viewerZoneOf(in.me ? &*in.me : nullptr));
  c.unread = s.unread > 0;
  // Any level other than `all` counts as muted, not just full silence.
  c.muted = s.notifyLevel != ChatNotifyLevel::all;
  // The glyph stands in where the last message has no text to preview; system lines get none. An
  // attachment without a stated kind is treated as media, and media counts as a picture unless
  // lastIsVideo is true.
  if (!hasPreviewText(s) && s.lastMessageAt && !s.lastSystem) {
    std::optional<MessageKind> kind = s.lastKind;
    if (!kind && s.lastAttachmentKind) kind = MessageKind::media;
    if (kind) {
      switch (*kind) {
        case MessageKind::text: c.kindGlyph = LumoGlyph::chat; break;
        case MessageKind::media: c.kindGlyph = s.lastIsVideo.value_or(false) ? LumoGlyph::play : LumoGlyph::camera; break;
        case MessageKind::voice: c.kindGlyph = LumoGlyph::mic; break;
        case MessageKind::file: c.kindGlyph = LumoGlyph::fileDoc; break;
        case MessageKind::location: c.kindGlyph = LumoGlyph::pin; break;
        case MessageKind::contact: c.kindGlyph = LumoGlyph::contactCard; break;
        case MessageKind::poll: c.kindGlyph = LumoGlyph::pollBars; break;
      }
    }
  }
  return c;
}

namespace {

// The preview's runs on one line, cut with an ellipsis at the end.
class PreviewText : public QWidget {
 public:
  PreviewText(QList<PreviewRun> runs, bool unread) : runs_(std::move(runs)), unread_(unread) {
    // Ignoring the width hint lets the layout squeeze a long preview instead of widening the row;
    // the text is then cut to the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(base().lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const auto styleOf = [this](PreviewRun::Kind kind) {
      TextStyle st = base();
      if (kind == PreviewRun::Kind::sender) st = st.withColor(AppTheme::colors().inkText);
      if (kind == PreviewRun::Kind::mention) st = st.withWeight(600).withColor(AppTheme::colors().deepBrass);
      return st;
    };
    // Measures with the same styles that are painted below. The heavier mention weight changes
    // widths, so a different font here would make runs overlap or drift apart.
    const auto fontOf = [&styleOf](const PreviewRun& r) { return fontFor(styleOf(r.kind), r.text); };
    for (const PlacedRun& one : placePreviewRuns(runs_, width(), layoutDirection(), fontOf)) {
      const TextStyle st = styleOf(one.kind);
      // The painter's direction orders punctuation and mixed scripts within a run. AlignAbsolute
      // below keeps Qt from swapping left and right a second time in a right-to-left run.
      p.setLayoutDirection(one.direction);
      p.setFont(fontFor(st, one.text));
      p.setPen(st.color);
      p.drawText(QRectF(one.left, 0, one.width + 1, height()),
                 Qt::AlignVCenter | (one.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                 one.text);
    }
  }

 private:
  TextStyle base() const {
    return AppType::style(400, 14.5, unread_ ? AppTheme::colors().darkGrey : AppTheme::colors().muted);
  }
  QList<PreviewRun> runs_;
  bool unread_;
};

// The "@" disc and the unread pill: brass, or grey when the chat is muted.
class CountBadge : public QWidget {
 public:
  CountBadge(QString text, bool muted, double fontSize) : text_(std::move(text)), muted_(muted), fontSize_(fontSize) {
    const QFontMetricsF fm(style().font);
    // Padding is 14 in all, with a floor of 22: text 6 wide gives 20 and is raised to 22, text 20
    // wide gives 34. The corner radius of 11 is half the height, so the narrowest badge is a
    // circle.
    setFixedSize(std::max(22, int(std::ceil(fm.horizontalAdvance(text_) + 14))), 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(muted_ ? QColor(189, 184, 172) : AppTheme::colors().accent);
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    p.setFont(fontFor(style(), text_));
    p.setPen(style().color);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
  }

 private:
  // Hides QWidget::style() inside this class, where the name means the text style. It reads
  // fontSize_, which is set before the constructor body measures with it.
  TextStyle style() const { return AppType::style(600, fontSize_, AppTheme::colors().onInk); }
  QString text_;
  bool muted_;
  double fontSize_;
};

// The thin rule under the text column.
class RowBody : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    // The half pixel centres the one-pixel pen on the last pixel row. The widget starts beside the
    // avatar, so the rule does not run under it.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
};

}  // namespace

// Child widgets start without a parent and get one when their layout is installed or joined to
// another, so Qt's ownership frees them with the row. onLongPress is copied because both the press
// widget and the context menu call it.
ChatRow::ChatRow(ChatRowInputs in, std::function<void()> onTap, std::function<void()> onLongPress,
                 pobi::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), onLongPress_(onLongPress) {
  const AppLocalizations& t = uiTexts(this);
  const ChannelSummary& s = in.summary;
  const QString id = s.channelId;
  // Worked out before any child is built, since the title, time, preview and marks below read from
  // it.
  content_ = chatRowContent(t, in);
  auto* face = new QWidget;
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(16, 0, 16, 0);
  h->setSpacing(12);
  if (s.kind == ChannelKind::dm) {
    const Profile* other = s.otherUserId ? in.profiles.find(*s.otherUserId) : nullptr;
    // A former member is shown under the fallback name and never as online, even if their id is
    // still in the present set.
    const bool former = s.isFormerMember(in.profiles);
    h->addWidget(new PresenceAvatar({.profile = other ? std::optional(*other) : std::nullopt,
                                     .fallbackName = former ? std::optional(t.chatFormerMember()) : std::nullopt,
                                     .radius = 26,
                                     .online = !former && isOnline(other, in.present)}),
                 0, Qt::AlignVCenter);
  } else {
    h->addWidget(new GroupAvatar({.kind = s.kind, .photoPath = s.photoPath, .radius = 26, .container = container}), 0,
                 Qt::AlignVCenter);
  }
  auto* body = new RowBody;
  body->setMinimumHeight(76);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 12, 0, 12);
  v->setSpacing(3);
  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  auto* title = new StyledText(content_.title, [] { return AppType::style(600, 16.5, AppTheme::colors().inkText); });
  title->setNoWrap(true);
  title->setObjectName(QStringLiteral("chat-title-") + id);
  first->addWidget(title, 1);
  if (s.kind == ChannelKind::dm && s.otherUserId) {
    if (const std::optional<QString> emoji = activeStatusEmoji(in.profiles.find(*s.otherUserId), in.now)) {
      auto* e = new StyledText(*emoji, [] { return AppType::style(400, 15); });
      e->setObjectName(QStringLiteral("chat-status-") + id);
      first->addWidget(e);
    }
  }
  if (content_.time) {
    // Unread alone is not enough: a muted chat keeps the quiet time label, though its unread badge
    // still shows in grey.
    const bool loud = content_.unread && !content_.muted;
    auto* time = new StyledText(*content_.time, [loud] {
      return loud ? AppType::style(600, 13, AppTheme::colors().deepBrass) : AppType::style(400, 13, AppTheme::colors().faint);
    });
    time->setObjectName(QStringLiteral("chat-time-") + id);
    first->addWidget(time, 0, Qt::AlignTop);
  }
  v->addLayout(first);
  auto* second = new QHBoxLayout;
  second->setSpacing(6);
  if (content_.kindGlyph) second->addWidget(new LumoIcon(*content_.kindGlyph, 14, AppTheme::colors().faint));
  // The hidden-message notice goes in as one plain run, so none of its words can be picked out as
  // a sender or mention.
  auto* preview = new PreviewText(content_.hiddenSender ? QList<PreviewRun>{{content_.preview, PreviewRun::Kind::plain}}
                                                        : previewRuns(content_.preview, content_.senderName),
                                  content_.unread);
  preview->setObjectName(QStringLiteral("chat-preview-") + id);
  // Holds the full preview, as the painted line may be cut.
  preview->setToolTip(content_.preview);
  second->addWidget(preview, 1);
  // Appends after the stretching preview, so the order of the calls below is the order of the
  // marks in reading direction. The channel id in the object name tells one row's marks from
  // another's.
  auto mark = [&](QWidget* w, const QString& key) {
    w->setObjectName(key + id);
    second->addWidget(w, 0, Qt::AlignVCenter);
  };
  if (s.pinnedAt) mark(new LumoIcon(LumoGlyph::pushPin, 15, AppTheme::colors().faint), QStringLiteral("chat-pin-"));
  if (content_.muted) mark(new LumoIcon(LumoGlyph::bell, 15, AppTheme::colors().faint), QStringLiteral("chat-muted-"));
  if (s.mentionsMe()) {
    auto* at = new CountBadge(QStringLiteral("@"), content_.muted, 13);
    at->setAccessibleName(t.chatMentionMarker());
    mark(at, QStringLiteral("chat-mention-"));
  }
  if (content_.unread) mark(new CountBadge(QString::number(s.unread), content_.muted, 12), QStringLiteral("chat-badge-"));
  v->addLayout(second);
  h->addWidget(body, 1);
  auto* press = new PressFeedback(face, PressKind::row);
  press->setOnTap(std::move(onTap));
  press->setOnLongPress(onLongPress);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(press);
  setObjectName(QStringLiteral("chat-row-") + id);
}

void ChatRow::contextMenuEvent(QContextMenuEvent* e) {
  // The desktop's long press.
  if (onLongPress_) onLongPress_();
  // Accepted even without a callback, so the event does not travel on to the parent widget.
  e->accept();
}

}  // namespace app
