/*
 * Shows one chat's conversation and runs what can be done in it: sending, searching, reacting,
 * voting, pinning, reporting and deleting. The constructor builds the widgets, and render() then
 * runs whenever a watched provider changes, folding what it read into the conversation state s_.
 * Live rows, messages landed from the outbox and fetched pages change the same state, after which
 * refreshRows() arms a zero timer that turns it into list rows through buildRows(). Rows are drawn
 * only once seedFrom() has put a first page or the device copy in place. The coroutines hold a
 * QPointer to the screen and test it after a wait before touching members, because the screen may
 * close while they are suspended.
 */
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/features/chat/ui/chat_empty_card.h"
#include "app/features/chat/ui/conversation/bubble_media.h"
#include "app/features/chat/ui/conversation/chat_canvas.h"
#include "app/features/chat/ui/conversation/chat_composer.h"
#include "app/features/chat/ui/conversation/mention_picker.h"
#include "app/features/chat/ui/conversation/message_actions.h"
#include "app/features/chat/ui/conversation/message_actions_overlay.h"
#include "app/features/chat/ui/conversation/receipts_sheet.h"
#include "app/features/chat/ui/conversation/recording_bar.h"
#include "app/features/chat/ui/conversation/translated_text.h"
#include "app/features/chat/ui/group_avatar.h"
#include "app/features/chat/ui/presence_widgets.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/coalesced.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/domain/chat/logic/page_merge.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/realtime_log.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/media/viewer_rules.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/room_at_end.h"
#include "app/core/util/uuid.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/logic/big_emoji.h"
#include "app/features/chat/logic/chat_day.h"
#include "app/features/chat/logic/file_rules.h"
#include "app/features/chat/logic/kind_text.h"
#include "app/features/chat/logic/links.h"
#include "app/features/chat/logic/mentions.h"
#include "app/features/chat/logic/read_rules.h"
#include "app/features/chat/logic/send_rules.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

namespace screen_look {

// Five minutes in microseconds. Two messages of one sender stay in one run up to and including
// this gap: 10:00:00 and 10:05:00 belong together, while 10:00:00 and 10:05:01 do not, since
// buildRows() compares with a strict greater-than.
constexpr qint64 kRunGapMicros = 300'000'000;

bool isSystem(const ChatMessage& m) { return m.systemKind().has_value(); }

// The neighbour one step away, skipping at most one system line.
const ChatMessage* neighbour(const QList<ChatMessage>& run, qsizetype i, int step) {
  // For a run of A, a system line and B, asking from B with step -1 first lands on the system line
  // and then moves on to A. With two system lines in a row the second one is returned as it is.
  // The pointer leads into run, so it holds only as long as that list is not changed.
  qsizetype j = i + step;
  if (j < 0 || j >= run.size()) return nullptr;
  if (isSystem(run[j])) j += step;
  if (j < 0 || j >= run.size()) return nullptr;
  return &run[j];
}

// mergeReads() joins maps of the ReadMap type, so the provider's hash is copied over entry by
// entry before render() merges it.
ReadMap readMapOf(const QHash<QString, pobi::Instant>& hash) {
  ReadMap out;
  for (auto it = hash.cbegin(); it != hash.cend(); ++it) out.insert(it.key(), it.value());
  return out;
}

// The button keeps a 44 by 44 tap area whatever the glyph's size. The key becomes the object name,
// by which render() later finds the info button again to change its tooltip. The button is made
// without a parent; the layout it is added to gives it one.
PressFeedback* headerButton(LumoGlyph glyph, double size, const QString& key, UiWords tip,
                            std::function<void()> onTap) {
  auto* b = new PressFeedback(new LumoIcon(glyph, size, AppTheme::colors().inkText), PressKind::pill);
  b->setObjectName(key);
  nameWith(b, std::move(tip), true);
  b->setFixedSize(44, 44);
  b->setOnTap(std::move(onTap));
  return b;
}

}  // namespace screen_look
using namespace screen_look;

namespace {

// Outlives the screen: takes all it needs by value; a failure is left to the next open.
QCoro::Task<void> sendMarkRead(std::shared_ptr<const ChatRepository> repo, QString chatId) {
  try {
    // The coroutine's own copies of repo and chatId live in its frame, so the repository stays
    // alive until the write ends, although the destructor that started it has long returned.
    co_await repo->markRead(chatId);
  } catch (...) {
  }
}

}  // namespace

// Builds the widgets first and only then starts watching, because rebuildNow() calls render() at
// once and render() reaches into the header, the area, the foot and the mention overlay. Saved
// pins, the outbox listener and the unread count are also set up before that first render. With
// live false no live channel is opened, and resubscribe() does nothing either.
ChannelScreen::ChannelScreen(pobi::ProviderContainer& c, QString chatId, bool live, QWidget* parent)
    : QWidget(parent), c_(c), chatId_(std::move(chatId)), live_(live) {
  setObjectName(QStringLiteral("chat-screen"));
  setAcceptDrops(true);
  // The canvas covers every pixel: what stands behind the screen is not painted under the list's
  // every scroll.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const AppLocalizations& t = uiTexts(this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The header: back, the chat's name, search and info.
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("chat-header"));
  header_->setFixedHeight(60);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(2, 0, 6, 0);
  hl->setSpacing(0);
  // The callbacks below are stored in child widgets, timers and helpers. They capture this guarded
  // pointer, which turns null when the screen is destroyed, and each tests it before use.
  QPointer<ChannelScreen> self(this);
  hl->addWidget(headerButton(LumoGlyph::back, 22, QStringLiteral("chat-back"), &AppLocalizations::commonBack, [self] {
    if (!self) return;
    if (auto* nav = pobi::Navigator::maybeOf(self)) [[maybe_unused]] auto popping = nav->maybePop();
  }));
  auto* titles = new QWidget;
  auto* tl = new QVBoxLayout(titles);
  tl->setContentsMargins(8, 0, 8, 0);
  tl->setSpacing(0);
  title_ = new StyledText(t.chatTitle(), [] { return AppType::style(600, 17, AppTheme::colors().inkText, 1.25, -0.17); });
  title_->setObjectName(QStringLiteral("chat-title"));
  title_->setShrinkToFit(true);
  caption_ = new StyledText({}, [] { return AppType::style(400, 12.5, QColor(112, 112, 106), 1.25); });
  caption_->setObjectName(QStringLiteral("chat-appbar-caption"));
  caption_->setShrinkToFit(true);
  // Stays hidden until render() has a presence line for the other person of a direct chat. Groups
  // have no caption.
  caption_->hide();
  tl->addStretch(1);
  tl->addWidget(title_);
  tl->addWidget(caption_);
  tl->addStretch(1);
  // The chat's face before its name, once the chat list has told what the chat is.
  auto* titleRow = new QWidget;
  auto* trl = new QHBoxLayout(titleRow);
  trl->setContentsMargins(4, 0, 0, 0);
  trl->setSpacing(12);
  avatarSlot_ = new QWidget;
  avatarSlot_->setObjectName(QStringLiteral("chat-appbar-avatar"));
  avatarSlot_->setFixedSize(40, 40);
  // The slot keeps this one layout for its whole life; showHeaderAvatar() empties and refills it.
  new QHBoxLayout(avatarSlot_);
  avatarSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  avatarSlot_->hide();
  trl->addWidget(avatarSlot_);
  // Replaces the 8 pixel left margin set above: now that the avatar stands before the titles, the
  // row's own margin of 4 and its spacing of 12 set the distance.
  tl->setContentsMargins(0, 0, 8, 0);
  trl->addWidget(titles, 1);
  auto* titleTap = new PressFeedback(titleRow, PressKind::pill);
  titleTap->setObjectName(QStringLiteral("chat-open-info"));
  titleTap->setBorderRadius(12);
  titleTap->setOnTap([self] {
    if (self && openInfoHook) openInfoHook(self, self->chatId_);
  });
  hl->addWidget(titleTap, 1);
  hl->addWidget(headerButton(LumoGlyph::search, 21, QStringLiteral("chat-search-button"), &AppLocalizations::clockSearchOpen, [self] {
    if (self) self->openSearch();
  }));
  hl->addWidget(headerButton(LumoGlyph::info, 22, QStringLiteral("chat-info-button"), &AppLocalizations::chatGroupInfo, [self] {
    if (self && openInfoHook) openInfoHook(self, self->chatId_);
  }));
  root->addWidget(header_);

  // The search row stands in for the header while searching.
  searchRow_ = new QWidget;
  searchRow_->setObjectName(QStringLiteral("chat-search-row"));
  searchRow_->setFixedHeight(60);
  auto* sl = new QHBoxLayout(searchRow_);
  sl->setContentsMargins(12, 8, 6, 8);
  sl->setSpacing(8);
  searchField_ = new QLineEdit;
  searchField_->setObjectName(QStringLiteral("chat-search-field"));
  searchField_->setPlaceholderText(t.clockSearchOpen());
  searchField_->setClearButtonEnabled(true);
  searchField_->setFont(fieldFont(AppType::style(400, 15)));
  searchField_->setMinimumHeight(40);
  searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid rgb(169,120,58); "
                                             "border-radius: 20px; padding: 0 14px; }"));
  // Lets eventFilter() take Escape and Enter from the field before the line edit handles them.
  searchField_->installEventFilter(this);
  alignByLayout(searchField_);
  sl->addWidget(searchField_, 1);
  auto* cancel = new PressFeedback(new StyledText(t.commonCancel(), [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); }),
                                   PressKind::pill);
  cancel->setObjectName(QStringLiteral("chat-search-cancel"));
  cancel->setOnTap([self] {
    if (self) self->closeSearch();
  });
  sl->addWidget(cancel, 0, Qt::AlignVCenter);
  searchRow_->hide();
  root->addWidget(searchRow_);
  // The pinned strip: a tap shows the pin and moves on to the next, a hold opens its actions.
  pinStrip_ = new PinnedStrip({.onTap = [self] {
                                 if (!self) return;
                                 const QList<PinnedMessage> pins = self->shownPins();
                                 if (pins.isEmpty()) return;
                                 // Pins can disappear between taps, so the index is clamped first.
                                 // With three pins and index 2, the tap goes to the third and the
                                 // next index is (2 + 1) % 3 = 0. If only two pins are left while
                                 // the index is still 2, it clamps to 1 and the next is again 0.
                                 const int shown = std::clamp(self->pinIndex_, 0, int(pins.size()) - 1);
                                 const QString target = pins[shown].message.id;
                                 self->pinIndex_ = (shown + 1) % int(pins.size());
                                 self->refreshPinStrip();
                                 [[maybe_unused]] auto going = self->reachMessage(target);
                               },
                               .onHold = [self] {
                                 if (!self) return;
                                 const QList<PinnedMessage> pins = self->shownPins();
                                 if (pins.isEmpty()) return;
                                 // Only the message is filled in. showMenu() reads nothing else of
                                 // the row but its kind and whether it is local, and both keep
                                 // their defaults here.
                                 MessageRow row;
                                 row.message = pins[std::clamp(self->pinIndex_, 0, int(pins.size()) - 1)].message;
                                 self->showMenu(row, self->pinStrip_->mapToGlobal(QPoint(24, self->pinStrip_->height())));
                               }});
  pinStrip_->hide();
  root->addWidget(pinStrip_);
  // Fires for clear() as well as for typing. closeSearch() relies on onSearchText() returning at
  // once when searching_ is already false.
  connect(searchField_, &QLineEdit::textChanged, this, [this] { onSearchText(); });
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] { openSearch(); });
  searchDebounce_.setSingleShot(true);
  searchDebounce_.setInterval(300);
  flashTimer_.setSingleShot(true);
  flashTimer_.setInterval(1200);
  // Ends the highlight that jumpTo() put on a message: 1200 ms after the latest jump the id is
  // dropped and the rows are drawn without it.
  connect(&flashTimer_, &QTimer::timeout, this, [this] {
    flashId_.reset();
    refreshRows();
  });

  // The conversation area: the loading view before the first page, the list, or the empty card.
  auto* areaBox = new QWidget;
  area_ = new QStackedLayout(areaBox);
  // The view's callback drops the provider's value so that the first page is read again. render()
  // watches that provider and brings up either the messages or the error.
  loading_ = new AsyncView([self] {
    if (self) self->c_.invalidate(channelMessagesProvider(self->chatId_));
  }, {}, 4);
  area_->addWidget(loading_);
  list_ = new MessageListView;
  // The messages are handed over as a function, not as a list, so the helper sees the run as it
  // stands at the moment it asks, including pages loaded later.
  media_ = new BubbleMedia(
      c_, this, [self] { return self ? self->s_.messages : QList<ChatMessage>{}; },
      [self] {
        if (self) self->list_->viewport()->update();
      });
  list_->onNearTop = [self] {
    if (self && !self->s_.loadingEarlier && !self->s_.reachedStart) [[maybe_unused]] auto loading = self->loadEarlier();
  };
  // Rows still in the outbox accept the retry, where the message id is also the id of the queue
  // entry. Voting is turned away on such rows and on closed polls, and vote() tests closedAt once
  // more for itself.
  list_->messageDelegate()->setHooks({
      .onRetry = [self](const MessageRow& row) {
        if (self && row.isLocal) self->c_.notifier(chatOutboxProvider).retry(row.message.id);
      },
      .onRevealHidden = [self](const MessageRow& row) {
        if (!self) return;
        self->revealedHidden_.insert(row.message.id);
        self->refreshRows();
      },
      .onVote = [self](const MessageRow& row, const QString& optionId) {
        if (self && !row.isLocal && !row.pollClosed) [[maybe_unused]] auto voting = self->vote(row.message, optionId);
      },
      .onMenu = [self](const MessageRow& row, const QPoint& at) {
        if (self) self->showMenu(row, at);
      },
      .onQuote = [self](const MessageRow& row) {
        // jumpTo() finds a message only if it has a row in the list. A quoted original known just
        // from farMessages has none, so the tap ends in the "too far" notice. A hidden original
        // counts as handled, and nothing is said.
        if (self && row.message.replyTo && !self->jumpTo(*row.message.replyTo))
          AppFeedback::info(self, uiTexts(self).chatQuoteTooFar());
      },
      .onReactions = {},
      .onSeenBy = [self](const MessageRow& row) {
        if (self) [[maybe_unused]] auto showing = self->showReceipts(row.message);
      },
      .onToggleSelect = [self](const MessageRow& row) {
        if (self) self->toggleSelected(row.message);
      },
      .onMedia = [self](const MessageRow& row) {
        if (self) [[maybe_unused]] auto opening = self->media_->openMedia(row.message);
      },
      .onVoice = [self](const MessageRow& row) {
        if (self) self->media_->toggleVoice(row.message);
      },
      .onVoiceSeek = [self](const MessageRow& row, double fraction) {
        if (self) self->media_->seekVoice(row.message, scrubPositionAt(fraction, row.message.voiceDurationMs().value_or(0)));
      },
      .onVoiceDrag = [self](const MessageRow& row, std::optional<double> fraction) {
        if (!self) return;
        // A missing duration counts as 0. An empty fraction is passed on as an empty position and
        // not as position 0, so the two stay apart.
        const qint64 duration = row.message.voiceDurationMs().value_or(0);
        self->media_->dragVoice(row.message, fraction ? std::optional(scrubPositionAt(*fraction, duration)) : std::nullopt);
      },
      .onFile = [self](const MessageRow& row) {
        if (self) [[maybe_unused]] auto opening = self->media_->openFile(row.message);
      },
      .pictureOf = [self](const MessageRow& row, QSize box) {
        return self ? self->media_->picture(row.message, box) : QPixmap();
      },
      .voiceOf = [self](const MessageRow& row) { return self ? self->media_->voice(row.message.id) : VoiceLook{}; },
      .photoOf = [self](const QString& path, int side) { return self ? self->media_->photo(path, side) : QPixmap(); },
  });
  // buildRows() asks this helper for the face of each translatable text. When one of them changes,
  // the callback redraws the rows, which ask again.
  translations_ = std::make_unique<TranslatedTexts>(
      c_, [self] { return self ? uiTexts(self).localeName() : QString(); },
      [self] {
        if (self) self->refreshRows();
      });
  wireBubbleTaps();
  area_->addWidget(list_);
  // The empty conversation's card, made again when what it shows changes.
  empty_ = new QWidget;
  empty_->setObjectName(QStringLiteral("chat-empty"));
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(16, 16, 16, 16);
  // The two stretches leave a centre between them: showEmptyCard() inserts the card at index 1,
  // after the first and before the second.
  el->addStretch(1);
  el->addStretch(1);
  area_->addWidget(empty_);
  root->addWidget(areaBox, 1);

  // The foot: the composer, or a notice when this member may not post.
  auto* footBox = new QWidget;
  footBox->setObjectName(QStringLiteral("chat-foot"));
  foot_ = new QStackedLayout(footBox);
  composer_ = new ChatComposer({.onSend = [self] { if (self) self->send(); },
                                .onAttach = [self] { if (self) [[maybe_unused]] auto picking = self->attach(); },
                                .onRecord = [self] { if (self) [[maybe_unused]] auto starting = self->startRecording(); },
                                .onCancelReply = [self] { if (self) self->setReplyTo(std::nullopt); }});
  foot_->addWidget(composer_);
  notice_ = new StyledText({}, [] { return AppType::bodySmall(); });
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setContentsMargins(16, 16, 16, 16);
  foot_->addWidget(notice_);
  searchFoot_ = new QWidget;
  searchFoot_->setObjectName(QStringLiteral("chat-search-foot"));
  auto* fl = new QHBoxLayout(searchFoot_);
  fl->setContentsMargins(16, 8, 8, 8);
  searchCount_ = new StyledText({}, [] { return AppType::style(500, 14, AppTheme::colors().darkGrey); });
  searchCount_->setObjectName(QStringLiteral("chat-search-count"));
  fl->addWidget(searchCount_, 1);
  // Hits are ordered newest first, so a step to an older match adds one to the index and a step to
  // a newer match takes one away. goToHit() ignores an index outside the list.
  auto* older = headerButton(LumoGlyph::chevronUp, 22, QStringLiteral("chat-search-older"), &AppLocalizations::chatSearchOlder, [self] {
    if (self) [[maybe_unused]] auto going = self->goToHit(self->hitIndex_ + 1);
  });
  auto* newer = headerButton(LumoGlyph::chevronDown, 22, QStringLiteral("chat-search-newer"), &AppLocalizations::chatSearchNewer, [self] {
    if (self) [[maybe_unused]] auto going = self->goToHit(self->hitIndex_ - 1);
  });
  olderButton_ = older;
  newerButton_ = newer;
  fl->addWidget(older);
  fl->addWidget(newer);
  foot_->addWidget(searchFoot_);
  root->addWidget(footBox);
  ToastHost::standAbove(footBox);
  mentions_ = new MentionOverlay(composer_->field(), composer_, this);

  // Started with 3000 ms when the live channel reports an error or a timeout.
  resubscribeTimer_.setSingleShot(true);
  connect(&resubscribeTimer_, &QTimer::timeout, this, [this] { resubscribe(); });
  // The wait is given at each start by refreshLatest(), which lengthens it with every failure in a
  // row.
  refreshRetry_.setSingleShot(true);
  connect(&refreshRetry_, &QTimer::timeout, this, [this] { [[maybe_unused]] auto again = refreshLatest(); });
  persistTimer_.setSingleShot(true);
  // persist() restarts this timer, so a burst of changes is written once, 300 ms after the last of
  // them.
  persistTimer_.setInterval(300);
  connect(&persistTimer_, &QTimer::timeout, this, [this] {
    // Only the newest page is kept on the device: the rest of a long run is not copied for it.
    const qsizetype keep = std::min<qsizetype>(s_.messages.size(), kChatPageSize);
    // The run is kept oldest first, while the device copy is newest first, the same order as a
    // server page. Hence the walk from the end; seedFrom() turns the copy round again when it
    // reads it back.
    QList<ChatMessage> newestFirst(s_.messages.crbegin(), s_.messages.crbegin() + keep);
    c_.read(chatRepositoryProvider)->rememberPage(chatId_, newestFirst);
  });
  // Several changes in one turn draw the rows once.
  rowsTimer_.setSingleShot(true);
  rowsTimer_.setInterval(0);
  // The rows must be in the list before revealUnread() runs, because it looks the divider's
  // message up by its row key.
  connect(&rowsTimer_, &QTimer::timeout, this, [this] {
    list_->setRows(buildRows());
    revealUnread();
    refreshPinStrip();
    refreshMentionButton();
  });

  markRead_ = std::make_unique<Coalesced>([self]() -> QCoro::Task<void> {
    if (self) {
      auto once = self->markReadOnce(true);
      co_await std::move(once);
    }
  });

  buildSelectionChrome();
  buildJumpChrome();
  buildVoiceChrome();
  buildFloatDay();
  // The first function decides whether a row may be swiped at all: a landed message bubble that is
  // not deleted, and only while no selection is going on. The second one takes it as the message
  // to reply to.
  swipe_ = new SwipeToReply(
      list_,
      [self](const MessageRow& row) {
        return self && !self->selected_ && row.kind == MessageRow::Kind::bubble && !row.isLocal &&
               !row.message.deletedAt;
      },
      [self](const MessageRow& row) {
        if (self) self->setReplyTo(row.message);
      });

  // Pinned messages the device remembers are known even when not loaded, and their pins stand in
  // until the server's arrive.
  if (auto pins = ChatRepository::cachedPins(c_.read(rowCacheProvider), chatId_))
    for (const PinnedMessage& pinned : *pins) {
      s_.farMessages.insert(pinned.message.id, pinned.message);
      savedPins_.append(pinned.pin);
    }

  // attend() here and leave() in the destructor form a pair, as do onLanded() and stopListening().
  // The listener can be told of messages from other chats, so it compares the channel id before it
  // takes one in.
  ChatOutbox& outbox = c_.notifier(chatOutboxProvider);
  outbox.attend(chatId_);
  landedListener_ = outbox.onLanded([self](const ChatMessage& m) {
    if (self && m.channelId == self->chatId_) self->upsert(m, false);
  });

  // Takes the unread count and the unread mentions as the chat list knows them now, if it is
  // loaded. placeUnread() sets the divider from this count, so it has to be there before the first
  // seeding. The zero timer further down looks once more when nothing was found here.
  if (const auto& list = c_.read(channelSummariesProvider); list.hasValue())
    for (const ChannelSummary& row : list.value())
      if (row.channelId == chatId_) {
        s_.unreadAtOpen = row.unread;
        for (const QString& id : row.unreadMentionIds) s_.mentions.push(id);
      }

  // From here on a change in a provider that render() watched runs it again. rebuildNow() does the
  // first run at once, before the constructor goes on.
  watch_ = new pobi::WatchScope(this, c_, [this] { render(); });
  watch_->rebuildNow();

  // After the first frame: the unread count is taken before the chat is marked read, and the
  // providers channel info reads are kept warm.
  QTimer::singleShot(0, this, [this] {
    // The list may have arrived only during this first turn. If it brings a count, the divider is
    // placed again, because seedFrom() may already have placed it with a count of 0.
    if (s_.unreadAtOpen == 0) {
      if (auto row = summaryNow()) {
        s_.unreadAtOpen = row->unread;
        for (const QString& id : row->unreadMentionIds) s_.mentions.push(id);
      }
      if (s_.unreadAtOpen > 0) {
        s_.placeUnread(myId());
        refreshRows();
      }
    }
    markReadIfSeen();
    // These subscriptions do nothing on a change; they only keep the three providers in use until
    // the destructor clears them.
    warmSubs_.push_back(c_.listen(channelMediaProvider(chatId_), [] {}));
    warmSubs_.push_back(c_.listen(channelMemberIdsProvider(chatId_), [] {}));
    warmSubs_.push_back(c_.listen(channelInfoProvider(chatId_), [] {}));
  });
  if (live_) subscribe();
  // Two things hang on the application state. A marking put off by markReadIfSeen() is made up for
  // once the chat counts as seen. On becoming active the live channel is opened afresh and the
  // newest page is read, since rows may have been missed in the meantime.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (markReadPending_ && chatIsSeen(state)) {
      markReadPending_ = false;
      [[maybe_unused]] auto marking = markRead_->call();
    }
    if (state == Qt::ApplicationActive) {
      resubscribe();
      [[maybe_unused]] auto catching = refreshLatest();
    }
  });
}

