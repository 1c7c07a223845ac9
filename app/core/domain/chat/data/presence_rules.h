#pragma once
// Who counts as online, the status line, and the instants a pause or a status ends: pure rules over
// profiles and the presence the organisation's channel holds.
#include "app/core/auth/profile.h"
#include "app/core/orgs/profiles_by_id.h"
#include "platform/backend/instant.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// What another member's device last announced of their presence.
struct PresenceOverlay {
  PresenceMode presenceMode = PresenceMode::auto_;
  std::optional<pobi::Instant> statusClearAt;
  std::optional<QString> statusEmoji;
  std::optional<QString> statusText;
  bool operator==(const PresenceOverlay&) const = default;
};

using PresenceStates = QMap<QString, QList<QJsonObject>>;

enum class PauseOption { in30Minutes, in1Hour, untilTomorrow, forGood, off };
enum class StatusClearOption { in30Minutes, in1Hour, today, thisWeek, never };

// A pause until the member turns notifications back on.
[[nodiscard]] pobi::Instant pauseForever();

// The profiles with each overlay's presence and status laid over its member's.
[[nodiscard]] ProfilesById applyPresence(const ProfilesById& profiles, const QHash<QString, PresenceOverlay>& overlays);
// Present on the channel and not set away.
[[nodiscard]] bool isOnline(const Profile* profile, const QSet<QString>& present);
[[nodiscard]] QSet<QString> presenceKeys(const PresenceStates& states);
// Only presences whose payload names their own key and carries "presence_mode"; a later one wins.
[[nodiscard]] QHash<QString, PresenceOverlay> presenceOverlays(const PresenceStates& states);
[[nodiscard]] QJsonObject presencePayloadFor(const Profile& profile);
// Emoji and text joined by a space, while the status has not cleared; none when blank.
[[nodiscard]] std::optional<QString> activeStatusLine(const Profile* profile, const pobi::Instant& now);
[[nodiscard]] std::optional<QString> activeStatusEmoji(const Profile* profile, const pobi::Instant& now);
[[nodiscard]] bool pauseIsForever(const pobi::Instant& until);
[[nodiscard]] std::optional<pobi::Instant> activePauseUntil(const Profile& profile, const pobi::Instant& now);
[[nodiscard]] std::optional<pobi::Instant> pauseUntilFor(PauseOption option, const pobi::Instant& now,
                                                         const QString& zone);
// weekStart: 1 (Monday) to 7.
[[nodiscard]] std::optional<pobi::Instant> statusClearAtFor(StatusClearOption option, const pobi::Instant& now,
                                                            const QString& zone, int weekStart);

}  // namespace app
