// The conversation's selection mode and forwarding: the header with the count, the rows' marks, the
// Forward foot, the destination picker and the copies into every destination at once.
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/features/chat/ui/group_avatar.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/pickers/search_picker_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/uuid.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app {

// Selection mode hangs on one optional set of message ids: no set means the mode is off, and each
// accepted change to it ends in applySelection, which redraws the chrome and the rows. The widgets
// are built here first, because applySelection uses them without a null check. Forwarding runs
// from forwardMany through pickForwardTargets, which yields destinations or nothing, to
// sendForwards, which runs one job per destination and offers what failed for another try. Every
// coroutine here can outlive the screen, so each holds a QPointer and tests it after waiting,
// before touching members.
void ChannelScreen::buildSelectionChrome() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  selectHeader_ = new QWidget;
  selectHeader_->setObjectName(QStringLiteral("chat-select-header"));
  selectHeader_->setFixedHeight(60);
  auto* hl = new QHBoxLayout(selectHeader_);
  hl->setContentsMargins(2, 0, 12, 0);
  hl->setSpacing(0);
  auto* close = new PressFeedback(new LumoIcon(LumoGlyph::close, 22, AppTheme::colors().inkText), PressKind::pill);
  close->setObjectName(QStringLiteral("chat-select-close"));
  close->setToolTip(t.commonClose());
  close->setAccessibleName(t.commonClose());
  close->setFixedSize(44, 44);
  close->setOnTap([self] {
    if (self) self->endSelecting();
  });
  hl->addWidget(close);
  hl->addSpacing(4);
  selectTitle_ = new StyledText({}, [] { return AppType::style(600, 19, AppTheme::colors().inkText, 1.25, -0.38); });
  selectTitle_->setObjectName(QStringLiteral("chat-select-title"));
  selectTitle_->setNoWrap(true);
  hl->addWidget(selectTitle_, 1, Qt::AlignVCenter);
  selectHeader_->hide();
  // Index 1 puts this header second in the screen's column. The cast is unchecked, so the screen's
  // layout must already be set and be a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, selectHeader_);

  selectFoot_ = new QWidget;
  selectFoot_->setObjectName(QStringLiteral("chat-select-foot"));
  auto* fl = new QVBoxLayout(selectFoot_);
  fl->setContentsMargins(8, 8, 8, 8);
  forwardButton_ = new InkPillButton({.glyph = LumoGlyph::sendArrow, .label = t.chatForward(), .height = 52});
  forwardButton_->setObjectName(QStringLiteral("chat-select-forward"));
  fl->addWidget(forwardButton_);
  // Becomes one more page of the stacked foot; applySelection brings it to the front.
  foot_->addWidget(selectFoot_);
}

// Looks in the loaded run first, then among the messages kept from outside it. The result is a
// copy, so callers may hold it while the state changes.
std::optional<ChatMessage> ChannelScreen::messageById(const QString& id) const {
  if (const ChatMessage* m = s_.byId(id)) return *m;
  const auto far = s_.farMessages.constFind(id);
  if (far != s_.farMessages.cend()) return far.value();
  return std::nullopt;
}

QList<ChatMessage> ChannelScreen::selectedNow() const {
  QList<ChatMessage> out;
  if (!selected_) return out;
  // Ids that no longer resolve, or whose message may not be forwarded, are skipped but stay in the
  // set. With five ids of which two are gone, three messages come back. A QSet has no order of its
  // own, so forwardOrder has to supply it.
  for (const QString& id : *selected_)
    if (const auto m = messageById(id); m && canForwardMessage(*m)) out.append(*m);
  return forwardOrder(out);
}

// Replaces whatever was selected with this one message; does nothing during a voice recording.
void ChannelScreen::startSelecting(const ChatMessage& message) {
  if (recording_) return;
  // The selection header and foot are shown only outside search, so an open search is closed
  // first.
  if (searching_) closeSearch();
  AppHaptics::tick();
  selected_ = QSet<QString>{message.id};
  applySelection();
}

void ChannelScreen::toggleSelected(const ChatMessage& message) {
  if (!selected_) return;
  if (selected_->contains(message.id)) {
    AppHaptics::tick();
    QSet<QString> next = *selected_;
    next.remove(message.id);
    selected_ = next;
    // Tests the messages that can still be forwarded, not the raw ids. If the set holds A and B
    // and B has since gone, taking A away ends the mode instead of leaving a selection of nothing.
    if (selectedNow().isEmpty()) selected_.reset();
  } else if (selectedNow().size() < kMaxSelected) {
    // A message selectedNow would drop is refused here, so a tap cannot add an id that never
    // counts.
    if (!messageById(message.id) || !canForwardMessage(message)) return;
    AppHaptics::tick();
    QSet<QString> next = *selected_;
    next.insert(message.id);
    selected_ = next;
  } else {
    // The limit compares against selectedNow, so ids of vanished messages take up no place. At
    // thirty the set stays as it was, hence the return without a redraw.
    AppHaptics::failure();
    AppFeedback::info(this, uiTexts(this).chatTooManyMedia(kMaxSelected));
    return;
  }
  applySelection();
}

