#pragma once
// A member's photo: a file in the bucket "avatars" under the member's own folder whose path stands
// in "profiles"."avatar_url"; the signed links that show it; the one-off import of the photo a Google
// or Apple sign-in offers; and the member's own name with its optimistic override.
#include "app/core/auth/auth_providers.h"
#include "platform/backend/http_transport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

inline constexpr int kAvatarLinkSeconds = 3600;
inline constexpr qint64 kAvatarLinkMaxAgeMs = 3'000'000;
inline constexpr qint64 kProviderPhotoLimitMs = 8'000;
inline constexpr qint64 kProviderPhotoMaxBytes = 5'242'880;

// "<member id>/<epoch ms>-<safe name>".
[[nodiscard]] QString avatarPathFor(const QString& memberId, const QString& fileName, qint64 epochMs);

class AvatarRepository {
 public:
  explicit AvatarRepository(pobi::BackendClient* client) : client_(client) {}

  // Uploads the photo (never over an existing object) and writes its path into the member's row.
  // When the row write fails and the row does not hold the path after all, the upload is removed
  // and the row's failure raised.
  QCoro::Task<QString> upload(QByteArray bytes, QString fileName, QString contentType, QString memberId) const;
  // The row first (its failure is raised and the file stays); then the file, whose removal may fail.
  QCoro::Task<void> remove(QString memberId, QString path) const;
  QCoro::Task<QString> signedUrl(QString path) const;

 private:
  pobi::BackendClient* client_;
};

inline const pobi::Provider<AvatarRepository> avatarRepositoryProvider{
    QStringLiteral("avatarRepositoryProvider"),
    [](pobi::Ref& ref) { return AvatarRepository(ref.watch(supabaseClientProvider)); }};

// The signed link of the member's own photo; none without a photo.
QCoro::Task<std::optional<QString>> readOwnAvatarUrl(pobi::Ref& ref);
inline const pobi::FutureProvider<std::optional<QString>> avatarUrlProvider{QStringLiteral("avatarUrlProvider"),
                                                                            readOwnAvatarUrl};
// The signed link of any stored photo path; renewed every 3000 s while read.
QCoro::Task<std::optional<QString>> readAvatarUrlFor(pobi::Ref& ref, const QString& path);
inline const pobi::FutureProviderFamily<std::optional<QString>, QString> avatarUrlForProvider{
    QStringLiteral("avatarUrlForProvider"), readAvatarUrlFor, pobi::Lifetime::autoDispose};

// A GET of a link that gives up after 8 s.
using PhotoFetch = std::function<QCoro::Task<pobi::HttpResponse>(QUrl)>;
PhotoFetch makeProviderPhotoFetch(pobi::Ref& ref);
inline const pobi::Provider<PhotoFetch> providerPhotoFetchProvider{QStringLiteral("providerPhotoFetchProvider"),
                                                                   makeProviderPhotoFetch};

// What an import would store from an answer: none unless 200, an image type and 1 byte to 5 MiB.
struct ProviderPhoto {
  QString fileName;
  QString contentType;
  bool operator==(const ProviderPhoto&) const = default;
};
[[nodiscard]] std::optional<ProviderPhoto> providerPhotoOf(const pobi::HttpResponse& answer);
// Run unawaited after a team was made or joined; failures only go to crash reporting.
QCoro::Task<void> importProviderPhoto(pobi::ProviderContainer& container);

// The new own name while it is being saved, else none.
class OwnNameOverride : public pobi::Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build() override { return std::nullopt; }
  void set(std::optional<QString> name) { setState(std::move(name)); }
};
inline const pobi::NotifierProvider<OwnNameOverride> ownNameOverrideProvider{QStringLiteral("ownNameOverrideProvider")};

// Control characters to blanks, blank runs to one space, trimmed; 1 to 60 UTF-16 units, else none.
[[nodiscard]] std::optional<QString> cleanOwnName(const QString& text);
// The prompt's check of the trimmed text: empty, longer than 60, or fine.
[[nodiscard]] std::optional<QString> ownNameProblem(const QString& trimmed, const class AppLocalizations& texts);
// Saves a cleaned name: the override shows it at once, the server function stores it, the member
// lists reload. On failure the override goes and the failure is raised.
QCoro::Task<void> saveOwnName(pobi::ProviderContainer& container, QString name);

}  // namespace app
