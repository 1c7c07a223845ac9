#pragma once
// One open conversation: its messages from the device copy, the server and the live channel, drawn
// as a painted list; the header with the chat's name; the composer that hands messages to the send
// queue. The screen owns its live channel, timers and subscriptions and lets them go when it closes;
// it shares the send queue and the providers with the rest of the app.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/domain/chat/logic/chat_search.h"
#include "app/core/live/live_feed.h"
#include "app/core/media/picked_photo.h"
#include "app/features/chat/logic/chat_targets.h"
#include "app/features/chat/logic/contact_picker.h"
#include "app/features/chat/logic/conversation_state.h"
#include "app/features/chat/logic/forward_batch.h"
#include "app/features/chat/logic/media_to_send.h"
#include "app/features/chat/ui/conversation/message_actions.h"
#include "app/features/chat/ui/conversation/message_list.h"
#include "app/features/chat/ui/conversation/pinned_strip.h"
#include "app/features/chat/ui/conversation/swipe_to_reply.h"
#include "platform/device/device.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;
class QLineEdit;
class QStackedLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class BubbleMedia;
class ChatComposer;
class InkPillButton;
class MentionJumpButton;
class RecordingBar;
class VoiceRecorder;
class Coalesced;
class MentionOverlay;
class StyledText;

class ChannelScreen : public QWidget {
  Q_OBJECT
 public:
  // Where the conversation hands over to the other chat screens; the app sets them. By default
  // channel info and another chat open nothing.
  static inline std::function<void(QWidget* from, const QString& chatId)> openInfoHook;
  static inline std::function<void(QWidget* from, const QString& chatId)> openChatHook;
  // What the attach button picks; by default a photo from the device's files.
  static inline std::function<QCoro::Task<std::optional<PickedPhoto>>(QWidget* from)> pickMediaHook;
  // The "File" attachment's picker: one file of any type, none when cancelled. By default the device's.
  static inline std::function<QCoro::Task<std::optional<pobi::PickedFile>>()> chatFilePicker;
  // The "Contact" attachment's picker; none here: this build has no address book.
  static inline std::function<QCoro::Task<std::optional<PhoneContact>>()> pickContactHook;
  // How a link in a bubble is opened; answers whether it was. By default the system browser.
  static std::function<QCoro::Task<bool>(QUrl)> chatUrlOpener;

  ChannelScreen(pobi::ProviderContainer& c, QString chatId, bool live = true, QWidget* parent = nullptr);
  ~ChannelScreen() override;

  [[nodiscard]] const QString& chatId() const { return chatId_; }
  [[nodiscard]] const ConversationState& conversation() const { return s_; }
  [[nodiscard]] MessageListView* list() const { return list_; }
  // The photo, voice and file bubbles' pictures, player and openers.
  [[nodiscard]] BubbleMedia* bubbleMedia() const { return media_; }
  [[nodiscard]] TranslatedTexts* translations() const { return translations_.get(); }
  [[nodiscard]] ChatComposer* composer() const { return composer_; }
  [[nodiscard]] bool seeded() const { return seeded_; }
  [[nodiscard]] const std::optional<ChatMessage>& replyTo() const { return replyTo_; }