// Lets go of what outlives the screen: the recorder, the outbox and the live channel.
// markReadArmed_ still being set means that the zero timer of markReadSoon() has not fired, and it
// never will, as it dies with this object. The marking is therefore sent from here, through a free
// function that needs nothing of the screen.
ChannelScreen::~ChannelScreen() {
  if (recorder_) {
    // A recording still running goes with the screen.
    if (recording_) [[maybe_unused]] auto cancelling = recorder_->cancel();
    recorder_->dispose();
  }
  warmSubs_.clear();
  ChatOutbox& outbox = c_.notifier(chatOutboxProvider);
  outbox.stopListening(landedListener_);
  outbox.leave(chatId_);
  // A device-copy write still waiting is dropped with the screen.
  persistTimer_.stop();
  // A message that came in just before the close is still marked read.
  if (markReadArmed_ && chatIsSeen(QGuiApplication::applicationState()))
    [[maybe_unused]] auto marking = sendMarkRead(c_.read(chatRepositoryProvider), chatId_);
  if (channel_) channel_->remove();
}

// Empty until the profile is loaded. Callers must treat that as "nobody": react() and vote()
// return at once, and buildRows() takes no message as mine, so that an empty sender id never
// matches.
QString ChannelScreen::myId() const {
  const auto& me = c_.read(profileProvider);
  return me.hasValue() && me.value() ? me.value()->id() : QString();
}

// Empty in two different cases: the chat list has no value yet, or it has one and this chat is not
// in it. Callers that must tell them apart, as render() does before noticeChatGone(), test the
// list itself.
std::optional<ChannelSummary> ChannelScreen::summaryNow() const {
  const auto& list = c_.read(channelSummariesProvider);
  if (!list.hasValue()) return std::nullopt;
  for (const ChannelSummary& row : list.value())
    if (row.channelId == chatId_) return row;
  return std::nullopt;
}

// False while the chat list is not known, so a chat is handled as a group until the list says
// otherwise.
bool ChannelScreen::isDmNow() const {
  const auto row = summaryNow();
  return row && row->kind == ChannelKind::dm;
}

// Members whose profile is not known are left out, so the result can be shorter than the id list:
// with ids a, b, c and profiles for a and c, two members come back in the order of the ids.
QList<Profile> ChannelScreen::membersNow() const {
  const auto& ids = c_.read(channelMemberIdsProvider(chatId_));
  QList<Profile> out;
  if (!ids.hasValue()) return out;
  pobi::WatchScope* w = watch_;
  const ProfilesById profiles = chatProfilesNow(*w);
  for (const QString& id : ids.value())
    if (const Profile* p = profiles.find(id)) out.append(*p);
  return out;
}

// Either source can close the chat: the channel info or the chat list row. If the info says closed
// while the row still says open, the chat is closed. With neither loaded, posting is allowed. In a
// closed chat only an admin or a manager may post, and an unknown profile counts as neither of
// them.
bool ChannelScreen::cannotPostNow() const {
  bool open = true;
  const auto& info = c_.read(channelInfoProvider(chatId_));
  if (info.hasValue() && !info.value().membersCanPost) open = false;
  if (open) {
    const auto row = summaryNow();
    if (!row || row->membersCanPost) return false;
  }
  const auto& me = c_.read(profileProvider);
  const bool office = me.hasValue() && me.value() &&
                      (me.value()->role() == AppRole::admin || me.value()->role() == AppRole::manager);
  return !office;
}

// --- Build ---

void ChannelScreen::revealUnread() {
  // Once, when the divider is first drawn: a divider above the screen comes down to its top edge, so
  // the first unread message shows under it.
  if (unreadRevealed_ || !s_.unreadAnchor) return;
  // The message may not have a row yet. The method then returns without setting the flag, and the
  // next drawing of the rows tries again.
  const int row = rowOf(QStringLiteral("chat-msg-") + *s_.unreadAnchor);
  if (row < 0) return;
  unreadRevealed_ = true;
  // visualRect() needs positions, so the layout of the new rows is done now instead of at the next
  // paint. Only a divider whose top is above the viewport moves the list; one already on the
  // screen leaves it where it is.
  list_->doItemsLayout();
  const QModelIndex index = list_->messageModel()->index(row);
  if (list_->visualRect(index).top() < 0) list_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

// Only the change from listed to not listed counts, so a chat that was opened without ever being
// in the list stays open. If another route stands on top, chatGone_ remembers the fact, and the
// next call made while this route is current closes the screen.
void ChannelScreen::noticeChatGone(bool listed) {
  // A chat that leaves my list (I was removed, or it was deleted) closes at once.
  const bool wasListed = listedBefore_;
  listedBefore_ = listed;
  if (leaving_) return;
  // A screen that stands in no route counts as current.
  const pobi::Route* route = pobi::Route::of(this);
  const bool current = !route || route->isCurrent();
  if (wasListed && !listed) {
    chatGone_ = true;
    if (!current) return;  // channel info stands above: the screen goes once it is back on top
    AppFeedback::info(this, uiTexts(this).chatNoLongerAvailable());
    leaveScreen();
  } else if (chatGone_ && current) {
    leaveScreen();
  }
}

// leaving_ is set once and never taken back, so the second and later calls do nothing and the
// route is removed at most once.
void ChannelScreen::leaveScreen() {
  if (leaving_) return;
  leaving_ = true;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  QPointer<ChannelScreen> self(this);
  // Left on the next turn: the provider that told us is still notifying.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (auto* nav = pobi::Navigator::maybeOf(self)) {
      // Removes this screen's own route by name and not simply the top one, since by the time the
      // timer fires something else may stand above it. pop() serves only when no route can be
      // found.
      if (pobi::Route* route = pobi::Route::of(self)) nav->removeRoute(route);
      else nav->pop();
    }
  });
}

