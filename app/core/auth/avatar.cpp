/*
 * Stores, links and removes member photos, imports the photo a sign-in offers, and saves the
 * member's own name. A photo lives in two places, a storage object and the profile row that names
 * it: the object is written before the row, and the row is cleared before the object goes, so that
 * the row does not name a missing file. An import runs through the fetch, a check of the answer
 * and the ordinary upload, then invalidates the profile and its link. Coroutines that take a
 * container hold its core weakly across awaits, because the container may be disposed while they
 * are suspended.
 */
#include "app/core/auth/avatar.h"

#include "app/core/auth/auth_repository.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/media/media_upload.h"
#include "app/core/support/crash_reporting.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

#include <QDateTime>
#include <QRegularExpression>

namespace app {

// The time in the path gives a later photo a new path, so it neither collides with the old object
// nor shares a signed link cached by path. Member "m1" at 1700000000000 gets "m1/1700000000000-"
// and the cleaned file name.
QString avatarPathFor(const QString& memberId, const QString& fileName, qint64 epochMs) {
  return memberId + QLatin1Char('/') + QString::number(epochMs) + QLatin1Char('-') + mediaObjectName(fileName);
}

QCoro::Task<QString> AvatarRepository::upload(QByteArray bytes, QString fileName, QString contentType,
                                              QString memberId) const {
  const QString path = avatarPathFor(memberId, fileName, QDateTime::currentMSecsSinceEpoch());
  pobi::FileOptions options;
  options.cacheControl = QString::fromLatin1(kUploadCacheControl);
  options.contentType = contentType;
  options.upsert = false;
  co_await client_->storage().from(QLatin1String(bucket::kAvatars)).upload(path, bytes, options);
  // C++ forbids co_await inside a catch handler, so the failure is kept here and the clean-up,
  // which has to await, runs after the block.
  std::exception_ptr failure;
  try {
    QJsonObject values;
    values.insert(QLatin1String("avatar_url"), path);
    co_await client_->from(QString::fromLatin1("profiles"))
        .update(values)
        .eq(QString::fromLatin1("id"), memberId)
        .execute();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return path;
  pobi::BackendClient* client = client_;
  // A write can reach the server although its answer is lost, so the row itself is asked whether
  // it holds this path before the upload is given up. Both lambdas are locals of this coroutine
  // and must outlive the tasks they start, which read the captures through them.
  auto recorded = [client, memberId, path]() -> QCoro::Task<bool> {
    const auto row = co_await client->from(QString::fromLatin1("profiles"))
                         .select(QString::fromLatin1("id"))
                         .eq(QString::fromLatin1("id"), memberId)
                         .eq(QString::fromLatin1("avatar_url"), path)
                         .maybeSingle();
    co_return row.has_value();
  };
  auto removeUploaded = [client, path]() -> QCoro::Task<void> {
    const QStringList paths{path};
    co_await client->storage().from(QLatin1String(bucket::kAvatars)).remove(paths);
  };
  const UploadFate fate = co_await settleFailedUpload(failure, recorded, removeUploaded);
  if (fate == UploadFate::recorded) co_return path;
  std::rethrow_exception(failure);
}

QCoro::Task<void> AvatarRepository::remove(QString memberId, QString path) const {
  QJsonObject values;
  // An explicit JSON null clears the column; leaving the key out would leave the old path in
  // place.
  values.insert(QLatin1String("avatar_url"), QJsonValue::Null);
  co_await client_->from(QString::fromLatin1("profiles"))
      .update(values)
      .eq(QString::fromLatin1("id"), memberId)
      .execute();
  try {
    const QStringList paths{path};
    co_await client_->storage().from(QLatin1String(bucket::kAvatars)).remove(paths);
  } catch (...) {
    // The row no longer points at it; a file left behind costs nothing the member sees.
  }
}

QCoro::Task<QString> AvatarRepository::signedUrl(QString path) const {
  co_return co_await client_->storage().from(QLatin1String(bucket::kAvatars)).createSignedUrl(path, kAvatarLinkSeconds);
}

QCoro::Task<std::optional<QString>> readOwnAvatarUrl(pobi::Ref& ref) {
  const ProfileValue profile = co_await ref.future(profileProvider);
  if (!profile || !profile->avatarUrl()) co_return std::nullopt;
  const AvatarRepository repo = ref.read(avatarRepositoryProvider);
  co_return co_await repo.signedUrl(*profile->avatarUrl());
}

QCoro::Task<std::optional<QString>> readAvatarUrlFor(pobi::Ref& ref, const QString& path) {
  // The limit of 3000 s is 600 s shorter than the 3600 s for which a link is signed, so a kept
  // link is replaced before it expires.
  KeepFor::keepFor(ref, {.maxAgeMs = kAvatarLinkMaxAgeMs});
  const AvatarRepository repo = ref.read(avatarRepositoryProvider);
  co_return co_await repo.signedUrl(path);
}

PhotoFetch makeProviderPhotoFetch(pobi::Ref& ref) {
  // The closure shares ownership of the transport, so a fetch still works if the client that
  // supplied it is replaced meanwhile.
  std::shared_ptr<pobi::HttpTransport> transport = ref.watch(supabaseClientProvider)->transport();
  return [transport](QUrl url) -> QCoro::Task<pobi::HttpResponse> {
    pobi::HttpRequest request;
    request.url = url;
    co_return co_await pobi::withTimeout(transport->send(request), kProviderPhotoLimitMs);
  };
}

std::optional<ProviderPhoto> providerPhotoOf(const pobi::HttpResponse& answer) {
  // A missing header becomes an empty text, which fails the "image/" test below and so yields no
  // photo.
  const QString type = QString::fromLatin1(answer.header("content-type").value_or(QByteArray()));
  if (answer.status != 200 || !type.startsWith(QString::fromLatin1("image/"))) return std::nullopt;
  if (answer.body.isEmpty() || answer.body.size() > kProviderPhotoMaxBytes) return std::nullopt;
  // The parameters after the first semicolon are dropped: "image/png; q=1" gives "provider.png"
  // and "image/png".
  return ProviderPhoto{type.contains(QString::fromLatin1("png")) ? QString::fromLatin1("provider.png") : QString::fromLatin1("provider.jpg"),
                       type.section(QLatin1Char(';'), 0, 0)};
}

QCoro::Task<void> importProviderPhoto(pobi::ProviderContainer& container) {
  // The reference is used only up to the first co_await; afterwards the container is reached
  // through this weak core.
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  try {
    const AuthRepository auth = container.read(authRepositoryProvider);
    const std::optional<QString> hint = auth.photoUrlHint();
    const std::optional<QString> member = container.read(currentUserIdProvider);
    if (!hint || !member) co_return;
    const PhotoFetch fetch = container.read(providerPhotoFetchProvider);
    const pobi::HttpResponse answer = co_await fetch(QUrl(*hint));
    const std::optional<ProviderPhoto> photo = providerPhotoOf(answer);
    if (!photo) co_return;
    const AvatarRepository repo = liveContainer(core).read(avatarRepositoryProvider);
    co_await repo.upload(answer.body, photo->fileName, photo->contentType, *member);
    pobi::ProviderContainer& c = liveContainer(core);
    // The link is built from the profile's avatarUrl, so the profile has to be reloaded as well
    // for the new path to be seen.
    c.invalidate(profileProvider);
    c.invalidate(avatarUrlProvider);
  } catch (...) {
    CrashReporting::report(QString::fromLatin1("provider photo import"), std::current_exception());
  }
}

namespace {

// These two constants exist for their initialisers, which register the resets during static
// initialisation; the values themselves are not read here.
const bool kAvatarLinksReset = OrgScopedCaches::instance().add(
    OrgCacheStep::avatarsFor, QString::fromLatin1("avatarUrlForProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(avatarUrlForProvider); });
const bool kOwnAvatarReset = OrgScopedCaches::instance().add(
    OrgCacheStep::avatars, QString::fromLatin1("avatarUrlProvider"),
    [](pobi::ProviderContainer& c) { c.invalidate(avatarUrlProvider); });

}  // namespace

// The length is tested last, so padding does not count against the limit: "  Ann\t\tLee\n" becomes
// "Ann Lee", 7 units long.
std::optional<QString> cleanOwnName(const QString& text) {
  QString spaced = text;
  for (QChar& c : spaced)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  static const QRegularExpression blanks(QString::fromLatin1("\\s+"));
  spaced.replace(blanks, QString::fromLatin1(" "));
  spaced = spaced.trimmed();
  if (spaced.isEmpty() || spaced.size() > 60) return std::nullopt;
  return spaced;
}

// The limit of 60 is the same as in cleanOwnName, and the two must change together or the prompt
// would accept a name that cleaning then rejects.
std::optional<QString> ownNameProblem(const QString& trimmed, const AppLocalizations& texts) {
  if (trimmed.isEmpty()) return texts.profileNameEmpty();
  if (trimmed.size() > 60) return texts.profileTitleTooLong();
  return std::nullopt;
}

QCoro::Task<void> saveOwnName(pobi::ProviderContainer& container, QString name) {
  std::weak_ptr<pobi::ContainerCore> core = container.core();
  container.notifier(ownNameOverrideProvider).set(name);
  try {
    const AuthRepository auth = container.read(authRepositoryProvider);
    co_await auth.setOwnName(name);
  } catch (...) {
    // A container disposed during the save has no override left to clear; the failure is raised
    // either way.
    if (auto c = core.lock(); c && !c->disposed) liveContainer(core).notifier(ownNameOverrideProvider).set(std::nullopt);
    throw;
  }
  pobi::ProviderContainer& c = liveContainer(core);
  c.invalidate(profileProvider);
  // The member lists of the time clock and of people, when those features are there.
  const LiveInvalidations* live = c.read(liveInvalidationsProvider);
  live->run(QString::fromLatin1("orgProfilesProvider"), c);
  live->run(QString::fromLatin1("allPeopleProvider"), c);
  // The override stays until the reloaded profile is in, otherwise the old name could show again
  // for a moment. A failed reload is ignored because the name is already stored.
  try {
    (void)co_await c.future(profileProvider);
  } catch (...) {
  }
  if (auto alive = core.lock(); alive && !alive->disposed) liveContainer(core).notifier(ownNameOverrideProvider).set(std::nullopt);
}

}  // namespace app
