/*
 * Keeps the rows of a conversation, measures them, paints them and tells what a tap has met. The
 * model compares new rows with the held ones by key and signature and announces only what differs,
 * or resets when the held rows are no longer an unbroken run. The view answers those signals by
 * asking the delegate for heights, and keeps them in heights_ with running sums in tops_, from
 * which scrolling, painting and hit tests find their rows. The delegate builds one Layout per row,
 * reading from the left, and both painting and hit tests mirror that same Layout for right-to-left
 * screens. A change in what a row shows has to reach its signature, because cached layouts,
 * heights and row pictures are reused while it stays equal.
 */
#include "app/features/chat/ui/conversation/message_list.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/util/room_at_end.h"
#include "app/features/chat/data/translation.h"
#include "app/features/chat/ui/conversation/bubble_cards.h"
#include "app/features/chat/ui/conversation/bubble_text_hit.h"
#include "app/features/chat/ui/conversation/chat_glyphs.h"
#include "app/features/chat/ui/conversation/voice_bubble.h"
#include "app/l10n/app_localizations.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace bubble_look {

const QColor kBrass(169, 120, 58);
const QColor kLightBrass(228, 193, 133);
const QColor kMineTop(43, 39, 33);
const QColor kMineBottom(20, 18, 15);
const QColor kMetaMine(166, 156, 136);
const QColor kMetaOther(150, 147, 138);
const QColor kGrey(112, 112, 106);
const QColor kSenderInk(143, 99, 41);
const QColor kFailedRed(166, 58, 40);
const QColor kCreamText(250, 246, 236);
const QColor kPlaceholder(245, 240, 230);

// The height of the day pill and of the unread divider, and the least height of a notice line,
// whose text may wrap and make it taller.
constexpr double kPillH = 24;
constexpr double kAvatar = 30;

// Folds one value into a running hash. The order counts: the same values mixed in another order
// give another result, so two fields that swap their contents still change a signature. The sums
// are unsigned and wrap around on overflow.
size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// A read message gets the same glyph as other receipts past sent; paintMeta tells it apart by
// colour. A failed receipt would land in the default too, but paintMeta draws no glyph for it,
// since the failed line under the bubble says so.
LumoGlyph receiptGlyph(Receipt r) {
  switch (r) {
    case Receipt::pending: return LumoGlyph::clock;
    case Receipt::sent: return LumoGlyph::tickLight;
    default: return LumoGlyph::tickAll;
  }
}

// A stored file that is gone (removed, or never uploaded) and is not on its way either.
bool attachmentGone(const MessageRow& r) {
  // All four conditions have to hold: a row without a stored path still counts as present while it
  // is local, holds its own picture bytes or is pending. Voice notes and files are asked through
  // here as well as pictures.
  return !r.message.attachmentPath && !r.isLocal && r.localImage.isEmpty() && r.receipt != Receipt::pending;
}

// A picture without words around it: the bubble hugs it and the time sits on it.
bool isBareMedia(const MessageRow& r) {
  // The answer picks the padding in layoutOf, 3 around a bare picture against 12 and 8 around
  // other content, and puts the time on the picture rather than under it. A caption made only of
  // spaces counts as none.
  return r.message.kind == MessageKind::media && r.message.body.trimmed().isEmpty() && !r.message.deletedAt &&
         !r.isReply && !attachmentGone(r);
}

// The poll footer's actions, and the room around each label.
TextStyle pollFootStyle(const QColor& colour) { return AppType::style(600, 14.5, colour, 1.0); }
// Both sides together: a label 100 wide asks for 124, which layoutOf compares with the half of the
// card it might stand in.
constexpr double kPollFootPad = 24;
// A poll's question and options, and the count at an option's end.
TextStyle pollQuestionStyle(const QColor& ink) { return AppType::style(600, 17, ink, 1.3, 0.0); }
TextStyle pollOptionStyle(const QColor& ink) { return AppType::style(400, 15, ink, 1.3, 0.0); }
TextStyle pollCountStyle(const QColor& ink) { return AppType::style(600, 15, ink, 1.3, 0.0); }
// The diameter of an option's radio and also the least height of its text, so a one-line option is
// never lower than its radio.
constexpr double kPollRadio = 20;
constexpr double kPollBar = 6;

// The link chip under a text with a link, and the line under a translatable text.
constexpr double kChipHeight = 26;
constexpr double kTranslateLineHeight = 24;
TextStyle chipStyle(const QColor& ink) { return AppType::style(400, 13, ink, 1.0, 0.0); }
TextStyle translateLineStyle(const QColor& colour) { return AppType::style(600, 12.5, colour, 1.0, 0.0); }

double labelWidth(const TextStyle& style, const QString& text) { return rowLabelWidth(style, text); }

void paintText(QPainter& p, const QRectF& box, const TextStyle& style, const QString& text,
               const TextLayoutOptions& o = {}) {
  paintRowText(p, box, style, text, o);
}

QString translateLabel(const AppLocalizations& t, TranslatedFace::Line line) {
  switch (line) {
    case TranslatedFace::Line::preparing: return t.chatTranslationPreparing();
    case TranslatedFace::Line::seeOriginal: return t.chatSeeOriginal();
    case TranslatedFace::Line::failed: return t.chatTranslateFailed();
    case TranslatedFace::Line::translate: return t.chatTranslateAction();
    case TranslatedFace::Line::none: break;
  }
  // Reached for none. The switch has no default case, so a compiler that warns about unhandled
  // values can point here when a new Line is added.
  return {};
}

// The line's box from the start of the text: the glyph, 4 and the label, 8 at both ends.
QRectF translateLineBox(const AppLocalizations& t, TranslatedFace::Line line, double top, double room) {
  if (line == TranslatedFace::Line::none) return {};
  // The glyph is 14 wide, so a label of 60 gives 8 + 14 + 4 + 60 + 8 = 94. The box stops at the
  // room there is, even when the label would want more.
  const double w = 8 + 14 + 4 + labelWidth(translateLineStyle(QColor()), translateLabel(t, line)) + 8;
  return QRectF(0, top, std::min(room, w), kTranslateLineHeight);
}

void paintTranslateLine(QPainter& p, const QRectF& box, const AppLocalizations& t, TranslatedFace::Line line,
                        BubbleTone tone, bool rtl) {
  const QColor colour = line == TranslatedFace::Line::preparing ? tone.quiet() : tone.accent();
  const QRectF glyph = rtl ? QRectF(box.right() - 8 - 14, box.top(), 14, box.height())
                           : QRectF(box.left() + 8, box.top(), 14, box.height());
  LumoIcon::paint(p, glyph, LumoGlyph::translate, colour, 14);
  // The 26 is the 8, 14 and 4 that translateLineBox puts before the label. Both have to change
  // together, or the label runs into the glyph or out of its box.
  const QRectF label = rtl ? box.adjusted(8, 0, -26, 0) : box.adjusted(26, 0, -8, 0);
  paintText(p, label, translateLineStyle(colour), translateLabel(t, line),
            {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false,
             .direction = rtl ? Qt::RightToLeft : Qt::LeftToRight});
}

// The host a link chip names.
QString chipHost(const MessageRow& r) { return r.linkUrls.isEmpty() ? QString() : QUrl(r.linkUrls.first()).host(); }

// Stands before each use of locationCardFace in layoutOf and paintRow, where the result is
// dereferenced without another check. A location without both coordinates is shown as one line of
// text instead of a card.
bool placeKnown(const MessageRow& r) { return r.message.lat() && r.message.lng(); }


// The initials disc of a sender or a shared contact, painted with the row.
void paintInitials(QPainter& p, const QRectF& box, const std::optional<QString>& name) {
  // The pen and the brush stay changed afterwards. paintRow calls this as its last step before it
  // restores the painter, so nothing is drawn with them by mistake.
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::colors().ink);
  p.drawEllipse(box);
  paintText(p, box, AppType::style(600, box.height() * 0.36, AppTheme::colors().gold, 1.0, 0.0),
            InitialsAvatar::initialsOf(name), {.align = Qt::AlignCenter, .wrap = false});
}

}  // namespace bubble_look
using namespace bubble_look;

// Folds what the row is drawn from into one number. setRows, replaceFrom and layoutOf compare this
// number and not the fields, so a shown field missing here would leave the old look on screen.
// Pictures still loading and the state of the voice player stay outside it; paint compares those
// itself, as they alter the look but not the layout.
size_t MessageRow::signature() const {
  size_t h = qHash(key);
  h = mix(h, qHash(message.body));
  h = mix(h, size_t(message.kind));
  h = mix(h, message.deletedAt ? size_t(message.deletedAt->epochMicros()) : 0);
  h = mix(h, message.closedAt ? 1 : 0);
  h = mix(h, qHash(message.payload.value(QStringLiteral("address")).toString()));
  h = mix(h, qHash(message.attachmentPath.value_or(QString())));
  // Each flag has a bit of its own, so two flags that change at once cannot cancel each other out.
  // A further flag takes the next free bit, 13.
  h = mix(h, (size_t(isMine) << 0) | (size_t(isLocal) << 1) | (size_t(isGroup) << 2) | (size_t(firstInRun) << 3) |
                 (size_t(lastInRun) << 4) | (size_t(offlineFailure) << 5) | (size_t(isReply) << 6) |
                 (size_t(pinned) << 7) | (size_t(mentionsMe) << 8) | (size_t(flashed) << 9) |
                 (size_t(bigEmoji) << 10) | (size_t(pollClosed) << 11) | (size_t(canClosePoll) << 12));
  // The 1 added keeps a row without a receipt, which mixes in 0, apart from a row whose receipt
  // has the enum value 0.
  h = mix(h, receipt ? size_t(*receipt) + 1 : 0);
  for (const QString* s : {&senderName, &time, &seenBy, &quoteName, &quoteText, &text, &dayLabel})
    h = mix(h, qHash(*s));
  h = mix(h, size_t(unreadAbove));
  for (const ReactionChip& c : reactions) h = mix(mix(mix(h, qHash(c.emoji)), size_t(c.count)), c.mine);
  for (const PollLine& o : poll) h = mix(mix(mix(mix(h, qHash(o.text)), size_t(o.votes)), o.mine), o.face.hash());
  h = mix(mix(h, bodyFace.hash()), questionFace.hash());
  h = mix(mix(mix(h, size_t(contact.kind)), qHash(contact.name)), qHash(contact.line));
  h = mix(h, qHash(contact.photo.value_or(QString())));
  // Only the number of bytes goes in, so a refresh does not read through the whole picture of each
  // row that carries one.
  h = mix(h, size_t(localImage.size()));
  h = mix(h, size_t(selectMark));
  for (const auto& [start, length] : hitRanges) h = mix(mix(h, size_t(start)), size_t(length));
  return h;
}

// --- Model ---

MessageListModel::MessageListModel(QObject* parent) : QAbstractListModel(parent) {}

int MessageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Serves text and keys to outside readers such as accessibility tools. The delegate does not come
// this way: it casts the model and reads the whole MessageRow through row().
QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const MessageRow& r = rows_[index.row()];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return r.kind == MessageRow::Kind::bubble ? r.message.body : r.text;
  if (role == Qt::UserRole) return r.key;
  return {};
}

// Rebuilds the key lookup and the list of signatures after rows have moved to other positions. The
// rows need their sig set beforehand, as it is copied here and not computed.
void MessageListModel::reindex() {
  byKey_.clear();
  byKey_.reserve(rows_.size());
  signatures_.resize(rows_.size());
  for (int i = 0; i < rows_.size(); ++i) {
    byKey_.insert(rows_[i].key, i);
    signatures_[i] = rows_[i].sig;
  }
}

// Looks for the held rows as an unbroken run inside the new list. With B C held and A B C D given,
// the run starts at 1: B and C are compared by signature, A is inserted above and D below. With B
// D given the run is broken, and the model resets. Afterwards lastChanged_ holds how many held
// rows changed, or -1 after a reset.
void MessageListModel::setRows(QList<MessageRow> rows) {
  ++wholeLists_;
  // Rows handed back as the list holds them keep their signature; fresh ones get theirs here.
  for (MessageRow& r : rows)
    if (!r.sig) r.sig = r.signature();
  // Where the held rows stand in the new list: a run of them, in order, with new rows around it.
  const int held = int(rows_.size());
  // Stays -1 when nothing is held or the first held key is gone. Both lead to a reset, so the
  // first filling of an empty list is a reset too.
  int first = -1;
  if (held > 0) {
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].key == rows_.first().key) {
        first = i;
        break;
      }
  }
  // The length is tested before the loop so that rows[first + i] stays inside the new list. A list
  // that lost rows at its end fails here and goes the way of the reset.
  bool same = first >= 0 && first + held <= rows.size();
  for (int i = 0; same && i < held; ++i) same = rows[first + i].key == rows_[i].key;
  if (!same) {
    beginResetModel();
    rows_ = std::move(rows);
    reindex();
    endResetModel();
    lastChanged_ = -1;
    return;
  }
  int changed = 0;
  QList<size_t> fresh(held);
  for (int i = 0; i < held; ++i) {
    fresh[i] = rows[first + i].sig;
    // A row that looks the same stays the held object, and with it the height that sizeHint has
    // stored there; a row taken over from the new list would have to be measured again unless it
    // brought its height along.
    if (fresh[i] == signatures_[i]) continue;
    rows_[i] = rows[first + i];
    signatures_[i] = fresh[i];
    ++changed;
    // Changes are announced before any insertion, while the index i still means the same row to
    // the model and to the view.
    emit dataChanged(index(i), index(i));
  }
  if (first > 0) {
    beginInsertRows({}, 0, first - 1);
    rows_ = rows.mid(0, first) + rows_;
    makeRoomAtEnd(rows_);
    // The lookup is renewed before endInsertRows, because the view measures the new rows during
    // that call and may ask for any row by key from then on.
    reindex();
    endInsertRows();
  }
  const int after = int(rows.size()) - (first + held);
  if (after > 0) {
    // Read only after the rows above have gone in, so it is the true end of the list. In the
    // example with A B C D it is 3, and D becomes row 3.
    const int at = int(rows_.size());
    beginInsertRows({}, at, at + after - 1);
    makeRoomAtEnd(rows_, after);
    rows_.append(rows.mid(first + held));
    reindex();
    endInsertRows();
  }
  lastChanged_ = changed;
}

// The first row given stands in for the last one held, and the rest follow it. On an empty list
// the position is -1, which replaceFrom turns into a plain setRows with the given rows.
void MessageListModel::replaceTail(QList<MessageRow> tail) { replaceFrom(int(rows_.size()) - 1, std::move(tail)); }

