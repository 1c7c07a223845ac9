#include "app/root/feature_hooks.h"

#include "app/core/auth/account_parts.h"
#include "app/core/auth/phone_number.h"
#include "app/core/auth/sign_out.h"
#include "app/core/data/providers_of.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/pickers/country_sheet.h"
#include "app/core/ui/prompts/address_sheet.h"
#include "app/features/housekeeping/data/address_resolver.h"
#include "app/features/housekeeping/data/hk_outbox.h"
#include "app/features/housekeeping/ui/log_out_waiting.h"
#include "app/features/people/ui/message_person.h"
#include "app/features/people/ui/open_person.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/timeclock/data/timeclock_providers.h"
#include "app/features/timesheets/ui/request_time_change_sheet.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"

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
  if (!picked) co_return std::nullopt;
  co_return defaultCountry(*picked);
}

QCoro::Task<std::optional<ResolvedLink>> resolveLink(QString link) {
  static const auto resolver = std::make_shared<const AddressResolver>(AddressResolver::withDevice());
  const std::shared_ptr<const AddressResolver> keep = resolver;
  QCoro::Task<ResolvedAddress> resolving = keep->resolve(link);
  const ResolvedAddress found = co_await std::move(resolving);
  // Nothing learnt: the sheet opens the link as it came.
  if (!found.hasCoordinates() && found.address == link.trimmed()) co_return std::nullopt;
  co_return ResolvedLink{.address = found.address, .lat = found.lat, .lng = found.lng};
}

QCoro::Task<void> sendHkOutbox(pobi::ProviderContainer& providers) {
  co_await providers.notifier(hkOutboxProvider).flush();
}

}  // namespace

void installFeatureHooks() {
  WaitingQueues::instance().sendPunches = flushPunchesForLoadedOrg;
  WaitingQueues::instance().sendOutbox = sendHkOutbox;
  setCountryPicker(pickCountry);
  setAddressLinkResolver(resolveLink);
  setPersonProfileOpener(openPersonProfileScreen);
  personMessenger() = messagePerson;
  AccountParts::instance().editTitle = editMemberTitle;
  AccountParts::instance().mayLogOut = [](QWidget* context, pobi::ProviderContainer& providers) {
    return mayLogOut(context, providers);
  };
  WorkerTimesheetScreen::requestChangeHook() = [](QWidget* context, Shift shift) {
    return openRequestTimeChangeSheet(context, ProvidersOf::providers(context), std::move(shift));
  };
}

}  // namespace app