// Runs on every change of a watched provider and may run often, so each part below works out
// whether it has anything to do. Providers watched with their value thrown away are there for the
// change alone; their values are read later through c_.read in rowInputsNow(), buildRows() and
// cannotPostNow().
void ChannelScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto me = watch_->watch(profileProvider);
  const ProfilesById profiles = chatProfilesNow(*watch_);
  const auto summaries = watch_->watch(channelSummariesProvider);
  (void)watch_->watch(hiddenSendersProvider);
  (void)watch_->watch(channelMemberIdsProvider(chatId_));
  (void)watch_->watch(channelInfoProvider(chatId_));
  std::optional<ChannelSummary> summary;
  if (summaries.hasValue())
    for (const ChannelSummary& row : summaries.value())
      if (row.channelId == chatId_) summary = row;
  // While the list has no value nothing is reported, otherwise a chat list that is still loading
  // would look like a chat that has gone.
  if (summaries.hasValue()) noticeChatGone(summary.has_value());

  // Header.
  title_->setText(summary ? summary->title(t, profiles) : t.chatTitle());
  std::optional<QString> caption;
  // Null for a group, and also for a direct chat whose other person is not named in the list row
  // or has no known profile. The header then has neither a caption nor an online mark.
  const Profile* partner = summary && summary->kind == ChannelKind::dm && summary->otherUserId
                               ? profiles.find(*summary->otherUserId)
                               : nullptr;
  bool partnerOnline = false;
  if (partner) {
    const auto presence = watch_->watch(chatPresenceProvider);
    partnerOnline = isOnline(partner, presence);
    caption = dmPresenceLine(t, partner, presence.contains(partner->id()), pobi::Instant::now());
  }
  showHeaderAvatar(summary, partner, partnerOnline, summary && summary->isFormerMember(profiles));
  caption_->setVisible(caption.has_value());
  // The words depend on the kind of chat, which may become known only after the button was made,
  // so the tooltip and the accessible name are set on each render.
  if (auto* info = header_->findChild<QWidget*>(QStringLiteral("chat-info-button"))) {
    const QString tip = summary && summary->kind == ChannelKind::dm ? t.chatChatInfo() : t.chatGroupInfo();
    info->setToolTip(tip);
    info->setAccessibleName(tip);
  }
  if (caption) caption_->setText(*caption);

  // Messages: the device copy first, then the server's page, then every fresh page.
  const auto page = watch_->watch(channelMessagesProvider(chatId_));
  // Messages come first, because the read marks, the hidden ids and the votes taken in below all
  // speak about messages in s_.
  seedFrom(page);
  // Merged into s_.reads and not put in its place: live changes to the members table write there
  // too, and an answer read earlier must not undo them.
  if (const auto reads = watch_->watch(channelReadsProvider(chatId_)); reads.hasValue())
    s_.reads = ConversationState::mergeReads(s_.reads, readMapOf(reads.value()));
  if (const auto got = watch_->watch(channelDeliveredProvider(chatId_)); got.hasValue())
    s_.delivered = ConversationState::mergeReads(s_.delivered, readMapOf(got.value()));
  s_.proveReads();
  if (const auto hidden = watch_->watch(hiddenMessageIdsProvider(chatId_)); hidden.hasValue() &&
                                                                          !hidden.value().isEmpty()) {
    // Ids are only ever added here. A message hidden on this screen a moment ago stays hidden even
    // if the server's answer does not name it yet.
    QSet<QString> next = s_.hidden;
    next.unite(hidden.value());
    s_.hidden = next;
  }
  if (const auto votes = watch_->watch(channelVotesProvider(chatId_)); votes.hasValue()) {
    // The first value is taken whole. Later ones count only when loading has finished and the list
    // is a new one; votesRead_ holds the list seen last, so a render caused by something else does
    // not run the same votes through votesReloaded() again.
    if (!s_.votesSeeded) s_.seedVotes(votes.value());
    else if (!votes.isLoading() && !votes.value().isSharedWith(votesRead_)) s_.votesReloaded(votes.value(), myId());
    votesRead_ = votes.value();
  }
  (void)watch_->watch(channelPinsProvider(chatId_));
  refreshPinStrip();
  (void)watch_->watch(chatOutboxProvider);
  (void)watch_->watch(channelMemberRolesProvider(chatId_));

  // Area.
  if (!seeded_) {
    // The error view appears only while there is nothing to show. Once a page or the device copy
    // has been seeded, the list stays up even if a later read fails.
    if (page.hasError()) static_cast<AsyncView*>(loading_)->showError(page.error());
    else static_cast<AsyncView*>(loading_)->showLoading();
    area_->setCurrentWidget(loading_);
  } else {
    // Most of what render() watches may change without touching a row, such as a presence mark.
    // The rows are made again only if the inputs they were last drawn from differ from those of
    // now.
    if (!drawnFrom_ || !sameRowInputs(*drawnFrom_, rowInputsNow())) refreshRows();
  }

  // Foot.
  const bool former = summary && summary->kind == ChannelKind::dm && summary->isFormerMember(profiles);
  const bool closed = cannotPostNow();
  // The first case that fits wins, in this order: search, selection, a running recording, the
  // notice, the composer. Searching in a chat closed to members, for example, shows the search
  // foot and not the notice. A recording bar gives way to the notice as soon as posting is no
  // longer allowed.
  if (searching_) {
    foot_->setCurrentWidget(searchFoot_);
  } else if (selected_) {
    foot_->setCurrentWidget(selectFoot_);
  } else if (recording_ && !former && !closed) {
    foot_->setCurrentWidget(recordingBar_);
  } else if (former || closed) {
    notice_->setText(former ? t.chatFormerMemberComposer() : t.chatMembersCannotPost());
    notice_->setObjectName(former ? QStringLiteral("chat-former-member") : QStringLiteral("chat-members-cannot-post"));
    foot_->setCurrentWidget(notice_);
  } else {
    foot_->setCurrentWidget(composer_);
  }
  showEmptyCard(summary, partner, !former && !closed);
  mentions_->setMembers(membersNow(), !(summary && summary->kind == ChannelKind::dm));
  (void)me;
}

// The string gathers what the card is made from: the kind, the title, the photo, the partner and
// whether a greeting may be sent. As long as it is the same the card is left alone; otherwise the
// old one is deleted and a new one built. hello is false when this member may not post, and the
// card then gets an empty function.
void ChannelScreen::showEmptyCard(const std::optional<ChannelSummary>& summary, const Profile* partner, bool hello) {
  const AppLocalizations& t = uiTexts(this);
  const bool direct = summary && summary->kind == ChannelKind::dm;
  const QString title = title_->text();
  const QString look = QStringLiteral("%1|%2|%3|%4|%5")
                           .arg(summary ? int(summary->kind) : -1)
                           .arg(title, summary ? summary->photoPath.value_or(QString()) : QString(),
                                partner ? partner->id() : QString())
                           .arg(hello);
  if (look == emptyFor_) return;
  emptyFor_ = look;
  delete emptyCard_;
  QWidget* avatar = nullptr;
  if (direct) {
    avatar = new PersonAvatar({.profile = partner ? std::optional<Profile>(*partner) : std::nullopt, .name = title, .radius = 38});
  } else {
    avatar = new GroupAvatar({.kind = summary ? summary->kind : ChannelKind::custom,
                              .photoPath = summary ? summary->photoPath : std::nullopt,
                              .radius = 38,
                              .container = &c_});
  }
  QPointer<ChannelScreen> self(this);
  std::function<void()> sayHello;
  if (hello) sayHello = [self] {
      if (self) self->post(QStringLiteral("\U0001F44B"));
    };
  emptyCard_ = new ChatEmptyCard(avatar, direct ? t.chatEmptyStartWith(title) : t.chatEmptyStartGroup(title), sayHello);
  emptyCard_->setMaximumWidth(420);
  static_cast<QVBoxLayout*>(empty_->layout())->insertWidget(1, emptyCard_, 0, Qt::AlignHCenter);
}

// Works like showEmptyCard(): a string made of the shown facts decides whether the avatar is built
// again. Without a chat list row the string is empty and the slot is hidden. online is part of it,
// so the avatar is replaced when the other person comes or goes.
void ChannelScreen::showHeaderAvatar(const std::optional<ChannelSummary>& summary, const Profile* partner, bool online,
                                     bool former) {
  const QString look = !summary ? QString()
                                : QStringLiteral("%1|%2|%3|%4|%5")
                                      .arg(int(summary->kind))
                                      .arg(summary->photoPath.value_or(QString()), partner ? partner->id() : QString())
                                      .arg(online)
                                      .arg(former);
  if (look == avatarFor_) return;
  avatarFor_ = look;
  QLayout* l = avatarSlot_->layout();
  // takeAt() hands over the layout item but does not delete the widget it holds, so both are
  // deleted here.
  while (QLayoutItem* item = l->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  avatarSlot_->setVisible(summary.has_value());
  if (!summary) return;
  if (summary->kind == ChannelKind::dm) {
    l->addWidget(new PresenceAvatar({.profile = partner ? std::optional<Profile>(*partner) : std::nullopt,
                                     .fallbackName = former ? std::optional(uiTexts(this).chatFormerMember()) : std::nullopt,
                                     .radius = 20,
                                     .online = online}));
  } else {
    l->addWidget(new GroupAvatar({.kind = summary->kind, .photoPath = summary->photoPath, .radius = 20, .container = &c_}));
  }
}

// Takes in the watched page in one of three ways. At the first call with data it seeds the run
// from the device copy, the server's page or both. If the copy alone was shown, the first server
// page then settles it. After that, each new page goes through mergePage(). With neither a copy
// nor a page nothing is seeded, and the loading view stays.
void ChannelScreen::seedFrom(const pobi::AsyncValue<QList<ChatMessage>>& page) {
  const bool hasPage = page.hasValue();
  if (!seeded_) {
    const auto saved = ChatRepository::cachedMessages(c_.read(rowCacheProvider), chatId_);
    if (!saved && !hasPage) return;
    seeded_ = true;
    showingSavedCopy_ = !hasPage;
    const QList<ChatMessage> early = s_.messages;  // arrived before seeding (landed from the queue)
    const QList<ChatMessage>& seed = saved ? *saved : page.value();
    // Pages and the device copy are newest first, while the run is oldest first, so that newcomers
    // join at its end.
    s_.messages = QList<ChatMessage>(seed.crbegin(), seed.crend());
    makeRoomAtEnd(s_.messages);
    qsizetype counted = seed.size();
    if (saved && hasPage) {
      const QList<ChatMessage> kept = keptPageUnder(s_.messages, page.value());
      s_.mergeNewestPage(kept, myId());
      counted = kept.isEmpty() ? seed.size() : kept.size();
    }
    // Messages that landed before the seeding would be lost when the run is replaced above, so
    // they are merged back in and written to the device copy.
    for (const ChatMessage& m : early) s_.merge(m);
    if (!early.isEmpty()) persist();
    // Fewer messages than a full page means that there is nothing earlier to ask for. When only
    // the device copy was there this is a first estimate, which the server's page corrects in the
    // branch for the saved copy below.
    s_.reachedStart = counted < kChatPageSize;
    if (hasPage) {
      lastPage_ = page.value();
      hasLastPage_ = true;
    }
    s_.placeUnread(myId());
    QPointer<ChannelScreen> self(this);
    // The rows are set on the next turn, as this runs in the middle of render(). The order
    // matters: the list first goes to its end, and revealUnread() then checks from there whether
    // the divider lies above the screen.
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      self->list_->setRows(self->buildRows());
      self->list_->scrollToNewest();
      self->revealUnread();
      [[maybe_unused]] auto far = self->fetchFarOriginals();
    });
    return;
  }
  if (!hasPage) return;
  if (showingSavedCopy_) {
    showingSavedCopy_ = false;
    // Measured before the merge, because the merge changes the run. A smaller number means that
    // some of the saved messages do not stay beside the new page; the list then goes back to its
    // end, as what it was showing may be gone.
    const bool dropped = heldAfterPage(s_.messages, page.value()).size() != s_.messages.size();
    s_.mergeNewestPage(page.value(), myId());
    s_.reachedStart = page.value().size() < kChatPageSize;
    lastPage_ = page.value();
    hasLastPage_ = true;
    persist();
    s_.placeUnread(myId());
    if (dropped) QTimer::singleShot(0, list_, [l = list_] { l->scrollToNewest(); });
    return;
  }
  // render() hands over the same page on every run. Lists that share their data are the same
  // answer, so only a page newly read is merged.
  if (!hasLastPage_ || !lastPage_.isSharedWith(page.value())) {
    lastPage_ = page.value();
    hasLastPage_ = true;
    mergePage(page.value());
  }
}

void ChannelScreen::mergePage(const QList<ChatMessage>& newestFirst) {
  if (newestFirst.isEmpty()) return;
  const QString me = myId();
  const bool atBottom = list_->atBottom();
  QSet<QString> before;
  for (const ChatMessage& m : std::as_const(s_.messages)) before.insert(m.id);
  for (const ChatMessage& m : newestFirst)
    if (!before.contains(m.id) && m.senderId != me && !atBottom && m.mentions.contains(me)) s_.mentions.push(m.id);
  const bool fromOthers = s_.mergeNewestPage(newestFirst, me);
  if (fromOthers) markReadIfSeen();
  if (!s_.missingOriginals(pinnedIds()).isEmpty()) [[maybe_unused]] auto far = fetchFarOriginals();
  persist();
  refreshRows();
}

// The way in for a single message: a live insert (fromPeer true), a message landed from the
// outbox, or a local copy marked as deleted. s_.upsert() puts it in its place and answers with
// what has to follow, and this method carries that out: marking read, fetching a quoted original,
// redrawing and scrolling.
void ChannelScreen::upsert(const ChatMessage& message, bool fromPeer) {
  const bool hadDivider = s_.unreadAnchor.has_value();
  // What the rows were drawn from lets go of the run, so a newcomer joins it without a copy; the
  // rows drawn next take it up again.
  if (drawnFrom_) drawnFrom_->messages = QList<ChatMessage>();
  const UpsertEffects fx = s_.upsert(message, myId(), list_->atBottom(), fromPeer);
  if (fx.markRead) markReadSoon();
  if (fx.needsOriginal) [[maybe_unused]] auto far = fetchFarOriginals();
  // The cheap redraw of just the end is allowed only if the message is new and stands last, the
  // unread divider neither came nor went, and no full redraw is already waiting. Anything else can
  // change rows further up.
  const bool atTheEnd = fx.isNew && !s_.messages.isEmpty() && s_.messages.constLast().id == message.id;
  if (atTheEnd && hadDivider == s_.unreadAnchor.has_value() && seeded_ && !rowsTimer_.isActive())
    refreshTail(fx);
  else
    refreshRows();
  if (fx.follow) {
    QPointer<MessageListView> l = list_;
    QTimer::singleShot(0, list_, [l] {
      if (l) l->scrollToNewest();
    });
  }
  persist();
}

