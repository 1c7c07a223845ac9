// The conversation's jump to the next unseen mention of me, and the date wheels under the search
// foot that bring a chosen day's first message under the header.
#include "app/features/chat/ui/conversation/channel_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/date_wheels.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/features/chat/ui/conversation/mention_jump_button.h"
#include "app/l10n/app_localizations.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// The most pages that one call of reachBackTo() loads before it gives up; rounds spent waiting for
// another load don't count.
constexpr int kJumpPagesMax = 20;

}  // namespace

// Needs the list, the search foot with its layout, and the screen's own layout to exist already.
// That last one must be a QVBoxLayout, as the cast at the end doesn't check it.
void ChannelScreen::buildJumpChrome() {
  const AppLocalizations& t = uiTexts(this);
  QPointer<ChannelScreen> self(this);
  mentionButton_ = new MentionJumpButton([self] {
    if (self) [[maybe_unused]] auto jumping = self->jumpToMention();
  }, list_);
  mentionButton_->hide();
  list_->installEventFilter(this);
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Put off to the next turn of the event loop, so that the rows are measured after the scroll
    // has been carried out. With `this` as context, the call is dropped if the screen goes first.
    QTimer::singleShot(0, this, [this] { dropSeenMentions(); });
  });

  // The date button at the end of the search foot: the calendar opens the wheels, the pencil closes them.
  auto* dateButton = new PressFeedback(new LumoIcon(LumoGlyph::calendar, 21, AppTheme::colors().inkText), PressKind::pill);
  dateButton->setObjectName(QStringLiteral("chat-jump-calendar"));
  dateButton->setToolTip(t.chatJumpCalendar());
  dateButton->setAccessibleName(t.chatJumpCalendar());
  dateButton->setFixedSize(44, 44);
  dateButton->setOnTap([self] {
    if (!self) return;
    if (self->wheelsOpen_) self->closeWheels();
    else [[maybe_unused]] auto opening = self->openWheels();
  });
  wheelsButton_ = dateButton;
  searchFoot_->layout()->addWidget(dateButton);

  wheelsPanel_ = new QWidget;
  wheelsPanel_->setObjectName(QStringLiteral("chat-jump-panel"));
  wheelsPanel_->hide();
  // Left empty here: openWheels() fills it anew each time.
  new QVBoxLayout(wheelsPanel_);
  wheelsPanel_->layout()->setContentsMargins(16, 0, 16, 12);
  static_cast<QVBoxLayout*>(layout())->addWidget(wheelsPanel_);
}

// Mentions in hidden messages stay in the list but aren't counted: three ids with one hidden give
// 2.
int ChannelScreen::mentionsShown() const {
  int n = 0;
  for (const QString& id : s_.mentions.ids())
    if (!s_.hidden.contains(id)) ++n;
  return n;
}

// Must run again whenever the mentions, the search, the selection or the list's size change, since
// the place is worked out from the current size.
void ChannelScreen::refreshMentionButton() {
  if (!mentionButton_) return;
  const int n = mentionsShown();
  const bool show = n > 0 && !searching_ && !selected_;
  if (show) {
    mentionButton_->setCount(n);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a list 400 wide, a button 44 wide gets x = 400 - 12 - 44 + 4 = 348 and so ends 8 before
    // the right edge. From right to left x is 8, the same gap on the other side.
    const int x = rtl ? 12 - 4 : list_->width() - 12 - mentionButton_->width() + 4;
    mentionButton_->move(x, list_->height() - 12 - 56);
    mentionButton_->raise();
  }
  mentionButton_->setVisible(show);
}

void ChannelScreen::dropSeenMentions() {
  // During a jump nothing is dropped, because the jump removes its own target when it ends.
  if (jumping_ || s_.mentions.isEmpty()) return;
  const QRect seen = list_->viewport()->rect();
  bool dropped = false;
  for (const QString& id : s_.mentions.ids()) {
    const int row = list_->messageModel()->rowOfKey(QStringLiteral("chat-msg-") + id);
    // A mention whose message has no row yet can't have been seen and keeps counting.
    if (row < 0) continue;
    const QRect box = list_->visualRect(list_->messageModel()->index(row));
    // The whole row has to be in view. In a viewport from 0 to 599, a row from 560 to 620 keeps
    // its mention.
    if (box.isValid() && box.top() >= seen.top() && box.bottom() <= seen.bottom()) {
      s_.mentions.remove(id);
      dropped = true;
    }
  }
  if (dropped) refreshMentionButton();
}

