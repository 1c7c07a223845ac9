#pragma once
// The conversation's rows as a model and a painted delegate: a long chat scrolls without a widget per
// message, a row is laid out once per look, width and language and kept, and a new message, a
// receipt or a reaction repaints only the rows whose look changed.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/features/chat/logic/receipts.h"
#include "app/features/chat/ui/conversation/translated_text.h"
#include "app/features/chat/ui/conversation/voice_bubble.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QAbstractItemView>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// The widest a bubble or card may be on a page of `contentWidth`: `phone` on a phone, then 72 % of
// the page up to 560, less what the card gives up against a text bubble.
[[nodiscard]] double chatBubbleMaxWidth(double contentWidth, double phone = 268);

// One poll option as the bubble draws it.
struct PollLine {
  QString id;
  QString text;
  int votes = 0;
  bool mine = false;
  TranslatedFace face;
  bool operator==(const PollLine&) const = default;
};

// What a contact bubble shows: the plain "Sent a contact" line, a phone contact, or a member.
struct ContactFace {
  enum class Kind { plain, phone, member };
  Kind kind = Kind::plain;
  QString name;
  QString line;  // the phone, or the member's role; may be empty
  std::optional<QString> photo;  // the member's stored photo
  bool operator==(const ContactFace&) const = default;
};

// One reaction chip: the emoji, how many chose it, and whether I did.
struct ReactionChip {
  QString emoji;
  int count = 0;
  bool mine = false;
  bool operator==(const ReactionChip&) const = default;
};

// Everything one row draws; the list derives it from the message and the conversation around it.
struct MessageRow {
  enum class Kind { bubble, system, hidden };
  Kind kind = Kind::bubble;
  // "chat-msg-" / "chat-msg-local-" and the id for bubbles, "chat-system-" / "chat-hidden-" otherwise.
  QString key;
  ChatMessage message;
  bool isMine = false;
  bool isLocal = false;
  bool isGroup = false;
  bool firstInRun = true;
  bool lastInRun = true;
  QString senderName;
  std::optional<Receipt> receipt;
  bool offlineFailure = false;
  QString time;
  QString seenBy;
  bool isReply = false;
  QString quoteName;
  QString quoteText;
  bool pinned = false;
  bool mentionsMe = false;
  bool flashed = false;
  bool bigEmoji = false;
  QString text;      // the system or hidden line
  QString dayLabel;  // empty: no day pill above
  int unreadAbove = 0;  // above 0: the unread divider above
  QList<ReactionChip> reactions;
  QList<PollLine> poll;
  TranslatedFace bodyFace;      // the words of a text, or a caption
  TranslatedFace questionFace;  // a poll's question
  ContactFace contact;
  bool pollClosed = false;
  bool canClosePoll = false;  // the viewer may close this open poll
  QList<std::pair<int, int>> mentionRanges;  // start and length in the body, UTF-16
  QList<std::pair<int, int>> linkRanges;
  QStringList mentionIds;  // the member of each mention range ("*" for everyone)
  QStringList linkUrls;    // the address of each link range
  QList<std::pair<int, int>> hitRanges;  // the in-chat search's matches in the body
  QByteArray localImage;  // a picture still on its way
  // While selecting: 0 no mark (the row cannot be picked), 1 an empty mark, 2 a ticked one.
  int selectMark = 0;

  // Hash of what the row paints: the same key and signature draw the same.
  [[nodiscard]] size_t signature() const;
  // The signature worked out once when the list took the row.
  size_t sig = 0;
  // The height last laid out for this signature, at `laidWidth` (-1: none yet): the list view asks
  // every row's size after an insert, and this answers without a lookup.
  mutable int laidHeight = 0;
  mutable int laidWidth = -1;
  mutable double laidPage = -1;
  mutable bool laidRtl = false;
  mutable QString laidLanguage;
};

class MessageListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit MessageListModel(QObject* parent = nullptr);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

  // Rows with the same keys in the same order: only rows that paint differently are announced. Rows
  // added at either end are inserted; anything else starts the list over.
  void setRows(QList<MessageRow> rows);
  // The last row again and new rows after it: a message that joined at the newest end.
  void replaceTail(QList<MessageRow> tail);
  // The rows from `first` on again (same keys) and new rows after them; only those whose look
  // changed are announced, and nothing before `first` is read.
  void replaceFrom(int first, QList<MessageRow> rows);
  [[nodiscard]] const MessageRow& row(int i) const { return rows_[i]; }
  [[nodiscard]] const QList<MessageRow>& rows() const { return rows_; }
  [[nodiscard]] int rowOfKey(const QString& key) const { return byKey_.value(key, -1); }
  // Rows announced as changed by the last setRows (inserted rows not counted); -1 after a reset.
  [[nodiscard]] int lastChanged() const { return lastChanged_; }
  // Whole lists handed over by setRows since the start, for tests that a change went row by row.
  [[nodiscard]] int wholeLists() const { return wholeLists_; }

 private:
  void reindex();
  QList<MessageRow> rows_;
  QList<size_t> signatures_;
  QHash<QString, int> byKey_;
  int lastChanged_ = -1;
  int wholeLists_ = 0;
};

// What taps on a row's parts ask for; the screen wires them.
struct MessageListHooks {
  std::function<void(const MessageRow&)> onRetry;
  std::function<void(const MessageRow&)> onRevealHidden;
  std::function<void(const MessageRow&, const QString& optionId)> onVote;
  std::function<void(const MessageRow&, const QPoint& globalPos)> onMenu;
  std::function<void(const MessageRow&)> onQuote;
  std::function<void(const MessageRow&)> onReactions;
  std::function<void(const MessageRow&)> onSeenBy;
  // A tap anywhere on a row that carries a selection mark.
  std::function<void(const MessageRow&)> onToggleSelect;

  // Photos, videos, voice notes and files: what a tap opens or plays, and what they show beyond
  // the row (the stored picture once loaded, the note's place with the player).
  std::function<void(const MessageRow&)> onMedia;
  std::function<void(const MessageRow&)> onVoice;
  std::function<void(const MessageRow&, double fraction)> onVoiceSeek;
  // The bar dragged along: the share of the note under the pointer, none when the drag ends.
  std::function<void(const MessageRow&, std::optional<double> fraction)> onVoiceDrag;
  std::function<void(const MessageRow&)> onFile;
  std::function<QPixmap(const MessageRow&, QSize box)> pictureOf;
  std::function<VoiceLook(const MessageRow&)> voiceOf;
  // A member's stored photo fitted to a disc of `side`, once loaded; none until then.
  std::function<QPixmap(const QString& path, int side)> photoOf;
  // Taps inside a bubble: a link's address, a member (a mention, the sender's name or avatar), a
  // contact or location card, and the poll's footer.
  std::function<void(const MessageRow&, const QString& url)> onLink;
  std::function<void(const MessageRow&, const QString& memberId)> onPerson;
  std::function<void(const MessageRow&)> onContact;
  std::function<void(const MessageRow&)> onLocation;
  std::function<void(const MessageRow&)> onPollVotes;
  std::function<void(const MessageRow&)> onClosePoll;
  // The line under a translatable text: the text's id (a poll option's is "message:option").
  std::function<void(const MessageRow&, const QString& textId)> onTranslate;
};

class MessageDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  enum class Part {
    none, bubble, quote, pollOption, reactions, failed, hidden, seenBy,
    media, voicePlay, voiceBar, file,
    link, mention, sender, avatar, contact, location, pollVotes, pollClose, linkChip, translate
  };
  struct Hit {
    Part part = Part::none;
    QString optionId;  // the poll option, the link's address, the member's id or the text's id
    double fraction = 0;  // voiceBar: the share of the note under the tap
  };

  explicit MessageDelegate(QAbstractItemView* view);
  void setHooks(MessageListHooks hooks) { hooks_ = std::move(hooks); }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  [[nodiscard]] Hit hitAt(const QModelIndex& index, const QPoint& pos) const;
  // The bubble's box in view coordinates; empty for rows without one.
  [[nodiscard]] QRect bubbleRect(const QModelIndex& index) const;
  // The share of a voice note under `x` (view coordinates), held to its bar; none for other rows.
  [[nodiscard]] std::optional<double> voiceFractionAtX(const QModelIndex& index, double x) const;
  // The text's last line and the time beside or under it, in view coordinates (empty when absent).
  [[nodiscard]] std::pair<QRectF, QRectF> lastLineAndTime(const QModelIndex& index) const;
  // Layouts made since the start, for tests of the cache.
  [[nodiscard]] int layoutsMade() const { return made_; }
  // The page column a row of `width` is laid out in: the pane's readable width within it.
  [[nodiscard]] double pageFor(int width) const;
  // The row's height laid out now, past every kept layout: for checks that what the list keeps is
  // what it would lay out today.
  [[nodiscard]] int measureAfresh(const QModelIndex& index) const;
  [[nodiscard]] const MessageListHooks& hooks() const { return hooks_; }
  // A row moved sideways by a swipe to reply (points, positive to the right), the arrow behind it.
  void setShift(const QString& key, double dx) {
    shiftKey_ = key;
    shift_ = dx;
  }

  // The row whose bubble the actions overlay has lifted: the list leaves its place empty.
  void setLifted(const QString& key) { liftedKey_ = key; }
  [[nodiscard]] const QString& lifted() const { return liftedKey_; }
  // The bubble of a row drawn alone (tail, shadow and reactions with it) and where the picture's
  // top left stands from the bubble's.
  [[nodiscard]] std::pair<QPixmap, QPointF> bubblePicture(const QModelIndex& index) const;
  // The same bubble painted onto `p`, the picture's top left at its origin.
  void paintBubble(QPainter& p, const QModelIndex& index) const;

  struct Layout;
  // A row painted once for its look, width, direction and language, with what it shows beyond its
  // look, and the words painted into it.
  struct RowPicture {
    QPixmap pixmap;
    QSize size;
    qint64 stored = 0;
    VoiceLook voice;
    QStringList texts;
  };
  // Row pictures painted since the start, for tests that a changed row is painted anew.
  [[nodiscard]] int picturesMade() const { return pictured_; }

 private:
  void paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  [[nodiscard]] QRectF bubblePictureBox(const QModelIndex& index) const;
  void keepPicture(const std::shared_ptr<const Layout>& layout) const;
  struct Kept {
    std::weak_ptr<const Layout> layout;
    qint64 bytes = 0;
  };
  mutable std::deque<Kept> kept_;
  mutable qint64 keptBytes_ = 0;
  mutable int pictured_ = 0;
  QString liftedKey_;
  mutable bool bubbleOnly_ = false;
  QString shiftKey_;
  double shift_ = 0;
  // `fresh`: laid out anew and not kept.
  [[nodiscard]] std::shared_ptr<const Layout> layoutOf(const MessageRow& row, int width, bool fresh = false) const;
  [[nodiscard]] static Hit contentHit(const MessageRow& r, const QRectF& content, const QPointF& at, bool rtl);
  [[nodiscard]] int rowWidth() const;
  // The tappable part inside a bubble under `at` (row coordinates): a link, a member, a card.
  [[nodiscard]] Hit partInside(const MessageRow& r, const Layout& L, bool rtl, const QPointF& at) const;
  QAbstractItemView* view_;
  MessageListHooks hooks_;
  mutable QHash<QString, std::shared_ptr<const Layout>> cache_;
  mutable int made_ = 0;
};

