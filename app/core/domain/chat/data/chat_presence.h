#pragma once
// The app's one membership in the organisation's presence channel ("presence:" + organisation id):
// it announces the signed-in member while the app is in front and collects who of the team is there,
// with the presence and status their devices announce laid over the profiles read from the backend.
// Beside it the writes of the member's own presence, status and chat notification pause.
#include "app/core/auth/profile.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "platform/backend/backend_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// Who announced what: member id -> overlay. Only ChatPresence sets it.
class PresenceOverlays : public pobi::Notifier<QHash<QString, PresenceOverlay>> {
 public:
  QHash<QString, PresenceOverlay> build() override { return {}; }
  void set(QHash<QString, PresenceOverlay> overlays) { setState(std::move(overlays)); }
};
inline const pobi::NotifierProvider<PresenceOverlays> chatPresenceOverlayProvider{
    QStringLiteral("chatPresenceOverlayProvider")};

// The ids of the members present on the channel, the signed-in member included.
class ChatPresence : public pobi::Notifier<QSet<QString>> {
 public:
  ChatPresence();
  ~ChatPresence() override;

  QSet<QString> build() override;
  // Leaves the channel and forgets who was there; completes once the channel is removed.
  QCoro::Task<void> leave();
  // Joins again for the current profile's organisation.
  void rejoin();

  struct Shared;

 private:
  std::shared_ptr<Shared> d_;
};
inline const pobi::NotifierProvider<ChatPresence> chatPresenceProvider{QStringLiteral("chatPresenceProvider")};

// The organisation's members with the presence their devices announce laid over them; every chat
// screen takes names, avatars and presence from here. Watches both sources.
template <typename Watcher>
[[nodiscard]] ProfilesById chatProfilesNow(Watcher& watcher) {
  const ProfilesById profiles = orgProfilesNow(watcher);
  return applyPresence(profiles, watcher.watch(chatPresenceOverlayProvider));
}

// The first day of the week (1 Monday to 7 Sunday) a status set for this week clears at: the
// organisation's, Monday while its settings are not loaded.
int readChatWeekStart(pobi::Ref& ref);
inline const pobi::Provider<int> chatWeekStartProvider{QStringLiteral("chatWeekStartProvider"), readChatWeekStart,
                                                       pobi::Lifetime::autoDispose};

// The delay before re-joining after the n-th failure in a row (0-based): 3, 10, 30, then 60 s.
[[nodiscard]] qint64 presenceRetryDelayMs(int failuresBefore);

class PresenceRepository {
 public:
  explicit PresenceRepository(pobi::BackendClient* client) : client_(client) {}
  [[nodiscard]] QCoro::Task<void> setPresenceMode(PresenceMode mode) const;
  // A blank emoji is written as null; an empty text stays empty text.
  [[nodiscard]] QCoro::Task<void> setStatus(std::optional<pobi::Instant> clearAt, std::optional<QString> emoji,
                                            QString text) const;
  [[nodiscard]] QCoro::Task<void> clearStatus() const;
  [[nodiscard]] QCoro::Task<void> pauseUntil(std::optional<pobi::Instant> until) const;

 private:
  [[nodiscard]] QCoro::Task<void> updateOwn(QJsonObject columns) const;
  pobi::BackendClient* client_;
};
std::shared_ptr<const PresenceRepository> makePresenceRepository(pobi::Ref& ref);
inline const pobi::Provider<std::shared_ptr<const PresenceRepository>> presenceRepositoryProvider{
    QStringLiteral("presenceRepositoryProvider"), makePresenceRepository};

}  // namespace app
