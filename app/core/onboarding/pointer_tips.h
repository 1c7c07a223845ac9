#pragma once
// One-time tips that point at a control a member is about to use for the first time: which tips
// exist, the device keys that remember them per member and organisation, the single slot that lets
// one tip show at a time, and the set of tips a shell has armed.
#include "app/core/auth/profile.h"
#include "platform/state/provider.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace pobi {
class Prefs;
}

namespace app {

enum class PointerId { clockIn, firstAssign, firstFlat };

// The value name used in keys ("clockIn").
[[nodiscard]] QString pointerIdName(PointerId id);

// Whom the tips of this device belong to: (organisation, member).
struct PointerIdentity {
  QString orgId;
  QString memberId;
  bool operator==(const PointerIdentity&) const = default;
};

[[nodiscard]] QString pointerSeenKey(PointerId id, const QString& memberId, const QString& orgId);
[[nodiscard]] QString pointerPendingKey(PointerId id, const QString& memberId, const QString& orgId);
// Known when the member id is given, the profile is that member's and names an organisation.
[[nodiscard]] std::optional<PointerIdentity> pointerIdentity(const std::optional<QString>& memberId,
                                                             const Profile* profile);
// The clock-in tip counts as seen (the member clocked in).
void markPointerSeen(pobi::Prefs* prefs, const std::optional<PointerIdentity>& identity);

// The one tip slot: which tip, held by which view (an opaque token).
struct PointerTips {
  std::optional<PointerId> id;
  std::shared_ptr<const void> owner;
  bool operator==(const PointerTips&) const = default;
};

class PointerTipsNotifier : public pobi::Notifier<PointerTips> {
 public:
  PointerTips build() override { return {}; }
  // True when the slot was free or already this owner's.
  bool claim(PointerId id, const std::shared_ptr<const void>& owner);
  void release(const std::shared_ptr<const void>& owner);
};
inline const pobi::NotifierProvider<PointerTipsNotifier> pointerTipsProvider{QStringLiteral("pointerTipsProvider")};

class PointerArmedNotifier : public pobi::Notifier<QSet<PointerId>> {
 public:
  QSet<PointerId> build() override { return {}; }
  void arm();  // adds the clock-in tip
};
inline const pobi::NotifierProvider<PointerArmedNotifier> pointerArmedProvider{QStringLiteral("pointerArmedProvider")};

}  // namespace app
