/*
 * Reads announced presence payloads into overlays, lays them over profiles, and answers whether a
 * status or pause still holds at the `now` passed in. presencePayloadFor writes the same keys that
 * presenceOverlays reads, so a key or mode spelling changed in one must change in the other. End
 * instants that fall on a calendar day are found from the date in the given zone and only then
 * turned into instants. The functions share no state.
 */
#include "app/core/domain/chat/data/presence_rules.h"

#include "app/core/time/work_clock.h"

namespace app {

namespace {

// A missing key reads as none just like null or a number does, while an empty string stays a
// present value.
std::optional<QString> textOrNone(const QJsonValue& v) {
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QJsonValue textOrNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

// The zone's wall clock at 00:00 (or `hour`) of `date`, as an instant.
pobi::Instant wallInstant(const QDate& date, int hour, const QString& zone) {
  return pobi::Instant::fromDateTime(OrgClock::toUtcFrom(WallTime(date, QTime(hour, 0)), zone));
}

}  // namespace

pobi::Instant pauseForever() {
  return pobi::Instant::fromDateTime(QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC));
}

ProfilesById applyPresence(const ProfilesById& profiles, const QHash<QString, PresenceOverlay>& overlays) {
  // Nothing to lay over, so the profiles go back without being rebuilt.
  if (overlays.isEmpty()) return profiles;
  ProfilesById out;
  for (const Profile& p : profiles.values()) {
    const auto o = overlays.constFind(p.id());
    // The overlay's values go in together, nones included, so a status the member has cleared is
    // not filled in from the stored profile. Overlays without a matching profile are ignored.
    out.insert(o == overlays.constEnd() ? p
                                        : p.withPresence(o->presenceMode, o->statusEmoji, o->statusText, o->statusClearAt));
  }
  return out;
}

bool isOnline(const Profile* profile, const QSet<QString>& present) {
  return profile && profile->presenceMode() == PresenceMode::auto_ && present.contains(profile->id());
}

QSet<QString> presenceKeys(const PresenceStates& states) {
  QSet<QString> out;
  // A key may still be listed with no payloads left; it does not count as present.
  for (auto it = states.begin(); it != states.end(); ++it)
    if (!it.value().isEmpty()) out.insert(it.key());
  return out;
}

QHash<QString, PresenceOverlay> presenceOverlays(const PresenceStates& states) {
  QHash<QString, PresenceOverlay> out;
  for (auto it = states.begin(); it != states.end(); ++it) {
    for (const QJsonObject& payload : it.value()) {
      if (payload.value(QLatin1String("user_id")).toString() != it.key() ||
          !payload.contains(QLatin1String("presence_mode")))
        continue;
      // Each payload starts a fresh overlay, so a later one replaces the earlier whole: a status
      // it leaves out becomes none.
      PresenceOverlay o;
      // Any value other than "away" reads as auto.
      o.presenceMode = payload.value(QLatin1String("presence_mode")).toString() == QLatin1String("away")
                           ? PresenceMode::away
                           : PresenceMode::auto_;
      o.statusEmoji = textOrNone(payload.value(QLatin1String("status_emoji")));
      o.statusText = textOrNone(payload.value(QLatin1String("status_text")));
      if (const auto text = textOrNone(payload.value(QLatin1String("status_clear_at"))))
        o.statusClearAt = pobi::Instant::parse(*text);
      out.insert(it.key(), o);
    }
  }
  return out;
}

// Absent status fields are written as explicit nulls, which presenceOverlays reads back as none.
QJsonObject presencePayloadFor(const Profile& profile) {
  return {{QStringLiteral("user_id"), profile.id()},
          {QStringLiteral("presence_mode"),
           profile.presenceMode() == PresenceMode::away ? QStringLiteral("away") : QStringLiteral("auto")},
          {QStringLiteral("status_emoji"), textOrNull(profile.statusEmoji())},
          {QStringLiteral("status_text"), textOrNull(profile.statusText())},
          {QStringLiteral("status_clear_at"),
           profile.statusClearAt() ? QJsonValue(profile.statusClearAt()->toString()) : QJsonValue()}};
}

std::optional<QString> activeStatusLine(const Profile* profile, const pobi::Instant& now) {
  if (!profile) return std::nullopt;
  // The clear instant itself already counts as cleared.
  if (profile->statusClearAt() && !(*profile->statusClearAt() > now)) return std::nullopt;
  const QString emoji = profile->statusEmoji().value_or(QString()).trimmed();
  const QString text = profile->statusText().value_or(QString()).trimmed();
  QStringList parts;
  if (!emoji.isEmpty()) parts << emoji;
  if (!text.isEmpty()) parts << text;
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QLatin1Char(' '));
}

std::optional<QString> activeStatusEmoji(const Profile* profile, const pobi::Instant& now) {
  // Telling whether activeStatusLine is present covers the null profile and the expired status; a
  // status with text alone passes that check and still has no emoji.
  if (!activeStatusLine(profile, now)) return std::nullopt;
  const QString emoji = profile->statusEmoji().value_or(QString()).trimmed();
  return emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji);
}

// Only the year is compared, so it must stay in step with the date pauseForever builds.
bool pauseIsForever(const pobi::Instant& until) { return until.toDateTime().date().year() >= 9999; }

std::optional<pobi::Instant> activePauseUntil(const Profile& profile, const pobi::Instant& now) {
  const auto until = profile.notificationsPausedUntil();
  return until && *until > now ? until : std::nullopt;
}

std::optional<pobi::Instant> pauseUntilFor(PauseOption option, const pobi::Instant& now, const QString& zone) {
  switch (option) {
    case PauseOption::in30Minutes: return now.addSecs(1800);
    case PauseOption::in1Hour: return now.addSecs(3600);
    // Counts calendar days in the zone: at 23:30 on the 4th this gives 09:00 on the 5th, at 00:30
    // on the 5th it gives 09:00 on the 6th.
    case PauseOption::untilTomorrow: return wallInstant(orgLocal(now, zone).date().addDays(1), 9, zone);
    case PauseOption::forGood: return pauseForever();
    case PauseOption::off: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<pobi::Instant> statusClearAtFor(StatusClearOption option, const pobi::Instant& now, const QString& zone,
                                              int weekStart) {
  const QDate today = orgLocal(now, zone).date();
  switch (option) {
    case StatusClearOption::in30Minutes: return now.addSecs(1800);
    case StatusClearOption::in1Hour: return now.addSecs(3600);
    // The midnight that ends today in the zone.
    case StatusClearOption::today: return wallInstant(today.addDays(1), 0, zone);
    case StatusClearOption::thisWeek: {
      // C++ keeps the dividend's sign in a remainder, hence the added 7: with weekStart 1 on a
      // Wednesday (3), -2 becomes 5, and five days on is Monday.
      int ahead = ((weekStart - today.dayOfWeek()) % 7 + 7) % 7;
      // On the week's first day the distance is 0, which would give a midnight already reached;
      // the status lasts until the next week starts.
      if (ahead == 0) ahead = 7;
      return wallInstant(today.addDays(ahead), 0, zone);
    }
    case StatusClearOption::never: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace app
