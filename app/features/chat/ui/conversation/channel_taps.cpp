// What a tap inside a bubble opens: a link in the browser, a member, a shared contact or place, who
// reacted or voted; the poll's own actions; the removal of a message that never left the device; and
// the way to a quoted or pinned message that is not loaded yet.
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/net/offline.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/features/chat/data/chat_outbox.h"
#include "app/features/chat/logic/shared_place.h"
#include "app/features/chat/ui/conversation/people_sheets.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include <algorithm>

namespace app {

// The opener is a replaceable static function, and openLink reaches the system only through it.
// The default hands the address to the desktop, and its result says whether the desktop took it.
std::function<QCoro::Task<bool>(QUrl)> ChannelScreen::chatUrlOpener = [](QUrl url) -> QCoro::Task<bool> {
  co_return QDesktopServices::openUrl(url);
};

// Starts from the hooks the delegate already has, wraps the vote and menu ones, replaces the
// others below and writes the whole set back at the end. The plain vote and menu hooks must
// therefore be in place before this runs, because they are captured here. Each hook holds a
// QPointer, so a tap that arrives after the screen is gone does nothing.
void ChannelScreen::wireBubbleTaps() {
  QPointer<ChannelScreen> self(this);
  MessageListHooks hooks = list_->messageDelegate()->hooks();
  const auto plainVote = hooks.onVote;
  // My own option again takes my vote back.
  hooks.onVote = [self, plainVote](const MessageRow& row, const QString& optionId) {
    // A message still on its way out, or a closed poll, takes no vote at all, neither a new one
    // nor a withdrawal.
    if (!self || row.isLocal || row.pollClosed) return;
    for (const PollLine& line : row.poll)
      if (line.id == optionId && line.mine) {
        // A QCoro task starts at once and runs on when its handle is dropped, so these hooks can
        // start one and return. The tasks take the message by value because the row may be gone
        // when they resume.
        [[maybe_unused]] auto taking = self->unvote(row.message);
        return;
      }
    if (plainVote) plainVote(row, optionId);
  };
  // A failed message still on the device offers its removal; the others their actions.
  const auto plainMenu = hooks.onMenu;
  hooks.onMenu = [self, plainMenu](const MessageRow& row, const QPoint& at) {
    if (!self) return;
    // A local row never reaches the plain menu. While it is queued or sending, the press does
    // nothing.
    if (row.isLocal) {
      if (row.receipt == Receipt::failed) [[maybe_unused]] auto asking = self->dropOutgoing(row.message.id);
      return;
    }
    if (plainMenu) plainMenu(row, at);
  };
  hooks.onQuote = [self](const MessageRow& row) {
    if (self && row.message.replyTo) [[maybe_unused]] auto going = self->reachMessage(*row.message.replyTo);
  };
  hooks.onReactions = [self](const MessageRow& row) {
    if (self && !row.isLocal) [[maybe_unused]] auto showing = self->showReactors(row.message);
  };
  hooks.onLink = [self](const MessageRow&, const QString& url) {
    if (self) [[maybe_unused]] auto opening = self->openLink(url);
  };
  hooks.onPerson = [self](const MessageRow&, const QString& memberId) {
    if (self && !memberId.isEmpty()) [[maybe_unused]] auto opening = openPersonTapped(self, self->c_, memberId);
  };
  hooks.onContact = [self](const MessageRow& row) {
    if (self) [[maybe_unused]] auto opening = self->openContact(row.message);
  };
  hooks.onLocation = [self](const MessageRow& row) {
    if (!self) return;
    const auto lat = row.message.lat();
    const auto lng = row.message.lng();
    // A place needs both coordinates; with only one of them there is no point to show.
    if (!lat || !lng) return;
    [[maybe_unused]] auto showing = showAddressSheet(self, SharedPlace(*lat, *lng, row.message.address()));
  };
  hooks.onPollVotes = [self](const MessageRow& row) {
    if (self && !row.isLocal) [[maybe_unused]] auto showing = self->showPollVotes(row.message);
  };
  hooks.onClosePoll = [self](const MessageRow& row) {
    if (self && !row.isLocal && row.canClosePoll) [[maybe_unused]] auto asking = self->askClosePoll(row.message);
  };
  hooks.onTranslate = [self](const MessageRow&, const QString& textId) {
    if (self && self->translations_) self->translations_->tap(textId);
  };
  list_->messageDelegate()->setHooks(std::move(hooks));
}

QCoro::Task<void> ChannelScreen::openLink(QString url) {
  // The toast is said here even when the screen has gone by the time the system answers.
  QPointer<ChannelScreen> self(this);
  // Read before the wait, while the screen that supplies the language is certain to exist.
  const QString failed = uiTexts(this).chatLinkOpenFailed();
  const QUrl address(url);
  bool opened = false;
  if (address.isValid() && !address.host().isEmpty() &&
      (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))) {
    try {
      auto opening = chatUrlOpener(address);
      opened = co_await std::move(opening);
    } catch (...) {
      opened = false;
    }
  }
  if (!opened && self) AppFeedback::error(self, failed);
}