// The list view: keeps the newest end in view while it is there, and tells when the top is near.
// Rows stand one under the other at the viewport's width; their tops are kept as running sums, so a
// message that joins at the end costs its own row, not a pass over the whole conversation.
class MessageListView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit MessageListView(QWidget* parent = nullptr);
  [[nodiscard]] MessageListModel* messageModel() const { return model_; }
  [[nodiscard]] MessageDelegate* messageDelegate() const { return delegate_; }
  // Within 80 of the newest end (or nothing to scroll).
  [[nodiscard]] bool atBottom() const;
  void scrollToNewest();
  // The rows, keeping what is on screen where it is when rows come in above it.
  void setRows(QList<MessageRow> rows);
  // The last row again and new rows after it, without going over the others.
  void replaceTail(QList<MessageRow> tail);
  // The rows from `first` on again and new rows after them, without going over the ones before.
  void replaceFrom(int first, QList<MessageRow> rows);
  std::function<void()> onNearTop;
  // The hover button beside the bubble under the pointer, in view coordinates; empty when none.
  [[nodiscard]] QRect hoverButton() const { return hoverButton_; }
  // Rows whose height was asked since the start, for tests that an arrival measures only its own.
  [[nodiscard]] qint64 rowsMeasured() const { return measured_; }
  // Rows on screen whose kept height is not what they lay out at today's width and page column:
  // for checks after the window changes form.
  [[nodiscard]] QList<int> staleRowsOnScreen() const;

  [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;
  // Every row measured again: a new width, direction or language, or a list started over.
  void doItemsLayout() override;
  void reset() override;

 protected:
  [[nodiscard]] QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  [[nodiscard]] int horizontalOffset() const override { return 0; }
  [[nodiscard]] int verticalOffset() const override;
  [[nodiscard]] bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
  [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
  bool viewportEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Laid out at the viewport's width and page column of now.
  [[nodiscard]] bool laidAsNow() const;
  [[nodiscard]] int heightOf(int row);
  // The running sums again from `row` on, after the heights before it stayed.
  void sumFrom(int row);
  // Repaints what moved or changed from `row` on: the rows below it, none above.
  void updateFrom(int row);
  // The row under `y` in content coordinates (-1: none).
  [[nodiscard]] int rowAtY(int y) const;
  void placeHoverButton(const QPoint& pos);
  // The hover button again where the rows now stand, under the pointer's last place in the view.
  void replaceHoverButton();
  // The voice note's bar the pointer went down on: dragged along, it scrubs the note, and the note
  // seeks to where it is let go.
  struct Scrub {
    QString key;
    double fraction = 0;
    bool dragged = false;
  };
  [[nodiscard]] std::optional<double> scrubFractionAt(const Scrub& scrub, const QPoint& pos) const;
  // The row the pointer went down on, where it stood in the view and the scroll value then: a row
  // that changes under the tap (a first vote adds the poll's footer) leaves it where it was, until
  // the member scrolls, the pointer leaves or a new message comes in at the end.
  struct Held {
    QString key;
    int top = 0;
    int value = 0;
  };
  std::optional<Held> held_;
  // Puts the held row back where it stood; false when nothing is held any more.
  bool keepHeld(const QString& newestBefore);
  // Where the list stands against its newest end, taken before its rows change.
  struct EndPlace {
    bool atEnd;
    bool near;
    int fromEnd;
  };
  [[nodiscard]] EndPlace endPlace() const;
  // Near the end: to the end when the list stood there or a new message came, else the same distance from it.
  void followOrKeep(const QString& newestBefore, const EndPlace& place);
  [[nodiscard]] QString newestKey() const;
  std::optional<Scrub> scrub_;
  QRect hoverButton_;
  QString hoverKey_;
  std::optional<QPoint> pointer_;  // where the pointer last moved in the view, while it is over it
  MessageListModel* model_;
  MessageDelegate* delegate_;
  std::vector<int> heights_;
  std::vector<int> tops_{0};  // tops_[i]: where row i starts; the last: the whole height
  int laidWidth_ = -1;
  double laidPage_ = -1;
  bool layingOut_ = false;
  bool relayoutQueued_ = false;
  qint64 measured_ = 0;
};

}  // namespace app
