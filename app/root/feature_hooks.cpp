/*
 * Fills the slots through which core widgets and features reach code of other features, so that
 * the holders need not include it. The install function only stores functions; the helpers above
 * it run later, when a slot is called, and convert arguments and results between the two sides.
 * Those that wait on a screen or sheet resume after arbitrary user action, so widgets they still
 * need have to be checked again.
 */
#include "app/root/feature_hooks.h"
#include "app/root/shells/shell_frame.h"

#include "app/core/push/push_service.h"
#include "app/root/router_provider.h"
#include "platform/ui/router_view.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/hk_outbox.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/pickers/country_sheet.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/features/chat/ui/channel_info_screen.h"
#include "app/features/chat/ui/conversation/channel_screen.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/housekeeping/ui/log_out_waiting.h"
#include "app/features/people/ui/message_person.h"
#include "app/features/people/ui/open_person.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/timesheets/ui/request_time_change_sheet.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/root/notification_opener.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace app {

namespace {

// Arguments are named before they go into a coroutine: this compiler can destroy a temporary
// built inside co_await twice.
QCoro::Task<std::optional<PhoneCountry>> pickCountry(QWidget* context, PhoneCountry current,
                                                     QList<PhoneCountry> suggested) {
  QStringList codes;
  for (const PhoneCountry& c : suggested) codes << c.code;
  const std::optional<QString> chosen = current.code;
  QCoro::Task<std::optional<QString>> asking = showCountrySheet(context, chosen, codes);
  const std::optional<QString> picked = co_await std::move(asking);
  // A sheet closed without a choice comes back as nullopt, not as the current country, so the
  // caller can tell the two apart.
  if (!picked) co_return std::nullopt;
  // The sheet answers with a code alone, so the full country value is built again from it.
  co_return defaultCountry(*picked);
}

QCoro::Task<std::optional<ResolvedLink>> resolveLink(QString link) {
  // Built at the first link and shared by later ones, as a function-local static is initialised
  // once.
  static const auto resolver = std::make_shared<const AddressResolver>(AddressResolver::withDevice());
  // The coroutine keeps its own reference, so the resolver stays alive across the await even if
  // the static is destroyed meanwhile.
  const std::shared_ptr<const AddressResolver> keep = resolver;
  QCoro::Task<ResolvedAddress> resolving = keep->resolve(link);
  const ResolvedAddress found = co_await std::move(resolving);
  // Nothing learnt: the sheet opens the link as it came.
  if (!found.hasCoordinates() && found.address == link.trimmed()) co_return std::nullopt;
  // Coordinates alone are enough to get here, even when the address is still the link itself.
  co_return ResolvedLink{.address = found.address, .lat = found.lat, .lng = found.lng};
}

// The container is held by reference across the await, so it must outlive the flush.
QCoro::Task<void> sendHkOutbox(pobi::ProviderContainer& providers) {
  co_await providers.notifier(hkOutboxProvider).flush();
}

// Channel info from inside a conversation: leaving the group closes the conversation, a chat it hands
// back opens over it.
QCoro::Task<void> showChannelInfo(QPointer<QWidget> from, QString chatId) {
  QCoro::Task<std::optional<ChannelInfoResult>> opening = openChannelInfo(from, chatId);
  const std::optional<ChannelInfoResult> result = co_await std::move(opening);
  // The conversation may be deleted while its info is open; the QPointer is then null and there is
  // nothing left to navigate from.
  if (!result || !from) co_return;
  if (result->kind == ChannelInfoResult::Kind::open) {
    QCoro::Task<void> next = openChat(from, result->chatId);
    co_await std::move(next);
  } else if (pobi::Navigator* nav = pobi::Navigator::maybeOf(from)) {
    nav->pop();
  }
}

// The root navigator of the app whose container this is.
QWidget* rootNavigatorOf(pobi::ProviderContainer& container) {
  // Containers are compared by address, so with several windows the navigator returned belongs to
  // the window that uses this very container.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (pobi::RouterView* view : top->findChildren<pobi::RouterView*>()) {
      try {
        // A view whose lookup throws StateError is skipped and the search goes on with the next
        // one.
        if (&ProvidersOf::providers(view) == &container) return view->navigator();
      } catch (const pobi::StateError&) {
      }
    }
  }
  return nullptr;
}

// The road hands back the root navigator it was given.
QCoro::Task<void> openParkedNotification(QObject* context, pobi::ProviderContainer& container,
                                         PendingPushTap::Target parked) {
  // The cast is unchecked: whatever is parked has to be a NotificationTarget. A null pointer ends
  // here without opening anything.
  const auto target = std::static_pointer_cast<const NotificationTarget>(parked);
  if (!target) co_return;
  // A context that is null or no widget becomes null in the cast, and openNotificationPlace
  // returns at once for that.
  QCoro::Task<void> opening = openNotificationPlace(qobject_cast<QWidget*>(context), container, *target);
  co_await std::move(opening);
}

}  // namespace

void installFeatureHooks() {
  WaitingQueues::instance().sendPunches = flushPunchesForLoadedOrg;
  WaitingQueues::instance().sendOutbox = sendHkOutbox;
  setCountryPicker(pickCountry);
  setAddressLinkResolver(resolveLink);
  setPersonProfileOpener(openPersonProfileScreen);
  setPersonOpener(openPerson);
  personMessenger() = messagePerson;
  setChatScreenBuilder([](pobi::ProviderContainer& c, const QString& chatId, bool live) -> QWidget* {
    return new ChannelScreen(c, chatId, live);
  });
  // The slot returns nothing, so the task is dropped; a QCoro coroutine runs on without its task
  // object.
  ChannelScreen::openInfoHook = [](QWidget* from, const QString& chatId) {
    (void)showChannelInfo(QPointer<QWidget>(from), chatId);
  };
  ChannelScreen::openChatHook = [](QWidget* from, const QString& chatId) { (void)openChat(from, chatId); };
  PushTapRoad::instance().path = [](pobi::ProviderContainer& c) {
    const std::shared_ptr<pobi::Router> router = c.read(routerProvider);
    // An empty path stands for a router that is missing or has no state yet.
    return router && router->state() ? router->state()->matchedLocation : QString();
  };
  PushTapRoad::instance().context = rootNavigatorOf;
  PushTapRoad::instance().open = openParkedNotification;
  // With this set, chat notifications go through openChatInShell, and the fallback to the shell's
  // chat place or the inbox is no longer reached.
  setNotificationChatOpener(openChatInShell);
  setChatPlaceOpener(openChatInShell);
  AccountParts::instance().editTitle = editMemberTitle;
  AccountParts::instance().mayLogOut = [](QWidget* context, pobi::ProviderContainer& providers) {
    return mayLogOut(context, providers);
  };
  // The hook passes no container, so it is looked up from the context at the time of the call.
  WorkerTimesheetScreen::requestChangeHook() = [](QWidget* context, Shift shift) {
    return openRequestTimeChangeSheet(context, ProvidersOf::providers(context), std::move(shift));
  };
}

}  // namespace app