// A card with a phone number offers to call or copy it, even if it also names a member. Without a
// number, the member's profile opens if this user may see profiles, and otherwise a direct chat
// with that member. A card with neither does nothing.
QCoro::Task<void> ChannelScreen::openContact(ChatMessage message) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  if (const auto phone = message.contactPhone()) {
    enum Choice { call, copy };
    // The sheet is headed by the contact's name, or by the number itself when the card has no
    // name.
    const QString name = message.contactName().value_or(*phone);
    auto choosing = showSheetMenu<Choice>(
        this, {{.value = call, .label = t.chatContactCall(), .glyph = LumoGlyph::phone, .key = QStringLiteral("chat-contact-call")},
               {.value = copy, .label = t.chatContactCopyNumber(), .glyph = LumoGlyph::copyStack, .key = QStringLiteral("chat-contact-copy")}},
        name);
    const std::optional<Choice> picked = co_await std::move(choosing);
    // Closing the sheet without a choice leaves the optional empty and ends here.
    if (!self || !picked) co_return;
    if (*picked == copy) {
      QGuiApplication::clipboard()->setText(*phone);
      AppFeedback::success(this, t.chatContactCopied());
      co_return;
    }
    // Whatever on this computer takes "tel" addresses places the call.
    QUrl number;
    number.setScheme(QStringLiteral("tel"));
    number.setPath(*phone);
    if (!pobi::Device::instance().links().open(number)) AppFeedback::error(this, t.commonSomethingWentWrong());
    co_return;
  }
  const auto memberId = message.contactProfileId();
  if (!memberId) co_return;
  if (canOpenPersonProfile(c_)) {
    auto opening = openPersonProfile(this, c_, *memberId);
    co_await std::move(opening);
    co_return;
  }
  // There is no direct chat with oneself, and openingDm_ keeps a second tap from starting another
  // request while the first is running. Every path below that still has a screen clears it again.
  if (*memberId == myId() || openingDm_) co_return;
  openingDm_ = true;
  const auto repo = c_.read(chatRepositoryProvider);
  QString chatId;
  try {
    auto opening = repo->openDm(*memberId);
    chatId = co_await std::move(opening);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The flag is a member, so it may be touched only once the screen is known to have outlived
    // the request.
    if (!self) co_return;
    openingDm_ = false;
    // The database's own refusal is no fault to report; the toast's reason line says what it was.
    if (!isRefusalCode(failure, "P0001") && !isRefusalCode(failure, "42501"))
      CrashReporting::report(QStringLiteral("contact dm"), failure);
    AppHaptics::failure();
    AppFeedback::failure(this, failure, t.chatActionFailed());
    co_return;
  }
  if (!self) co_return;
  openingDm_ = false;
  if (chatId.isEmpty()) co_return;
  invalidateChatIn(c_);
  if (openChatHook) openChatHook(this, chatId);
}