// Loads earlier pages until the message is there, the chat's start is reached, a load fails or the
// page limit is met. True means the message is loaded; after false, `s_.earlierFailed` tells a
// failed load from a message that is out of reach.
QCoro::Task<bool> ChannelScreen::reachBackTo(QString messageId) {
  QPointer<ChannelScreen> self(this);
  // A failure left from an earlier load would otherwise end the loop before its first round.
  s_.earlierFailed = false;
  int pages = 0;
  while (!s_.byId(messageId) && !s_.reachedStart && !s_.earlierFailed && pages < kJumpPagesMax) {
    // Another load is already under way, so this waits 50 ms and looks again instead of starting a
    // second one.
    if (s_.loadingEarlier) {
      QTimer pause;
      pause.setSingleShot(true);
      pause.start(50);
      co_await pause;
    } else {
      auto loading = loadEarlier();
      co_await std::move(loading);
      ++pages;
    }
    if (!self) co_return false;
  }
  co_return s_.byId(messageId) != nullptr;
}

QCoro::Task<void> ChannelScreen::jumpToMention() {
  if (jumping_) co_return;
  QPointer<ChannelScreen> self(this);
  std::optional<QString> target;
  for (const QString& id : s_.mentions.ids())
    if (!s_.hidden.contains(id)) {
      target = id;
      break;
    }
  // Whatever is left belongs to hidden messages, so it is cleared out and the button refreshed.
  if (!target) {
    s_.mentions.retainNotHidden(s_.hidden);
    refreshMentionButton();
    co_return;
  }
  AppHaptics::tick();
  jumping_ = true;
  auto reaching = reachBackTo(*target);
  const bool loaded = co_await std::move(reaching);
  if (!self) co_return;
  // Reset before the outcome is handled; the retry action would otherwise return at the first
  // line.
  jumping_ = false;
  // The mention is kept on a failed load, so a retry aims at the same one.
  if (!loaded && s_.earlierFailed) {
    AppHaptics::failure();
    const AppLocalizations& t = uiTexts(this);
    AppFeedback::error(this, t.chatMentionJumpFailed(), FeedbackAction{t.commonRetry(), [self] {
      if (self) [[maybe_unused]] auto again = self->jumpToMention();
    }}, t.commonOffline());
    co_return;
  }
  // Out of reach or not, the mention is removed below, and the next tap moves on to the next one.
  if (!loaded || !jumpTo(*target)) AppFeedback::info(this, uiTexts(this).chatQuoteTooFar());
  s_.mentions.remove(*target);
  refreshMentionButton();
}

// The wheels' range and the start of a chosen day both use this zone, so they agree on where a day
// begins.
QString ChannelScreen::zone() const {
  const auto& me = c_.read(profileProvider);
  return viewerZoneOf(me.hasValue() && me.value() ? &*me.value() : nullptr);
}

QDate ChannelScreen::today() const { return orgLocal(pobi::Instant::now(), zone()).date(); }

QDate ChannelScreen::wheelFirst() const {
  std::optional<pobi::Instant> oldest = oldestAt_;
  if (!oldest && !s_.messages.isEmpty()) oldest = s_.messages.constFirst().createdAt;
  const QDate now = today();
  if (!oldest) return now;
  // Never later than today, so the wheels' first day can't pass their last one even if a message
  // is stamped ahead of this device's clock.
  return std::min(orgLocal(*oldest, zone()).date(), now);
}