  // Sends the composer's text: trimmed, nothing when empty, refused with a toast above 4000 code points.
  void send();
  // The message the next send answers; none clears it.
  void setReplyTo(std::optional<ChatMessage> message);
  // Queues one message of any kind; false when no member is signed in.
  bool post(const QString& body, MessageKind kind = MessageKind::text, QJsonObject payload = {},
            std::optional<QByteArray> bytes = {}, std::optional<QString> fileName = {},
            std::optional<QString> mimeType = {});
  // A photo or prepared video, with an optional caption, through the send queue.
  bool sendMedia(PickedPhoto picked, const QString& caption = {});
  // A file from the device goes out as a file message when the chat's rules take it.
  void attachFile(const QString& path);
  // In-chat search (Ctrl+F): local matches at once, the server's after a pause, newest first.
  void openSearch();
  void closeSearch();
  [[nodiscard]] bool searching() const { return searching_; }
  [[nodiscard]] const QList<SearchHit>& hits() const { return hits_; }
  [[nodiscard]] int hitIndex() const { return hitIndex_; }
  QCoro::Task<void> goToHit(int index);
  // Scrolls to a loaded message and outlines it for a moment; false when it is not in the list.
  bool jumpTo(const QString& messageId);
  // Loads every message from `at` up to the oldest loaded one; false when that fails.
  QCoro::Task<bool> loadBackTo(pobi::Instant at);
  // Loads the page before the oldest loaded message.
  QCoro::Task<void> loadEarlier();
  // Opens a bubble's http or https link; says so when that fails.
  QCoro::Task<void> openLink(QString url);
  // The poll's actions: my vote taken back, and closing it after asking.
  QCoro::Task<void> unvote(ChatMessage poll);
  QCoro::Task<void> askClosePoll(ChatMessage poll);
  // A failed message that never left the device, removed after asking.
  QCoro::Task<void> dropOutgoing(QString id);
  // Reaches a message that may not be loaded yet, loading back to it; false when it is too far.
  QCoro::Task<bool> reachMessage(QString id);
  // The newest page again, longer by the live inserts since the last one.
  QCoro::Task<void> refreshLatest();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  [[nodiscard]] std::optional<OutgoingMessage> enqueue(const QString& body, MessageKind kind, QJsonObject payload);
  void hand(const OutgoingMessage& entry);
  QCoro::Task<void> attach();
  void onSearchText();
  QCoro::Task<void> searchServer(QString query, int generation);
  void refreshSearchFoot();
  void render();
  void seedFrom(const pobi::AsyncValue<QList<ChatMessage>>& page);
  void mergePage(const QList<ChatMessage>& newestFirst);
  void upsert(const ChatMessage& message, bool fromPeer);
  void refreshRows();
  // The rows of the visible run from `from` on (the run's neighbours still count).
  [[nodiscard]] QList<MessageRow> buildRows(qsizetype from = 0);
  // A message that joined at the newest end: only it, the row before it and my rows whose ticks its
  // sender's read mark moved are drawn again.
  void refreshTail(const UpsertEffects& fx);
  void subscribe();
  void resubscribe();
  void markReadIfSeen();
  // Arrivals ask for the mark here: it goes out once per turn of the event loop, after the burst.
  void markReadSoon();
  QCoro::Task<void> markReadOnce(bool retry);
  QCoro::Task<void> fetchFarOriginals();
  void persist();
  void showMenu(const MessageRow& row, const QPoint& globalPos);
  // The taps inside bubbles: links, members, cards, reactions and the poll's footer.
  void wireBubbleTaps();
  QCoro::Task<void> openContact(ChatMessage message);
  QCoro::Task<void> showReactors(ChatMessage message);
  QCoro::Task<void> showPollVotes(ChatMessage poll);
  QCoro::Task<void> closePollNow(ChatMessage poll);
  // The actions overlay over a bubble laid out in the list, which stays hidden there while it shows.
  QCoro::Task<void> liftActions(ChatMessage message, QModelIndex index, MessageActionsOffer offer);
  [[nodiscard]] int rowOf(const QString& key) const;
  // The plain menu when the message has no bubble on screen to lift.
  QCoro::Task<void> plainActions(ChatMessage message, MessageActionsOffer offer);
 public:
  // The actions card of a row (right click, the hover button).
  void openActions(const MessageRow& row, const QPoint& globalPos) { showMenu(row, globalPos); }
 private:
  void act(const ChatMessage& message, MessageAction action);
 public:
  // The member's reaction: the same emoji again takes it back. Shown at once, undone on failure.
  QCoro::Task<void> react(ChatMessage message, QString emoji);
 private:
  QCoro::Task<void> vote(ChatMessage poll, QString optionId);
  QCoro::Task<void> deleteForEveryone(ChatMessage message);
  QCoro::Task<void> hideForMe(ChatMessage message);
  [[nodiscard]] QString myId() const;
  [[nodiscard]] QList<Profile> membersNow() const;
  [[nodiscard]] bool isDmNow() const;
  [[nodiscard]] std::optional<ChannelSummary> summaryNow() const;
  [[nodiscard]] bool cannotPostNow() const;

