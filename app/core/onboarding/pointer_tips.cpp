/*
 * Builds the device keys that remember tips, and guards one shared tip slot and a set of armed
 * tips. A view claims the slot with its token and has to release it with the same token before
 * another view can claim it. The armed set grows through arm and starts empty again once the
 * organisation reset invalidates its provider.
 */
#include "app/core/onboarding/pointer_tips.h"

#include "app/core/auth/session_reset.h"
#include "platform/prefs/prefs.h"

namespace app {

QString pointerIdName(PointerId id) {
  switch (id) {
    case PointerId::clockIn: return QStringLiteral("clockIn");
    case PointerId::firstAssign: return QStringLiteral("firstAssign");
    case PointerId::firstFlat: return QStringLiteral("firstFlat");
  }
  return {};
}

QString pointerSeenKey(PointerId id, const QString& memberId, const QString& orgId) {
  // Clock-in tip, member "m1", organisation "o1" give "pointer_seen_clockIn_m1_o1".
  return QStringLiteral("pointer_seen_") + pointerIdName(id) + QLatin1Char('_') + memberId + QLatin1Char('_') + orgId;
}

QString pointerPendingKey(PointerId id, const QString& memberId, const QString& orgId) {
  return QStringLiteral("pointer_pending_") + pointerIdName(id) + QLatin1Char('_') + memberId + QLatin1Char('_') + orgId;
}

std::optional<PointerIdentity> pointerIdentity(const std::optional<QString>& memberId, const Profile* profile) {
  // The id comparison keeps another member's profile from lending its organisation to this member,
  // which would file the tip under a pair that does not exist.
  if (!memberId || !profile || profile->id() != *memberId || profile->orgId().isEmpty()) return std::nullopt;
  return PointerIdentity{profile->orgId(), *memberId};
}

void markPointerSeen(pobi::Prefs* prefs, const std::optional<PointerIdentity>& identity) {
  if (!prefs || !identity) return;
  prefs->setBool(pointerSeenKey(PointerId::clockIn, identity->memberId, identity->orgId), true);
  prefs->remove(pointerPendingKey(PointerId::clockIn, identity->memberId, identity->orgId));
}

bool PointerTipsNotifier::claim(PointerId id, const std::shared_ptr<const void>& owner) {
  const PointerTips& now = state();
  // A repeated claim by the holder succeeds without touching the state, so watchers are not
  // notified again.
  if (now.owner == owner) return true;
  if (now.owner) return false;
  setState({id, owner});
  return true;
}

void PointerTipsNotifier::release(const std::shared_ptr<const void>& owner) {
  // A late release from a view that no longer holds the slot is ignored; otherwise it would clear
  // the tip of the next holder.
  if (state().owner == owner) setState({});
}

void PointerArmedNotifier::arm() {
  QSet<PointerId> next = state();
  next.insert(PointerId::clockIn);
  setState(next);
}

namespace {

const bool kPointerTipsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::pointerTips, QStringLiteral("pointerArmedProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(pointerArmedProvider); });

}  // namespace

}  // namespace app
