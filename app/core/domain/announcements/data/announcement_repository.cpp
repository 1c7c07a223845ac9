/*
 * Moves announcements and receipts between the backend tables and the providers that screens
 * watch. A receipt row has two stages: markSeen creates it without an acknowledgement time, and
 * markRead sets that time. The unread list is the active posts minus the acknowledged ones, so a
 * post that was merely seen remains unread. Writes do not refresh anything here; callers use the
 * invalidate functions, which are also registered for live updates and organisation resets.
 */
#include "app/core/domain/announcements/data/announcement_repository.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/data/providers_of.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/session/app_providers.h"
#include "platform/backend/errors.h"

#include <QJsonArray>

#include <stdexcept>

namespace app {

namespace {

const QString kTable = QStringLiteral("announcements");
const QString kRecipients = QStringLiteral("announcement_recipients");
const QString kReads = QStringLiteral("announcement_reads");
constexpr qint64 kActiveLimit = 100;

QString nowIso() { return pobi::Instant::now().toString(); }

// Rethrows the stored exception to learn its type; anything other than a backend refusal with this
// code gives false.
bool refusedWith(std::exception_ptr e, const QString& code) {
  try {
    std::rethrow_exception(e);
  } catch (const pobi::PostgrestException& p) {
    return p.code == code;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The last entry embeds the recipient rows under each post, where Announcement::fromJson looks for
// them. Both reading and inserting select these columns, so a field the parser requires must be
// listed here.
const QString AnnouncementRepository::kColumns =
    QStringLiteral("id,org_id,title,body,audience,created_by,created_at,archived_at,announcement_recipients(profile_id)");

std::optional<QString> AnnouncementRepository::signedInId() const {
  const std::optional<pobi::AuthUser> user = client_->auth().currentUser();
  // An empty id counts as signed out, so it never reaches a filter or a receipt row.
  if (!user || user->id().isEmpty()) return std::nullopt;
  return user->id();
}

QCoro::Task<QList<Announcement>> AnnouncementRepository::active() const {
  pobi::PostgrestQuery query = client_->from(kTable);
  // The null QVariant makes this an "is null" test, as SQL equality never matches null. Sorting
  // newest first before the limit means the oldest posts are the ones cut off.
  query.select(kColumns).is(QStringLiteral("archived_at"), QVariant()).order(QStringLiteral("created_at"), {.ascending = false})
      .limit(kActiveLimit);
  const QJsonArray rows = co_await query.rows();
  QList<Announcement> out;
  out.reserve(rows.size());
  for (const QJsonValue& row : rows) out.append(Announcement::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<QSet<QString>> AnnouncementRepository::myReadIds(QString profileId) const {
  pobi::PostgrestQuery query = client_->from(kReads);
  query.select(QStringLiteral("announcement_id"))
      .eq(QStringLiteral("profile_id"), profileId)
      .not_(QStringLiteral("acknowledged_at"), QStringLiteral("is"), QVariant());
  const QJsonArray rows = co_await query.rows();
  QSet<QString> out;
  for (const QJsonValue& row : rows) out.insert(JsonRow(row.toObject(), "announcement_reads row").text(QStringLiteral("announcement_id")));
  co_return out;
}

QCoro::Task<QList<ReadReceipt>> AnnouncementRepository::readsFor(QString announcementId) const {
  pobi::PostgrestQuery query = client_->from(kReads);
  query.select(QStringLiteral("profile_id, read_at")).eq(QStringLiteral("announcement_id"), announcementId);
  const QJsonArray rows = co_await query.rows();
  QList<ReadReceipt> out;
  for (const QJsonValue& row : rows) {
    const JsonRow r(row.toObject(), "announcement_reads row");
    out.append({r.text(QStringLiteral("profile_id")), r.instant(QStringLiteral("read_at"))});
  }
  co_return out;
}

QCoro::Task<Announcement> AnnouncementRepository::post(AnnouncementAudience audience, QString title, QString body,
                                                       QString authorId, QString orgId, QStringList recipients) const {
  // The post goes to the organisation the member is in now, whatever the screen held.
  QString org = orgId;
  if (const std::optional<QString> me = signedInId()) {
    pobi::PostgrestQuery own = client_->from(QStringLiteral("profiles"));
    own.select(QStringLiteral("org_id")).eq(QStringLiteral("id"), *me);
    const std::optional<QJsonObject> row = co_await own.maybeSingle();
    // The passed organisation remains the fallback when nobody is signed in, the profile row is
    // absent or its organisation is not text.
    if (row && row->value(QStringLiteral("org_id")).isString()) org = row->value(QStringLiteral("org_id")).toString();
  }
  const QJsonObject values{{QStringLiteral("org_id"), org},
                           {QStringLiteral("created_by"), authorId},
                           {QStringLiteral("title"), title.trimmed()},
                           {QStringLiteral("body"), body.trimmed()},
                           {QStringLiteral("audience"), wireOf(audience)}};
  pobi::PostgrestQuery insert = client_->from(kTable);
  // Selecting after the insert returns the stored row, which supplies the new id that the
  // recipient rows below refer to.
  insert.insert(values).select(kColumns);
  const QJsonObject made = co_await insert.single();
  Announcement a = Announcement::fromJson(made);
  // For the other audiences the recipients argument is ignored and nothing more is written.
  if (audience != AnnouncementAudience::custom) co_return a;
  QJsonArray rows;
  for (const QString& id : recipients)
    rows.append(QJsonObject{{QStringLiteral("announcement_id"), a.id}, {QStringLiteral("org_id"), org},
                            {QStringLiteral("profile_id"), id}});
  const pobi::PostgrestQuery people = client_->from(kRecipients).insert(rows);
  // This is a second request after the post is stored: if it throws, the post exists already
  // although the caller gets no Announcement.
  co_await people.execute();
  // The inserted row was returned before its recipients existed, so the list is filled in by hand.
  a.recipientIds = recipients;
  co_return a;
}

QCoro::Task<void> AnnouncementRepository::archive(QString announcementId) const {
  pobi::PostgrestQuery query = client_->from(kTable);
  // Archiving only stamps a time and keeps the row; active() then stops returning it because its
  // filter wants no archive time.
  query.update({{QStringLiteral("archived_at"), nowIso()}}).eq(QStringLiteral("id"), announcementId);
  co_await query.execute();
}

QCoro::Task<void> AnnouncementRepository::markSeen(QString announcementId, QString orgId) const {
  const std::optional<QString> me = signedInId();
  // Being signed out is silently ignored for a sighting, whereas markRead throws, since an
  // acknowledgement is a deliberate act that must not vanish.
  if (!me) co_return;
  const QJsonObject row{{QStringLiteral("announcement_id"), announcementId},
                        {QStringLiteral("profile_id"), *me},
                        {QStringLiteral("org_id"), orgId}};
  const pobi::PostgrestQuery insert = client_->from(kReads).insert(row);
  std::exception_ptr failure;
  try {
    co_await insert.execute();
  } catch (...) {
    failure = std::current_exception();
  }
  // 23505 is PostgreSQL's unique violation: the receipt is already there. A plain insert leaves
  // that row untouched, so a later sighting cannot clear an acknowledgement. Other failures reach
  // the caller.
  if (failure && !refusedWith(failure, QStringLiteral("23505"))) std::rethrow_exception(failure);
}

QCoro::Task<void> AnnouncementRepository::markRead(QString announcementId, QString orgId) const {
  const std::optional<QString> me = signedInId();
  if (!me) throw std::logic_error("markRead requires a signed-in user.");
  const QJsonObject row{{QStringLiteral("announcement_id"), announcementId},
                        {QStringLiteral("profile_id"), *me},
                        {QStringLiteral("org_id"), orgId},
                        {QStringLiteral("acknowledged_at"), nowIso()}};
  const pobi::PostgrestQuery upsert =
      client_->from(kReads).upsert(row, {.onConflict = QStringLiteral("announcement_id,profile_id")});
  co_await upsert.execute();
}

namespace announcements {

AnnouncementRepository makeAnnouncementRepository(pobi::Ref& ref) {
  return AnnouncementRepository(ref.watch(supabaseClientProvider));
}

QCoro::Task<QList<Announcement>> readActive(pobi::Ref& ref) {
  // The repository is copied into the coroutine, so it stays usable across the suspension; it
  // holds just the client pointer, which it does not own.
  const AnnouncementRepository repo = ref.watch(announcementRepositoryProvider);
  co_return co_await repo.active();
}

QCoro::Task<QList<Announcement>> readUnread(pobi::Ref& ref) {
  const QList<Announcement> active = co_await ref.future(activeAnnouncementsProvider);
  const ProfileValue profile = co_await ref.future(profileProvider);
  // Without a profile there is no member whose receipts could be looked up, so all active posts
  // count as unread.
  if (!profile) co_return active;
  const AnnouncementRepository repo = ref.watch(announcementRepositoryProvider);
  const QSet<QString> acknowledged = co_await repo.myReadIds(profile->id());
  QList<Announcement> out;
  // Walking the active list, not the set, preserves its order. With posts 3, 2, 1 and 2
  // acknowledged, the result is 3, 1.
  for (const Announcement& a : active)
    if (!acknowledged.contains(a.id)) out.append(a);
  co_return out;
}

QCoro::Task<QList<ReadReceipt>> readReceipts(pobi::Ref& ref, QString announcementId) {
  const AnnouncementRepository repo = ref.watch(announcementRepositoryProvider);
  co_return co_await repo.readsFor(announcementId);
}

}  // namespace announcements

void invalidateAnnouncementsIn(pobi::ProviderContainer& c) {
  c.invalidate(activeAnnouncementsProvider);
  c.invalidate(unreadAnnouncementsProvider);
  // No announcement id is given, so the invalidation addresses the receipts family as a whole, not
  // a single post.
  c.invalidate(announcementReadsProvider);
}

void invalidateAnnouncements(const QObject* element) {
  if (!element) return;
  try {
    invalidateAnnouncementsIn(ProvidersOf::providers(element));
  } catch (const pobi::StateError&) {
    // The view has left its scope.
  }
}

namespace {

// Registration happens during static initialisation, through function-local access to the
// registry. The same function serves live changes and the organisation reset below, so a provider
// added to it is covered by both.
const bool kAnnouncementsLive =
    LiveInvalidations::instance().add(QStringLiteral("invalidateAnnouncementsFrom"), invalidateAnnouncementsIn);

const bool kAnnouncementsReset = OrgScopedCaches::instance().add(
    OrgCacheStep::announcements, QStringLiteral("announcements"), invalidateAnnouncementsIn);

}  // namespace

}  // namespace app