void ChannelScreen::persist() { persistTimer_.start(); }

// Redraws only the last rows after a newcomer. It rests on buildRows() making exactly one row for
// each message of the visible run, so that an index in the run is also the index of the row.
// Whenever that match cannot be confirmed, it falls back to the full redraw.
void ChannelScreen::refreshTail(const UpsertEffects& fx) {
  const QList<MessageRow>& shown = list_->messageModel()->rows();
  const QList<ChatMessage> run = s_.visibleRun(c_.read(chatOutboxProvider), chatId_);
  // Only when the list shows the run without the newcomer, and nothing waits in the queue.
  if (run.size() < 2 || shown.size() != run.size() - 1 || run.last().id != s_.messages.constLast().id) {
    refreshRows();
    return;
  }
  // The row before the newcomer may lose the end of its run; my messages that the sender had not
  // read yet change their ticks and the seen-by pill.
  qsizetype from = run.size() - 2;
  const QString me = myId();
  if (fx.readMoved && !me.isEmpty() && run.last().senderId != me) {
    // Walks back from the newcomer over messages created after readFrom, and moves the start to
    // the oldest of mine among them. With six messages, readFrom at 10:00, mine from 10:05 at
    // index 2 and another from 09:50 at index 1, the start goes from 4 to 2 and the walk ends at
    // index 1, so rows 2 to 5 are made again.
    for (qsizetype i = run.size() - 2; i >= 0; --i) {
      if (fx.readFrom && !(*fx.readFrom < run[i].createdAt)) break;
      if (run[i].senderId == me) from = i;
    }
  }
  // Before the tail is put in place, its length and the key of its first row must agree with what
  // the list shows at that position. If they do not, the rows would land beside the wrong
  // neighbours, so everything is drawn again.
  QList<MessageRow> tail = buildRows(from);
  if (tail.size() != run.size() - from || tail[0].key != shown[from].key) {
    refreshRows();
    return;
  }
  list_->replaceFrom(int(from), std::move(tail));
}

// A record of everything the rows depend on, taken when they are built and compared by render().
// The lists are implicitly shared, so holding them costs no copy. An input that buildRows() starts
// to use has to be added here and in sameRowInputs(), or a change in it will not redraw the rows
// by itself.
ChannelScreen::RowInputs ChannelScreen::rowInputsNow() const {
  const AppLocalizations& t = uiTexts(this);
  RowInputs in{.messages = s_.messages, .reads = s_.reads, .delivered = s_.delivered, .hidden = s_.hidden, .votes = s_.votes};
  if (const auto& v = c_.read(hiddenSendersProvider); v.hasValue()) in.hiddenSenders = v.value();
  if (const auto& v = c_.read(channelMemberIdsProvider(chatId_)); v.hasValue()) in.memberIds = v.value();
  in.pins = pinsNow();
  in.outbox = c_.read(chatOutboxProvider);
  const ProfilesById profiles = chatProfilesNow(*watch_);
  // The control characters separate fields and people, so that moving a letter from one name to
  // the next cannot give the same string.
  for (const Profile& p : profiles.values())
    in.people += p.id() + QLatin1Char('\x1f') + p.username().value_or(QString()) + QLatin1Char('\x1f') +
                 p.fullName().value_or(QString()) + QLatin1Char('\x1f') + p.displayName(t.commonSomeone()) + QLatin1Char('\x1e');
  const auto summary = summaryNow();
  in.isGroup = !(summary && summary->kind == ChannelKind::dm);
  const auto& meValue = c_.read(profileProvider);
  const Profile* me = meValue.hasValue() && meValue.value() ? &*meValue.value() : nullptr;
  // The zone and the language belong here because the times and day labels in the rows are made
  // from them.
  in.me = myId() + QLatin1Char('|') + viewerZoneOf(me) + QLatin1Char('|') + t.localeName();
  const auto& roles = c_.read(channelMemberRolesProvider(chatId_));
  in.powers = QString::number(summary ? int(summary->kind) : -1) + QLatin1Char('|') +
              QString::number(me ? int(me->role()) : -1) + QLatin1Char('|') +
              QString::number(roles.hasValue() && roles.value().value(myId(), false));
  return in;
}

// Two equal lists held in separate memory count as different, which costs a redraw that changes
// nothing. A change is not missed as long as the record still holds the old list, because altering
// a shared list gives it new memory. upsert() empties the recorded messages, and for that reason
// asks for its own redraw.
bool ChannelScreen::sameRowInputs(const RowInputs& a, const RowInputs& b) {
  // Lists compare by their shared data: a provider or the state that changed anything replaced it.
  return a.messages.isSharedWith(b.messages) && a.votes.isSharedWith(b.votes) && a.pins.isSharedWith(b.pins) &&
         a.outbox.isSharedWith(b.outbox) && a.reads == b.reads && a.delivered == b.delivered && a.hidden == b.hidden &&
         a.hiddenSenders == b.hiddenSenders && a.memberIds == b.memberIds && a.people == b.people &&
         a.isGroup == b.isGroup && a.me == b.me && a.powers == b.powers;
}

// Only arms the zero timer, so any number of calls in one turn lead to one drawing. Before the
// seeding it does nothing; seedFrom() draws the first rows itself.
void ChannelScreen::refreshRows() {
  if (!seeded_) return;
  rowsTimer_.start();
}

namespace {

// What a contact bubble shows: a phone contact's name and number (a number wins over a member), the
// member it names with their roles, or only that a contact was sent.
ContactFace contactFaceOf(const AppLocalizations& t, const ChatMessage& m, const ProfilesById& profiles) {
  using Kind = ContactFace::Kind;
  // The number wins even if a member id is present, and it also stands in for a missing name.
  if (const auto phone = m.contactPhone()) return {.kind = Kind::phone, .name = m.contactName().value_or(*phone), .line = *phone};
  const auto id = m.contactProfileId();
  if (!id) return {.kind = Kind::plain, .name = kindSentence(t, MessageKind::contact)};
  const Profile* member = profiles.find(*id);
  // A member whose profile is not known still gets a member face, under the general word for
  // someone and without a role line. It is filled in once the profile arrives, since known people
  // are among the row inputs.
  if (!member) return {.kind = Kind::member, .name = t.commonSomeone()};
  return {.kind = Kind::member, .name = member->displayName(t.commonSomeone()), .line = roleLine(t, *member),
          .photo = member->avatarUrl()};
}

}  // namespace