QCoro::Task<void> ChannelScreen::showReactors(ChatMessage message) {
  const QString me = myId();
  pobi::WatchScope* w = watch_;
  std::function<void()> removeMine;
  if (const auto mine = message.myReaction(me)) {
    QPointer<ChannelScreen> self(this);
    const QString emoji = *mine;
    const QString id = message.id;
    // The message as the list holds it when the button is pressed: the same emoji again takes it back.
    removeMine = [self, id, emoji] {
      if (!self) return;
      // If the message has left the list by then, byId finds nothing and the press has no effect.
      if (const ChatMessage* now = self->s_.byId(id)) [[maybe_unused]] auto taking = self->react(*now, emoji);
    };
  }
  auto showing = showReactorsSheet(this, me, message.reactions, chatProfilesNow(*w), std::move(removeMine));
  co_await std::move(showing);
}

QCoro::Task<void> ChannelScreen::showPollVotes(ChatMessage poll) {
  pobi::WatchScope* w = watch_;
  auto showing = showPollVotesSheet(this, poll, s_.votes, chatProfilesNow(*w));
  co_await std::move(showing);
}

// Takes my vote off the screen first and asks the server afterwards. With votes of me for A and
// another member for B, the list shows only B's vote at once; if the request fails, the earlier
// list comes back and a toast tells why. Without a signed-in id, or on a closed poll, nothing
// changes.
QCoro::Task<void> ChannelScreen::unvote(ChatMessage poll) {
  const QString me = myId();
  if (me.isEmpty() || poll.closedAt) co_return;
  const QList<ChatPollVote> before = s_.votes;
  s_.votes = ConversationState::withoutVotesOf(s_.votes, poll.id, me);
  // Marks the poll as having a vote under way until the answer is in. The mark is taken off after
  // success and failure alike, one entry for the one added here.
  s_.votesInFlight.append(poll.id);
  refreshRows();
  QPointer<ChannelScreen> self(this);
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto taking = repo->unvote(poll);
    co_await std::move(taking);
    // The haptic needs no screen, so it comes before any check of self.
    AppHaptics::commit();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) {
      s_.votes = before;
      refreshRows();
      const AppLocalizations& t = uiTexts(this);
      AppFeedback::error(this, looksOffline(failure) ? t.commonOffline() : t.chatVoteFailed());
    }
  }
  if (self) s_.votesInFlight.removeOne(poll.id);
}

// Only asks; closePollNow does the work once the answer is yes.
QCoro::Task<void> ChannelScreen::askClosePoll(ChatMessage poll) {
  if (myId().isEmpty()) co_return;
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  auto asking = showSheetConfirm(this, {.title = t.chatClosePollTitle(), .message = t.chatClosePollBody(),
                                        .confirmLabel = t.chatClosePoll(), .danger = true});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  auto closing = closePollNow(poll);
  co_await std::move(closing);
}

// Unlike a withdrawn vote, the closing shows only after the server has accepted it, so a failure
// has nothing to roll back.
QCoro::Task<void> ChannelScreen::closePollNow(ChatMessage poll) {
  QPointer<ChannelScreen> self(this);
  const QString me = myId();
  const auto repo = c_.read(chatRepositoryProvider);
  try {
    auto closing = repo->closePoll(poll.id);
    co_await std::move(closing);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (!self) co_return;
    // Thrown again only to sort it by type. A refusal also drops the cached roles, so that they
    // are read afresh; the empty catch-all keeps any other failure from leaving the coroutine
    // before the toast.
    try {
      std::rethrow_exception(failure);
    } catch (const ChatRefused&) {
      // My right to close it may have changed.
      c_.invalidate(channelMemberRolesProvider(chatId_));
    } catch (...) {
    }
    const AppLocalizations& t = uiTexts(this);
    AppFeedback::error(this, looksOffline(failure) ? t.commonOffline() : t.chatPollCloseFailed());
    co_return;
  }
  if (!self) co_return;
  AppHaptics::commit();
  // The list's present copy is preferred, as it may have changed during the request; the tapped
  // copy serves only when the list no longer has the message.
  ChatMessage closed = s_.byId(poll.id) ? *s_.byId(poll.id) : poll;
  // The device's own clock stands in for the closing time here.
  closed.closedAt = pobi::Instant::now();
  closed.closedBy = me;
  upsert(closed, false);
}

