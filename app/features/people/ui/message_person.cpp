/*
 * Opens a direct chat with a member: the repository supplies the chat's id, the chat table is
 * marked as written, and the registered opener shows the page. A DmOpener shared by the calls on
 * one repository object turns further taps away while a request runs. Failures end in
 * messagePerson(), which shows them and reports those that are not a refusal by the database.
 */
#include "app/features/people/ui/message_person.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/live/table_writes.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/features/people/ui/people_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"

#include <QPointer>

#include <map>
#include <memory>

namespace app {

namespace {

// One opener per repository object, without keeping the repository alive.
std::shared_ptr<DmOpener> openerFor(const std::shared_ptr<const ChatRepository>& repo) {
  // owner_less orders the keys by ownership, which stays the same after a repository has died, so
  // expired entries can still be found and erased.
  static std::map<std::weak_ptr<const ChatRepository>, std::shared_ptr<DmOpener>,
                  std::owner_less<std::weak_ptr<const ChatRepository>>>
      openers;
  for (auto it = openers.begin(); it != openers.end();) it = it->first.expired() ? openers.erase(it) : std::next(it);
  auto& slot = openers[repo];
  if (!slot) {
    // A strong pointer here would sit in the static map and keep the repository alive.
    std::weak_ptr<const ChatRepository> weak = repo;
    slot = std::make_shared<DmOpener>([weak](QString memberId) -> QCoro::Task<QString> {
      const auto held = weak.lock();
      if (!held) throw std::runtime_error("chat repository gone");
      auto opening = held->openDm(memberId);
      co_return co_await std::move(opening);
    });
  }
  return slot;
}

}  // namespace

QCoro::Task<std::optional<QString>> DmOpener::open(QString memberId) {
  if (busy_) co_return std::nullopt;
  busy_ = true;
  try {
    auto opening = open_(memberId);
    const QString id = co_await std::move(opening);
    // The flag has to be cleared on both ways out; left set, it would make later opens on this
    // repository return nothing.
    busy_ = false;
    co_return id;
  } catch (...) {
    busy_ = false;
    throw;
  }
}

// P0001 and 42501 give true. Another database code, another exception type or a null pointer gives
// false.
bool isDmRefusal(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const pobi::PostgrestException& e) {
    const QString code = e.code.value_or(QString());
    return code == QLatin1String("P0001") || code == QLatin1String("42501");
  } catch (...) {
    return false;
  }
}

QCoro::Task<void> messagePerson(QWidget* context, pobi::ProviderContainer& container, QString memberId) {
  QPointer<QWidget> view(context);
  const AppLocalizations& t = uiTexts(context);
  pobi::ProviderContainer* c = &container;
  try {
    const auto repo = c->read(chatRepositoryProvider);
    // This copy keeps the opener alive through the wait, even if its map entry is erased
    // meanwhile.
    const std::shared_ptr<DmOpener> opener = openerFor(repo);
    auto asking = opener->open(memberId);
    const std::optional<QString> chatId = co_await std::move(asking);
    if (!chatId) co_return;
    // Noted before the view is tested, since the chat may be new even when the page that asked is
    // gone.
    written(QStringLiteral("chat_channels"), *c);
    if (!view || !personChatOpener()) co_return;
    auto opening = personChatOpener()(view, *chatId);
    co_await std::move(opening);
  } catch (...) {
    const std::exception_ptr e = std::current_exception();
    if (!isDmRefusal(e)) CrashReporting::report(QStringLiteral("open dm failed"), e);
    AppHaptics::failure();
    if (view) AppFeedback::failure(view, e, t.chatActionFailed());
  }
}

}  // namespace app