// Makes the rows from index from to the end of the visible run, one for each message, whether it
// becomes a system line, a hidden line or a bubble. Neighbours and quotes are looked up in the
// whole run, so a tail comes out as it would in a full build. On the way it records the inputs in
// drawnFrom_, refreshes the derived_ cache and switches between the list and the empty card.
QList<MessageRow> ChannelScreen::buildRows(qsizetype from) {
  drawnFrom_ = rowInputsNow();
  const AppLocalizations& t = uiTexts(this);
  const auto& meValue = c_.read(profileProvider);
  const Profile* me = meValue.hasValue() && meValue.value() ? &*meValue.value() : nullptr;
  const QString myIdText = me ? me->id() : QString();
  pobi::WatchScope* w = watch_;
  const ProfilesById profiles = chatProfilesNow(*w);
  const auto& sendersValue = c_.read(hiddenSendersProvider);
  const QSet<QString> hiddenSenders = sendersValue.hasValue() ? sendersValue.value() : QSet<QString>();
  const auto summary = summaryNow();
  const bool isGroup = !(summary && summary->kind == ChannelKind::dm);
  const auto& idsValue = c_.read(channelMemberIdsProvider(chatId_));
  const QStringList memberIds = idsValue.hasValue() ? idsValue.value() : QStringList();
  QList<Profile> members;
  for (const QString& id : memberIds)
    if (const Profile* p = profiles.find(id)) members.append(*p);
  QStringList others;
  for (const QString& id : memberIds)
    if (id != myIdText) others.append(id);
  QSet<QString> pinnedIds;
  for (const ChatPin& pin : pinsNow()) pinnedIds.insert(pin.messageId);
  const QString zone = viewerZoneOf(me);
  const pobi::Instant now = pobi::Instant::now();
  const bool office = me && (me->role() == AppRole::admin || me->role() == AppRole::manager);
  const auto& rolesValue = c_.read(channelMemberRolesProvider(chatId_));
  const bool channelAdmin = me && rolesValue.hasValue() && rolesValue.value().value(myIdText, false);
  const QString query = searching_ ? searchField_->text().trimmed() : QString();
  const QString zoneName = shortZoneName(zone);
  const QList<OutgoingMessage>& queue = c_.read(chatOutboxProvider);
  // The pointers lead into the queue held by the provider and are used only within this call.
  QHash<QString, const OutgoingMessage*> entries;
  for (const OutgoingMessage& e : queue)
    if (e.chatId == chatId_) entries.insert(e.id, &e);
  const QList<ChatMessage> run = s_.visibleRun(queue, chatId_);
  // Where a quoted message stands in the run: a few rows at the newest end look back for it; a
  // whole list indexes the run once.
  QHash<QString, qsizetype> at;
  auto indexOf = [&](const QString& id) -> qsizetype {
    // For the last 2 rows of a run of 200, from is 198 and the scan from the end is used. With
    // from at 0, or more than 64 rows to make, the hash is built at the first quote and serves all
    // the others.
    if (from > 0 && run.size() - from <= 64) {
      for (qsizetype j = run.size() - 1; j >= 0; --j)
        if (run[j].id == id) return j;
      return -1;
    }
    if (at.isEmpty()) {
      at.reserve(run.size());
      for (qsizetype j = 0; j < run.size(); ++j) at.insert(run[j].id, j);
    }
    return at.value(id, -1);
  };

  // The seen-by pill goes on my newest landed message, in groups only.
  QString seenTarget;
  // Looks through s_.messages and not the visible run, so a message still in the queue cannot take
  // the pill. Hidden, deleted and system messages are passed over on the way back.
  if (isGroup && !myIdText.isEmpty())
    for (auto it = s_.messages.crbegin(); it != s_.messages.crend(); ++it) {
      if (s_.hidden.contains(it->id)) continue;
      if (it->senderId == myIdText && !it->deletedAt && !isSystem(*it)) {
        seenTarget = it->id;
        break;
      }
    }
  auto nameOf = [&](const QString& id) { return personName(profiles.find(id), t.commonSomeone()); };
  const QLocale locale;
  // The cached labels depend on more than the message. Today's date is part of the key because day
  // labels are worded relative to now, and the members' names are because mentions in a text are
  // found by them. If any of it changes, the whole cache is dropped.
  QString cacheFor = chatDayKey(now, zone) + QLatin1Char('|') + zone + QLatin1Char('|') + t.localeName();
  for (const Profile& p : members) cacheFor += QLatin1Char('|') + p.id() + p.username().value_or(QString()) + p.fullName().value_or(QString());
  if (cacheFor != derivedFor_) {
    derived_.clear();
    derivedFor_ = cacheFor;
  }
  auto derivedOf = [&](const ChatMessage& m) -> const Derived& {
    // An entry is good only for the same time and the same text, so an edited message is worked
    // out afresh. The addresses of the texts are compared first: equal ones share their data, and
    // the characters need no comparing.
    auto it = derived_.find(m.id);
    if (it != derived_.end() && it->at == m.createdAt &&
        (it->body.constData() == m.body.constData() || it->body == m.body))
      return *it;
    Derived d{.body = m.body, .at = m.createdAt};
    d.dayKey = chatDayKey(m.createdAt, zone);
    d.dayLabel = t.chatDayInZone(chatDayLabel(t, m.createdAt, zone, now), zoneName);
    d.time = locale.toString(orgLocal(m.createdAt, zone).time(), QStringLiteral("HH:mm"));
    d.bigEmoji = m.kind == MessageKind::text && !m.replyTo && bigEmojiCount(m.body).has_value();
    if (!m.body.isEmpty() && !d.bigEmoji) {
      int offset = 0;
      // The segments follow one another through the text, so adding up their lengths gives each
      // one's start. In "Hi @Ann!" with Ann a member, "Hi " takes 3 and the mention is stored as
      // start 3, length 4. Offsets count UTF-16 units, as QString does. mentionIds keeps the same
      // order as mentions, so one index fits both; links and linkUrls go together in the same way.
      for (const MentionSegment& part : mentionSegments(m.body, members, isGroup)) {
        if (part.memberId) {
          d.mentions.append({offset, int(part.text.size())});
          d.mentionIds.append(*part.memberId);
        }
        offset += int(part.text.size());
      }
      offset = 0;
      for (const TextRun& part : splitLinks(m.body)) {
        if (part.uri) {
          d.links.append({offset, int(part.text.size())});
          d.linkUrls.append(part.uri->toString());
        }
        offset += int(part.text.size());
      }
    }
    return *derived_.insert(m.id, d);
  };

  QList<MessageRow> rows;
  // Room for the day pills and for the messages still to come, which join the rows at their end.
  rows.reserve((run.size() - std::max<qsizetype>(0, from)) * 3 / 2 + 16);
  for (qsizetype i = std::max<qsizetype>(0, from); i < run.size(); ++i) {
    const ChatMessage& m = run[i];
    MessageRow r;
    r.message = m;
    r.isMine = !myIdText.isEmpty() && m.senderId == myIdText;
    // Local means that the message is still an entry of the outbox. Such rows have a different
    // key, a pending or failed mark, and no reactions.
    r.isLocal = entries.contains(m.id);
    r.isGroup = isGroup;
    const ChatMessage* older = neighbour(run, i, -1);
    const ChatMessage* newer = neighbour(run, i, +1);
    if (const auto kind = m.systemKind()) {
      r.kind = MessageRow::Kind::system;
      r.key = QStringLiteral("chat-system-") + m.id;
      // Any system kind other than "pinned" is worded as an unpinning.
      r.text = *kind == QLatin1String("pinned") ? t.chatPinnedSystem(nameOf(m.senderId)) : t.chatUnpinnedSystem(nameOf(m.senderId));
      rows.append(r);
      continue;
    }
    const Derived d = derivedOf(m);  // a copy: a later insert may move the cache
    // The first message of a day in the viewer's zone carries the day pill: after one from 23:58
    // on Monday, one from 00:03 on Tuesday has another day key. Looking up the older neighbour may
    // itself add to the cache, which is why d above had to be a copy.
    const bool startsDay = !older || d.dayKey != QString(derivedOf(*older).dayKey);
    // Applies only in groups and not to my own messages. A tap on the line puts the id in
    // revealedHidden_, and at the next build the message comes out as a normal bubble.
    if (isGroup && !r.isMine && hiddenSenders.contains(m.senderId) && !revealedHidden_.contains(m.id)) {
      r.kind = MessageRow::Kind::hidden;
      r.key = QStringLiteral("chat-hidden-") + m.id;
      r.text = t.chatHiddenMessage();
      rows.append(r);
      continue;
    }
    // jumpTo(), revealUnread() and showMenu() look rows up by the "chat-msg-" key, so they do not
    // find a message still in the queue. Its key changes when it lands.
    r.key = (r.isLocal ? QStringLiteral("chat-msg-local-") : QStringLiteral("chat-msg-")) + m.id;
    if (startsDay) r.dayLabel = d.dayLabel;
    if (s_.unreadAnchor && *s_.unreadAnchor == m.id) r.unreadAbove = s_.unreadAtOpen;
    // Take one sender's messages at 10:00:00, 10:04:00 and 10:10:00. The first two are 240 seconds
    // apart and form one run; the third comes 360 seconds later, so the second ends its run and
    // the third begins a new one.
    r.firstInRun = !older || older->senderId != m.senderId ||
                   m.createdAt.epochMicros() - older->createdAt.epochMicros() > kRunGapMicros;
    r.lastInRun = !newer || newer->senderId != m.senderId ||
                  newer->createdAt.epochMicros() - m.createdAt.epochMicros() > kRunGapMicros;
    r.senderName = profiles.find(m.senderId) ? profiles.find(m.senderId)->displayName(t.commonSomeone()) : t.commonSomeone();
    if (const OutgoingMessage* e = entries.value(m.id)) {
      r.receipt = e->status == OutgoingStatus::failed ? Receipt::failed : Receipt::pending;
      r.offlineFailure = e->offline;
      // The poster stands in for the picked item where there is one, otherwise the item's own
      // bytes are drawn. This gives the bubble a picture before anything is uploaded.
      if (e->picked) r.localImage = e->picked->posterBytes.value_or(e->picked->bytes);
      else if (e->poster) r.localImage = *e->poster;
    } else if (r.isMine) {
      r.receipt = receiptFor(m, s_.delivered, s_.reads, memberIds);
    }
    // A pending or failed message has no time beside its mark; a landed one, or one from somebody
    // else, does.
    if (!r.receipt || (*r.receipt != Receipt::pending && *r.receipt != Receipt::failed))
      r.time = d.time;
    // Only present members other than me are counted, so someone who read the message and then
    // left does not add to the number. With three others, two readers give "seen by 2" and three
    // give the wording for everyone. With no others at all the count is 0 and the numbered wording
    // is used.
    if (m.id == seenTarget) {
      int count = 0;
      for (const QString& id : seenBy(m, s_.reads))
        if (others.contains(id)) ++count;
      r.seenBy = others.isEmpty() || count < others.size() ? t.chatSeenBy(count) : t.chatSeenByEveryone();
    }
    r.isReply = m.replyTo.has_value();
    if (r.isReply && !m.deletedAt) {
      // The original is looked for in the run first, then among the messages fetched apart from
      // it. If it is in neither, the quote reads as a deleted message, until fetchFarOriginals()
      // brings the original and the rows are drawn again.
      const ChatMessage* target = nullptr;
      if (const qsizetype j = indexOf(*m.replyTo); j >= 0) target = &run[j];
      else if (auto far = s_.farMessages.constFind(*m.replyTo); far != s_.farMessages.cend()) target = &*far;
      r.quoteName = target ? nameOf(target->senderId) : t.commonSomeone();
      if (!target || target->deletedAt) r.quoteText = t.chatDeletedMessage();
      else if (!target->body.trimmed().isEmpty()) r.quoteText = target->body.trimmed();
      else r.quoteText = kindSentence(t, target->kind, target->attachmentIsVideo);
    }
    r.pinned = pinnedIds.contains(m.id);
    r.mentionsMe = !myIdText.isEmpty() && m.mentions.contains(myIdText);
    r.flashed = flashId_ && *flashId_ == m.id;
    r.bigEmoji = d.bigEmoji && !m.deletedAt;
    if (!r.isLocal) {
      // One chip for each different emoji, with the number of people who chose it: two reactions
      // alike and one other give chips of 2 and 1. A chip is mine if one of its reactions is.
      for (const QString& emoji : reactionOrder(m.reactions)) {
        ReactionChip chip{.emoji = emoji};
        for (const ChatReaction& reaction : m.reactions)
          if (reaction.emoji == emoji) {
            ++chip.count;
            chip.mine = chip.mine || reaction.userId == myIdText;
          }
        r.reactions.append(chip);
      }
    }
    const bool mine = !myIdText.isEmpty() && m.senderId == myIdText;
    // Translation is offered for texts and media captions. Deleted messages, empty bodies and lone
    // big emoji are left out.
    if (!m.deletedAt && !r.bigEmoji && !m.body.isEmpty() &&
        (m.kind == MessageKind::text || m.kind == MessageKind::media))
      r.bodyFace = translations_->face({.id = m.id, .text = m.body, .mine = mine});
    if (m.kind == MessageKind::contact) r.contact = contactFaceOf(t, m, profiles);
    if (m.kind == MessageKind::poll) {
      r.pollClosed = m.closedAt.has_value();
      // A poll may be closed by its sender, by an admin or manager in the general chat, and in a
      // custom chat by an admin or manager who is also an admin of that channel. A poll still in
      // the queue or already closed cannot be.
      r.canClosePoll = !r.isLocal && !r.pollClosed &&
                       (r.isMine || (office && summary && summary->kind == ChannelKind::general) ||
                        (office && summary && summary->kind == ChannelKind::custom && channelAdmin));
      QPointer<ChannelScreen> self(this);
      const QString pollId = m.id;
      if (!m.deletedAt)
        r.questionFace = translations_->face({.id = m.id, .text = m.pollQuestion(), .mine = mine,
                                              .onShown = [self, pollId](bool shown) {
                                                if (!self) return;
                                                if (shown) self->translatedPolls_.insert(pollId);
                                                else self->translatedPolls_.remove(pollId);
                                                self->refreshRows();
                                              }});
      // The question's face works as the switch for the whole poll. When its translation is shown
      // or put away, the poll's id enters or leaves translatedPolls_, and the rows are built again
      // with the options following suit.
      const bool optionsShown = translatedPolls_.contains(m.id);
      for (const PollOption& option : m.pollOptions()) {
        PollLine line{.id = option.id, .text = option.text};
        if (!m.deletedAt)
          line.face = translations_->face({.id = m.id + QLatin1Char(':') + option.id, .text = option.text, .mine = mine,
                                           .shown = optionsShown});
        // The votes of all polls in the chat lie in one list, so both the message and the option
        // have to match.
        for (const ChatPollVote& v : s_.votes)
          if (v.messageId == m.id && v.optionId == option.id) {
            ++line.votes;
            line.mine = line.mine || v.userId == myIdText;
          }
        r.poll.append(line);
      }
    }
    if (!r.bigEmoji) {
      r.mentionRanges = d.mentions;
      r.linkRanges = d.links;
      r.mentionIds = d.mentionIds;
      r.linkUrls = d.linkUrls;
      // matchRanges() gives start and end, while the row keeps start and length: a match from 4 to
      // 7 becomes start 4, length 3. Marks appear only while searching, since query is empty
      // otherwise.
      if (!query.isEmpty() && !m.deletedAt)
        for (const auto& [start, end] : matchRanges(m.body, query)) r.hitRanges.append({int(start), int(end - start)});
    }
    rows.append(r);
  }
  if (area_) area_->setCurrentWidget(run.isEmpty() ? empty_ : static_cast<QWidget*>(list_));
  // While selecting, 1 marks a bubble that can be chosen and 2 one that is chosen. Rows that
  // cannot be forwarded, such as those still in the queue, get no mark.
  if (selected_)
    for (MessageRow& r : rows)
      if (r.kind == MessageRow::Kind::bubble && !r.isLocal && canForwardMessage(r.message))
        r.selectMark = selected_->contains(r.message.id) ? 2 : 1;
  return rows;
}

// --- Sending ---

void ChannelScreen::send() {
  const QString text = composer_->text().trimmed();
  if (text.isEmpty()) return;
  // A text that is too long stays in the composer, so that it can be shortened; the field is
  // emptied only after this test.
  if (bodyTooLong(text)) {
    AppFeedback::error(this, uiTexts(this).chatTooLong(kChatTextMaxCodePoints));
    return;
  }
  composer_->setText({});
  post(text);
}

// Makes a queue entry but does not put it in the queue; hand() does that, after the caller has
// added its file or picture. Without a loaded profile there is no sender, and nothing is returned.
// The entry takes over the pending reply, which is then cleared from the composer.
std::optional<OutgoingMessage> ChannelScreen::enqueue(const QString& body, MessageKind kind, QJsonObject payload) {
  const auto& me = c_.read(profileProvider);
  if (!me.hasValue() || !me.value()) return std::nullopt;
  const Profile& profile = *me.value();
  const bool dm = isDmNow();
  std::optional<QString> replyId;
  if (replyTo_) {
    // The id is copied out first, because the next line empties replyTo_.
    replyId = replyTo_->id;
    setReplyTo(std::nullopt);
  }
  OutgoingMessage entry;
  entry.id = newUuid();
  entry.chatId = chatId_;
  entry.orgId = profile.orgId();
  entry.senderId = profile.id();
  entry.body = body;
  entry.kind = kind;
  entry.payload = std::move(payload);
  entry.createdAt = pobi::Instant::now();
  entry.mentions = mentionedIds(body, membersNow(), !dm, profile.id());
  entry.replyTo = replyId;
  return entry;
}

// Passes the finished entry to the outbox along with what it needs to speak for itself later: the
// toast host, the texts and the chat's name if it is known. The scroll waits for the next turn, by
// which time the change in the outbox can have reached the rows.
void ChannelScreen::hand(const OutgoingMessage& entry) {
  const auto row = summaryNow();
  OutboxVoice voice{.messenger = ToastHost::of(this),
                    .texts = AppLocalizations::current(),
                    .recipientName = row ? std::optional(row->title(uiTexts(this), chatProfilesNow(*watch_)))
                                         : std::nullopt};
  c_.notifier(chatOutboxProvider).send(entry, voice);
  QPointer<MessageListView> l = list_;
  QTimer::singleShot(0, list_, [l] {
    if (l) l->scrollToNewest();
  });
}

// The common way for texts, files and the greeting of the empty card. The answer is false when no
// entry could be made because the profile is not loaded.
bool ChannelScreen::post(const QString& body, MessageKind kind, QJsonObject payload, std::optional<QByteArray> bytes,
                         std::optional<QString> fileName, std::optional<QString> mimeType) {
  std::optional<OutgoingMessage> entry = enqueue(body, kind, std::move(payload));
  if (!entry) return false;
  entry->bytes = std::move(bytes);
  entry->fileName = std::move(fileName);
  entry->mimeType = std::move(mimeType);
  hand(*entry);
  return true;
}

bool ChannelScreen::sendMedia(PickedPhoto picked, const QString& caption) {
  QJsonObject payload;
  const QImage image = QImage::fromData(picked.posterBytes.value_or(picked.bytes));
  // Width and height travel with the message as w and h. If the bytes cannot be read as an image,
  // the payload stays empty and the message is sent all the same.
  if (!image.isNull()) payload = {{QStringLiteral("w"), image.width()}, {QStringLiteral("h"), image.height()}};
  std::optional<OutgoingMessage> entry = enqueue(caption.trimmed(), MessageKind::media, payload);
  if (!entry) return false;
  // The name is read before the picked item is moved into the entry on the next line.
  entry->fileName = picked.name;
  entry->picked = std::move(picked);
  hand(*entry);
  return true;
}

// The one place where replyTo_ changes, so that the composer's reply bar always agrees with it. An
// empty value clears both. An original without text is named by its kind instead, as in a quote.
void ChannelScreen::setReplyTo(std::optional<ChatMessage> message) {
  replyTo_ = std::move(message);
  if (!replyTo_) {
    composer_->setReply(std::nullopt);
    return;
  }
  const AppLocalizations& t = uiTexts(this);
  const ProfilesById profiles = chatProfilesNow(*watch_);
  const QString body = replyTo_->body.trimmed();
  composer_->setReply(std::pair{personName(profiles.find(replyTo_->senderId), t.commonSomeone()),
                                body.isEmpty() ? kindSentence(t, replyTo_->kind, replyTo_->attachmentIsVideo) : body});
  composer_->field()->setFocus();
}

void ChannelScreen::attachFile(const QString& path) {
  const QFileInfo info(path);
  const AppLocalizations& t = uiTexts(this);
  const QString ext = info.suffix().toLower();
  // A value from checkChatFile() means a refusal. The test uses only the extension and the size,
  // so a file that is too big is turned away before any of it is read into memory.
  if (checkChatFile(ext.isEmpty() ? std::nullopt : std::optional(ext), info.size())) {
    AppFeedback::error(this, t.chatFileRefused(int(kChatFileMaxBytes / (1024 * 1024))));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    AppFeedback::error(this, t.chatFileOpenFailed());
    return;
  }
  const QByteArray bytes = file.readAll();
  // The extension decides the type where the chat's own table knows it; otherwise Qt's MIME
  // database is asked.
  const QString mime = chatFileMime(ext).value_or(QMimeDatabase().mimeTypeForFile(info).name());
  post({}, MessageKind::file,
       {{QStringLiteral("file_name"), info.fileName()},
        {QStringLiteral("mime"), mime},
        {QStringLiteral("size_bytes"), double(bytes.size())}},
       bytes, info.fileName(), mime);
}

void ChannelScreen::dragEnterEvent(QDragEnterEvent* e) {
  // Files are accepted only while the composer is in the foot, so not during a search, a selection
  // or a recording, nor where a notice says that this member may not post.
  if (e->mimeData()->hasUrls() && foot_->currentWidget() == composer_) e->acceptProposedAction();
}

void ChannelScreen::dropEvent(QDropEvent* e) {
  QStringList files;
  // Links and other addresses dragged in along with the files are dropped; only paths on this
  // computer go on.
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  e->acceptProposedAction();
  [[maybe_unused]] auto dropping = dropFiles(files);
}

// --- Live channel ---