QCoro::Task<void> ChannelScreen::openWheels() {
  QPointer<ChannelScreen> self(this);
  searchField_->clearFocus();
  if (!oldestAt_) {
    try {
      auto asking = c_.read(chatRepositoryProvider)->oldestMessageAt(chatId_);
      oldestAt_ = co_await std::move(asking);
    } catch (...) {
      // The oldest loaded message's day stands in.
    }
  }
  // The search may have been closed during the wait; the wheels belong to it and then stay shut.
  if (!self || !searching_) co_return;
  wheelsOpen_ = true;
  wheelDate_ = today();
  QLayout* l = wheelsPanel_->layout();
  // takeAt() only releases an item, so the widget and the item are both deleted here. The spacing
  // has no widget, and deleting null does nothing.
  while (QLayoutItem* item = l->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const AppLocalizations& t = uiTexts(this);
  l->addWidget(new DateWheels({.initial = wheelDate_, .first = wheelFirst(), .last = today(), .onChanged = [self](QDate d) {
                                 if (self) self->wheelDate_ = d;
                               }}));
  auto* go = new GlassSheetButton({.label = t.chatJumpToDate(),
                                   .onPressed = [self] {
                                     if (self) [[maybe_unused]] auto going = self->goToDate(self->wheelDate_);
                                   },
                                   .primary = true,
                                   .key = QStringLiteral("chat-jump-go")});
  static_cast<QVBoxLayout*>(l)->addSpacing(12);
  l->addWidget(go);
  wheelsPanel_->show();
  static_cast<LumoIcon*>(wheelsButton_->findChild<LumoIcon*>())->setGlyph(LumoGlyph::pencil);
  wheelsButton_->setObjectName(QStringLiteral("chat-jump-keyboard"));
  wheelsButton_->setToolTip(t.chatJumpKeyboard());
}

void ChannelScreen::closeWheels() {
  wheelsOpen_ = false;
  // Only hidden, not emptied: the go button leads here through goToDate(), and it must outlive its
  // own tap.
  wheelsPanel_->hide();
  const AppLocalizations& t = uiTexts(this);
  if (auto* icon = wheelsButton_->findChild<LumoIcon*>()) icon->setGlyph(LumoGlyph::calendar);
  wheelsButton_->setObjectName(QStringLiteral("chat-jump-calendar"));
  wheelsButton_->setToolTip(t.chatJumpCalendar());
  // The field gets the focus back only while the search is still open.
  if (searching_) searchField_->setFocus();
}

QCoro::Task<void> ChannelScreen::goToDate(QDate date) {
  if (jumping_) co_return;
  QPointer<ChannelScreen> self(this);
  // Midnight of the chosen day in the viewer's zone, as a UTC instant: two hours ahead of UTC,
  // that is 22:00 of the day before.
  const pobi::Instant start = pobi::Instant::fromDateTime(wallToUtc(WallTime(date), zone()));
  closeWheels();
  std::optional<MessageAt> first;
  try {
    auto asking = c_.read(chatRepositoryProvider)->firstMessageFrom(chatId_, start);
    first = co_await std::move(asking);
  } catch (...) {
    if (self) AppFeedback::info(this, uiTexts(this).chatQuoteTooFar());
    co_return;
  }
  if (!self) co_return;
  // Nothing was written on that day or later, so the newest message is the nearest place to go.
  if (!first) {
    list_->scrollToNewest();
    co_return;
  }
  auto loading = loadBackTo(first->at);
  const bool loaded = co_await std::move(loading);
  if (!self) co_return;
  if (!loaded) {
    AppFeedback::info(this, uiTexts(this).chatQuoteTooFar());
    co_return;
  }
  for (const ChatMessage& m : std::as_const(s_.messages)) {
    // Takes the first loaded message at or after that time that isn't hidden, which may fall on a
    // later day than the one chosen.
    if (m.createdAt < first->at || s_.hidden.contains(m.id)) continue;
    // A running timer means the rows still lag behind the loaded messages. They are rebuilt at
    // once, or the row looked up below might not exist yet.
    if (rowsTimer_.isActive()) {
      rowsTimer_.stop();
      list_->setRows(buildRows());
    }
    const int row = list_->messageModel()->rowOfKey(QStringLiteral("chat-msg-") + m.id);
    if (row >= 0) list_->scrollTo(list_->messageModel()->index(row), QAbstractItemView::PositionAtTop);
    co_return;
  }
  // Reached when every loaded message from that time on is hidden.
  list_->scrollToNewest();
}

}  // namespace app