// Renews the end of the list without comparing the rows above it. With 100 rows held, first at 98
// and three rows given, the first two are compared with rows 98 and 99 and the third is appended.
// If the keys do not line up, or fewer rows come than are held from there on, the untouched head
// and the new rows go through setRows together.
void MessageListModel::replaceFrom(int first, QList<MessageRow> rows) {
  const int held = int(rows_.size());
  bool same = first >= 0 && first < held && rows.size() >= held - first;
  for (int i = first; same && i < held; ++i) same = rows[i - first].key == rows_[i].key;
  if (!same) {
    QList<MessageRow> all = rows_.mid(0, std::max(0, std::min(first, held)));
    all.append(rows);
    setRows(std::move(all));
    return;
  }
  // Computed even for rows that already carry a signature, unlike in setRows, which keeps one that
  // is handed in. A caller may therefore alter a copied row and pass it here as it is.
  for (MessageRow& r : rows) r.sig = r.signature();
  int changed = 0;
  for (int i = first; i < held; ++i) {
    MessageRow& fresh = rows[i - first];
    if (fresh.sig == signatures_[i]) continue;
    rows_[i] = std::move(fresh);
    signatures_[i] = rows_[i].sig;
    ++changed;
    emit dataChanged(index(i), index(i));
  }
  const int added = int(rows.size()) - (held - first);
  if (added > 0) {
    beginInsertRows({}, held, held + added - 1);
    makeRoomAtEnd(rows_, added);
    for (qsizetype i = held - first; i < rows.size(); ++i) {
      // Inserted before the append, so the present size is the very position the row will get. The
      // rows before it keep their places, which is why no full reindex is needed here.
      byKey_.insert(rows[i].key, int(rows_.size()));
      signatures_.append(rows[i].sig);
      rows_.append(std::move(rows[i]));
    }
    endInsertRows();
  }
  lastChanged_ = changed;
}

// --- Layout ---

double chatBubbleMaxWidth(double contentWidth, double phone) {
  if (contentWidth <= 430) return phone;
  // On a column of 700 a text bubble gets 700 * 0.72 = 504. A card whose phone width is 236 stays
  // the same 32 narrower as it is on a phone, so it gets 472. On 1000 the cap of 560 holds, and
  // the card gets 528. The result never falls below the phone width.
  return std::max(std::min(contentWidth * 0.72, 560.0) - (268 - phone), phone);
}

// The geometry of one row, measured from the row's top left as if the screen read from the left;
// Mirror turns it round when it is used. A part the row lacks keeps an invalid rect, and painting
// and hit tests check for that. The first fields, down to the language, say under which conditions
// the layout may be reused.
struct MessageDelegate::Layout {
  size_t signature = 0;
  int width = 0;
  double page = 0;  // the page column it was laid out for: the pane's cap can change without the width
  int height = 0;
  bool rtl = false;
  QString language;  // the words the row says of its own (a poll's, the unread divider's)
  double left = 0, right = 0;  // the content column
  QRectF dayPill, unread, line;
  QRectF avatar, bubble, sender, forwarded, quote, content, meta, failed, seen, reactions;
  std::shared_ptr<QTextLayout> body;
  QPointF bodyAt;
  QList<std::pair<QString, QRectF>> pollRows;  // each option with its share bar under it
  QRectF pollHead, pollQuestion, pollFoot, pollVotes, pollClose;
  QRectF linkChip;
  QRectF bodyLine, questionLine;  // the translate lines under the words and under the question
  bool metaOver = false;  // drawn on the picture
  QImage picture;         // the preview, decoded and cut to its box once
  // The row as last painted for this look: scrolling and repaints put it down again.
  mutable RowPicture shot;
};

namespace {

TextStyle bodyStyle(bool mine) {
  return AppType::style(400, 15, mine ? kCreamText : AppTheme::colors().inkText, 1.35, 0.0);
}
TextStyle metaStyle(bool mine) { return AppType::style(400, 11.5, mine ? kMetaMine : kMetaOther, 1.2, 0.0); }

// Lays out the words of a message, in up to two passes: the first breaks lines at the room given,
// the second draws the box in to the widest line. `big` is for the large emoji, which take the
// trimmed body, no translation and tighter lines. The caller needs naturalSize to learn the size.
std::shared_ptr<QTextLayout> makeBody(const MessageRow& r, double width, const QFont& font, bool big) {
  // The translation, when it is shown, stands in for the words without their links and mentions.
  const std::optional<QString>& translated = big ? std::nullopt : r.bodyFace.translation;
  // A text layout breaks lines only at the line separator; the same length keeps the ranges in place.
  QString text = translated ? *translated : big ? r.message.body.trimmed() : r.message.body;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  auto layout = std::make_shared<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A message keeps its own direction inside a mirrored screen, and its lines hug its start edge:
  // a short last line leaves the end free for the time.
  const Qt::LayoutDirection reading = translated ? textDirectionOf(*translated) : readingDirection(r.message.body, Qt::LeftToRight);
  option.setTextDirection(reading);
  // Without AlignAbsolute Qt swaps left and right for right-to-left text, and the side chosen here
  // would be turned back to the wrong one.
  option.setAlignment(Qt::AlignAbsolute | (reading == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
  layout->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  // The ranges count characters of the message's own body. A translation has its words in other
  // places, so links, mentions and search hits are left unmarked in it.
  for (const auto& [start, length] : translated ? QList<std::pair<int, int>>{} : r.linkRanges) {
    QTextCharFormat f;
    f.setForeground(r.isMine ? kLightBrass : AppTheme::colors().deepBrass);
    f.setFontUnderline(true);
    formats.append({start, length, f});
  }
  for (const auto& [start, length] : translated ? QList<std::pair<int, int>>{} : r.mentionRanges) {
    QTextCharFormat f;
    f.setForeground(r.isMine ? kLightBrass : kBrass);
    f.setFontWeight(QFont::DemiBold);
    formats.append({start, length, f});
  }
  for (const auto& [start, length] : translated ? QList<std::pair<int, int>>{} : r.hitRanges) {
    QTextCharFormat f;
    f.setBackground(QColor(169, 120, 58, 89));
    formats.append({start, length, f});
  }
  layout->setFormats(formats);
  // Taken from the font and not from each line, so a line holding taller glyphs from another font
  // does not push its neighbours apart. layoutOf uses the same factors, 1.1 and 1.3, to work out
  // the height; a change here has to be made there as well.
  const double lineHeight = QFontMetricsF(font).height() * (big ? 1.1 : 1.3);
  layout->beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Centres the line in its slot: with a slot of 26 and a line of 20 the text starts 3 below the
    // slot's top.
    line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
    y += lineHeight;
  }
  layout->endLayout();
  // Laid out again at its own width: the box then holds the text in either direction.
  double natural = 0;
  for (int i = 0; i < layout->lineCount(); ++i) natural = std::max(natural, layout->lineAt(i).naturalTextWidth());
  // With a room of 240 and a widest line of 131.4 the lines are set again at 132. Otherwise a text
  // aligned to the right would end at 240, outside a bubble that hugs its words. Rounding up keeps
  // the widest line from breaking in the second pass.
  if (std::ceil(natural) < width) {
    layout->beginLayout();
    y = 0;
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(std::ceil(natural));
      line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
      y += lineHeight;
    }
    layout->endLayout();
  }
  return layout;
}

// The line height has to be the one makeBody used for the same layout, or the box and the lines
// drift further apart with each line. A layout without lines has the size 0 by 0.
QSizeF naturalSize(const QTextLayout& layout, double lineHeight) {
  double w = 0;
  for (int i = 0; i < layout.lineCount(); ++i) w = std::max(w, layout.lineAt(i).naturalTextWidth());
  return {std::ceil(w), layout.lineCount() * lineHeight};
}

}  // namespace

MessageDelegate::MessageDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

double MessageDelegate::pageFor(int width) const { return std::min<double>(width, PageWidth::widthOf(view_)); }