void ChannelScreen::subscribe() {
  // Opens one live channel for this chat and ties its row changes to the state. Each handler lets
  // s_ take in the change and asks for a redraw only if s_ says that something is different.
  channel_ = c_.read(liveFeedProvider)->open(liveTopic(QStringLiteral("chat-") + chatId_));
  const QString filter = QStringLiteral("channel_id=eq.") + chatId_;
  QPointer<ChannelScreen> self(this);
  using E = pobi::PostgresChangeEvent;
  // Wraps every handler: the screen is tested once here, so the handlers can use self without
  // testing it again, and a row that fails to parse stops at this point. The filter limits the
  // changes to rows of this chat.
  auto on = [&](E event, const QString& table, std::function<void(const LiveChange&)> handle) {
    channel_->onChange(event, table, filter, [self, handle = std::move(handle)](const LiveChange& change) {
      if (!self) return;
      try {
        handle(change);
      } catch (const std::exception&) {
        // A row the app cannot read changes nothing.
      }
    });
  };
  on(E::insert, QStringLiteral("chat_messages"), [self](const LiveChange& ch) {
    // Counts live inserts since the last refresh. refreshLatest() asks for that many messages more
    // than a page.
    ++self->s_.arrivals;
    self->upsert(ChatMessage::fromJson(ch.newRow), true);
  });
  on(E::update, QStringLiteral("chat_messages"), [self](const LiveChange& ch) {
    if (self->s_.updateArrived(ChatMessage::fromJson(ch.newRow))) self->refreshRows();
  });
  on(E::update, QStringLiteral("chat_members"), [self](const LiveChange& ch) {
    if (self->s_.readChanged(ch.newRow)) self->refreshRows();
  });
  on(E::insert, QStringLiteral("chat_message_hides"), [self](const LiveChange& ch) {
    if (self->s_.hideArrived(ch.newRow)) self->refreshRows();
  });
  for (E event : {E::insert, E::update})
    on(event, QStringLiteral("chat_poll_votes"), [self](const LiveChange& ch) {
      if (self->s_.voteArrived(ChatPollVote::fromJson(ch.newRow), self->myId())) self->refreshRows();
    });
  on(E::remove, QStringLiteral("chat_poll_votes"), [self](const LiveChange& ch) {
    if (self->s_.voteRemoved(ch.oldRow, self->myId())) self->refreshRows();
  });
  for (E event : {E::insert, E::update})
    on(event, QStringLiteral("chat_reactions"), [self](const LiveChange& ch) {
      if (self->s_.reactionArrived(ChatReaction::fromJson(ch.newRow))) self->refreshRows();
    });
  on(E::remove, QStringLiteral("chat_reactions"), [self](const LiveChange& ch) {
    if (self->s_.reactionRemoved(ch.oldRow)) self->refreshRows();
  });
  // Messages may have come in between the first read and the moment the subscription took hold, so
  // the newest page is read again as soon as it does. An error or a timeout leads to a new channel
  // after 3 seconds.
  channel_->subscribe([self](pobi::RealtimeSubscribeStatus status) {
    if (!self) return;
    if (status == pobi::RealtimeSubscribeStatus::subscribed) {
      [[maybe_unused]] auto catching = self->refreshLatest();
    } else if (status == pobi::RealtimeSubscribeStatus::channelError ||
               status == pobi::RealtimeSubscribeStatus::timedOut) {
      self->resubscribeTimer_.start(3000);
    }
  });
}

void ChannelScreen::resubscribe() {
  if (!live_) return;
  // The old channel is removed before a new one is opened, so that the same change is not
  // delivered through two of them.
  if (channel_) channel_->remove();
  channel_.reset();
  subscribe();
}

// --- Loads ---

QCoro::Task<void> ChannelScreen::refreshLatest() {
  refreshRetry_.stop();
  // The page is widened by the messages that came in live since the last refresh, up to 1000. Only
  // this number is taken off after success: if 5 had arrived at the start and 2 more come during
  // the read, 7 - 5 leaves 2 for the next time. After a failure the count stays whole.
  const int n = s_.arrivals;
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto loading = repo->messages(chatId_, std::nullopt, std::min(int(kChatPageSize) + n, 1000));
    const QList<ChatMessage> page = co_await std::move(loading);
    if (!self) co_return;
    s_.arrivals -= n;
    refreshAttempt_ = 0;
    if (seeded_) mergePage(page);
    // Read marks, hidden messages and votes can have been missed as well as messages, so their
    // providers are read again and reach s_ through render().
    c_.invalidate(channelReadsProvider(chatId_));
    c_.invalidate(hiddenMessageIdsProvider(chatId_));
    c_.invalidate(channelVotesProvider(chatId_));
  } catch (...) {
    if (!self) co_return;
    // Waits of 3, 10 and 30 seconds, then 60 for every further failure. A success sets the count
    // back to the start, and a refresh begun for another reason stops the waiting timer at the
    // top.
    static constexpr int kDelays[] = {3, 10, 30};
    const int delay = refreshAttempt_ < 3 ? kDelays[refreshAttempt_] : 60;
    ++refreshAttempt_;
    refreshRetry_.start(delay * 1000);
  }
}

// Fetches the page before the oldest message held. loadingEarlier keeps a second request from
// starting while one is under way, which matters because the list may report being near the top
// many times during one scroll.
QCoro::Task<void> ChannelScreen::loadEarlier() {
  if (s_.messages.isEmpty() || s_.loadingEarlier || s_.reachedStart) co_return;
  const ChatMessage oldest = s_.messages.constFirst();
  s_.loadingEarlier = true;
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto loading = repo->messages(chatId_, oldest.createdAt);
    const QList<ChatMessage> page = co_await std::move(loading);
    if (!self) co_return;
    // The answer fits only if the run still begins with the same message. If it was replaced
    // meanwhile, the page is dropped, as it would otherwise leave a gap or overlap.
    if (!s_.messages.isEmpty() && s_.messages.constFirst().id == oldest.id) {
      s_.addEarlierPage(page);
      [[maybe_unused]] auto far = fetchFarOriginals();
    }
  } catch (...) {
    if (!self) co_return;
    s_.earlierFailed = true;
  }
  // Reached after success and failure alike, so that the next scroll to the top can try again.
  s_.updatesWhileLoading.clear();
  s_.loadingEarlier = false;
  refreshRows();
}

// Fetches messages that are quoted or pinned but not in the run. One request runs at a time. The
// ids asked for are noted in farRequested; after a failure they are taken out again so that a
// later call can ask anew, while ids that the server did not return stay noted.
QCoro::Task<void> ChannelScreen::fetchFarOriginals() {
  if (farLoading_) co_return;
  QStringList wanted = s_.missingOriginals(pinnedIds());
  if (wanted.isEmpty()) co_return;
  farLoading_ = true;
  for (const QString& id : wanted) s_.farRequested.insert(id);
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto loading = repo->messagesByIds(chatId_, wanted);
    const QList<ChatMessage> found = co_await std::move(loading);
    if (!self) co_return;
    for (const ChatMessage& m : found) s_.farMessages.insert(m.id, m);
    if (!found.isEmpty()) refreshRows();
  } catch (...) {
    if (!self) co_return;
    for (const QString& id : wanted) s_.farRequested.remove(id);
  }
  farLoading_ = false;
}

// --- Reads ---

void ChannelScreen::markReadIfSeen() {
  // Coming in while the window is not being looked at must not count as reading. The wish is kept
  // in markReadPending_, and the handler for the application state makes up for it.
  if (chatIsSeen(QGuiApplication::applicationState())) {
    markReadPending_ = false;
    [[maybe_unused]] auto marking = markRead_->call();
  } else {
    markReadPending_ = true;
  }
}

// Gathers the messages of one turn into a single marking. The flag is also read by the destructor,
// which sends the marking itself if the screen closes before the timer fires.
void ChannelScreen::markReadSoon() {
  if (markReadArmed_) return;
  markReadArmed_ = true;
  QPointer<ChannelScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->markReadArmed_) return;
    self->markReadArmed_ = false;
    self->markReadIfSeen();
  });
}

// After success the chat list is read again so that its unread count follows. A failure is tried
// once more after 4 seconds; that second try gets retry false, so it cannot set up a third.
QCoro::Task<void> ChannelScreen::markReadOnce(bool retry) {
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  bool failed = false;
  try {
    auto marking = repo->markRead(chatId_);
    co_await std::move(marking);
    if (self) c_.invalidate(channelSummariesProvider);
  } catch (...) {
    failed = true;
  }
  if (!failed || !retry || !self) co_return;
  QTimer::singleShot(4000, this, [self] {
    if (self) [[maybe_unused]] auto again = self->markReadOnce(false);
  });
}

// --- Actions ---

void ChannelScreen::showMenu(const MessageRow& row, const QPoint& globalPos) {
  if (row.isLocal || row.kind != MessageRow::Kind::bubble) return;
  const ChatMessage message = row.message;
  // While selecting, the gesture that would open the menu chooses or unchooses the message
  // instead.
  if (selected_) {
    if (messageById(message.id) && canForwardMessage(message)) toggleSelected(message);
    return;
  }
  const auto& meValue = c_.read(profileProvider);
  // Gathers what offerFor() needs to decide which actions to offer. facts.me points into the
  // provider's value and is used only within this call, before anything can change it.
  MessageActionFacts facts;
  if (meValue.hasValue() && meValue.value()) facts.me = &*meValue.value();
  if (const auto summary = summaryNow()) facts.chatKind = summary->kind;
  if (const auto& roles = c_.read(channelMemberRolesProvider(chatId_)); roles.hasValue() && facts.me)
    facts.channelAdmin = roles.value().value(facts.me->id(), false);
  facts.mayPost = !cannotPostNow();
  for (const ChatPin& pin : pinsNow())
    if (pin.messageId == message.id) {
      facts.pinnedBy = pin.pinnedBy;
      break;
    }
  facts.known = s_.byId(message.id) != nullptr || s_.farMessages.contains(message.id);
  facts.recording = recording_;
  const MessageActionsOffer offer = offerFor(message, facts);
  QPointer<ChannelScreen> self(this);
  // A bubble laid out in the list is lifted out of it; a pin whose row is not on screen gets the card.
  const QModelIndex index = list_->messageModel()->index(rowOf(QStringLiteral("chat-msg-") + message.id));
  // With a navigator the actions open as an overlay: lifted from the bubble if its row can be
  // seen, or as a plain menu if not, as for a pin far up in the chat. Without a navigator a popup
  // menu opens at the given point.
  if (pobi::Navigator::maybeOf(this, true)) {
    if (index.isValid() && list_->viewport()->rect().intersects(list_->visualRect(index))) {
      [[maybe_unused]] auto lifting = liftActions(message, index, offer);
    } else {
      [[maybe_unused]] auto asking = plainActions(message, offer);
    }
    return;
  }
  auto* menu = new MessageActionsMenu(
      offer,
      [self, message](MessageAction action) {
        if (self) self->act(message, action);
      },
      [self, message](const QString& emoji) {
        if (self) [[maybe_unused]] auto reacting = self->react(message, emoji);
      },
      this);
  menu->setOnMoreReactions([self, message] {
    if (self) [[maybe_unused]] auto picking = self->moreReactions(message);
  });
  menu->popupAt(globalPos);
}

// The message and the offer are taken by value because the caller returns as soon as the menu is
// open, and its own copies go with it. The other action coroutines take their arguments the same
// way for the same reason.
QCoro::Task<void> ChannelScreen::plainActions(ChatMessage message, MessageActionsOffer offer) {
  QPointer<ChannelScreen> self(this);
  auto asking = showMessageMenu(this, offer.deleteForEveryone, offer.pin, offer.unpin);
  const std::optional<MessageAction> picked = co_await std::move(asking);
  if (self && picked) act(message, *picked);
}

int ChannelScreen::rowOf(const QString& key) const { return list_->messageModel()->rowOfKey(key); }

// Lifts the bubble out of the list, waits for a choice and carries it out. The plain index is used
// only before the wait, since rows may be replaced while the overlay is open; what is needed later
// is the row's key and a persistent index for painting.
QCoro::Task<void> ChannelScreen::liftActions(ChatMessage message, QModelIndex index, MessageActionsOffer offer) {
  MessageDelegate* delegate = list_->messageDelegate();
  const MessageRow row = list_->messageModel()->row(index.row());
  auto [picture, offset] = delegate->bubblePicture(index);
  QRect bubble = delegate->bubbleRect(index);
  // The reactions under the bubble rise with it.
  if (!row.reactions.isEmpty()) bubble.setHeight(bubble.height() + 14);
  MessageActionsAsk ask;
  ask.bubble = {.picture = picture, .offset = offset,
                .rect = QRectF(QPointF(list_->viewport()->mapToGlobal(bubble.topLeft())), QSizeF(bubble.size())),
                .paint = [drawer = QPointer<MessageListView>(list_), at = QPersistentModelIndex(index)](QPainter& p) {
                  if (drawer && at.isValid()) drawer->messageDelegate()->paintBubble(p, at);
                }};
  ask.offer = offer;
  // My bubbles stand on the right in a left-to-right layout and on the left in a right-to-left
  // one. Mine with right-to-left gives true != true, which is false, so left.
  ask.onRight = row.isMine != (layoutDirection() == Qt::RightToLeft);
  ask.myReaction = message.myReaction(myId());
  QPointer<ChannelScreen> self(this);
  const QString key = row.key;
  // By the time this overlay closes another bubble may have been lifted, so the mark is cleared
  // only if it is still this row's.
  ask.onClosed = [self, key] {
    if (!self || self->list_->messageDelegate()->lifted() != key) return;
    self->list_->messageDelegate()->setLifted({});
    self->list_->viewport()->update();
  };
  delegate->setLifted(key);
  list_->viewport()->update();
  auto asking = showMessageActions(this, std::move(ask));
  const std::optional<MessageActionsChoice> choice = co_await std::move(asking);
  if (!self || !choice) co_return;
  switch (choice->kind) {
    case MessageActionsChoice::Kind::reaction: {
      auto reacting = react(message, choice->emoji);
      co_await std::move(reacting);
      co_return;
    }
    case MessageActionsChoice::Kind::more: {
      auto picking = moreReactions(message);
      co_await std::move(picking);
      co_return;
    }
    case MessageActionsChoice::Kind::action: break;
  }
  using K = MessageActionKind;
  static const QHash<K, MessageAction> actions{
      {K::reply, MessageAction::reply}, {K::forward, MessageAction::forward}, {K::copy, MessageAction::copy},
      {K::pin, MessageAction::pin}, {K::unpin, MessageAction::unpin}, {K::readBy, MessageAction::readBy},
      {K::hideSender, MessageAction::hideSender}, {K::report, MessageAction::report},
      {K::delete_, MessageAction::deleteEither}, {K::deleteForMe, MessageAction::deleteForMe},
      {K::deleteForEveryone, MessageAction::deleteForEveryone}, {K::select, MessageAction::select}};
  act(message, actions.value(choice->action));
}