QCoro::Task<void> ChannelScreen::dropOutgoing(QString id) {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  // Only a message that failed, and it stays failed while she is asked: a retry that came with the
  // network would otherwise deliver it behind "It never reached anyone", and Delete would do nothing.
  {
    const QList<OutgoingMessage> queued = c_.read(chatOutboxProvider);
    if (std::none_of(queued.begin(), queued.end(),
                     [&](const OutgoingMessage& m) { return m.id == id && m.status == OutgoingStatus::failed; }))
      co_return;
  }
  // The hold must be in place before the first question opens, and it lasts through both of them.
  c_.notifier(chatOutboxProvider).hold(id, this);
  auto choosing = showSheetMenu<int>(
      this, {{.value = 1, .label = t.commonDelete(), .glyph = LumoGlyph::trash, .danger = true, .key = QStringLiteral("chat-unsent-delete")},
             {.value = 0, .label = t.commonCancel(), .glyph = LumoGlyph::close, .dismisses = true,
              .key = QStringLiteral("chat-unsent-cancel")}});
  const std::optional<int> picked = co_await std::move(choosing);
  if (!self) co_return;
  bool confirmed = false;
  // Delete in the menu leads to a second question. Cancel gives 0 and a dismissed sheet gives an
  // empty optional; neither equals 1, so confirmed stays false.
  if (picked == 1) {
    auto asking = showSheetConfirm(this, {.title = t.chatDeleteUnsentTitle(), .message = t.chatDeleteUnsentBody(),
                                          .confirmLabel = t.commonDelete(), .danger = true});
    confirmed = co_await std::move(asking);
    if (!self) co_return;
  }
  ChatOutbox& outbox = c_.notifier(chatOutboxProvider);
  // The haptic is given only if the outbox really dropped the message. The release comes last, so
  // the message cannot be retried between the answer and its removal.
  if (confirmed && outbox.drop(id)) AppHaptics::commit();
  outbox.release(id);
}

// Answers true only when the list has jumped to the message. One that is already loaded is jumped
// to directly; otherwise the missing stretch is loaded first. While one such load runs, further
// calls return false without a toast.
QCoro::Task<bool> ChannelScreen::reachMessage(QString id) {
  if (jumping_) co_return false;
  QPointer<ChannelScreen> self(this);
  if (!s_.holds(id)) {
    jumping_ = true;
    bool loaded = false;
    // A known message outside the run (a pin, a fetched original) is reached by one load back to
    // its time; any other by earlier pages.
    if (const auto far = s_.farMessages.constFind(id); far != s_.farMessages.cend()) {
      // The iterator is used up before the wait, because farMessages may change while the load
      // runs.
      auto loading = loadBackTo(far->createdAt);
      loaded = co_await std::move(loading);
    } else {
      auto loading = reachBackTo(id);
      loaded = co_await std::move(loading);
    }
    if (!self) co_return false;
    jumping_ = false;
    // Both checks count: a load can succeed and still not bring this message.
    if (!loaded || !s_.holds(id)) {
      const AppLocalizations& t = uiTexts(this);
      AppFeedback::info(this, s_.earlierFailed ? t.commonOffline() : t.chatQuoteTooFar());
      co_return false;
    }
    // The list must have the newly loaded rows before it can jump to one of them.
    list_->setRows(buildRows());
  }
  if (!jumpTo(id)) {
    AppFeedback::info(this, uiTexts(this).chatQuoteTooFar());
    co_return false;
  }
  co_return true;
}

}  // namespace app
