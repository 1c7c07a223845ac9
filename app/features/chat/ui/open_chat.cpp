/*
 * Opens chats and remembers one route per chat id. openChat() returns to a route that is already
 * active in the same navigator; otherwise it builds a page, places it in the detail pane or on the
 * navigator, records the route, waits for it to end and forgets it. chatIsOpen() and chatOfRoute()
 * answer from that same table. The screen builder and the place opener are replaceable slots
 * looked up at each call, so setting one affects later opens only.
 */
#include "app/features/chat/ui/open_chat.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_presence.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/navigator.h"
#include "platform/ui/watch_scope.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

// The page of a chat until the conversation screen is wired in: its title, nothing more.
class ChatTitlePage : public QWidget {
 public:
  ChatTitlePage(pobi::ProviderContainer& container, QString chatId) : chatId_(std::move(chatId)) {
    setObjectName(QStringLiteral("chat-page-") + chatId_);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::colors().page);
    setPalette(pal);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    bar_ = new PobiGlassAppBar({});
    v->addWidget(bar_);
    title_ = new StyledText(QString(), [] { return AppType::style(600, 18, AppTheme::colors().inkText); });
    title_->setObjectName(QStringLiteral("chat-page-title"));
    title_->setAlignment(Qt::AlignCenter);
    v->addWidget(title_, 1);
    // rebuildNow() runs the first render(), whose watch() calls tie the page to the providers; a
    // change in them runs it again.
    watch_ = new pobi::WatchScope(this, container, [this] { render(); });
    watch_->rebuildNow();
  }

 private:
  void render() {
    // Both providers are watched before the early return, so the page follows both from the first
    // pass. The title is empty until the summaries arrive, and keeps its last text if the chat
    // drops out of them.
    const auto summaries = watch_->watch(channelSummariesProvider);
    const ProfilesById profiles = chatProfilesNow(*watch_);
    if (!summaries.hasValue()) return;
    for (const ChannelSummary& s : summaries.value())
      if (s.channelId == chatId_) title_->setText(s.title(uiTexts(this), profiles));
  }
  QString chatId_;
  PobiGlassAppBar* bar_;
  StyledText* title_;
  pobi::WatchScope* watch_;
};

// A function-local static is made on first use, so the builder can be set at start-up without
// depending on the order of global initialisers.
ChatScreenBuilder& builderSlot() {
  static ChatScreenBuilder builder = [](pobi::ProviderContainer& c, const QString& chatId, bool) -> QWidget* {
    return new ChatTitlePage(c, chatId);
  };
  return builder;
}

// Chat id to the route that shows it; only routes made here, never reset.
QHash<QString, QPointer<pobi::Route>>& openChats() {
  // A QPointer turns null when its route is destroyed, so a leftover entry reads as not open.
  static QHash<QString, QPointer<pobi::Route>> chats;
  return chats;
}

// Erases only the caller's own entry. When a chat is reopened in another navigator, the new route
// may be recorded before the old openChat() resumes, and that entry must stay. A route already
// destroyed is null on both sides and still matches.
void forget(const QString& chatId, const QPointer<pobi::Route>& mine) {
  auto it = openChats().find(chatId);
  if (it != openChats().end() && it->data() == mine.data()) openChats().erase(it);
}

}  // namespace

void setChatScreenBuilder(ChatScreenBuilder builder) { builderSlot() = std::move(builder); }

namespace {
ChatPlaceOpener& placeOpenerSlot() {
  static ChatPlaceOpener opener;
  return opener;
}
}  // namespace

void setChatPlaceOpener(ChatPlaceOpener opener) { placeOpenerSlot() = std::move(opener); }

// An installed opener takes over completely; without one the chat opens through openChat().
QCoro::Task<void> openChatInPlace(QWidget* context, QString chatId) {
  if (placeOpenerSlot()) {
    QCoro::Task<void> opening = placeOpenerSlot()(context, std::move(chatId));
    co_await std::move(opening);
    co_return;
  }
  QCoro::Task<void> opening = openChat(context, std::move(chatId));
  co_await std::move(opening);
}
const ChatScreenBuilder& chatScreenBuilder() { return builderSlot(); }

bool chatIsOpen(const QString& chatId) {
  const QPointer<pobi::Route> route = openChats().value(chatId);
  return route && route->isActive();
}

QString chatOfRoute(const pobi::Route* route) {
  // Without this test a null argument would match an entry whose route has been destroyed, as that
  // pointer is null too.
  if (!route) return {};
  for (auto it = openChats().cbegin(); it != openChats().cend(); ++it)
    if (it->data() == route) return it.key();
  return {};
}

QCoro::Task<void> openChat(QWidget* context, QString chatId, bool live) {
  if (!context) co_return;
  pobi::Navigator* nav = pobi::Navigator::of(context);
  if (const QPointer<pobi::Route> open = openChats().value(chatId); open && open->isActive()) {
    // Pops whatever lies above the chat and returns at once, leaving the wait for its end to the
    // call that opened it.
    if (open->navigator() == nav) {
      pobi::Route* keep = open.data();
      nav->popUntil([keep](const pobi::Route* r) { return r == keep; });
      co_return;
    }
    // The route lives in another navigator, so it is removed there and a new page is built for
    // this one.
    open->navigator()->removeRoute(open.data());
  }
  pobi::ProviderContainer& container = ProvidersOf::providers(context);
  QWidget* page = chatScreenBuilder()(container, chatId, live);
  DetailPane* pane = DetailPane::maybeOf(context);
  QPointer<pobi::Route> mine;
  try {
    // The pane is used only when it has a host and isn't deeper; otherwise the page is pushed on
    // the navigator.
    if (pane && !pane->deeper() && pane->host()) {
      auto opening = pane->openRoute(page, QVariant(chatId));
      // The host pushes before its first wait, so the route is there now.
      mine = pobi::Route::of(page);
      if (mine) openChats().insert(chatId, mine);
      (void)co_await std::move(opening);
    } else {
      // Its key goes with it into a split view when the window grows.
      DetailHost::markKey(page, QVariant(chatId));
      pobi::Route* route = nav->pushRoute(page, pobi::RouteOptions{.kind = pobi::RouteKind::Page});
      mine = route;
      // insert() replaces an older entry under the same id, so the table points at the newest
      // route.
      openChats().insert(chatId, mine);
      (void)co_await route->result();
    }
  } catch (...) {
    // The entry must go on failure too, and the error still reaches the caller.
    forget(chatId, mine);
    throw;
  }
  forget(chatId, mine);
}

}  // namespace app
