#pragma once
// The authentication client's state as the app reads it: session, member id, the member's profile,
// and the few writes the core makes to the member's own row.

#include "app/core/session/app_providers.h"
#include "app/core/auth/profile.h"
#include "platform/backend/auth_client.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace app {

class RowCache;

using ProfileValue = std::optional<Profile>;
using AsyncAction = std::function<QCoro::Task<void>()>;
using TextAction = std::function<QCoro::Task<void>(std::optional<QString>)>;

inline constexpr const char* kOwnProfileSelect =
    "*, notification_prefs(push_enabled,push_muted_categories,notifications_paused_until)";
inline constexpr qint64 kProfileReadLimitMs = 12'000;
// The row cache name of the member's own row, read back only when the backend is out of reach.
inline constexpr const char* kOwnProfileCacheName = "own_profile";

inline const pobi::StreamProvider<pobi::AuthState> authChangesProvider{
    QStringLiteral("authChangesProvider"),
    [](pobi::Ref& ref) { return ref.watch(supabaseClientProvider)->auth().onAuthStateChange(); }};

// Recomputed on every authentication event.
inline const pobi::Provider<std::optional<pobi::Session>> sessionProvider{
    QStringLiteral("sessionProvider"), [](pobi::Ref& ref) {
      (void)ref.watch(authChangesProvider);
      return ref.watch(supabaseClientProvider)->auth().currentSession();
    }};

inline const pobi::Provider<std::optional<QString>> currentUserIdProvider{
    QStringLiteral("currentUserIdProvider"), [](pobi::Ref& ref) -> std::optional<QString> {
      const auto session = ref.watch(sessionProvider);
      if (!session || session->user.id().isEmpty()) return std::nullopt;
      return session->user.id();
    }};

QCoro::Task<ProfileValue> readProfile(pobi::Ref& ref);

// The member's profile in their current organisation; none when signed out or without a row.
inline const pobi::FutureProvider<ProfileValue> profileProvider{QStringLiteral("profileProvider"), readProfile};

// Reads the own row once, without a time limit; none when signed out or without a row.
using ProfileFetch = std::function<QCoro::Task<ProfileValue>()>;
ProfileFetch makeOwnProfileFetch(pobi::Ref& ref);
inline const pobi::Provider<ProfileFetch> ownProfileFetchProvider{QStringLiteral("ownProfileFetchProvider"),
                                                                  makeOwnProfileFetch};

// The container a provider's function was made in, while it is still in use; raises otherwise.
[[nodiscard]] pobi::ProviderContainer& liveContainer(const std::weak_ptr<pobi::ContainerCore>& core);

AsyncAction makeRefreshProfileIfChanged(pobi::Ref& ref);
TextAction makeSetOwnColumn(pobi::Ref& ref, const QString& column);
AsyncAction makePrefillOwnTimezone(pobi::Ref& ref);

// Reloads the profile only when something a screen shows has changed.
inline const pobi::Provider<AsyncAction> refreshProfileIfChangedProvider{
    QStringLiteral("refreshProfileIfChangedProvider"), makeRefreshProfileIfChanged};
inline const pobi::Provider<TextAction> setOwnLanguageProvider{
    QStringLiteral("setOwnLanguageProvider"),
    [](pobi::Ref& ref) { return makeSetOwnColumn(ref, QStringLiteral("language")); }};
inline const pobi::Provider<TextAction> setOwnTimezoneProvider{
    QStringLiteral("setOwnTimezoneProvider"),
    [](pobi::Ref& ref) { return makeSetOwnColumn(ref, QStringLiteral("timezone")); }};
// Fills an empty profile time zone from the device's.
inline const pobi::Provider<AsyncAction> prefillOwnTimezoneProvider{
    QStringLiteral("prefillOwnTimezoneProvider"), makePrefillOwnTimezone};

// The owner of a device queue: whoever is signed in when the queue reads or writes; none when that
// cannot be read (signed out, or the container is gone).
[[nodiscard]] std::function<std::optional<QString>()> queueOwnerOf(pobi::Ref& ref);

// The same member's cached row when the read failed for want of a network; otherwise the failure
// is raised again.
[[nodiscard]] ProfileValue profileWhenUnreachable(std::exception_ptr error, const RowCache* rowCache,
                                                  const QString& userId);
void rememberOwnProfile(const RowCache* rowCache, const QString& userId, const QJsonObject& row);

// Whether a re-read row differs from the loaded profile in anything worth a reload.
[[nodiscard]] bool profileWorthReloading(const Profile& now, const Profile& fetched);

}  // namespace app