// Builds the row from the top down, with y as the lower edge reached so far: day pill, unread
// divider, notice or bubble, failed line, seen line. A cached layout is returned while signature,
// width, page, direction and language are the same. With `fresh` the cache is neither read nor
// written, so a test measurement leaves the layout in use, and its painted picture, alone.
std::shared_ptr<const MessageDelegate::Layout> MessageDelegate::layoutOf(const MessageRow& r, int width, bool fresh) const {
  const size_t sig = r.sig ? r.sig : r.signature();
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  const double page = pageFor(width);
  const AppLocalizations& t = uiTexts(view_);
  const QString language = t.localeName();
  if (auto it = cache_.constFind(r.key); !fresh && it != cache_.cend() && (*it)->signature == sig &&
                                         (*it)->width == width && (*it)->page == page && (*it)->rtl == rtl &&
                                         (*it)->language == language)
    return *it;
  // Counts the layouts really built; an answer from the cache does not reach this line.
  ++made_;
  auto L = std::make_shared<Layout>();
  L->signature = sig;
  L->width = width;
  L->page = page;
  L->rtl = rtl;
  L->language = language;
  // Rounded down to a whole pixel, so the column's edges are not smeared. A pane of 901 with a
  // page of 800 starts its column at 50 and not at 50.5, and ends it at 850.
  L->left = std::floor((width - page) / 2);
  L->right = L->left + page;
  double y = 0;
  if (!r.dayLabel.isEmpty()) {
    const double w = labelWidth(AppType::style(600, 12.5), r.dayLabel) + 24;
    // The pill takes 16 above, its own 24 and 4 below, so a row with a day label starts its
    // further content at 44. The unread divider adds 46 more in the same way.
    L->dayPill = QRectF(L->left + (page - w) / 2, y + 16, w, kPillH);
    y += 16 + kPillH + 4;
  }
  if (r.unreadAbove > 0) {
    L->unread = QRectF(L->left + 16, y + 18, page - 32, kPillH);
    y += 18 + kPillH + 4;
  }
  if (r.kind != MessageRow::Kind::bubble) {
    const bool system = r.kind == MessageRow::Kind::system;
    const TextStyle s = AppType::style(500, 12.5, AppTheme::colors().darkGrey);
    // The 32 are margins outside the notice, the 24 its padding and the 18 the pin of a system
    // line with its gap. On a page of 400 a system line wraps at 326 and another notice at 344.
    const double room = page - 32 - 24 - (system ? 18 : 0);
    const QSizeF sz = measureText(s, r.text, room);
    const double w = sz.width() + 24 + (system ? 18 : 0);
    const double h = std::max(kPillH, sz.height() + 10);
    y += system ? 12 : 6;
    L->line = QRectF(L->left + (page - w) / 2, y, w, h);
    y += h + (system ? 4 : 6);
    L->height = int(std::ceil(y));
    if (!fresh) cache_.insert(r.key, L);
    return L;
  }

  y += r.firstInRun ? 10 : 4;
  const double startPad = r.isMine ? 64 : 12;
  const double endPad = r.isMine ? 12 : 60;
  const double avatarRoom = r.isMine ? 0 : kAvatar + 8;
  // What remains for the bubble. On a page of 400 an own message has 400 - 64 - 12 = 324, and one
  // from somebody else 400 - 12 - 60 - 38 = 290, because the avatar's room is kept even where no
  // avatar is drawn. That holds the bubbles of a run on one edge.
  const double column = page - startPad - endPad - avatarRoom;
  const bool deleted = r.message.deletedAt.has_value();
  const MessageKind kind = r.message.kind;
  // The width the content has on a phone: cards are narrower than text bubbles. On wider pages the
  // difference to 268 is kept by chatBubbleMaxWidth.
  const double phone = (kind == MessageKind::file || kind == MessageKind::contact || kind == MessageKind::poll) ? 236
                       : kind == MessageKind::location                                                         ? 240
                                                                                                               : 268;
  const double maxW = std::min(column, chatBubbleMaxWidth(page));
  const TextStyle meta = metaStyle(r.isMine);
  // The time, 14 more for a pin and 16 more for a receipt glyph. These are the slots paintMeta
  // hands out, so both places have to agree. A failed receipt has no glyph and takes no room.
  double metaW = labelWidth(meta, r.time);
  if (r.pinned) metaW += 14;
  if (r.receipt && *r.receipt != Receipt::failed) metaW += 16;
  const double metaH = 15;

  if (r.bigEmoji) {
    const QFont font = emojiFont(30);
    L->body = makeBody(r, maxW, font, true);
    const double lh = QFontMetricsF(font).height() * 1.1;
    const QSizeF sz = naturalSize(*L->body, lh);
    const double pillW = metaW + 16;
    // The emoji, a gap of 6 and the time's pill side by side. An emoji 40 wide with a time of 46
    // makes a pill of 62 and a box of 108.
    const double w = std::min(maxW, sz.width() + 6 + pillW);
    const double x = r.isMine ? L->left + page - endPad - w : L->left + startPad + avatarRoom;
    // At least 22 high, the height of the pill, which stands at the bottom of this box and would
    // otherwise rise above it.
    L->bubble = QRectF(x, y, w, std::max(sz.height(), 22.0));
    L->bodyAt = QPointF(x, y);
    L->meta = QRectF(x + w - pillW, L->bubble.bottom() - 22, pillW, 22);
    y = L->bubble.bottom();
  } else {
    const double padX = isBareMedia(r) ? 3 : 12;
    const double padY = isBareMedia(r) ? 3 : 8;
    const double inner = maxW - 2 * padX;
    // A card (file, contact, place, poll) is as wide as its own rule gives, within the bubble.
    const double cardW = std::min(inner, chatBubbleMaxWidth(page, phone));
    // From here on the parts are placed from the top left of the content and not of the row. The
    // bubble's width, and with it the left edge of an own message, is known only after all of them
    // are measured; they are moved into place further down.
    double w = 0;  // content width wanted
    double h = 0;
    double cy = 0;  // within the bubble's content box
    // The name stands on the first bubble of a run only, and not on own messages. It is 18 high
    // with 2 below it.
    if (r.isGroup && !r.isMine && r.firstInRun) {
      L->sender = QRectF(0, 0, std::min(inner, labelWidth(AppType::style(600, 13), r.senderName)), 18);
      w = std::max(w, L->sender.width());
      cy += 20;
    }
    if (r.message.isForwarded() && !deleted) {
      TextStyle fs = AppType::style(400, 13);
      fs.font.setItalic(true);
      L->forwarded = QRectF(0, cy, std::min(inner, 22 + labelWidth(fs, t.chatForwarded())), 18);
      w = std::max(w, L->forwarded.width());
      cy += 22;
    }
    if (r.isReply && !deleted) {
      L->quote = QRectF(0, cy, std::min(inner, 220.0), 42);
      w = std::max(w, L->quote.width());
      cy += 48;
    }
    bool metaInline = false;
    const QFont bodyFont = bodyStyle(r.isMine).font;
    const double lh = QFontMetricsF(bodyFont).height() * 1.3;
    // A deleted message shows one line of text in place of its content. Its quote and its
    // forwarded mark were skipped above, while the sender's name stays.
    if (deleted) {
      TextStyle ds = bodyStyle(r.isMine);
      ds.font.setItalic(true);
      const double dw = labelWidth(ds, t.chatDeletedMessage());
      L->content = QRectF(0, cy, std::min(inner, dw), 20);
    } else {
      switch (kind) {
        case MessageKind::media: {
          if (attachmentGone(r)) {
            L->content = QRectF(0, cy, std::min(inner, labelWidth(AppType::style(400, 13), t.chatFileGone())), 18);
            break;
          }
          const QSize box = mediaBox(r.message.mediaWidth(), r.message.mediaHeight());
          L->content = QRectF(0, cy, std::min<double>(box.width(), inner), box.height());
          L->metaOver = isBareMedia(r);
          QImage image;
          // Bytes held on this device come first, then the small preview carried in the message as
          // base64. If neither gives an image, the picture stays null and paintRow draws the
          // placeholder with a glyph.
          if (!r.localImage.isEmpty()) image = QImage::fromData(r.localImage);
          else if (auto mt = r.message.mediaPreview()) image = QImage::fromData(QByteArray::fromBase64(mt->toLatin1()));
          if (!image.isNull()) {
            const qreal dpr = view_->devicePixelRatioF();
            const QSize target = (QSizeF(box) * dpr).toSize();
            // Scaled to cover the box and then cut around the centre. For a box of 200 by 100 at a
            // ratio of 2 the target is 400 by 200; a preview of 40 by 30 grows to 400 by 300 and
            // loses 50 pixel rows above and 50 below.
            image = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            L->picture = image.copy((image.width() - target.width()) / 2, (image.height() - target.height()) / 2,
                                    target.width(), target.height());
            L->picture.setDevicePixelRatio(dpr);
          }
          break;
        }
        case MessageKind::voice: L->content = QRectF(0, cy, std::min(inner, kVoiceWidth), kVoiceHeight); break;
        case MessageKind::file: L->content = QRectF(0, cy, cardW, kFileCardHeight); break;
        case MessageKind::contact:
          // A plain contact is only a line of text as wide as its name. The same distinction is
          // made in paintRow and in partInside, where a plain contact takes no tap of its own.
          L->content = r.contact.kind == ContactFace::Kind::plain
                           ? QRectF(0, cy, std::min(inner, labelWidth(AppType::style(400, 15), r.contact.name)), 20)
                           : QRectF(0, cy, cardW, kContactCardHeight);
          break;
        case MessageKind::location:
          L->content = placeKnown(r) ? QRectF(0, cy, cardW, locationCardHeight(*locationCardFace(t, r.message), cardW))
                                     : QRectF(0, cy, std::min(inner, labelWidth(AppType::style(400, 15), t.chatSharedLocation())), 20);
          break;
        case MessageKind::poll: {
          // The header line (lock and votes), the question, the options with their share bars, and
          // the footer's actions.
          L->pollHead = QRectF(0, cy, cardW, 18);
          // The translation is measured when there is one, and paintRow picks its text in the same
          // way. An empty question takes no height, though the gap of 6 above it remains.
          const QString question = r.questionFace.translation.value_or(r.message.pollQuestion());
          const double qh = question.isEmpty() ? 0 : measureText(pollQuestionStyle(QColor()), question, cardW).height();
          L->pollQuestion = QRectF(0, cy + 18 + 6, cardW, qh);
          double py = L->pollQuestion.bottom();
          if (r.questionFace.line != TranslatedFace::Line::none) {
            L->questionLine = translateLineBox(t, r.questionFace.line, py + 4, cardW);
            py = L->questionLine.bottom();
          }
          int total = 0;
          for (const PollLine& o : r.poll) {
            total += o.votes;
            const double countW = labelWidth(pollCountStyle(QColor()), QString::number(o.votes));
            const QString text = o.face.translation.value_or(o.text);
            // The text wraps in what the radio, the two gaps and the count leave: on a card of 236
            // with a count 9 wide that is 236 - 20 - 10 - 8 - 9 = 189. paintRow subtracts the same
            // amounts, so the lines break where they were measured. A one-line option takes 20 + 6
            // + 6 = 32 and has 10 above it.
            const double th = std::max(kPollRadio, measureText(pollOptionStyle(QColor()), text,
                                                               cardW - kPollRadio - 10 - 8 - countW).height());
            py += 10;
            L->pollRows.append({o.id, QRectF(0, py, cardW, th + 6 + kPollBar)});
            py += th + 6 + kPollBar;
          }
          // Closing is offered only to those who may do it, while the poll is open and once the
          // message is no longer local. Without votes and without this action there is no footer
          // at all.
          const bool showClose = r.canClosePoll && !r.pollClosed && !r.isLocal;
          if (total > 0 || showClose) {
            // Two halves while both labels fit one; else each as wide as its label with the rest
            // shared; one above the other when even that does not fit (long words on a phone).
            const TextStyle fs = pollFootStyle(QColor());
            const double wv = labelWidth(fs, t.chatPollViewVotes()) + kPollFootPad;
            const double wc = labelWidth(fs, t.chatClosePoll()) + kPollFootPad;
            const bool both = total > 0 && showClose;
            const bool stacked = both && wv + wc > cardW;
            const double top = py + 12;
            L->pollFoot = QRectF(0, top, cardW, stacked ? 88 : 44);
            if (stacked) {
              L->pollVotes = QRectF(0, top, cardW, 44);
              L->pollClose = QRectF(0, top + 44, cardW, 44);
            } else if (both) {
              // On a card of 236 a half is 118. Labels wanting 130 and 90 do not both fit a half,
              // so the 16 left over are shared: 130 + 8 = 138 for the votes and 98 for closing.
              // Labels wanting 140 and 110 exceed the card together and were stacked above.
              const double votesW = wv > cardW / 2 || wc > cardW / 2 ? wv + (cardW - wv - wc) / 2 : cardW / 2;
              L->pollVotes = QRectF(0, top, votesW, 44);
              L->pollClose = QRectF(votesW, top, cardW - votesW, 44);
            } else if (total > 0) {
              L->pollVotes = QRectF(0, top, cardW, 44);
            } else {
              L->pollClose = QRectF(0, top, cardW, 44);
            }
            py += 12 + L->pollFoot.height();
          }
          L->content = QRectF(0, cy, cardW, py - cy);
          break;
        }
        case MessageKind::text: break;
      }
      // A text message goes this way even when it is empty, while a picture does so only with a
      // real caption. The caption of a gone picture is still shown, below the line that says the
      // file is gone.
      const bool words = kind == MessageKind::text || (kind == MessageKind::media && !r.message.body.trimmed().isEmpty());
      if (words) {
        L->body = makeBody(r, inner, bodyFont, false);
        const QSizeF sz = naturalSize(*L->body, lh);
        // Words under a picture keep 6 away from it. A text alone has no content box yet and
        // starts right below the name, the forwarded mark or the quote.
        const double top = L->content.isValid() ? L->content.bottom() + 6 : cy;
        L->bodyAt = QPointF(0, top);
        const double last = L->body->lineCount() ? L->body->lineAt(L->body->lineCount() - 1).naturalTextWidth() : 0;
        const QString& shown = r.bodyFace.translation ? *r.bodyFace.translation : r.message.body;
        // A line leaves room at its end only when the text reads the same way as the screen.
        // Arabic words on a left-to-right screen end their last line at the right, just where the
        // time would stand, so the time then gets a line of its own.
        const bool sameWay = readingDirection(shown, Qt::LeftToRight) == view_->layoutDirection();
        // Under the words: the first link's chip (not under a translation), then the translate line.
        double below = top + sz.height();
        double under = 0;
        if (!r.bodyFace.translation && !r.linkUrls.isEmpty()) {
          const double cw = 10 + 14 + 4 + labelWidth(chipStyle(QColor()), chipHost(r)) + 12;
          L->linkChip = QRectF(0, below + 8, std::min(inner, cw), kChipHeight);
          below = L->linkChip.bottom();
          under = L->linkChip.width();
        }
        if (r.bodyFace.line != TranslatedFace::Line::none) {
          L->bodyLine = translateLineBox(t, r.bodyFace.line, below + 4, inner);
          below = L->bodyLine.bottom();
          under = std::max(under, L->bodyLine.width());
        }
        // With an inner width of 244 and a time of 46, a last line of 150 needs 206 and shares its
        // line with the time; one of 200 needs 256 and does not. A link chip or a translate line
        // below the words also sends the time to its own line.
        metaInline = sameWay && under == 0 && std::ceil(last) + 10 + metaW <= inner;
        // The time keeps 10 from the last line's end, also when a longer line above sets the width.
        const double bw = metaInline ? std::max(sz.width(), std::ceil(last) + 10 + metaW) : std::max(sz.width(), under);
        const QRectF bodyBox(0, top, std::min(inner, bw), below - top);
        L->content = L->content.isValid() ? L->content.united(bodyBox) : bodyBox;
      }
    }
    // The bubble is never narrower than its time, except where the time lies on the picture and
    // takes no room.
    w = std::max({w, L->content.width(), L->metaOver ? 0.0 : metaW});
    h = L->content.bottom();
    if (!L->metaOver) {
      // Beside the last line, or inside the voice note's box, the time shares the content's lower
      // edge and adds no height. In the last branch it gets a line of its own, which makes the
      // bubble 3 + 15 = 18 higher.
      if (metaInline || kind == MessageKind::voice)
        L->meta = QRectF(w - metaW, h - metaH, metaW, metaH);
      else if (deleted && L->content.width() + 10 + metaW <= inner) {
        w = std::max(w, L->content.width() + 10 + metaW);
        L->meta = QRectF(w - metaW, h - metaH, metaW, metaH);
      } else {
        L->meta = QRectF(w - metaW, h + 3, metaW, metaH);
        h += 3 + metaH;
      }
    } else {
      // The pill lies inside the picture, 6 from its right edge and 7 from its lower edge: it
      // starts metaW + 16 before the right edge, is metaW + 10 wide, and is 19 high from 26 above
      // the bottom.
      L->meta = QRectF(L->content.right() - metaW - 16, L->content.bottom() - 26, metaW + 10, 19);
    }
    const double bw = w + 2 * padX;
    const double bh = h + 2 * padY;
    // An own bubble is set back from the end edge by its width, so that edge stays put whatever
    // the width is. Other bubbles start behind the avatar's room.
    const double x = r.isMine ? L->left + page - endPad - bw : L->left + startPad + avatarRoom;
    L->bubble = QRectF(x, y, bw, bh);
    const QPointF off(x + padX, y + padY);
    // Moves the parts from the content's origin to their place in the row. A new part has to join
    // this list, or it is drawn and tapped at the top corner of the row. Poll rows and the start
    // of the words are moved separately below.
    for (QRectF* part : {&L->sender, &L->forwarded, &L->quote, &L->content, &L->meta, &L->pollHead, &L->pollFoot,
                         &L->pollVotes, &L->pollClose, &L->pollQuestion, &L->linkChip, &L->bodyLine, &L->questionLine})
      if (part->isValid()) part->translate(off);
    for (auto& row : L->pollRows) row.second.translate(off);
    L->bodyAt += off;
    y = L->bubble.bottom();
    if (!r.reactions.isEmpty() && !r.isLocal) {
      double cw = 0;
      // Each chip takes 10, the emoji's 18, the count and 4, followed by a gap of 4. paintRow
      // steps through the chips by the same sum, so the tap area and the drawing cover one
      // another.
      for (const ReactionChip& c : r.reactions) cw += 10 + 18 + textWidth(AppType::style(600, 12), QString::number(c.count)) + 4 + 4;
      L->reactions = QRectF(0, y - 8, cw, 24);
      L->reactions.moveRight(L->bubble.right() - 10);
      // The chips hang 10 in from the bubble's right edge. When they are wider than the bubble
      // allows, they start at its left edge instead and run out on the right.
      if (L->reactions.left() < L->bubble.left()) L->reactions.moveLeft(L->bubble.left());
      y += 16;
    }
  }
  if (r.receipt == Receipt::failed) {
    const QString text = r.offlineFailure ? t.chatOfflineTapToRetry() : t.chatNotSentTapToRetry();
    // The line takes its words and 22 for the glyph and its gap, but not more than the column. It
    // stands under the edge the bubble belongs to, 3 below it, and adds 19 to the row.
    const double fw = std::min(column, 22 + labelWidth(AppType::style(600, 12, {}, 1.2, 0.3), text));
    L->failed = QRectF(r.isMine ? L->bubble.right() - fw : L->bubble.left(), y + 3, fw, 16);
    y += 19;
  }
  if (!r.seenBy.isEmpty()) {
    const double sw = labelWidth(AppType::style(500, 12), r.seenBy) + 20;
    L->seen = QRectF(r.isMine ? L->bubble.right() - sw : L->bubble.left(), y + 4, sw, 22);
    y += 26;
  }
  // The avatar stands beside the last message of a run, with its foot at the lowest edge reached,
  // so reactions or a seen line push it down along with them.
  if (!r.isMine && r.lastInRun) L->avatar = QRectF(L->left + startPad, y - kAvatar, kAvatar, kAvatar);
  L->height = int(std::ceil(y + 2));
  // Replaces the older layout of the same key, and with it the picture that was painted for it.
  // One made only for measuring is thrown away.
  if (!fresh) cache_.insert(r.key, L);
  return L;
}

// The view keeps a row as wide as it was first laid out, also after a scroll bar or a narrower pane
// took width away: rows are drawn to the viewport, or the bubbles at the end edge lose their tails.
int MessageDelegate::rowWidth() const { return view_->viewport()->width(); }

// The height is kept in mutable fields of the row itself, so an unchanged row answers without a
// layout being looked up. The option passed in is ignored, because the width comes from the
// viewport.
QSize MessageDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const int width = rowWidth();
  const MessageRow& r = model->row(index.row());
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  const double page = pageFor(width);
  const QString language = uiTexts(view_).localeName();
  // A row keeps its height while its look, the width, the page and the language stay: the view asks
  // every row after an insert.
  if (r.laidWidth == width && r.laidPage == page && r.laidRtl == rtl && r.laidLanguage == language && r.sig)
    return {width, r.laidHeight};
  const int height = int(layoutOf(r, width)->height);
  // A row without a signature is not remembered: a later change of its look could not be noticed,
  // and its old height would stay.
  if (r.sig) {
    r.laidHeight = height;
    r.laidWidth = width;
    r.laidPage = page;
    r.laidRtl = rtl;
    r.laidLanguage = language;
  }
  return {width, height};
}