void ChannelScreen::endSelecting() {
  if (!selected_) return;
  selected_.reset();
  applySelection();
}

// Brings title, button, headers, foot and rows in line with selected_. Safe to repeat, since it
// works everything out afresh from the current state.
void ChannelScreen::applySelection() {
  const bool on = selected_.has_value();
  const QList<ChatMessage> now = selectedNow();
  selectTitle_->setText(uiTexts(this).chatSelectedCount(now.size()));
  QPointer<ChannelScreen> self(this);
  // With nothing to forward the button gets an empty handler. Otherwise the tap reads the
  // selection again, because messages may have gone since this handler was set.
  forwardButton_->setOnTap(now.isEmpty() ? std::function<void()>() : [self] {
    if (self && !self->selectedNow().isEmpty()) [[maybe_unused]] auto forwarding = self->forwardMany(self->selectedNow());
  });
  selectHeader_->setVisible(on && !searching_);
  header_->setVisible(!on && !searching_);
  if (on && !searching_) foot_->setCurrentWidget(selectFoot_);
  refreshPinStrip();
  refreshMentionButton();
  refreshRows();
  // Nothing above picks another foot page once the selection ends; a rebuild is requested instead.
  if (!on) watch_->scheduleRebuild();
}

// Lets one picking run at a time. No value covers several outcomes alike: already picking, a
// failed read, a cancelled sheet or an empty choice. Each exit with the screen still alive must
// clear forwardPicking_, or forwarding would stay blocked.
QCoro::Task<std::optional<QList<ChannelScreen::Target>>> ChannelScreen::pickForwardTargets(std::function<void()> retry) {
  if (forwardPicking_) co_return std::nullopt;
  forwardPicking_ = true;
  QPointer<ChannelScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  const ReadForTapOptions options{
      .base = {},
      .retry = retry,
      .say = [](const AppLocalizations& l, std::exception_ptr e) { return l.chatForwardFailed(failureReason(l, e)); }};
  auto readingRows = readForTap(this, c_, channelSummariesProvider, QStringLiteral("chat forward list"), options);
  const std::optional<QList<ChannelSummary>> rows = co_await std::move(readingRows);
  if (!self) co_return std::nullopt;
  if (!rows) {
    forwardPicking_ = false;
    co_return std::nullopt;
  }
  ReadForTapOptions memberOptions = options;
  memberOptions.base = {&orgRosterProvider};
  auto readingPeople = readForTap(this, c_, orgMembersProvider, QStringLiteral("chat forward list"), memberOptions);
  const std::optional<QList<Profile>> people = co_await std::move(readingPeople);
  if (!self) co_return std::nullopt;
  if (!people) {
    forwardPicking_ = false;
    co_return std::nullopt;
  }
  QHash<QString, Profile> byId;
  for (const Profile& p : *people) byId.insert(p.id(), p);
  pobi::WatchScope* w = watch_;
  const ProfilesById overlaid = chatProfilesNow(*w);
  // Inserted after the roster, so for a member found in both this profile replaces the roster's.
  for (const Profile& p : overlaid.values()) byId.insert(p.id(), p);
  const auto& meValue = c_.read(profileProvider);
  const std::optional<Profile> me = meValue.hasValue() && meValue.value() ? std::optional(*meValue.value()) : std::nullopt;
  const QList<Target> targets = chatTargetsFrom(me, *people, byId, *rows, std::optional<QString>(chatId_));
  std::vector<Target> items(targets.cbegin(), targets.cend());
  const QString someone = t.commonSomeone();
  const QString newChat = t.chatForwardNewChat();
  auto picking = showSearchPickerMulti<Target>(
      this, [](const Target& x) { return x.id(); }, items,
      [overlaid, someone, &t](const Target& x) {
        // A target without a chat summary must carry a person, as it is dereferenced unchecked.
        return x.summary ? x.summary->title(t, overlaid) : x.person->displayName(someone);
      },
      t.chatForwardTo(), std::nullopt, {}, {}, true,
      [newChat](const Target& x) { return x.person ? std::optional<QString>(newChat) : std::nullopt; }, std::nullopt,
      [container = &c_](const Target& x) { return x.summary ? groupFaceOf(*x.summary, 16, container) : nullptr; });
  const std::optional<std::vector<Target>> picked = co_await std::move(picking);
  if (!self) co_return std::nullopt;
  forwardPicking_ = false;
  if (!picked || picked->empty()) co_return std::nullopt;
  co_return QList<Target>(picked->cbegin(), picked->cend());
}