  // What a row shows of its message alone, worked out once per message: rebuilding the rows of a
  // long chat for each arrival must not read every text again.
  struct Derived {
    QString body;
    pobi::Instant at;
    QString dayKey;
    QString dayLabel;
    QString time;
    QList<std::pair<int, int>> mentions;
    QList<std::pair<int, int>> links;
    QStringList mentionIds;
    QStringList linkUrls;
    bool bigEmoji = false;
  };
  QHash<QString, Derived> derived_;
  QString derivedFor_;  // the day, zone and members the cache was made for
  // What the rows were last drawn from out of the providers and the state that render feeds: the
  // chat list refreshes on every message and read, and a render for that alone keeps the rows.
  struct RowInputs {
    QList<ChatMessage> messages;
    ReadMap reads;
    ReadMap delivered;
    QSet<QString> hidden;
    QList<ChatPollVote> votes;
    QSet<QString> hiddenSenders;
    QStringList memberIds;
    QList<ChatPin> pins;
    QList<OutgoingMessage> outbox;
    QString people;  // each member's id and the names the rows show
    bool isGroup = true;
    QString me;  // my id, my zone and the language
    QString powers;  // the chat's kind, my role and my admin mark: who may close a poll
  };
  [[nodiscard]] RowInputs rowInputsNow() const;
  [[nodiscard]] static bool sameRowInputs(const RowInputs& a, const RowInputs& b);
  std::optional<RowInputs> drawnFrom_;

  pobi::ProviderContainer& c_;
  QString chatId_;
  bool live_;
  ConversationState s_;
  bool seeded_ = false;
  bool showingSavedCopy_ = false;
  QList<ChatMessage> lastPage_;
  bool hasLastPage_ = false;
  QList<ChatPollVote> votesRead_;  // the votes provider's list last taken in
  std::optional<ChatMessage> replyTo_;
  QSet<QString> revealedHidden_;
  bool markReadPending_ = false;
  bool markReadArmed_ = false;
  bool farLoading_ = false;
  int refreshAttempt_ = 0;
  int landedListener_ = -1;
  std::shared_ptr<LiveChannel> channel_;
  std::unique_ptr<Coalesced> markRead_;
  std::vector<pobi::Subscription> warmSubs_;
  QTimer resubscribeTimer_;
  QTimer refreshRetry_;
  QTimer persistTimer_;
  QTimer rowsTimer_;

  bool searching_ = false;
  bool jumping_ = false;
  QList<SearchHit> hits_;
  int hitIndex_ = 0;
  int searchGen_ = 0;
  QTimer searchDebounce_;
  std::optional<QString> flashId_;
  QTimer flashTimer_;
  QWidget* searchRow_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  QWidget* searchFoot_ = nullptr;
  StyledText* searchCount_ = nullptr;
  QWidget* olderButton_ = nullptr;
  QWidget* newerButton_ = nullptr;

  void showHeaderAvatar(const std::optional<ChannelSummary>& summary, const Profile* partner, bool online, bool former);
  QWidget* avatarSlot_ = nullptr;
  QPixmap wallpaper_;  // the canvas at the screen's size
  QString avatarFor_;  // what the avatar shows now
  pobi::WatchScope* watch_ = nullptr;
  bool openingDm_ = false;  // a contact card is opening its direct chat
  bool listedBefore_ = false;  // the chat list last held this chat
  bool chatGone_ = false;      // it held it and then did not
  bool leaving_ = false;
  bool unreadRevealed_ = false;  // the unread divider has been brought into view
  void revealUnread();
  void noticeChatGone(bool listed);
  void leaveScreen();
  QList<ChatPin> savedPins_;  // the device's copy, shown until the server's pins arrive
  QString savedPinsKey_;      // what was last written to that copy
  [[nodiscard]] QStringList pinnedIds() const;
  QWidget* header_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* caption_ = nullptr;
  QStackedLayout* area_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* empty_ = nullptr;
  void showEmptyCard(const std::optional<ChannelSummary>& summary, const Profile* partner, bool hello);
  QPointer<QWidget> emptyCard_;
  QString emptyFor_;  // what the empty card shows now
  MessageListView* list_ = nullptr;
  BubbleMedia* media_ = nullptr;
  // The translatable texts of the bubbles, and the polls whose question shows its translation (their
  // options follow it).
  std::unique_ptr<TranslatedTexts> translations_;
  QSet<QString> translatedPolls_;
  QStackedLayout* foot_ = nullptr;
  ChatComposer* composer_ = nullptr;
  StyledText* notice_ = nullptr;