// The height as it would come out now, past the layout cache and past the height stored in the
// row. staleRowsOnScreen compares it with the height the view works with.
int MessageDelegate::measureAfresh(const QModelIndex& index) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  return layoutOf(model->row(index.row()), rowWidth(), true)->height;
}

// --- Painting ---

namespace {

// A bubble's soft shadow, drawn from one blurred picture per height: its plain middle is stretched to
// the bubble's width, so scrolling a long chat does not blur a new shape for every bubble it meets.
void paintBubbleShadow(QPainter& p, const QRectF& b) {
  static const Shadows kShadow{BoxShadow{QColor(58, 50, 34, 31), QPointF(0, 3), 10, 0}};
  constexpr double kRadius = 18;
  const double margin = std::ceil(shadowReach(kShadow)) + 2;
  // The rounded corner and the shadow's reach together. Between the two ends the shadow is the
  // same in every column, and that is what allows stretching it.
  const double ends = kRadius + margin;  // past this from either side, every column is the same
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // A bubble too narrow to have such a plain middle gets its shadow drawn directly. So does one
  // under a painter that scales or turns, where a stored picture would be resampled.
  if (b.width() < 2 * ends + 4 || p.transform().type() > QTransform::TxTranslate) {
    paintShadows(p, b, kRadius, kShadow);
    return;
  }
  static QHash<quint64, QPixmap> pictures;
  // Heights are told apart by quarters of a pixel and pixel ratios by hundredths: a height of 40
  // at a ratio of 2 gives 160 in the upper bits and 200 in the lower 16. The width is left out,
  // since one picture serves all widths.
  const quint64 key = (quint64(std::lround(b.height() * 4)) << 16) | quint64(std::lround(dpr * 100));
  QPixmap picture = pictures.value(key);
  const double sourceW = 2 * ends + 4 + 2 * margin;
  const double sourceH = b.height() + 2 * margin;
  if (picture.isNull()) {
    QImage image(QSize(int(std::ceil(sourceW * dpr)), int(std::ceil(sourceH * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter ip(&image);
    paintShadows(ip, QRectF(margin, margin, sourceW - 2 * margin, b.height()), kRadius, kShadow);
    ip.end();
    picture = QPixmap::fromImage(image);
    // The whole store is emptied once it holds more than 160 pictures, which bounds its memory.
    // Each height is blurred again when it is next met.
    if (pictures.size() > 160) pictures.clear();
    pictures.insert(key, picture);
  }
  const double side = margin + ends;
  const double outerW = b.width() + 2 * margin;
  const QRectF to(b.left() - margin, b.top() - margin, outerW, sourceH);
  // The source rect of drawPixmap counts the picture's own pixels, while the target counts logical
  // ones, hence the factor on this side only.
  auto source = [dpr, sourceH](double x, double w) { return QRectF(x * dpr, 0, w * dpr, sourceH * dpr); };
  p.drawPixmap(QRectF(to.left(), to.top(), side, sourceH), picture, source(0, side));
  // The two ends are copied as they are, and only the 4 plain columns between them are stretched
  // to fill the rest of the width.
  p.drawPixmap(QRectF(to.left() + side, to.top(), outerW - 2 * side, sourceH), picture, source(side, sourceW - 2 * side));
  p.drawPixmap(QRectF(to.right() - side, to.top(), side, sourceH), picture, source(sourceW - side, side));
}

// In right-to-left layouts the whole row is mirrored; text inside keeps its own direction.
struct Mirror {
  bool rtl;
  double left, right;
  [[nodiscard]] QRectF operator()(const QRectF& r) const {
    // An invalid rect passes through unchanged, so a missing part is still recognised after
    // mirroring. With a column from 50 to 850, a box from 60 to 160 moves to 740 to 840; its width
    // and height stay, and mirroring it again brings it back.
    if (!rtl || !r.isValid()) return r;
    return QRectF(left + right - r.right(), r.top(), r.width(), r.height());
  }
};

void pill(QPainter& p, const QRectF& r, const QColor& fill) {
  // The pen is put back: a big emoji drawn after the day's pill needs one, or it draws nothing.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.restore();
}

// Builds the bubble with corners of radius 18. The two flags square off the top left and the top
// right corner, where the tail joins. They mean the sides on screen, so the caller has to allow
// for mirroring before it sets them.
QPainterPath bubblePath(const QRectF& b, bool squareStart, bool squareEnd) {
  const double rad = 18;
  QPainterPath path;
  path.moveTo(b.left() + (squareStart ? 0 : rad), b.top());
  path.lineTo(b.right() - (squareEnd ? 0 : rad), b.top());
  if (!squareEnd) path.quadTo(b.right(), b.top(), b.right(), b.top() + rad);
  path.lineTo(b.right(), b.bottom() - rad);
  path.quadTo(b.right(), b.bottom(), b.right() - rad, b.bottom());
  path.lineTo(b.left() + rad, b.bottom());
  path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - rad);
  path.lineTo(b.left(), b.top() + (squareStart ? 0 : rad));
  if (!squareStart) path.quadTo(b.left(), b.top(), b.left() + rad, b.top());
  path.closeSubpath();
  return path;
}

}  // namespace

// A row's picture reaches this far above and below the row: the bubble's shadow and the reactions'
// fall onto the neighbours.
constexpr int kPictureBleed = 24;
// Row pictures kept at once, in bytes: a few screens of rows.
constexpr qint64 kPictureBudget = qint64(48) << 20;

// Puts down the row's stored picture, and paints a new one only when none fits. Size, pixel ratio,
// loaded picture and voice look are compared here. Other changes arrive with a new signature,
// which brings a new Layout whose shot is still empty.
void MessageDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const MessageRow& r = model->row(index.row());
  // A swiped or lifted row, a bubble drawn alone, a turned painter and one that keeps words as words
  // are drawn as they are.
  const bool moving = (!liftedKey_.isEmpty() && r.key == liftedKey_) || (shift_ != 0 && r.key == shiftKey_);
  if (bubbleOnly_ || moving || p->transform().type() > QTransform::TxTranslate || !p->device() || keepsTextAsText(*p)) {
    paintRow(p, option, index);
    return;
  }
  const auto L = layoutOf(r, rowWidth());
  // What a row shows beyond its look: the stored picture once loaded, the voice note's player.
  qint64 stored = 0;
  VoiceLook voice;
  // A loaded pixmap is known by its cache key, which is 0 for a null one. When a picture or a
  // photo finishes loading, the key differs from the one kept with the shot, and the row is
  // painted anew. A deleted message shows none of these and is not asked.
  if (r.kind == MessageRow::Kind::bubble && !r.message.deletedAt) {
    if (r.message.kind == MessageKind::media && hooks_.pictureOf && r.message.attachmentPath && !attachmentGone(r))
      stored = hooks_.pictureOf(r, mediaBox(r.message.mediaWidth(), r.message.mediaHeight())).cacheKey();
    else if (r.message.kind == MessageKind::voice && hooks_.voiceOf)
      voice = hooks_.voiceOf(r);
    else if (r.message.kind == MessageKind::contact && r.contact.photo && hooks_.photoOf)
      stored = hooks_.photoOf(*r.contact.photo, int(kContactDisc)).cacheKey();
  }
  const qreal dpr = p->device()->devicePixelRatioF();
  // The picture covers what the row paints across, not the whole width: a wide pane puts down far
  // fewer empty pixels for each row.
  QRectF drawn = L->bubble | L->avatar | L->failed | L->seen | L->reactions | L->dayPill | L->unread | L->line;
  // The selection mark lies at the start edge, outside the other parts, and would be cut off
  // without this strip. It reaches from 6 to 28 in the column; the strip covers 34.
  if (r.selectMark != 0) drawn |= QRectF(L->left, drawn.top(), 34, 1);
  drawn = Mirror{view_->layoutDirection() == Qt::RightToLeft, L->left, L->right}(drawn);
  // The picture begins 24 before the leftmost part to hold its shadow, but not before the row
  // itself: parts starting at 62.4 give 38, and parts starting at 12 give 0.
  const int spanLeft = std::max(0, int(std::floor(drawn.left())) - kPictureBleed);
  const int spanRight = std::min(option.rect.width(), int(std::ceil(drawn.right())) + kPictureBleed);
  const QSize size(std::max(1, spanRight - spanLeft), option.rect.height() + 2 * kPictureBleed);
  RowPicture& shot = L->shot;
  if (shot.pixmap.isNull() || shot.pixmap.devicePixelRatio() != dpr || shot.size != size || shot.stored != stored ||
      !(shot.voice == voice)) {
    ++pictured_;
    QPixmap pixmap((QSizeF(size) * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    const QStringList texts = textsPaintedBy([&] {
      QPainter pp(&pixmap);
      pp.setLayoutDirection(view_->viewport()->layoutDirection());
      pp.setRenderHints(p->renderHints());
      QStyleOptionViewItem at = option;
      // Shifts the row inside its picture: to the left by the empty span that is left out, and
      // down by the bleed so that shadows above the row have room. The final draw adds the same
      // offsets the other way round.
      at.rect.moveTopLeft(QPoint(-spanLeft, kPictureBleed));
      paintRow(&pp, at, index);
    });
    shot = {.pixmap = pixmap, .size = size, .stored = stored, .voice = voice, .texts = texts};
    keepPicture(L);
  } else {
    // Painting from the stored picture writes no text, so the texts gathered when it was made are
    // passed on here in their place.
    retellTexts(shot.texts);
  }
  drawPixmapInBands(*p, QRectF(option.rect.topLeft() + QPoint(spanLeft, -kPictureBleed), QSizeF(size)), shot.pixmap,
                    QRectF(shot.pixmap.rect()));
}

// Books the new picture and drops the oldest ones while the total is over the budget. The entries
// hold the layouts weakly: one that is already gone took its picture along and only has its bytes
// taken off the sum. The newest entry always stays, even when it alone exceeds the budget.
void MessageDelegate::keepPicture(const std::shared_ptr<const Layout>& layout) const {
  const QPixmap& pixmap = layout->shot.pixmap;
  // Reckoned at four bytes a pixel. A row picture of 800 by 300 pixels counts 960000 bytes, so the
  // budget holds about 52 of them.
  const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * 4;
  kept_.push_back({layout, bytes});
  keptBytes_ += bytes;
  // The oldest pictures go first; a layout that was replaced took its picture with it.
  while (keptBytes_ > kPictureBudget && kept_.size() > 1) {
    const Kept oldest = kept_.front();
    kept_.pop_front();
    keptBytes_ -= oldest.bytes;
    // The layout just painted is spared even when an older entry of its own comes up, because
    // paint is about to draw from its shot.
    if (auto held = oldest.layout.lock(); held && held.get() != layout.get()) held->shot = {};
  }
}

// Draws one row directly, from its Layout, with the painter moved to the row's top left. The
// divider parts come first, then the bubble, then what hangs below and beside it. Each early
// return has to restore the painter that was saved at the start.
void MessageDelegate::paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const MessageRow& r = model->row(index.row());
  const auto L = layoutOf(r, rowWidth());
  const AppLocalizations& t = uiTexts(view_);
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  const Mirror M{rtl, L->left, L->right};
  p->save();
  p->translate(option.rect.topLeft());
  p->setRenderHint(QPainter::Antialiasing);
  const Qt::LayoutDirection dir = view_->layoutDirection();

  const bool lifted = !bubbleOnly_ && !liftedKey_.isEmpty() && r.key == liftedKey_;
  if (L->dayPill.isValid() && !bubbleOnly_) {
    pill(*p, M(L->dayPill), AppTheme::alpha(Qt::white, 0.82));
    paintText(*p, M(L->dayPill), AppType::style(600, 12.5, AppTheme::colors().darkGrey, 1.0),
             r.dayLabel, {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
  }
  if (L->unread.isValid() && !bubbleOnly_) {
    const QString text = t.chatUnreadDivider(r.unreadAbove);
    const TextStyle s = AppType::style(600, 12, kCreamText, 1.0, 0.24);
    const double pw = labelWidth(s, text) + 24;
    // The pill and its two rules lie evenly about the middle of the column, so their places need
    // no mirroring.
    const QRectF pr(L->unread.center().x() - pw / 2, L->unread.top(), pw, L->unread.height());
    for (bool in : {true, false}) {
      const QRectF rule = in ? QRectF(L->unread.left(), pr.center().y(), pr.left() - 10 - L->unread.left(), 1)
                             : QRectF(pr.right() + 10, pr.center().y(), L->unread.right() - pr.right() - 10, 1);
      QLinearGradient g(rule.topLeft(), rule.topRight());
      QColor a = kBrass, b = kBrass;
      a.setAlphaF(in != rtl ? 0 : 0.55);
      b.setAlphaF(in != rtl ? 0.55 : 0);
      g.setColorAt(0, a);
      g.setColorAt(1, b);
      p->fillRect(rule, g);
    }
    pill(*p, pr, kBrass);
    paintText(*p, pr, s, text, {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
  }
  if (shift_ != 0 && r.key == shiftKey_ && r.kind == MessageRow::Kind::bubble) {
    // The reply arrow 12 in from the start edge, clearer as the row comes away from it.
    p->save();
    // The arrow is half visible at a shift of 28 and fully so from 56 on, whichever way the row is
    // moved.
    p->setOpacity(std::clamp(std::abs(shift_) / 56.0, 0.0, 1.0));
    const QRectF arrow = M(QRectF(L->left + 12, L->bubble.center().y() - 10, 20, 20));
    paintChatIcon(*p, arrow, ChatGlyph::reply, AppTheme::colors().faint, 20, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    p->restore();
    // Everything painted after this moves with the finger. The day pill, the unread divider and
    // the arrow were painted before it and stay in place. The restore at the end of the row undoes
    // it.
    p->translate(shift_, 0);
  }
  if (r.kind != MessageRow::Kind::bubble) {
    const bool system = r.kind == MessageRow::Kind::system;
    const QRectF box = M(L->line);
    fillRounded(*p, box, std::min(12.0, box.height() / 2), AppTheme::alpha(Qt::white, 0.72));
    QRectF textBox = box.adjusted(12, 5, -12, -5);
    if (system) {
      const QRectF glyph = rtl ? QRectF(textBox.right() - 12, textBox.center().y() - 6, 12, 12)
                               : QRectF(textBox.left(), textBox.center().y() - 6, 12, 12);
      LumoIcon::paint(*p, glyph, LumoGlyph::pushPin, kBrass, 12);
      textBox = rtl ? textBox.adjusted(0, 0, -18, 0) : textBox.adjusted(18, 0, 0, 0);
    }
    paintText(*p, textBox, AppType::style(500, 12.5, AppTheme::colors().darkGrey), r.text,
             {.align = Qt::AlignCenter, .direction = dir});
    p->restore();
    return;
  }

  const bool deleted = r.message.deletedAt.has_value();
  const TextStyle meta = metaStyle(r.isMine);
  // Draws pin, time and receipt one after another. With `over` they lie on a dark pill on the
  // picture, whose 5 at each end are taken off before the first glyph is placed.
  auto paintMeta = [&](const QRectF& box, const QColor& ink, bool over) {
    QRectF at = M(box);
    if (over) pill(*p, at, QColor(15, 14, 12, 128));
    if (over) at = at.adjusted(5, 0, -5, 0);
    // Glyphs after the time in reading order: mirrored screens put them before it.
    double x = rtl ? at.right() : at.left();
    // Hands out the next slot from the start edge and moves x past it. On a mirrored screen x
    // begins at the right and runs left, so the calls below stay in reading order for both.
    auto place = [&](double w) {
      const QRectF slot = rtl ? QRectF(x - w, at.top(), w, at.height()) : QRectF(x, at.top(), w, at.height());
      x += rtl ? -w : w;
      return slot;
    };
    if (r.pinned && !over) LumoIcon::paint(*p, place(14).adjusted(0, 0, -3, 0), LumoGlyph::pushPin, ink, 11);
    const TextStyle ts = AppType::style(400, 11.5, ink, 1.0, 0.0);
    paintText(*p, place(labelWidth(ts, r.time)), ts, r.time, {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false});
    if (r.receipt && *r.receipt != Receipt::failed) {
      const QColor c = *r.receipt == Receipt::read ? (over ? kLightBrass : kLightBrass) : ink;
      LumoIcon::paint(*p, place(16).adjusted(3, 0, 0, 0), receiptGlyph(*r.receipt),
                      *r.receipt == Receipt::pending && !over ? kMetaMine : c, 13);
    }
  };

  // The lifted bubble is drawn by the overlay, so here it is made invisible but keeps its room.
  // The parts around it, painted before this or after the opacity is put back, stay visible.
  if (lifted) p->setOpacity(0);
  if (r.bigEmoji) {
    const QRectF b = M(L->bubble);
    // makeBody gives all lines of a text one width, so the first line tells how wide the whole box
    // is.
    const double ew = L->body->lineCount() ? L->body->lineAt(0).width() : 0;
    const QPointF at = rtl ? QPointF(b.right() - ew, L->bodyAt.y()) : L->bodyAt;
    L->body->draw(p, at);
    const QRectF mp = M(L->meta);
    pill(*p, mp, AppTheme::alpha(Qt::white, 0.72));
    paintMeta(L->meta.adjusted(8, 0, -8, 0), kMetaOther, false);
  } else {
    const QRectF b = M(L->bubble);
    // The tail sits on the sender's side: to the right for own messages on a left-to-right screen
    // and for the others on a mirrored one.
    const bool tailAtRight = r.isMine != rtl;
    // Shadow, then the bubble with its tail.
    paintBubbleShadow(*p, b);
    QPainterPath shape = bubblePath(b, r.firstInRun && !tailAtRight, r.firstInRun && tailAtRight);
    if (r.firstInRun) {
      QPainterPath tail;
      if (tailAtRight) {
        tail.moveTo(b.right() - 1, b.top());
        tail.lineTo(b.right() + 8, b.top());
        tail.quadTo(b.right() + 2, b.top() + 5, b.right() - 1, b.top() + 14);
      } else {
        tail.moveTo(b.left() + 1, b.top());
        tail.lineTo(b.left() - 8, b.top());
        tail.quadTo(b.left() - 2, b.top() + 5, b.left() + 1, b.top() + 14);
      }
      tail.closeSubpath();
      // The tail starts 1 inside the bubble, so the two overlap and join into a single outline.
      // The brass border of a mention or a flashed message then runs round both without crossing
      // the joint.
      shape = shape.united(tail);
    }
    if (r.isMine) {
      QLinearGradient g(b.center() + QPointF(-0.4 * b.width() / 2, -b.height() / 2),
                        b.center() + QPointF(0.4 * b.width() / 2, b.height() / 2));
      g.setColorAt(0, kMineTop);
      g.setColorAt(1, kMineBottom);
      p->fillPath(shape, g);
    } else {
      p->fillPath(shape, Qt::white);
    }
    if (r.mentionsMe || r.flashed) {
      p->setPen(QPen(kBrass, 1.6));
      p->setBrush(Qt::NoBrush);
      p->drawPath(shape);
    }
    const QColor ink = r.isMine ? kCreamText : AppTheme::colors().inkText;
    const QColor quiet = r.isMine ? kMetaMine : kGrey;
    const BubbleTone tone{.dark = r.isMine};
    if (L->sender.isValid())
      paintText(*p, M(L->sender), AppType::style(600, 13, kSenderInk, 1.2), r.senderName,
               {.maxLines = 1, .wrap = false, .direction = dir});
    if (L->forwarded.isValid()) {
      const QRectF f = M(L->forwarded);
      const QRectF g = rtl ? QRectF(f.right() - 16, f.top() + 1, 16, 16) : QRectF(f.left(), f.top() + 1, 16, 16);
      paintChatIcon(*p, g, ChatGlyph::forward, quiet, 14, dir);
      TextStyle fs = AppType::style(400, 13, quiet, 1.2);
      fs.font.setItalic(true);
      paintText(*p, rtl ? f.adjusted(0, 0, -22, 0) : f.adjusted(22, 0, 0, 0), fs, t.chatForwarded(),
                {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
    }
    if (L->quote.isValid()) {
      const QRectF q = M(L->quote);
      fillRounded(*p, q, 8, r.isMine ? QColor(255, 255, 255, 22) : QColor(242, 231, 213, 150));
      const QRectF bar = rtl ? QRectF(q.right() - 3, q.top(), 3, q.height()) : QRectF(q.left(), q.top(), 3, q.height());
      fillRounded(*p, bar, 1.5, kBrass);
      const QRectF in = q.adjusted(10, 4, -10, -4);
      paintText(*p, QRectF(in.left(), in.top(), in.width(), 17), AppType::style(600, 12.5, r.isMine ? kLightBrass : kSenderInk, 1.2),
               r.quoteName, {.maxLines = 1, .wrap = false, .direction = dir});
      // Line breaks and runs of spaces in the quoted text become single spaces, since only one
      // line is shown. The two lines of 17 fill the quote's 42 less 4 above and 4 below.
      paintText(*p, QRectF(in.left(), in.top() + 17, in.width(), 17), AppType::style(400, 13, quiet, 1.2),
               r.quoteText.simplified(), {.maxLines = 1, .wrap = false, .direction = dir});
    }
    const QRectF c = M(L->content);
    if (deleted) {
      TextStyle ds = bodyStyle(r.isMine);
      ds.font.setItalic(true);
      ds.color = r.isMine ? kMetaMine : kGrey;
      paintText(*p, c, ds, t.chatDeletedMessage(), {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
    } else {
      switch (r.message.kind) {
        case MessageKind::media: {
          if (attachmentGone(r)) {
            paintText(*p, c, AppType::style(400, 13, r.isMine ? kMetaMine : kGrey), t.chatFileGone(),
                      {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
            break;
          }
          const QSize box = mediaBox(r.message.mediaWidth(), r.message.mediaHeight());
          // The stored picture once loaded; the tiny preview until then.
          const QPixmap stored = hooks_.pictureOf && r.message.attachmentPath ? hooks_.pictureOf(r, box) : QPixmap();
          // The content box may be wider than the picture when a caption is below it, so the
          // picture's own box is worked out anew at the start edge. contentHit uses the same rule,
          // and a tap beside the picture does not open it.
          const QRectF pic = rtl ? QRectF(c.right() - box.width(), c.top(), box.width(), box.height())
                                 : QRectF(c.left(), c.top(), box.width(), box.height());
          QPainterPath clip;
          clip.addRoundedRect(pic, 15, 15);
          p->save();
          p->setClipPath(clip);
          if (!stored.isNull()) {
            p->drawPixmap(pic.topLeft(), stored);
          } else if (!L->picture.isNull()) {
            p->drawImage(pic.topLeft(), L->picture);
          } else {
            p->fillRect(pic, kPlaceholder);
            LumoIcon::paint(*p, pic, r.message.attachmentIsVideo ? LumoGlyph::video : LumoGlyph::image, kLightBrass, 36);
          }
          // A light veil over a picture still on its way. The arc above it is painted after the
          // switch, outside this clip.
          if (r.receipt == Receipt::pending) p->fillRect(pic, QColor(255, 255, 255, 100));
          p->restore();
          if (r.message.attachmentIsVideo) {
            const QRectF disc(pic.center() - QPointF(20, 20), QSizeF(40, 40));
            p->setPen(QPen(Qt::white, 2));
            p->setBrush(QColor(0, 0, 0, 60));
            p->drawEllipse(disc);
            LumoIcon::paint(*p, disc, LumoGlyph::play, Qt::white, 20);
          }
          break;
        }
        case MessageKind::voice: {
          paintVoiceBubble(*p, c, {.mine = r.isMine, .gone = attachmentGone(r), .sending = r.isLocal,
                                   .durationMs = r.message.voiceDurationMs().value_or(0),
                                   .look = hooks_.voiceOf ? hooks_.voiceOf(r) : VoiceLook{}}, rtl);
          break;
        }
        case MessageKind::file: {
          paintFileCard(*p, c, fileCardFace(t, r.message, attachmentGone(r)), tone, rtl);
          break;
        }
        case MessageKind::contact: {
          if (r.contact.kind == ContactFace::Kind::plain) {
            paintText(*p, c, AppType::style(400, 15, ink, 1.3, 0.0), r.contact.name,
                      {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
            break;
          }
          const QPixmap photo = r.contact.photo && hooks_.photoOf ? hooks_.photoOf(*r.contact.photo, int(kContactDisc))
                                                                  : QPixmap();
          paintContactCard(*p, c, {.name = r.contact.name, .line = r.contact.line, .photo = photo,
                                   .viewLabel = t.chatViewContact()}, tone, rtl);
          break;
        }
        case MessageKind::location: {
          if (!placeKnown(r)) {
            paintText(*p, c, AppType::style(400, 15, ink, 1.3, 0.0), t.chatSharedLocation(),
                      {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
            break;
          }
          paintLocationCard(*p, c, *locationCardFace(t, r.message), tone, rtl);
          break;
        }
        case MessageKind::poll: {
          int total = 0;
          for (const PollLine& o : r.poll) total += o.votes;
          {
            const QRectF head = M(L->pollHead);
            const TextStyle hs = AppType::style(500, 12.5, tone.quiet(), 1.2);
            double used = 0;
            if (r.pollClosed) {
              const double cw = labelWidth(hs, t.chatPollClosed());
              const QRectF lock = rtl ? QRectF(head.right() - 14, head.top() + 2, 14, 14) : QRectF(head.left(), head.top() + 2, 14, 14);
              LumoIcon::paint(*p, lock, LumoGlyph::lock, tone.quiet(), 13);
              paintText(*p, rtl ? QRectF(head.right() - 18 - cw, head.top(), cw, 18) : QRectF(head.left() + 18, head.top(), cw, 18),
                       hs, t.chatPollClosed(), {.wrap = false, .direction = dir});
              // What the lock and the closed label take, with a gap of 8, so the number of votes
              // at the other end is kept out of their way.
              used = 18 + cw + 8;
            }
            paintText(*p, rtl ? head.adjusted(0, 0, -used, 0) : head.adjusted(used, 0, 0, 0), hs, t.chatPollVotes(total),
                     {.align = Qt::AlignTrailing | Qt::AlignVCenter, .wrap = false, .direction = dir});
          }
          // The texts keep their own direction inside the card, which follows the screen's.
          const QString question = r.questionFace.translation.value_or(r.message.pollQuestion());
          paintText(*p, M(L->pollQuestion), pollQuestionStyle(ink), question, {.direction = textDirectionOf(question)});
          if (L->questionLine.isValid()) paintTranslateLine(*p, M(L->questionLine), t, r.questionFace.line, tone, rtl);
          const QColor brass = r.isMine ? kLightBrass : kBrass;
          // The boxes in the layout and the options in the row are walked together by position;
          // the second bound keeps the index inside both lists.
          for (int i = 0; i < L->pollRows.size() && i < r.poll.size(); ++i) {
            const PollLine& o = r.poll[i];
            const QRectF row = M(L->pollRows[i].second);
            const QRectF radio = rtl ? QRectF(row.right() - kPollRadio, row.top(), kPollRadio, kPollRadio)
                                     : QRectF(row.left(), row.top(), kPollRadio, kPollRadio);
            if (o.mine) {
              p->setPen(Qt::NoPen);
              p->setBrush(brass);
              p->drawEllipse(radio);
              LumoIcon::paint(*p, radio, LumoGlyph::tickBold, r.isMine ? QColor(15, 14, 12) : QColor(Qt::white), 13);
            } else {
              p->setPen(QPen(tone.quiet(), 1.5));
              p->setBrush(Qt::NoBrush);
              // Drawn in by half the pen's 1.5, so the outer edge of the ring fills the radio's 20
              // exactly and matches the filled disc of a chosen option.
              p->drawEllipse(radio.adjusted(0.75, 0.75, -0.75, -0.75));
            }
            const QString count = QString::number(o.votes);
            const double countW = labelWidth(pollCountStyle(ink), count);
            const QRectF countBox = rtl ? QRectF(row.left(), row.top(), countW, kPollRadio)
                                        : QRectF(row.right() - countW, row.top(), countW, kPollRadio);
            paintText(*p, countBox, pollCountStyle(ink), count,
                      {.align = Qt::AlignVCenter | Qt::AlignTrailing, .wrap = false, .direction = dir});
            const QString text = o.face.translation.value_or(o.text);
            const double textH = row.height() - 6 - kPollBar;
            const QRectF label = rtl ? QRectF(countBox.right() + 8, row.top(), row.width() - kPollRadio - 10 - 8 - countW, textH)
                                     : QRectF(radio.right() + 10, row.top(), row.width() - kPollRadio - 10 - 8 - countW, textH);
            // A single line stands level with the radio; longer ones run down from its top.
            paintText(*p, label, pollOptionStyle(ink), text,
                      {.align = (textH <= kPollRadio ? Qt::AlignVCenter : Qt::AlignTop) | Qt::AlignLeading,
                       .direction = textDirectionOf(text)});
            const QRectF bar(row.left(), row.bottom() - kPollBar, row.width(), kPollBar);
            fillRounded(*p, bar, kPollBar / 2, r.isMine ? QColor(255, 255, 255, 31) : QColor(240, 235, 224));
            // Without votes there is nothing to divide by, and an option without votes keeps the
            // bare track. With 3 of 4 votes on a bar of 236 the filled part is 177 wide.
            if (total > 0 && o.votes > 0) {
              const double share = double(o.votes) / total;
              const QRectF fill = rtl ? QRectF(bar.right() - bar.width() * share, bar.top(), bar.width() * share, kPollBar)
                                      : QRectF(bar.left(), bar.top(), bar.width() * share, kPollBar);
              fillRounded(*p, fill, kPollBar / 2, brass);
            }
          }
          if (L->pollFoot.isValid()) {
            const QRectF foot = M(L->pollFoot);
            p->fillRect(QRectF(foot.left(), foot.top(), foot.width(), 1), r.isMine ? QColor(255, 255, 255, 31) : QColor(240, 236, 227));
            const TextStyle fs = pollFootStyle(tone.accent());
            if (L->pollVotes.isValid())
              paintText(*p, M(L->pollVotes), fs, t.chatPollViewVotes(), {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
            if (L->pollClose.isValid())
              paintText(*p, M(L->pollClose), fs, t.chatClosePoll(), {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
            if (L->pollVotes.isValid() && L->pollClose.isValid()) {
              const QColor rule = r.isMine ? QColor(255, 255, 255, 31) : QColor(240, 236, 227);
              const QRectF votes = M(L->pollVotes), close = M(L->pollClose);
              // A close action below the votes means the footer was stacked, and the rule runs
              // across between the two. Side by side, the rule stands at the larger of the two
              // left edges, which is the border between them on mirrored screens too.
              if (close.top() > votes.top()) p->fillRect(QRectF(close.left(), close.top(), close.width(), 1), rule);
              else p->fillRect(QRectF(std::max(votes.left(), close.left()), foot.top() + 10, 1, foot.height() - 20), rule);
            }
          }
          break;
        }
        case MessageKind::text: break;
      }
      if (L->body) {
        const double bw = L->body->lineCount() ? L->body->lineAt(0).width() : 0;
        // Mirrors the box of the words by hand, because Mirror takes a rect and this is a point.
        // In a column from 0 to 400, words starting at 76 and 100 wide move to 224. The glyphs
        // themselves are not mirrored. partInside and lastLineAndTime use the same formula.
        const QPointF at = rtl ? QPointF(L->left + L->right - L->bodyAt.x() - bw, L->bodyAt.y()) : L->bodyAt;
        // The layout draws words without a format of their own in the painter's pen; links and
        // mentions bring their colour with them.
        p->setPen(ink);
        L->body->draw(p, at);
      }
      if (L->linkChip.isValid()) {
        const QRectF chip = M(L->linkChip);
        pill(*p, chip, r.isMine ? QColor(255, 255, 255, 26) : QColor(241, 235, 225));
        const QRectF glyph = rtl ? QRectF(chip.right() - 10 - 14, chip.top(), 14, chip.height())
                                 : QRectF(chip.left() + 10, chip.top(), 14, chip.height());
        paintChatIcon(*p, glyph, ChatGlyph::link, tone.quiet(), 14);
        paintText(*p, rtl ? chip.adjusted(12, 0, -28, 0) : chip.adjusted(28, 0, -12, 0), chipStyle(tone.ink()), chipHost(r),
                  {.align = Qt::AlignVCenter | Qt::AlignLeading, .wrap = false, .direction = dir});
      }
      if (L->bodyLine.isValid()) paintTranslateLine(*p, M(L->bodyLine), t, r.bodyFace.line, tone, rtl);
    }
    if (r.receipt == Receipt::pending && r.message.kind == MessageKind::media) {
      const QRectF spin(c.center() - QPointF(12, 12), QSizeF(24, 24));
      p->setPen(QPen(kLightBrass, 2.5, Qt::SolidLine, Qt::RoundCap));
      p->setBrush(Qt::NoBrush);
      p->drawArc(spin, 90 * 16, -270 * 16);
    }
    if (L->metaOver) {
      paintMeta(L->meta, Qt::white, true);
    } else {
      paintMeta(L->meta, r.isMine ? kMetaMine : kMetaOther, false);
    }
    if (L->reactions.isValid()) {
      const QRectF chips = M(L->reactions);
      double x = rtl ? chips.right() : chips.left();
      for (const ReactionChip& chip : r.reactions) {
        // The width has to equal the one summed up in layoutOf, less the gap of 4 that is added
        // when x moves on.
        const double cw = 10 + 18 + textWidth(AppType::style(600, 12), QString::number(chip.count)) + 4;
        const QRectF box = rtl ? QRectF(x - cw, chips.top(), cw, 24) : QRectF(x, chips.top(), cw, 24);
        paintShadows(*p, box, 12, {BoxShadow{QColor(58, 50, 34, 30), QPointF(0, 2), 6, 0}});
        pill(*p, box, chip.mine ? QColor(242, 231, 213) : Qt::white);
        if (chip.mine) {
          p->setPen(QPen(kLightBrass, 1));
          p->setBrush(Qt::NoBrush);
          p->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        }
        p->setFont(emojiFont(13));
        p->setPen(AppTheme::colors().inkText);
        p->drawText(QRectF(box.left() + 5, box.top(), 20, 24), Qt::AlignCenter, chip.emoji);
        paintText(*p, QRectF(box.left() + 25, box.top(), cw - 27, 24), AppType::style(600, 12, AppTheme::colors().darkGrey, 1.0),
                   QString::number(chip.count), {.align = Qt::AlignVCenter | Qt::AlignLeft, .wrap = false, .direction = Qt::LeftToRight});
        x += rtl ? -(cw + 4) : cw + 4;
      }
    }
  }
  p->setOpacity(1);
  // A bubble drawn for itself ends here: the failed line, the seen line, the selection mark and
  // the avatar belong to the row and not to the lifted picture.
  if (bubbleOnly_) {
    p->restore();
    return;
  }
  if (L->failed.isValid()) {
    const QRectF f = M(L->failed);
    const QRectF g = rtl ? QRectF(f.right() - 14, f.top() + 1, 14, 14) : QRectF(f.left(), f.top() + 1, 14, 14);
    LumoIcon::paint(*p, g, LumoGlyph::alertCircle, kFailedRed, 14);
    paintText(*p, rtl ? f.adjusted(0, 0, -18, 0) : f.adjusted(18, 0, 0, 0), AppType::style(600, 12, kFailedRed, 1.2, 0.3),
             r.offlineFailure ? t.chatOfflineTapToRetry() : t.chatNotSentTapToRetry(),
             {.maxLines = 1, .wrap = false, .direction = dir});
  }
  if (L->seen.isValid()) {
    const QRectF s = M(L->seen);
    pill(*p, s, AppTheme::alpha(Qt::white, 0.72));
    p->setPen(QPen(AppTheme::colors().hairline, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(s.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    paintText(*p, s, AppType::style(500, 12, AppTheme::colors().darkGrey, 1.0), r.seenBy,
             {.align = Qt::AlignCenter, .wrap = false, .direction = dir});
  }
  if (r.selectMark != 0) {
    // The selection mark takes the avatar's place at the start edge.
    const QRectF mark = M(QRectF(L->left + 6, L->bubble.center().y() - 11, 22, 22));
    // The value 2 is a chosen row with a filled disc and a tick. Other values but 0 show the empty
    // ring, and 0 means that no selection is going on and the avatar may be drawn.
    p->setPen(QPen(r.selectMark == 2 ? AppTheme::colors().deepBrass : AppTheme::colors().faint, 1.6));
    p->setBrush(r.selectMark == 2 ? AppTheme::colors().deepBrass : QColor(Qt::white));
    p->drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (r.selectMark == 2) LumoIcon::paint(*p, mark, LumoGlyph::tick, Qt::white, 14);
  } else if (L->avatar.isValid()) {
    paintInitials(*p, M(L->avatar), r.senderName.isEmpty() ? std::nullopt : std::optional(r.senderName));
  }
  p->restore();
}

// Taps on the parts of a photo, voice or file bubble that do something; none on a gone or unsent one.
MessageDelegate::Hit MessageDelegate::contentHit(const MessageRow& r, const QRectF& c, const QPointF& at, bool rtl) {
  // The content box and the point are both in the row's coordinates, with the box already
  // mirrored. Nothing inside a bubble answers while messages are being selected.
  if (r.kind != MessageRow::Kind::bubble || r.message.deletedAt || !c.isValid() || !r.message.attachmentPath ||
      r.isLocal || r.selectMark != 0)
    return {};
  switch (r.message.kind) {
    case MessageKind::media: {
      const QSize box = mediaBox(r.message.mediaWidth(), r.message.mediaHeight());
      const QRectF pic = rtl ? QRectF(c.right() - box.width(), c.top(), box.width(), box.height())
                             : QRectF(c.left(), c.top(), box.width(), box.height());
      return pic.contains(at) ? Hit{Part::media, {}} : Hit{};
    }
    case MessageKind::voice: {
      // The button takes taps up to 4 outside its edge, which makes it easier to hit. It is asked
      // before the wave, so it wins where the two meet.
      if (voiceButtonRect(c, rtl).adjusted(-4, -4, 4, 4).contains(at)) return {Part::voicePlay, {}};
      const QRectF wave = voiceWaveRect(c, rtl);
      // A note of unknown length cannot be sought in, so a tap on its wave falls through and
      // counts as a tap on the bubble.
      if (wave.contains(at) && r.message.voiceDurationMs().value_or(0) > 0)
        return {Part::voiceBar, {}, voiceFractionAt(wave, at.x(), rtl)};
      return {};
    }
    case MessageKind::file: return c.contains(at) ? Hit{Part::file, {}} : Hit{};
    default: return {};
  }
}

// Finds what lies under a point of the viewport. The first match wins, so small parts come before
// the bubble that holds them, and the reactions, which cover its lower edge by 8, come before the
// content. The same Layout and Mirror as in painting are used, so a part is hit where it is seen.
MessageDelegate::Hit MessageDelegate::hitAt(const QModelIndex& index, const QPoint& pos) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const MessageRow& r = model->row(index.row());
  const QRect row = view_->visualRect(index);
  const auto L = layoutOf(r, rowWidth());
  const Mirror M{view_->layoutDirection() == Qt::RightToLeft, L->left, L->right};
  const QPointF at = QPointF(pos - row.topLeft());
  if (r.kind == MessageRow::Kind::hidden && M(L->line).contains(at)) return {Part::hidden, {}};
  if (L->failed.isValid() && M(L->failed).contains(at)) return {Part::failed, {}};
  for (const auto& [id, box] : L->pollRows)
    if (M(box).contains(at)) return {Part::pollOption, id};
  if (L->quote.isValid() && M(L->quote).contains(at)) return {Part::quote, {}};
  if (L->reactions.isValid() && M(L->reactions).contains(at)) return {Part::reactions, {}};
  if (L->seen.isValid() && M(L->seen).contains(at)) return {Part::seenBy, {}};
  if (const Hit inside = contentHit(r, M(L->content), at, view_->layoutDirection() == Qt::RightToLeft);
      inside.part != Part::none)
    return inside;
  if (const Hit inside = partInside(r, *L, M.rtl, at); inside.part != Part::none) return inside;
  // Reached when no smaller part was met. On a failed message the whole rest of the bubble means
  // retry, the same as the line below it.
  if (L->bubble.isValid() && M(L->bubble).contains(at)) return {r.receipt == Receipt::failed ? Part::failed : Part::bubble, {}};
  return {};
}

// The parts that lead to a person, a link, a translation, a card or the poll's footer. A result of
// none sends hitAt on to the bubble itself.
MessageDelegate::Hit MessageDelegate::partInside(const MessageRow& r, const Layout& L, bool rtl, const QPointF& at) const {
  const Mirror M{rtl, L.left, L.right};
  if (r.kind != MessageRow::Kind::bubble) return {};
  if (L.avatar.isValid() && M(L.avatar).contains(at)) return {Part::avatar, r.message.senderId};
  if (L.sender.isValid() && M(L.sender).contains(at)) return {Part::sender, r.message.senderId};
  if (L.pollVotes.isValid() && M(L.pollVotes).contains(at)) return {Part::pollVotes, {}};
  if (L.pollClose.isValid() && M(L.pollClose).contains(at)) return {Part::pollClose, {}};
  // Avatar and name were tested before this, so a deleted message still leads to its sender, while
  // nothing of its former content can be tapped.
  if (r.message.deletedAt) return {};
  if (L.linkChip.isValid() && M(L.linkChip).contains(at)) return {Part::linkChip, r.linkUrls.value(0)};
  // The poll's question and the words are never in one bubble: both lines name the message.
  if ((L.bodyLine.isValid() && M(L.bodyLine).contains(at)) || (L.questionLine.isValid() && M(L.questionLine).contains(at)))
    return {Part::translate, r.message.id};
  if (L.body && L.body->lineCount() > 0) {
    const double bw = L.body->lineAt(0).width();
    const QPointF origin = rtl ? QPointF(L.left + L.right - L.bodyAt.x() - bw, L.bodyAt.y()) : L.bodyAt;
    const QPointF in = at - origin;
    // A negative offset means the point is not on a character, and the tap is then not taken for a
    // link that merely ends nearby.
    if (const int offset = bodyOffsetAt(*L.body, in); offset >= 0) {
      // A range of 4 characters from 5 covers the offsets 5 to 8. Ranges and addresses are paired
      // by position, and the loop stops at the end of the shorter list.
      for (qsizetype i = 0; i < r.linkRanges.size() && i < r.linkUrls.size(); ++i)
        if (offset >= r.linkRanges[i].first && offset < r.linkRanges[i].first + r.linkRanges[i].second)
          return {Part::link, r.linkUrls[i]};
      // A mention whose id is * has no single person to open. It yields no part, and the tap goes
      // on to count as one on the bubble.
      for (qsizetype i = 0; i < r.mentionRanges.size() && i < r.mentionIds.size(); ++i)
        if (offset >= r.mentionRanges[i].first && offset < r.mentionRanges[i].first + r.mentionRanges[i].second)
          return r.mentionIds[i] == QLatin1String("*") ? Hit{} : Hit{Part::mention, r.mentionIds[i]};
    }
  }
  if (L.content.isValid() && M(L.content).contains(at)) {
    if (r.message.kind == MessageKind::contact && r.contact.kind != ContactFace::Kind::plain) return {Part::contact, {}};
    if (r.message.kind == MessageKind::location && placeKnown(r)) return {Part::location, {}};
  }
  return {};
}

// The bubble in viewport coordinates, rounded outwards to whole pixels. A notice row has no bubble
// and gives an empty rect, which callers test for.
QRect MessageDelegate::bubbleRect(const QModelIndex& index) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const QRect row = view_->visualRect(index);
  const auto L = layoutOf(model->row(index.row()), rowWidth());
  const Mirror M{view_->layoutDirection() == Qt::RightToLeft, L->left, L->right};
  return M(L->bubble).translated(row.topLeft()).toAlignedRect();
}

// Only x counts, so a drag that has slipped above or below the wave goes on scrubbing. Rows that
// are not a voice note, or are deleted, give none.
std::optional<double> MessageDelegate::voiceFractionAtX(const QModelIndex& index, double x) const {
  auto* model = static_cast<const MessageListModel*>(index.model());
  const MessageRow& r = model->row(index.row());
  if (r.kind != MessageRow::Kind::bubble || r.message.kind != MessageKind::voice || r.message.deletedAt) return std::nullopt;
  const QRect row = view_->visualRect(index);
  const auto L = layoutOf(r, rowWidth());
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  const QRectF wave = voiceWaveRect(Mirror{rtl, L->left, L->right}(L->content), rtl).translated(QPointF(row.topLeft()));
  return voiceFractionAt(wave, x, rtl);
}

// The last line of words and the time, both as they stand in the viewport. The first rect is empty
// for a row without words.
std::pair<QRectF, QRectF> MessageDelegate::lastLineAndTime(const QModelIndex& index) const {
  const QRect row = view_->visualRect(index);
  const auto L = layoutOf(static_cast<const MessageListModel*>(index.model())->row(index.row()), rowWidth());
  const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
  const Mirror M{rtl, L->left, L->right};
  QRectF line;
  if (L->body && L->body->lineCount() > 0) {
    const double bw = L->body->lineAt(0).width();
    const QPointF at = rtl ? QPointF(L->left + L->right - L->bodyAt.x() - bw, L->bodyAt.y()) : L->bodyAt;
    line = L->body->lineAt(L->body->lineCount() - 1).naturalTextRect().translated(at + QPointF(row.topLeft()));
  }
  return {line, M(L->meta).translated(QPointF(row.topLeft()))};
}

// The bubble's picture in view coordinates: the tail stands 8 outside the bubble, the shadow falls
// below it and the reactions hang under it.
QRectF MessageDelegate::bubblePictureBox(const QModelIndex& index) const {
  const QRect bubble = bubbleRect(index);
  if (bubble.isEmpty()) return {};
  const auto L = layoutOf(static_cast<const MessageListModel*>(index.model())->row(index.row()), rowWidth());
  // Without reactions 14 below the bubble are enough for the shadow. Chips end 16 below the
  // bubble, and with 4 for their own shadow the box reaches 20.
  const double below = L->reactions.isValid() ? std::max(18.0, L->reactions.bottom() - L->bubble.bottom() + 4) : 14;
  return QRectF(bubble).adjusted(-10, -4, 10, below);
}

// Paints one bubble with the top left of its picture box at the painter's origin. The flag makes
// paint skip the stored row picture and makes paintRow leave out the rest of the row. It also
// overrides the hiding of a lifted bubble, so the bubble can be drawn while the list shows a gap.
// It has to be cleared before the next ordinary paint.
void MessageDelegate::paintBubble(QPainter& p, const QModelIndex& index) const {
  const QRectF box = bubblePictureBox(index);
  if (box.isEmpty()) return;
  p.save();
  p.translate(-box.topLeft());
  QStyleOptionViewItem option;
  option.rect = view_->visualRect(index);
  bubbleOnly_ = true;
  paint(&p, option, index);
  bubbleOnly_ = false;
  p.restore();
}

std::pair<QPixmap, QPointF> MessageDelegate::bubblePicture(const QModelIndex& index) const {
  const QRectF box = bubblePictureBox(index);
  if (box.isEmpty()) return {};
  const double dpr = view_->devicePixelRatioF();
  QPixmap picture((box.size() * dpr).toSize());
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  {
    // The painter lives in a scope of its own, so it has finished with the pixmap before the
    // pixmap is returned.
    QPainter p(&picture);
    paintBubble(p, index);
  }
  // The offset leads from the bubble's corner to the picture's corner. It comes to (-10, -4), the
  // margins of bubblePictureBox.
  return {picture, box.topLeft() - QPointF(bubbleRect(index).topLeft())};
}

// Turns a released left button into the hook for the part that was hit. A part counts as handled
// even when its hook is not set; a tap on the bare bubble or beside it returns false.
bool MessageDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
  auto* e = static_cast<QMouseEvent*>(event);
  if (e->button() != Qt::LeftButton) return false;
  const MessageRow& r = static_cast<MessageListModel*>(model)->row(index.row());
  // While messages are being selected a tap anywhere in the row toggles it, so neither a link nor
  // a picture opens by accident.
  if (r.selectMark != 0 && hooks_.onToggleSelect) {
    hooks_.onToggleSelect(r);
    return true;
  }
  const Hit hit = hitAt(index, e->position().toPoint());
  switch (hit.part) {
    case Part::hidden: if (hooks_.onRevealHidden) hooks_.onRevealHidden(r); return true;
    case Part::failed: if (hooks_.onRetry) hooks_.onRetry(r); return true;
    case Part::pollOption: if (hooks_.onVote) hooks_.onVote(r, hit.optionId); return true;
    case Part::quote: if (hooks_.onQuote) hooks_.onQuote(r); return true;
    case Part::reactions: if (hooks_.onReactions) hooks_.onReactions(r); return true;
    case Part::seenBy: if (hooks_.onSeenBy) hooks_.onSeenBy(r); return true;
    case Part::media: if (hooks_.onMedia) hooks_.onMedia(r); return true;
    case Part::voicePlay: if (hooks_.onVoice) hooks_.onVoice(r); return true;
    case Part::voiceBar: if (hooks_.onVoiceSeek) hooks_.onVoiceSeek(r, hit.fraction); return true;
    case Part::file: if (hooks_.onFile) hooks_.onFile(r); return true;
    case Part::link:
    case Part::linkChip: if (hooks_.onLink) hooks_.onLink(r, hit.optionId); return true;
    case Part::translate: if (hooks_.onTranslate) hooks_.onTranslate(r, hit.optionId); return true;
    case Part::mention:
    case Part::sender:
    case Part::avatar: if (hooks_.onPerson) hooks_.onPerson(r, hit.optionId); return true;
    case Part::contact: if (hooks_.onContact) hooks_.onContact(r); return true;
    case Part::location: if (hooks_.onLocation) hooks_.onLocation(r); return true;
    case Part::pollVotes: if (hooks_.onPollVotes) hooks_.onPollVotes(r); return true;
    case Part::pollClose: if (hooks_.onClosePoll) hooks_.onClosePoll(r); return true;
    default: return false;
  }
}

// --- View ---

MessageListView::MessageListView(QWidget* parent) : QAbstractItemView(parent) {
  setObjectName(QStringLiteral("chat-list"));
  model_ = new MessageListModel(this);
  delegate_ = new MessageDelegate(this);
  setModel(model_);
  setItemDelegate(delegate_);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  // Moves have to arrive without a pressed button, or the menu button beside a bubble would not
  // appear on hovering.
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; }"));
  verticalScrollBar()->setSingleStep(20);
  // The model still holds removed rows while they are announced: the bar follows once they are gone.
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometries(); });
  // Fires at each change of the value within 48 of the top, so one scroll can call the hook many
  // times, and a value set by code calls it as well.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value <= 48 && onNearTop) onNearTop();
  });
}

// Counts the rows asked for, not the layouts built: sizeHint may answer from the height stored in
// the row.
int MessageListView::heightOf(int row) {
  ++measured_;
  return delegate_->sizeHint(QStyleOptionViewItem(), model_->index(row)).height();
}

// Rebuilds the running sums from one row on. Heights of 40, 60 and 50 give tops of 0, 40, 100 and
// 150, the last being the height of the whole list. If row 1 changes, only the entries after its
// own top are written, so the sums up to that row have to be right already.
void MessageListView::sumFrom(int row) {
  tops_.resize(heights_.size() + 1);
  for (size_t i = size_t(std::max(row, 0)); i < heights_.size(); ++i) tops_[i + 1] = tops_[i] + heights_[i];
}

// Repaints the viewport from just above this row to its lower edge, for changes that move the rows
// below. A row past the end is allowed and means the end of the list; a change below the visible
// part repaints nothing.
void MessageListView::updateFrom(int row) {
  // A row's picture reaches onto the one above it; the rows above that stay where they were.
  const int top = tops_[size_t(std::clamp(row, 0, int(heights_.size())))] - verticalOffset() - kPictureBleed;
  const QRect view = viewport()->rect();
  if (top <= view.bottom()) viewport()->update(QRect(QPoint(0, std::max(top, 0)), view.bottomRight()));
}

// Takes y from the top of the list, not of the viewport. With tops of 0, 40, 100 and 150, y = 39
// is row 0, y = 40 is row 1, and y = 150 is past the end and gives -1. The search is binary, so
// long lists stay quick.
int MessageListView::rowAtY(int y) const {
  if (heights_.empty() || y < 0 || y >= tops_.back()) return -1;
  return int(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
}

// No row is lower than this: enough rows surely overflow the view before any is measured.
constexpr int kLowestRow = 16;

// Measures every row and renews the sums. The flag turns away calls that come in during the work,
// since showing the scroll bar resizes the viewport and viewportEvent would start over from there.
void MessageListView::doItemsLayout() {
  if (layingOut_) return;
  layingOut_ = true;
  const int n = model_->rowCount();
  QScrollBar* bar = verticalScrollBar();
  // Rows that will overflow bring the scroll bar, which narrows them: it is put up before they are
  // measured, so a long conversation is laid out once, at the width it keeps.
  if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() == 0 &&
      qint64(n) * kLowestRow > viewport()->height()) {
    // A provisional range that only serves to bring up the bar: 100 rows in a view of 700 give
    // 1600 - 700 = 900. updateGeometries sets the true range once the heights are known.
    bar->setRange(0, n * kLowestRow - viewport()->height());
    // Sent and not posted, so the bar has taken its room before the viewport's width is read
    // below.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
  }
  laidWidth_ = viewport()->width();
  laidPage_ = delegate_->pageFor(laidWidth_);
  heights_.resize(size_t(n));
  for (int i = 0; i < n; ++i) heights_[size_t(i)] = heightOf(i);
  sumFrom(0);
  // Lowered before the base class runs: its updateGeometries may show or hide the bar, and the
  // resize that follows has to be able to lay the rows out again.
  layingOut_ = false;
  QAbstractItemView::doItemsLayout();
  replaceHoverButton();
}

void MessageListView::reset() {
  QAbstractItemView::reset();
  doItemsLayout();
}

// Measures only the new rows and slips their heights in among the others. The sums come first,
// then the scroll range, then the repaint, as each builds on the one before. The scroll value is
// left to setRows and its siblings.
void MessageListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  if (!parent.isValid() && start >= 0 && start <= int(heights_.size())) {
    std::vector<int> added;
    added.reserve(size_t(end - start + 1));
    for (int i = start; i <= end; ++i) added.push_back(heightOf(i));
    heights_.insert(heights_.begin() + start, added.begin(), added.end());
    sumFrom(start);
    updateGeometries();
    updateFrom(start);
  }
  QAbstractItemView::rowsInserted(parent, start, end);
}

// The heights go while the model still holds the rows, so heights_ is shorter than the model until
// the removal is done. The scroll range follows on rowsRemoved.
void MessageListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
  if (parent.isValid() || start < 0 || end >= int(heights_.size())) return;
  heights_.erase(heights_.begin() + start, heights_.begin() + end + 1);
  sumFrom(start);
  updateFrom(start);
}

// Measures the changed rows again. Sums, range and the rows below are touched only if a height
// differs, so a new receipt or a flash costs no more than its own row.
void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  const int first = topLeft.row(), last = bottomRight.row();
  bool moved = false;
  for (int i = std::max(first, 0); i <= last && i < int(heights_.size()); ++i) {
    const int h = heightOf(i);
    moved = moved || h != heights_[size_t(i)];
    heights_[size_t(i)] = h;
  }
  if (moved) {
    sumFrom(first);
    updateGeometries();
    updateFrom(first);
  }
  // Called last, because the base class asks visualRect what to repaint, and that reads the
  // renewed sums.
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// The row's place in the viewport, negative at the top when it is scrolled past. An index of
// another model, or a row not measured yet, gives an empty rect, on which scrollTo does nothing.
QRect MessageListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_ || index.row() >= int(heights_.size())) return {};
  const size_t row = size_t(index.row());
  return {0, tops_[row] - verticalOffset(), viewport()->width(), heights_[row]};
}

QModelIndex MessageListView::indexAt(const QPoint& point) const {
  if (point.x() < 0 || point.x() >= viewport()->width()) return {};
  const int row = rowAtY(point.y() + verticalOffset());
  return row < 0 ? QModelIndex() : model_->index(row);
}

int MessageListView::verticalOffset() const { return verticalScrollBar()->value(); }

// Works out the scroll value in list coordinates; the bar keeps it within its range. To centre a
// row of 100 at 1000 in a view of 500 the value is 1000 - 200 = 800. With EnsureVisible a visible
// row moves nothing, and one taller than the view is shown from its top.
void MessageListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const QRect rect = visualRect(index);
  if (rect.isEmpty()) return;
  const int view = viewport()->height(), top = rect.top() + verticalOffset();
  int value = verticalOffset();
  switch (hint) {
    case PositionAtTop: value = top; break;
    case PositionAtBottom: value = top + rect.height() - view; break;
    case PositionAtCenter: value = top - (view - rect.height()) / 2; break;
    case EnsureVisible:
      if (rect.top() < 0 || rect.height() > view) value = top;
      else if (rect.bottom() >= view) value = top + rect.height() - view;
      break;
  }
  verticalScrollBar()->setValue(value);
}

// Without a current row the movement starts from the newest one. The result is clamped to the
// list, so moving past either end stays on the last row there.
QModelIndex MessageListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int n = model_->rowCount();
  if (n == 0) return {};
  const int at = currentIndex().isValid() ? currentIndex().row() : n - 1;
  // The number of rows between the view's two edges. When the list ends above the lower edge,
  // rowAtY gives -1 and the difference falls to zero or below, so at least one row is taken.
  const int page = std::max(1, rowAtY(verticalOffset() + viewport()->height()) - rowAtY(verticalOffset()));
  int row = at;
  switch (action) {
    case MoveUp: case MovePrevious: row = at - 1; break;
    case MoveDown: case MoveNext: row = at + 1; break;
    case MovePageUp: row = at - page; break;
    case MovePageDown: row = at + page; break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = n - 1; break;
    default: break;
  }
  return model_->index(std::clamp(row, 0, n - 1));
}

// A list of 1500 in a view of 600 scrolls from 0 to 900, and one that fits does not scroll.
// Setting the range can pull the present value in with it, so callers that want to keep a place
// note it before this runs.
void MessageListView::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  bar->setRange(0, std::max(0, tops_.back() - viewport()->height()));
  QAbstractItemView::updateGeometries();
}

void MessageListView::scrollContentsBy(int dx, int dy) {
  // The scrolled pixels take the button along; it is put beside the bubble now under the pointer.
  hoverButton_.translate(dx, dy);
  viewport()->scroll(dx, dy);
  replaceHoverButton();
}

// With no pointer over the list a point far outside it is used, which meets no row and takes the
// button away.
void MessageListView::replaceHoverButton() { placeHoverButton(pointer_.value_or(QPoint(-1000, -1000))); }

// The visible rows whose height in the view is not what a new layout would give. The list is empty
// when heights and looks agree.
QList<int> MessageListView::staleRowsOnScreen() const {
  QList<int> out;
  const int top = verticalOffset();
  for (int row = std::max(rowAtY(top), 0); row < int(heights_.size()) && tops_[size_t(row)] < top + viewport()->height(); ++row)
    if (heights_[size_t(row)] != delegate_->measureAfresh(model_->index(row))) out << row;
  return out;
}

// The width alone is not enough: the page column can be capped differently while the viewport
// stays the same, and the bubbles depend on both.
bool MessageListView::laidAsNow() const {
  return viewport()->width() == laidWidth_ && delegate_->pageFor(laidWidth_) == laidPage_;
}

bool MessageListView::viewportEvent(QEvent* e) {
  // A scroll bar that comes or goes narrows the rows without resizing the view itself.
  if (e->type() == QEvent::Resize && !laidAsNow()) doItemsLayout();
  return QAbstractItemView::viewportEvent(e);
}

void MessageListView::changeEvent(QEvent* e) {
  QAbstractItemView::changeEvent(e);
  // A new language rewords what rows say of their own (a poll's head and foot, the unread divider)
  // and may change their heights.
  if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::FontChange ||
      e->type() == QEvent::LanguageChange) {
    doItemsLayout();
    viewport()->update();
  }
}

void MessageListView::showEvent(QShowEvent* e) {
  // Moved into another pane (a split view taking the open chat) and shown there: the page column
  // may differ while the width stays.
  if (!laidAsNow()) doItemsLayout();
  QAbstractItemView::showEvent(e);
}

// Within 80 of the end counts as being there. A conversation that does not fill the view has a
// range of 0 and is always at its end.
bool MessageListView::atBottom() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->maximum() - bar->value() < 80;
}

void MessageListView::scrollToNewest() {
  updateGeometries();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString MessageListView::newestKey() const {
  const int n = model_->rowCount();
  return n > 0 ? model_->row(n - 1).key : QString();
}

// Keeps the row that was pressed at the same height on screen through a refresh. If it stood 150
// below the view's top and its place in the list goes from 1200 to 1500, the value goes from 1050
// to 1350. Returns false when the usual rules are to apply instead.
bool MessageListView::keepHeld(const QString& newestBefore) {
  if (!held_) return false;
  QScrollBar* bar = verticalScrollBar();
  const int row = model_->rowOfKey(held_->key);
  // Scrolled since, the row gone, or a new message at the end: the list goes its usual way.
  if (bar->value() != held_->value || row < 0 || row >= int(heights_.size()) || newestKey() != newestBefore) {
    held_.reset();
    return false;
  }
  updateGeometries();
  bar->setValue(tops_[size_t(row)] - held_->top);
  // Read back from the bar, which may have stopped the value at the end of its range. The next
  // refresh then starts from where the row really stands.
  held_->top = tops_[size_t(row)] - bar->value();
  held_->value = bar->value();
  return true;
}

// Notes the place and the keys at both ends, changes the model and then restores the position by
// the first rule that applies: the pressed row, then the end of the list, then rows added above.
// If none does, the scroll value stays as it is. The notes have to be taken first, since the
// model's signals already alter the range.
void MessageListView::setRows(QList<MessageRow> rows) {
  QScrollBar* bar = verticalScrollBar();
  // Rows put in above keep the rows on screen where they are: the distance from the end stays.
  const EndPlace place = endPlace();
  const int before = model_->rowCount();
  const QString firstKey = before > 0 ? model_->row(0).key : QString();
  const QString newest = newestKey();
  model_->setRows(std::move(rows));
  // Tells rows loaded above from rows added below: the list is longer and begins with another key
  // than before.
  const bool grewAbove = before > 0 && model_->rowCount() > before && model_->row(0).key != firstKey;
  if (keepHeld(newest)) return;
  if (place.near) {
    followOrKeep(newest, place);
  } else if (grewAbove) {
    updateGeometries();
    // With a range of 2000 and a value of 500 the end is 1500 away. After 400 more above, the
    // range is 2400 and the value becomes 900, so the same rows stay in view.
    bar->setValue(bar->maximum() - place.fromEnd);
  }
}

// Nothing above the last row changes, so a reader further up needs no correction; only a pressed
// row or a place near the end is looked after.
void MessageListView::replaceTail(QList<MessageRow> tail) {
  const EndPlace place = endPlace();
  const QString newest = newestKey();
  model_->replaceTail(std::move(tail));
  if (!keepHeld(newest) && place.near) followOrKeep(newest, place);
}

void MessageListView::replaceFrom(int first, QList<MessageRow> rows) {
  const EndPlace place = endPlace();
  const QString newest = newestKey();
  model_->replaceFrom(first, std::move(rows));
  if (!keepHeld(newest) && place.near) followOrKeep(newest, place);
}

// Three answers about the same moment: exactly at the end, near it, and how far from it. They are
// worth something only if taken before the model changes.
MessageListView::EndPlace MessageListView::endPlace() const {
  const QScrollBar* bar = verticalScrollBar();
  return {bar->value() == bar->maximum(), atBottom(), bar->maximum() - bar->value()};
}

void MessageListView::followOrKeep(const QString& newestBefore, const EndPlace& place) {
  // Near the end the list follows a new message there; otherwise it keeps its distance from the
  // end, or a conversation that overflows by less than the margin could never be read to its top
  // (every refresh took it back to the end).
  if (place.atEnd || newestKey() != newestBefore) {
    scrollToNewest();
  } else {
    updateGeometries();
    // At 940 of 1000 the distance is 60. If the last row grows by 30 the range becomes 1030 and
    // the value 970, and the distance is still 60.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum() - place.fromEnd);
  }
}

void MessageListView::contextMenuEvent(QContextMenuEvent* e) {
  const QModelIndex index = indexAt(e->pos());
  if (!index.isValid() || !delegate_->hooks().onMenu) return;
  const MessageRow& r = model_->row(index.row());
  if (r.kind != MessageRow::Kind::bubble || !delegate_->bubbleRect(index).contains(e->pos())) return;
  delegate_->hooks().onMenu(r, e->globalPos());
}

// Decides whether the round menu button is shown for this point and beside which bubble. Local
// messages and notices get none, and neither does a list without a menu hook.
void MessageListView::placeHoverButton(const QPoint& pos) {
  QRect button;
  QString key;
  const QModelIndex index = indexAt(pos);
  if (index.isValid() && delegate_->hooks().onMenu) {
    const MessageRow& r = model_->row(index.row());
    const QRect bubble = delegate_->bubbleRect(index);
    if (r.kind == MessageRow::Kind::bubble && !r.isLocal && bubble.isValid()) {
      // Beside the bubble, on the side towards the middle of the list.
      const bool towardsLeft = r.isMine != (layoutDirection() == Qt::RightToLeft);
      const int x = towardsLeft ? bubble.left() - 36 : bubble.right() + 8;
      // Centred in the upper 60 of the bubble at most: a bubble of 40 has the button 6 below its
      // top, one of 200 has it 16 below. On a tall bubble it thus stays near the top.
      const QRect candidate(x, bubble.top() + (std::min(bubble.height(), 60) - 28) / 2, 28, 28);
      // The area joins bubble, gap and button, with 4 around them, so the button does not vanish
      // while the pointer crosses over to it.
      if (bubble.united(candidate).adjusted(-4, -4, 4, 4).contains(pos)) {
        button = candidate;
        key = r.key;
      }
    }
  }
  // Both the old and the new place are repainted, and only when the button has moved, so ordinary
  // pointer moves cost nothing.
  if (button != hoverButton_) {
    viewport()->update(hoverButton_.adjusted(-2, -2, 2, 2));
    viewport()->update(button.adjusted(-2, -2, 2, 2));
    hoverButton_ = button;
    hoverKey_ = key;
  }
}

// The row is looked up by key each time, because a refresh during the drag may have moved it. None
// when it is gone or no longer a voice note that can be sought in.
std::optional<double> MessageListView::scrubFractionAt(const Scrub& scrub, const QPoint& pos) const {
  const int row = model_->rowOfKey(scrub.key);
  if (row < 0) return std::nullopt;
  return delegate_->voiceFractionAtX(model_->index(row), pos.x());
}

void MessageListView::mouseMoveEvent(QMouseEvent* e) {
  if (scrub_ && (e->buttons() & Qt::LeftButton)) {
    // Along the bar the note shows where it would go, and its length gives way to that place.
    const int row = model_->rowOfKey(scrub_->key);
    const std::optional<double> f = scrubFractionAt(*scrub_, e->position().toPoint());
    if (row >= 0 && f) {
      scrub_->fraction = *f;
      // Once set, the release reads the pointer's place again; without it the place of the press
      // is used.
      scrub_->dragged = true;
      if (delegate_->hooks().onVoiceDrag) delegate_->hooks().onVoiceDrag(model_->row(row), *f);
    }
    return;
  }
  pointer_ = e->position().toPoint();
  placeHoverButton(*pointer_);
  QAbstractItemView::mouseMoveEvent(e);
}

void MessageListView::mousePressEvent(QMouseEvent* e) {
  // Tested before all else, since the button lies over the rows. The press ends here: it neither
  // starts a scrub nor reaches the base class.
  if (e->button() == Qt::LeftButton && hoverButton_.contains(e->position().toPoint())) {
    const int row = model_->rowOfKey(hoverKey_);
    if (row >= 0 && delegate_->hooks().onMenu)
      delegate_->hooks().onMenu(model_->row(row), viewport()->mapToGlobal(hoverButton_.bottomLeft()));
    return;
  }
  scrub_.reset();
  held_.reset();
  if (e->button() == Qt::LeftButton) {
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid()) {
      // Remembers the row under the press, where its top stood in the viewport and the scroll
      // value. keepHeld uses them during a refresh and gives the row up once the value has changed
      // by other means.
      held_ = Held{model_->row(index.row()).key, tops_[size_t(index.row())] - verticalOffset(), verticalOffset()};
      const MessageDelegate::Hit hit = delegate_->hitAt(index, e->position().toPoint());
      if (hit.part == MessageDelegate::Part::voiceBar) {
        // Along the bar a drag scrubs the note: the list stays where it is.
        DragScroll::takePress();
        scrub_ = Scrub{.key = model_->row(index.row()).key, .fraction = hit.fraction};
        return;
      }
    }
  }
  QAbstractItemView::mousePressEvent(e);
}

void MessageListView::mouseReleaseEvent(QMouseEvent* e) {
  if (!scrub_ || e->button() != Qt::LeftButton) {
    QAbstractItemView::mouseReleaseEvent(e);
    return;
  }
  // A tap seeks to its place, a drag to where it is let go.
  const Scrub scrub = *std::exchange(scrub_, std::nullopt);
  const int row = model_->rowOfKey(scrub.key);
  if (row < 0) return;
  // If the place cannot be read at the moment of release, the last one seen during the drag is
  // used.
  const double f = scrub.dragged ? scrubFractionAt(scrub, e->position().toPoint()).value_or(scrub.fraction) : scrub.fraction;
  if (delegate_->hooks().onVoiceSeek) delegate_->hooks().onVoiceSeek(model_->row(row), f);
}

// Forgets the pressed row and the pointer, so later refreshes follow the usual rules and no button
// is left behind beside a bubble.
void MessageListView::leaveEvent(QEvent* e) {
  held_.reset();
  pointer_.reset();
  placeHoverButton(QPoint(-1000, -1000));
  QAbstractItemView::leaveEvent(e);
}

void MessageListView::paintEvent(QPaintEvent* e) {
  // The pane's cap changed behind the list (its width the same): laid out again before the next frame.
  if (!laidAsNow() && !relayoutQueued_) {
    // Several frames may be painted before the queued call runs; the flag keeps it to one. The
    // work is queued because a layout in the middle of painting would change the heights this
    // frame is drawn from.
    relayoutQueued_ = true;
    // The list may be destroyed before the queued call runs, and the pointer is then null.
    QPointer<MessageListView> self(this);
    QMetaObject::invokeMethod(this, [self] {
      if (!self) return;
      self->relayoutQueued_ = false;
      if (self->laidAsNow()) return;
      const bool follow = self->atBottom();
      self->doItemsLayout();
      if (follow) self->scrollToNewest();
      self->viewport()->update();
    }, Qt::QueuedConnection);
  }
  QPainter p(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QRect area = e->rect();
  const int offset = verticalOffset(), width = viewport()->width();
  // Starts at the first row that touches the dirty area and stops at the first one below it, so
  // the cost follows what is visible and not the length of the conversation.
  for (int row = std::max(rowAtY(area.top() + offset), 0); row < int(heights_.size()); ++row) {
    const int top = tops_[size_t(row)] - offset;
    if (top > area.bottom()) break;
    option.rect = QRect(0, top, width, heights_[size_t(row)]);
    delegate_->paint(&p, option, model_->index(row));
  }
  if (hoverButton_.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(hoverButton_).adjusted(0.5, 0.5, -0.5, -0.5));
  LumoIcon::paint(p, hoverButton_, LumoGlyph::moreHorizontal, AppTheme::colors().darkGrey, 18);
}

void MessageListView::resizeEvent(QResizeEvent* e) {
  // Read before the base class handles the new size, because the range changes with the height and
  // the list would no longer count as being at its end.
  const bool follow = atBottom();
  QAbstractItemView::resizeEvent(e);
  // The window's edge is dragged from outside the list: the pointer's last place in it tells nothing
  // of where it is now, and the rows move under the button.
  pointer_.reset();
  placeHoverButton(QPoint(-1000, -1000));
  if (!laidAsNow()) doItemsLayout();
  if (follow) scrollToNewest();
}

}  // namespace app