// Carries out a choice from any of the menus. The longer actions are started and not waited for;
// each coroutine gets its own copy of the message, so the reference need not outlive this call.
void ChannelScreen::act(const ChatMessage& message, MessageAction action) {
  const AppLocalizations& t = uiTexts(this);
  switch (action) {
    case MessageAction::reply: setReplyTo(message); return;
    case MessageAction::copy:
      QGuiApplication::clipboard()->setText(message.body.trimmed());
      AppFeedback::info(this, t.chatCopied());
      return;
    case MessageAction::pin: {
      [[maybe_unused]] auto pinning = askPin(message);
      return;
    }
    case MessageAction::unpin: {
      [[maybe_unused]] auto unpinning = unpinMessage(message);
      return;
    }
    case MessageAction::readBy: {
      [[maybe_unused]] auto showing = showReceipts(message);
      return;
    }
    case MessageAction::hideSender: {
      [[maybe_unused]] auto hiding = hideSender(message);
      return;
    }
    case MessageAction::report: {
      [[maybe_unused]] auto reporting = askReport(message);
      return;
    }
    case MessageAction::deleteEither: {
      [[maybe_unused]] auto asking = askDelete(message);
      return;
    }
    case MessageAction::forward: {
      [[maybe_unused]] auto forwarding = forwardMany({message});
      return;
    }
    case MessageAction::select:
      startSelecting(message);
      return;
    case MessageAction::deleteForMe:
    case MessageAction::deleteForEveryone: {
      [[maybe_unused]] auto asking = confirmDelete(message, action == MessageAction::deleteForEveryone);
      return;
    }
  }
}

// Changes the shown reactions first and writes afterwards, so the tap has its effect without
// waiting for the server. The reaction put in locally gets an id made of the message and my id,
// and it is one of mine for this message.
QCoro::Task<void> ChannelScreen::react(ChatMessage message, QString emoji) {
  const QString me = myId();
  if (me.isEmpty()) co_return;
  // Shown at once; the same emoji again takes the reaction back.
  const bool takeBack = message.myReaction(me) == emoji;
  const QList<ChatMessage> before = s_.messages;
  if (takeBack) s_.reactionRemoved({{"message_id", message.id}, {"user_id", me}});
  else s_.reactionArrived({.id = message.id + ":" + me, .messageId = message.id, .userId = me, .emoji = emoji});
  refreshRows();
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    if (takeBack) {
      auto writing = repo->unreact(message.id);
      co_await std::move(writing);
    } else {
      auto writing = repo->react(message, emoji);
      co_await std::move(writing);
    }
  } catch (...) {
    if (!self) co_return;
    s_.messages = before;
    refreshRows();
    AppFeedback::error(this, uiTexts(this).chatActionFailed());
  }
}

QCoro::Task<void> ChannelScreen::vote(ChatMessage poll, QString optionId) {
  const QString me = myId();
  if (me.isEmpty() || poll.closedAt) co_return;
  const QList<ChatPollVote> before = s_.votes;
  // The choice is shown before the write, by the same list that live votes change. Whether a poll
  // is open was tested above on the copy taken at the tap.
  s_.votes = ConversationState::withVote(s_.votes, ChatPollVote{.messageId = poll.id, .optionId = optionId, .userId = me});
  // Until the write ends, reads and live rows of my vote on this poll leave it as shown.
  s_.votesInFlight.append(poll.id);
  refreshRows();
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto voting = repo->vote(optionId, poll);
    co_await std::move(voting);
    AppHaptics::commit();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    s_.votes = before;
    refreshRows();
    // The wording depends on the cause: a lost connection is named as such, anything else as a
    // vote that failed.
    const AppLocalizations& t = uiTexts(this);
    AppFeedback::error(this, looksOffline(failure) ? t.commonOffline() : t.chatVoteFailed());
  }
  // Reached after success and failure. Two taps can have two writes under way for the same poll,
  // each with its own entry, so only one is removed.
  if (self) s_.votesInFlight.removeOne(poll.id);
}

QCoro::Task<void> ChannelScreen::deleteForEveryone(ChatMessage message) {
  // Shown only once the server took it.
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto deleting = repo->softDelete(message.id);
    co_await std::move(deleting);
    // Goes through upsert() with a copy marked as deleted, so the bubble changes at once without
    // waiting for the live update of the row.
    if (self) upsert(message.asDeleted(pobi::Instant::now()), false);
  } catch (...) {
    if (self) AppFeedback::error(this, uiTexts(this).chatDeleteFailed());
  }
}

QCoro::Task<void> ChannelScreen::hideForMe(ChatMessage message) {
  // The message disappears before the server answers. If the write fails, the set kept here brings
  // it back along with an error.
  const QSet<QString> before = s_.hidden;
  s_.hideArrived({{"message_id", message.id}});
  refreshRows();
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto hiding = repo->hideForMe(message);
    co_await std::move(hiding);
  } catch (...) {
    if (!self) co_return;
    s_.hidden = before;
    refreshRows();
    AppFeedback::error(this, uiTexts(this).chatDeleteFailed());
  }
}

// --- Search and jumps ---

void ChannelScreen::openSearch() {
  // A second call while the search is already open only puts the cursor back in the field.
  if (!searching_) {
    searching_ = true;
    header_->hide();
    selectHeader_->hide();
    searchRow_->show();
    foot_->setCurrentWidget(searchFoot_);
    refreshSearchFoot();
    refreshMentionButton();
  }
  searchField_->setFocus();
}

// The order matters. Raising searchGen_ makes a server answer still on its way count as stale.
// searching_ must be false before the field is cleared, as clearing it calls onSearchText(). The
// header that returns is the normal one or the one for a selection, and the rebuild lets render()
// choose the foot.
void ChannelScreen::closeSearch() {
  searchDebounce_.stop();
  ++searchGen_;
  searching_ = false;
  if (wheelsOpen_) closeWheels();
  hits_.clear();
  hitIndex_ = 0;
  searchField_->clear();
  refreshRows();
  searchRow_->hide();
  header_->setVisible(!selected_);
  selectHeader_->setVisible(selected_.has_value());
  refreshMentionButton();
  watch_->scheduleRebuild();
}

bool ChannelScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_ && e->type() == QEvent::Resize) {
    refreshMentionButton();
    placeFloatDay();
  }
  if (list_ && watched == list_->viewport() && e->type() == QEvent::Wheel) memberScroll_.start();
  if (watched == searchField_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Returning true ends the key here, so Escape closes the search and reaches neither the field
    // nor anything around it.
    if (key->key() == Qt::Key_Escape) {
      closeSearch();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter steps to the next older match, Shift+Enter back.
      [[maybe_unused]] auto going = goToHit(hitIndex_ + ((key->modifiers() & Qt::ShiftModifier) ? -1 : 1));
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Searches in two steps. The loaded messages are matched at once on every keystroke, and the
// server is asked 300 ms after the last one. The generation number goes along with the request, so
// that an answer to an earlier text can be told apart.
void ChannelScreen::onSearchText() {
  if (!searching_) return;
  const QString query = searchField_->text().trimmed();
  const int generation = ++searchGen_;
  searchDebounce_.stop();
  // Each keystroke connects a new function with its own query. Without taking the old one off
  // first, the timer would send every earlier query as well.
  disconnect(&searchDebounce_, &QTimer::timeout, this, nullptr);
  const QString folded = normalForSearch(query);
  QList<SearchHit> local;
  if (!folded.isEmpty())
    for (auto it = s_.messages.crbegin(); it != s_.messages.crend(); ++it) {
      // Hidden, deleted and system messages have no text that can be shown as a match, so they are
      // not counted.
      if (s_.hidden.contains(it->id) || it->deletedAt || it->systemKind()) continue;
      if (normalForSearch(it->body).contains(folded)) local.append({.at = it->createdAt, .id = it->id});
    }
  std::stable_sort(local.begin(), local.end(), [](const SearchHit& a, const SearchHit& b) { return b.at < a.at; });
  hits_ = local;
  hitIndex_ = 0;
  refreshSearchFoot();
  if (!hits_.isEmpty()) jumpTo(hits_.first().id);
  refreshRows();  // the matches are marked in the bubbles
  // An empty field still gets this far, so that the old marks in the bubbles and the count are
  // cleared; only the server is not asked.
  if (query.isEmpty()) return;
  connect(&searchDebounce_, &QTimer::timeout, this, [this, query, generation] {
    [[maybe_unused]] auto asking = searchServer(query, generation);
  });
  searchDebounce_.start();
}

QCoro::Task<void> ChannelScreen::searchServer(QString query, int generation) {
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto asking = repo->searchMessages(chatId_, query);
    const QList<SearchHit> answer = co_await std::move(asking);
    // Typing again or closing the search raised searchGen_ in the meantime, and this answer
    // belongs to an older text.
    if (!self || generation != searchGen_) co_return;
    // Keeps the id of the match on show, because merging can move it. If the server adds one newer
    // match, a hit at index 0 moves to 1, and the count reads 2 where it read 1. The list itself
    // does not jump.
    const std::optional<QString> shown = hits_.isEmpty() ? std::nullopt : std::optional(hits_[hitIndex_].id);
    QList<SearchHit> fromServer;
    for (const SearchHit& hit : answer) {
      if (s_.hidden.contains(hit.id)) continue;
      if (const ChatMessage* known = s_.byId(hit.id); known && known->systemKind()) continue;
      fromServer.append(hit);
    }
    hits_ = mergeHits(hits_, fromServer);
    hitIndex_ = 0;
    for (int i = 0; shown && i < hits_.size(); ++i)
      if (hits_[i].id == *shown) hitIndex_ = i;
    refreshSearchFoot();
    // A jump is made only if there was no local match before; otherwise the reader is already
    // standing at one.
    if (!shown && !hits_.isEmpty()) co_await goToHit(0);
  } catch (...) {
    // The local matches stay.
  }
}

void ChannelScreen::refreshSearchFoot() {
  const AppLocalizations& t = uiTexts(this);
  const bool typed = !searchField_->text().trimmed().isEmpty();
  // The index starts at 0 and the count at 1. The newest of five matches reads 1 of 5, with the
  // step to an older one open and the step to a newer one closed.
  searchCount_->setText(!typed ? QString() : hits_.isEmpty() ? t.chatSearchNone() : t.chatSearchCount(hitIndex_ + 1, int(hits_.size())));
  olderButton_->setEnabled(hitIndex_ + 1 < hits_.size());
  newerButton_->setEnabled(hitIndex_ >= 1);
  // A step that goes nowhere draws its chevron faint.
  for (QWidget* b : {olderButton_, newerButton_})
    if (auto* icon = qobject_cast<LumoIcon*>(static_cast<PressFeedback*>(b)->child()))
      icon->setColor(AppTheme::alpha(AppTheme::colors().inkText, b->isEnabled() ? 1.0 : 0.35));
}

// Steps to a match, loading the conversation back to it if it is not held yet. jumping_ turns
// further steps away during that load. If the load fails, the old index returns and a notice says
// that the message is too far back.
QCoro::Task<void> ChannelScreen::goToHit(int index) {
  if (jumping_ || index < 0 || index >= hits_.size()) co_return;
  const int previous = hitIndex_;
  hitIndex_ = index;
  refreshSearchFoot();
  // Copied because hits_ may be replaced by a new search while the messages load.
  const SearchHit hit = hits_[index];
  QPointer<ChannelScreen> self(this);
  if (!s_.holds(hit.id)) {
    jumping_ = true;
    auto loading = loadBackTo(hit.at);
    const bool loaded = co_await std::move(loading);
    if (!self) co_return;
    jumping_ = false;
    if (!loaded) {
      hitIndex_ = previous;
      refreshSearchFoot();
      AppFeedback::info(this, uiTexts(this).chatQuoteTooFar());
      co_return;
    }
    // Set at once and not through refreshRows(), since jumpTo() needs the new rows to be in the
    // list now.
    list_->setRows(buildRows());
  }
  jumpTo(hit.id);
}

// Returns false only if the message has no row. The caller then decides whether to say so or to
// load further back.
bool ChannelScreen::jumpTo(const QString& messageId) {
  if (s_.hidden.contains(messageId)) return true;  // a hidden message: nothing moves, nothing is said
  // A redraw is waiting, so the list may not yet show what s_ holds. It is done now, otherwise a
  // message just loaded would not be found.
  if (rowsTimer_.isActive()) {
    rowsTimer_.stop();
    list_->setRows(buildRows());
  }
  const int row = list_->messageModel()->rowOfKey(QStringLiteral("chat-msg-") + messageId);
  if (row < 0) return false;
  list_->scrollTo(list_->messageModel()->index(row), QAbstractItemView::PositionAtCenter);
  flashId_ = messageId;
  // Restarting the timer gives each jump its full time of highlight, even right after another one.
  flashTimer_.start();
  refreshRows();
  return true;
}

// Makes sure that the run reaches back to the given time. It answers true without asking if it
// already does, and false if the read failed or the run got another beginning meanwhile.
QCoro::Task<bool> ChannelScreen::loadBackTo(pobi::Instant at) {
  if (s_.messages.isEmpty() || !(at < s_.messages.constFirst().createdAt)) co_return true;
  const ChatMessage oldest = s_.messages.constFirst();
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto loading = repo->messagesFrom(chatId_, oldest.createdAt, at);
    const QList<ChatMessage> answer = co_await std::move(loading);
    if (!self || s_.messages.isEmpty() || s_.messages.constFirst().id != oldest.id) co_return false;
    // The answer covers a stretch of time and not a page of fixed size, so its length says nothing
    // about where the chat begins. The flag therefore keeps the value it had.
    const bool reached = s_.reachedStart;
    s_.addEarlierPage(answer);
    s_.reachedStart = reached;
    QStringList ids;
    for (const ChatMessage& m : answer) ids << m.id;
    c_.notifier(chatOutboxProvider).retire(ids);
    [[maybe_unused]] auto far = fetchFarOriginals();
    co_return true;
  } catch (...) {
    co_return false;
  }
}

// --- Look ---

void ChannelScreen::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The canvas is pictured once per size: the list scrolls over it without painting it again.
  const qreal dpr = devicePixelRatioF();
  // Sizes are compared in device pixels, so moving to a screen with another scale also paints the
  // canvas again. A screen of 800 by 600 at a scale of 1.5 needs a picture of 1200 by 900.
  if (wallpaper_.isNull() || wallpaper_.size() != size() * dpr) {
    QImage image = ChatWallpaper::paint(size() * dpr);
    image.setDevicePixelRatio(dpr);
    wallpaper_ = QPixmap::fromImage(image);
  }
  // Only the part that needs painting is drawn. The target is in widget units and the source in
  // device pixels, hence the factor on the second rectangle.
  drawPixmapInBands(p, QRectF(e->rect()), wallpaper_, QRectF(QPointF(e->rect().topLeft()) * dpr, QSizeF(e->rect().size()) * dpr));
  // The header and the foot sit on glass bars over the canvas; routed pages draw in their lightest
  // form, where the glass is opaque and does not blur.
  const QColor glass = AppTheme::alpha(QColor(250, 248, 243), 0.74 + 0.26 * RenderLite::amountOf(this));
  // The glass runs from an opacity of 0.74 with a lite amount of 0 up to 0.74 + 0.26 = 1.0 with an
  // amount of 1.
  p.fillRect(header_->geometry(), glass);
  // QRect's bottom() is the last row inside the rectangle, so this line lies on the header's own
  // lower edge. The line for the foot is drawn one pixel above the foot.
  p.fillRect(QRect(0, header_->geometry().bottom(), width(), 1), AppTheme::colors().hairline);
  if (QWidget* foot = foot_->parentWidget()) {
    p.fillRect(foot->geometry(), glass);
    p.fillRect(QRect(0, foot->geometry().top() - 1, width(), 1), AppTheme::colors().hairline);
  }
}


void ChannelScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange && seeded_) list_->viewport()->update();
  if (e->type() == QEvent::LanguageChange && translations_) translations_->languageChanged();
  if (e->type() == QEvent::LanguageChange && searchField_) searchField_->setPlaceholderText(uiTexts(this).clockSearchOpen());
}

// --- Pins, receipts, reports and hidden senders ---

QList<ChatPin> ChannelScreen::pinsNow() const {
  // Three sources, in this order: the pins shown while a change is being written, the server's
  // pins, and those remembered on the device. writePins() relies on the first one hiding the
  // provider until settlePins() lets it go.
  if (localPins_) return *localPins_;
  const auto& v = c_.read(channelPinsProvider(chatId_));
  return v.hasValue() ? v.value() : savedPins_;
}

QStringList ChannelScreen::pinnedIds() const {
  QStringList ids;
  for (const ChatPin& pin : pinsNow()) ids.append(pin.messageId);
  return ids;
}

// A pin is shown only if its message is known, from the run or from the messages fetched apart,
// and is neither deleted nor hidden. The strip can therefore hold fewer pins than pinsNow().
QList<PinnedMessage> ChannelScreen::shownPins() const {
  QList<PinnedMessage> out;
  for (const ChatPin& pin : pinsNow()) {
    const ChatMessage* m = s_.byId(pin.messageId);
    if (!m) {
      const auto far = s_.farMessages.constFind(pin.messageId);
      if (far != s_.farMessages.cend()) m = &far.value();
    }
    if (m && !m->deletedAt && !s_.hidden.contains(m->id)) out.append(PinnedMessage{.message = *m, .pin = pin});
  }
  return out;
}

void ChannelScreen::refreshPinStrip() {
  const QList<PinnedMessage> pins = shownPins();
  // The device keeps the strip's pins for the next opening, written when they change.
  QString key;
  for (const PinnedMessage& p : pins)
    key += p.pin.messageId + QLatin1Char('|') + p.pin.expiresAt.toString() + QLatin1Char('|') + p.message.body +
           QLatin1Char('|') + (p.message.deletedAt ? QStringLiteral("x") : QString()) + QLatin1Char('\n');
  // Nothing is written before the server's pins are there, so opening the chat does not write the
  // remembered pins back over themselves. The text is part of the key, so an edited pinned message
  // is stored again.
  if (c_.read(channelPinsProvider(chatId_)).hasValue() && key != savedPinsKey_) {
    savedPinsKey_ = key;
    try {
      c_.read(chatRepositoryProvider)->rememberPins(chatId_, pins);
    } catch (const std::exception& e) {
      qDebug() << "chat: pins not kept on the device:" << e.what();
    }
  }
  // A pin whose message is not known is missing from the strip for now. Once the original arrives
  // the rows are redrawn, and the timer that draws them calls this method again.
  if (!s_.missingOriginals(pinnedIds()).isEmpty()) [[maybe_unused]] auto far = fetchFarOriginals();
  if (!pins.isEmpty()) pinStrip_->setPins(pins, pinIndex_);
  pinStrip_->setVisible(!pins.isEmpty() && !searching_);
}

QCoro::Task<void> ChannelScreen::askPin(ChatMessage message) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  // The values are hours: 168 is 7 days and 720 is 30 days. The choice to keep the pin passes 0,
  // which pinSpanSeconds() and the repository receive like the other values.
  auto choosing = showSheetMenu<int>(this,
                                     {{.value = 0, .label = t.chatPinKeep(), .selected = true, .key = QStringLiteral("pin-keep")},
                                      {.value = 24, .label = t.chatPin24h(), .key = QStringLiteral("pin-24h")},
                                      {.value = 168, .label = t.chatPin7d(), .key = QStringLiteral("pin-7d")},
                                      {.value = 720, .label = t.chatPin30d(), .key = QStringLiteral("pin-30d")}},
                                     t.chatPinFor());
  const std::optional<int> hours = co_await std::move(choosing);
  if (!hours || !self) co_return;
  // A chat holds three pins. A further one takes the place of the oldest, so this is asked first;
  // refusing leaves everything as it was.
  if (pinsNow().size() >= 3) {
    auto asking = showSheetConfirm(this, {.title = t.chatPinReplaceOldest(), .message = t.chatPinReplaceBody(),
                                          .confirmLabel = t.chatPin()});
    const bool replace = co_await std::move(asking);
    if (!replace || !self) co_return;
  }
  auto pinning = pinMessage(message, *hours);
  co_await std::move(pinning);
}

// Builds the list as it should look and leaves the showing and writing to writePins(). New pins go
// to the front, so the last one counts as the oldest: with A, B, C pinned, pinning D takes C off
// and gives D, A, B.
QCoro::Task<void> ChannelScreen::pinMessage(ChatMessage message, int hours) {
  const QList<ChatPin> before = pinsNow();
  const QString me = myId();
  std::optional<QString> replaced;
  if (before.size() >= 3) replaced = before.last().messageId;
  const pobi::Instant now = pobi::Instant::now();
  QList<ChatPin> next{ChatPin{.channelId = chatId_, .messageId = message.id, .pinnedBy = me, .pinnedAt = now,
                              .expiresAt = now.addSecs(pinSpanSeconds(hours))}};
  for (const ChatPin& pin : before)
    if (pin.messageId != message.id && !(replaced && pin.messageId == *replaced)) next.append(pin);
  pinIndex_ = 0;
  const auto repo = c_.read(chatRepositoryProvider);
  const QString id = message.id;
  // What the function captures must last through its own waits. It does, because writePins() takes
  // it by value and keeps it in its frame until the write has ended. The oldest pin is taken off
  // first, and if that fails the new one is not attempted.
  auto writing = writePins(
      next,
      [repo, replaced, id, hours]() -> QCoro::Task<void> {
        if (replaced) {
          auto unpinning = repo->unpin(*replaced);
          co_await std::move(unpinning);
        }
        auto pinning = repo->pin(id, hours);
        co_await std::move(pinning);
      },
      uiTexts(this).chatPinFailed());
  co_await std::move(writing);
}

QCoro::Task<void> ChannelScreen::unpinMessage(ChatMessage message) {
  QList<ChatPin> next;
  for (const ChatPin& pin : pinsNow())
    if (pin.messageId != message.id) next.append(pin);
  const auto repo = c_.read(chatRepositoryProvider);
  const QString id = message.id;
  auto writing = writePins(
      next,
      [repo, id]() -> QCoro::Task<void> {
        auto unpinning = repo->unpin(id);
        co_await std::move(unpinning);
      },
      uiTexts(this).orgSaveFailed());
  co_await std::move(writing);
}

// The common way for pinning and unpinning: show the new list, write it, put the old list back if
// the write fails, and in either case read the pins from the server afterwards. A screen closed
// during the write skips everything but the haptics.
QCoro::Task<void> ChannelScreen::writePins(QList<ChatPin> next, std::function<QCoro::Task<void>()> write, QString failed) {
  QPointer<ChannelScreen> self(this);
  const QList<ChatPin> before = pinsNow();
  showPins(next);
  try {
    auto writing = write();
    co_await std::move(writing);
    AppHaptics::commit();
  } catch (...) {
    AppHaptics::failure();
    if (self) {
      showPins(before);
      onPinsFailed(std::current_exception(), failed);
    }
  }
  if (!self) co_return;
  auto settling = settlePins();
  co_await std::move(settling);
}

// A list overrides the server's pins; an empty value gives way to them again. Strip and rows are
// both redrawn, as the bubbles carry a pin mark of their own.
void ChannelScreen::showPins(std::optional<QList<ChatPin>> pins) {
  localPins_ = std::move(pins);
  refreshPinStrip();
  refreshRows();
}

// A refusal because only admins may post means that the channel info held here is out of date.
// Reading it again lets render() replace the composer with the notice. Being offline is an
// ordinary state and is not sent as a crash report.
void ChannelScreen::onPinsFailed(std::exception_ptr failure, const QString& fallback) {
  if (isAdminsOnlyRefusal(failure)) {
    c_.invalidate(channelInfoProvider(chatId_));
    AppFeedback::error(this, uiTexts(this).chatMembersCannotPost());
    return;
  }
  if (!looksOffline(failure)) CrashReporting::report(QStringLiteral("chat pin"), failure);
  AppFeedback::error(this, fallback);
}

// The local list is given up only once the fresh one has been read. Letting go of it sooner would
// show the old pins for a moment.
QCoro::Task<void> ChannelScreen::settlePins() {
  QPointer<ChannelScreen> self(this);
  c_.invalidate(channelPinsProvider(chatId_));
  try {
    auto reading = c_.future(channelPinsProvider(chatId_));
    co_await std::move(reading);
  } catch (...) {
    co_return;  // the pins shown stay
  }
  if (!self) co_return;
  showPins(std::nullopt);
}

QCoro::Task<void> ChannelScreen::showReceipts(ChatMessage message) {
  const auto& ids = c_.read(channelMemberIdsProvider(chatId_));
  const QStringList members = ids.hasValue() ? ids.value() : QStringList();
  // The split is taken from the read marks as they are at the tap, and the sheet is given this
  // fixed result.
  const ReceiptsSplit split = splitReceipts(message, s_.reads, members, myId());
  pobi::WatchScope* w = watch_;
  auto showing = showReceiptsSheet(this, split.notSeen, chatProfilesNow(*w), split.seen);
  co_await std::move(showing);
}

QCoro::Task<void> ChannelScreen::askReport(ChatMessage message) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  auto asking = showSheetPrompt(this, {.title = t.chatReportTitle(),
                                       .body = t.chatReportBody(),
                                       .label = t.chatReportLabel(),
                                       .minLines = 2,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("chat-report-reason"),
                                       .validate = [](const QString& text) { return reportReasonError(uiTexts(), text); },
                                       .confirmLabel = t.chatReportSend()});
  const std::optional<QString> reason = co_await std::move(asking);
  if (!reason || !self) co_return;
  auto sending = sendReport(message.id, *reason);
  co_await std::move(sending);
}

QCoro::Task<void> ChannelScreen::sendReport(QString messageId, QString reason) {
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto reporting = repo->report(messageId, reason);
    co_await std::move(reporting);
    AppHaptics::commit();
    if (self) AppFeedback::success(this, uiTexts(this).chatReported());
  } catch (...) {
    AppHaptics::failure();
    const std::exception_ptr failure = std::current_exception();
    bool tooMany = false;
    // An exception_ptr cannot be looked into directly, so it is thrown again to reach the server
    // error and its hint. Any other kind of failure leaves tooMany false.
    try {
      std::rethrow_exception(failure);
    } catch (const pobi::PostgrestException& e) {
      tooMany = e.hint.toString() == QLatin1String("pobi_too_many_reports");
    } catch (...) {
    }
    // Reaching the limit and being offline are expected cases; only something else is worth a
    // crash report. It is sent even if the screen has closed, while the messages to the user need
    // the screen.
    if (!tooMany && !looksOffline(failure)) CrashReporting::report(QStringLiteral("chat report"), failure);
    if (self) {
      if (tooMany) AppFeedback::error(this, uiTexts(this).chatReportTooMany());
      else AppFeedback::failure(this, failure, uiTexts(this).chatReportFailed());
    }
  }
}

QCoro::Task<void> ChannelScreen::hideSender(ChatMessage message) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  pobi::WatchScope* w = watch_;
  const ProfilesById profiles = chatProfilesNow(*w);
  const QString name = personName(profiles.find(message.senderId), t.commonSomeone());
  auto asking = showSheetConfirm(this, {.title = t.chatHideSenderTitle(name), .message = t.chatHideSenderBodyComputer(),
                                        .confirmLabel = t.chatHideConfirm()});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  try {
    // Nothing is redrawn from here. render() watches the hidden senders, and when they change
    // buildRows() turns that person's messages into hidden lines.
    auto hiding = setSenderHidden(c_, message.senderId, true);
    co_await std::move(hiding);
    AppHaptics::commit();
    if (self) AppFeedback::success(this, uiTexts(this).chatHiddenDoneComputer());
  } catch (...) {
    CrashReporting::report(QStringLiteral("chat hide sender"), std::current_exception());
    if (self) {
      AppHaptics::failure();
      AppFeedback::failure(this, std::current_exception(), uiTexts(this).commonCouldNotSaveBare());
    }
  }
}

// Used when the menu has already named which of the two deletions is meant, so all that remains is
// a yes or no.
QCoro::Task<void> ChannelScreen::confirmDelete(ChatMessage message, bool forEveryone) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  auto asking = showSheetConfirm(this, {.title = forEveryone ? t.chatDeleteTitle() : t.chatDeleteForMeTitle(),
                                        .message = forEveryone ? t.chatDeleteBody() : t.chatDeleteForMeBody(),
                                        .confirmLabel = t.commonDelete(),
                                        .danger = true});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  if (forEveryone) {
    auto deleting = deleteForEveryone(message);
    co_await std::move(deleting);
  } else {
    auto hiding = hideForMe(message);
    co_await std::move(hiding);
  }
}

// Used when the menu had only one entry for deleting. The choice between the two kinds serves as
// the confirmation, and no second question follows. Closing the sheet without choosing gives an
// empty value and deletes nothing, which is different from 0, the choice to delete for me.
QCoro::Task<void> ChannelScreen::askDelete(ChatMessage message) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  auto choosing = showSheetMenu<int>(this,
                                     {{.value = 1, .label = t.chatDeleteForEveryone(), .glyph = LumoGlyph::trash, .danger = true,
                                       .key = QStringLiteral("chat-delete-everyone")},
                                      {.value = 0, .label = t.chatDeleteForMe(), .glyph = LumoGlyph::trash,
                                       .key = QStringLiteral("chat-delete-me")}},
                                     t.chatDeleteTitle());
  const std::optional<int> which = co_await std::move(choosing);
  if (!which || !self) co_return;
  if (*which == 1) {
    auto deleting = deleteForEveryone(message);
    co_await std::move(deleting);
  } else {
    auto hiding = hideForMe(message);
    co_await std::move(hiding);
  }
}

}  // namespace app