  // Pins, receipts, reports and hidden senders.
 public:
  [[nodiscard]] PinnedStrip* pinStrip() const { return pinStrip_; }
  // The pins shown: those of a pin or unpin that is settling, else the server's; newest first.
  [[nodiscard]] QList<ChatPin> pinsNow() const;
  // Pins the message for `hours` (0: until unpinned), first unpinning the oldest when three stand.
  QCoro::Task<void> pinMessage(ChatMessage message, int hours);
  QCoro::Task<void> unpinMessage(ChatMessage message);
  // Who has seen one of my messages, in its sheet.
  QCoro::Task<void> showReceipts(ChatMessage message);
  QCoro::Task<void> sendReport(QString messageId, QString reason);
  QCoro::Task<void> hideSender(ChatMessage message);

 private:
  QCoro::Task<void> askPin(ChatMessage message);
  QCoro::Task<void> askReport(ChatMessage message);
  QCoro::Task<void> askDelete(ChatMessage message);
  QCoro::Task<void> confirmDelete(ChatMessage message, bool forEveryone);
  // Shows `next` at once and runs `write`; a failed write puts back the pins shown before.
  QCoro::Task<void> writePins(QList<ChatPin> next, std::function<QCoro::Task<void>()> write, QString failed);
  // `pins` none: the server's.
  void showPins(std::optional<QList<ChatPin>> pins);
  QCoro::Task<void> settlePins();
  void onPinsFailed(std::exception_ptr failure, const QString& fallback);
  [[nodiscard]] QList<PinnedMessage> shownPins() const;
  void refreshPinStrip();
  std::optional<QList<ChatPin>> localPins_;
  int pinIndex_ = 0;
  PinnedStrip* pinStrip_ = nullptr;

  // Selection and forwarding.
 public:
  static constexpr int kMaxSelected = 30;
  [[nodiscard]] bool selecting() const { return selected_.has_value(); }
  // The selected messages the screen knows and may forward, oldest first.
  [[nodiscard]] QList<ChatMessage> selectedNow() const;
  void startSelecting(const ChatMessage& message);
  // Up to thirty; taking away the last one ends the selection.
  void toggleSelected(const ChatMessage& message);
  void endSelecting();
  // Asks for the destinations, then copies the messages into each of them at once.
  QCoro::Task<void> forwardMany(QList<ChatMessage> messages);

 private:
  using Target = ChatTarget<ChannelSummary>;
  void buildSelectionChrome();
  void applySelection();
  [[nodiscard]] std::optional<ChatMessage> messageById(const QString& id) const;
  QCoro::Task<std::optional<QList<Target>>> pickForwardTargets(std::function<void()> retry);
  QCoro::Task<void> sendForwards(QList<ForwardJob<ChatMessage>> jobs);
  std::optional<QSet<QString>> selected_;
  bool forwardPicking_ = false;
  QWidget* selectHeader_ = nullptr;
  StyledText* selectTitle_ = nullptr;
  QWidget* selectFoot_ = nullptr;
  InkPillButton* forwardButton_ = nullptr;

  // Swipe to reply.
 public:
  [[nodiscard]] SwipeToReply* swipe() const { return swipe_; }

