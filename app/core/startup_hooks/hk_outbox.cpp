/*
 * Finishes each outbox call at once without touching the preferences; the one lasting effect is
 * that personIs remembers the member id, or none, for person().
 */
#include "app/core/startup_hooks/hk_outbox.h"

namespace app {

namespace {
std::optional<QString> gHkOutboxPerson;
}

QCoro::Task<void> HkOutbox::flush() { co_return; }
QCoro::Task<void> HkOutboxOwner::personIs(pobi::Prefs&, std::optional<QString> memberId) {
  gHkOutboxPerson = std::move(memberId);
  co_return;
}
QCoro::Task<void> HkOutboxOwner::sweep(pobi::Prefs&) { co_return; }
std::optional<QString> HkOutboxOwner::person() { return gHkOutboxPerson; }

}  // namespace app