QCoro::Task<void> ChannelScreen::forwardMany(QList<ChatMessage> messages) {
  QPointer<ChannelScreen> self(this);
  // Starts again from the picker, with only those messages that still resolve and may be
  // forwarded.
  auto retry = [self, messages] {
    if (!self) return;
    const QList<ChatMessage> left = liveForwardable(messages, [self](const QString& id) { return self->messageById(id); });
    if (!left.isEmpty()) [[maybe_unused]] auto again = self->forwardMany(left);
  };
  auto picking = pickForwardTargets(retry);
  const std::optional<QList<Target>> targets = co_await std::move(picking);
  if (!targets || !self) co_return;
  // The selection ends only once destinations are chosen; cancelling the picker keeps it.
  if (selected_) endSelecting();
  // Messages can be deleted while the picker is open, so the list taken at the tap is filtered
  // again.
  const QList<ChatMessage> live = liveForwardable(messages, [this](const QString& id) { return messageById(id); });
  if (live.isEmpty()) co_return;
  AppHaptics::commit();
  // Shown before any copy is requested; a failure is told later by sendForwards.
  AppFeedback::success(this, uiTexts(this).chatForwardedTo(targets->size()));
  const auto repo = c_.read(chatRepositoryProvider);
  QList<ForwardJob<ChatMessage>> jobs;
  for (const Target& target : *targets) {
    ForwardDestination destination;
    destination.id = target.id();
    // A person, or a chat with no organisation id, takes the organisation of the first message.
    destination.orgId = target.summary && !target.summary->orgId.isEmpty() ? target.summary->orgId : live.first().orgId;
    if (target.person) {
      const QString personId = target.person->id();
      // The direct chat is not opened here but when the job calls this. It captures the repository
      // and the id, not the screen, so it does not depend on the screen staying open.
      destination.open = [repo, personId]() -> QCoro::Task<QString> {
        auto opening = repo->openDm(personId);
        co_return co_await std::move(opening);
      };
    } else {
      const QString chatId = target.summary->channelId;
      destination.open = [chatId]() -> QCoro::Task<QString> { co_return chatId; };
    }
    ForwardJob<ChatMessage> job{.destination = destination, .messages = live, .clientIds = {}};
    // One id per message and destination: three messages to two chats make six. They travel in the
    // job, and the retry below trims a job's messages without making new ids.
    for (const ChatMessage& m : live) job.clientIds.insert(m.id, newUuid());
    jobs.append(job);
  }
  auto sending = sendForwards(jobs);
  co_await std::move(sending);
}

QCoro::Task<void> ChannelScreen::sendForwards(QList<ForwardJob<ChatMessage>> jobs) {
  QPointer<ChannelScreen> self(this);
  // Taken while the screen exists, so a failure can still be shown after it closes.
  QPointer<ToastHost> host = ToastHost::of(this);
  pobi::ProviderContainer* c = &c_;
  const auto repo = c_.read(chatRepositoryProvider);
  ForwardOperation<ChatMessage> copy = [repo](const ChatMessage& m, const QString& chatId, const QString& orgId,
                                               const QString& clientId) -> QCoro::Task<void> {
    auto forwarding = repo->forward(clientId, m, orgId, chatId);
    co_await std::move(forwarding);
  };
  auto running = forwardInOrder<ChatMessage>(jobs, copy);
  const QList<ForwardLeft<ChatMessage>> left = co_await std::move(running);
  // Comes before the check for failures, so copies that did arrive are picked up even when others
  // failed.
  if (self) invalidateChatIn(*c);
  if (left.isEmpty()) co_return;
  // Every failure is reported, while the toast gives the reason of the first one only.
  for (const ForwardLeft<ChatMessage>& l : left) CrashReporting::report(QStringLiteral("chat forward"), l.error);
  AppHaptics::failure();
  const AppLocalizations& t = uiTexts(self ? static_cast<QObject*>(self.data()) : nullptr);
  const QString message = t.chatForwardFailed(failureReason(t, left.first().error));
  if (self) {
    // Shared by all copies of the handler, so a second tap on the same toast cannot send the rest
    // twice.
    auto once = std::make_shared<bool>(false);
    AppFeedback::error(self, message, FeedbackAction{t.commonRetry(), [self, left, once] {
      if (!self || *once) return;
      *once = true;
      QList<ForwardJob<ChatMessage>> again;
      for (const ForwardLeft<ChatMessage>& l : left) {
        ForwardJob<ChatMessage> job = l.job;
        // Resumes the leftover jobs without asking for destinations again. Messages gone in the
        // meantime are dropped, and a job left with none is not run.
        job.messages = liveForwardable(job.messages, [&](const QString& id) { return self->messageById(id); });
        if (!job.messages.isEmpty()) again.append(job);
      }
      if (!again.isEmpty()) [[maybe_unused]] auto retrying = self->sendForwards(again);
    }});
  } else if (host) {
    // No retry is offered here, because it would need the closed screen to look the messages up.
    AppFeedback::withMessenger(host, message, FeedbackKind::error);
  }
}

}  // namespace app