 private:
  SwipeToReply* swipe_ = nullptr;

  // The jump to the next unseen mention and the date wheels.
 public:
  [[nodiscard]] int mentionsShown() const;
  QCoro::Task<void> jumpToMention();
  QCoro::Task<void> openWheels();
  void closeWheels();
  [[nodiscard]] bool wheelsOpen() const { return wheelsOpen_; }
  // The first day the wheels offer: the oldest message's day in my zone, never after today.
  [[nodiscard]] QDate wheelFirst() const;
  [[nodiscard]] QDate today() const;
  QCoro::Task<void> goToDate(QDate date);

 private:
  void buildJumpChrome();
  void refreshMentionButton();
  void dropSeenMentions();
  [[nodiscard]] QString zone() const;
  // Loads earlier pages, up to twenty, until the message is in the run; false when it is not.
  QCoro::Task<bool> reachBackTo(QString messageId);
  MentionJumpButton* mentionButton_ = nullptr;
  QWidget* wheelsPanel_ = nullptr;
  QWidget* wheelsButton_ = nullptr;
  std::optional<pobi::Instant> oldestAt_;
  QDate wheelDate_;
  bool wheelsOpen_ = false;

  // The floating day pill.
 public:
  // Runs on every scroll; only the member's own scrolling (`byMember`) shows the pill.
  void trackFloatDay(bool byMember);
  [[nodiscard]] bool floatDayShown() const { return floatDayShown_; }
  [[nodiscard]] const QString& floatDay() const { return floatDayText_; }

 private:
  void buildFloatDay();
  void showFloatDay(const QString& label, bool shown);
  void placeFloatDay();
  QWidget* floatDay_ = nullptr;
  StyledText* floatDayLabel_ = nullptr;
  QGraphicsOpacityEffect* floatFx_ = nullptr;
  QTimer floatDayTimer_;
  QString floatDayText_;
  bool floatDayShown_ = false;
  QElapsedTimer memberScroll_;

  // Voice notes.
 public:
  [[nodiscard]] bool recording() const { return recording_; }
  [[nodiscard]] int recordElapsed() const { return recordElapsed_; }
  QCoro::Task<void> startRecording();
  // Stops the recording and sends it, or throws it away.
  QCoro::Task<void> finishRecording(bool send);
  // Asks first from two seconds on.
  QCoro::Task<void> cancelRecording();
  static constexpr int kRecordMaxSeconds = 300;

 private:
  void buildVoiceChrome();
  void recordTick();
  QCoro::Task<void> postVoiceFile(QString path, int seconds);
  // Going back while recording stops the recording and asks whether to send it; then the screen goes.
  QCoro::Task<bool> leaveWhileRecording();
  [[nodiscard]] std::shared_ptr<VoiceRecorder> recorder();
  std::shared_ptr<VoiceRecorder> recorder_;
  bool recording_ = false;
  int recordElapsed_ = 0;
  QTimer recordTicker_;
  RecordingBar* recordingBar_ = nullptr;
  // The attach button's choices.
  QCoro::Task<void> pickGallery();
  QCoro::Task<void> pickCamera();
  QCoro::Task<void> pickFile();
  // Files dropped on the conversation: photos and videos through the media send sheet, the rest as files.
  QCoro::Task<void> dropFiles(QStringList paths);
  QCoro::Task<void> shareLocation();
  QCoro::Task<void> shareContact();
  // A member of the organisation as a contact card.
  QCoro::Task<void> shareMemberContact();
  QCoro::Task<void> createPoll();
  // The media send sheet, then what it confirms goes out in its order.
  QCoro::Task<void> confirmAndSend(QList<MediaToSend> items);
  MentionOverlay* mentions_ = nullptr;
  bool reactionSheetOpen_ = false;
 public:
  [[nodiscard]] MentionOverlay* mentionOverlay() const { return mentions_; }
  // The emoji sheet for a message (one at a time): the pick is remembered as recent and sent as my
  // reaction.
  QCoro::Task<void> moreReactions(ChatMessage message);
};

}  // namespace app
