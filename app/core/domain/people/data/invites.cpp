/*
 * Turns invite rows into Invite values, derives what people see and share of a code, and builds
 * the calls that make and cancel one. Reading goes through readOrgInvites behind
 * orgInvitesProvider. Making and revoking go through OrgRpc and do not invalidate that list
 * themselves; invalidateInvitesIn is the separate step for it, and it is also registered for live
 * changes and for the organisation reset.
 */
#include "app/core/domain/people/data/invites.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/data/keep_for.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/orgs/create_org.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/device/device.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

const bool kInvitesLive = LiveInvalidations::instance().add(QStringLiteral("invalidateInvitesIn"), invalidateInvitesIn);
const bool kInvitesReset =
    OrgScopedCaches::instance().add(OrgCacheStep::invites, QStringLiteral("orgInvitesProvider"), invalidateInvitesIn);

// The landing page the share link points at; the part after "#" is what the join screens read.
constexpr const char* kInviteSite = "https://pobi.app";

QString inviteField(const QJsonObject& row, const char* key) {
  const QJsonValue v = row.value(QLatin1String(key));
  if (!v.isString()) throw std::invalid_argument(std::string("invite row without ") + key);
  return v.toString();
}

// Tries the form with milliseconds first and the plain one second. Text that neither can read
// throws, so no row yields an invite with an invalid time.
QDateTime inviteInstant(const QString& text) {
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) throw std::invalid_argument("invite row with an unreadable time");
  return at.toUTC();
}

}  // namespace

Invite Invite::fromJson(const QJsonObject& row) {
  Invite i;
  i.id = inviteField(row, "id");
  i.code = inviteField(row, "code");
  i.role = inviteField(row, "role");
  i.expiresAt = inviteInstant(inviteField(row, "expires_at"));
  i.isHousekeeper = row.value(QLatin1String("is_housekeeper")).toBool(false);
  i.isHandyman = row.value(QLatin1String("is_handyman")).toBool(false);
  const QJsonValue note = row.value(QLatin1String("note"));
  if (note.isString()) i.note = note.toString();
  // A missing or null count keeps the default of the struct: one use allowed, none used.
  const QJsonValue max = row.value(QLatin1String("max_uses"));
  if (max.isDouble()) i.maxUses = int(max.toDouble());
  const QJsonValue uses = row.value(QLatin1String("uses"));
  if (uses.isDouble()) i.uses = int(uses.toDouble());
  const QJsonValue revoked = row.value(QLatin1String("revoked_at"));
  if (revoked.isString()) i.revokedAt = inviteInstant(revoked.toString());
  return i;
}

bool Invite::expiredAt(const QDateTime& now) const { return expiresAt <= now; }

// The last allowed use ends the invite: with maxUses 3 it is live at 2 uses and no longer at 3.
bool Invite::liveAt(const QDateTime& now) const { return !revokedAt && uses < maxUses && !expiredAt(now); }

// The size counts hyphens too, so "ABCD-EFGH" has nine characters and comes back unchanged;
// formatting a code twice does no harm.
QString prettyCode(const QString& code) {
  if (code.size() != 8) return code;
  return code.left(4) + QLatin1Char('-') + code.right(4);
}

QString linkCode(const QString& code) {
  QString out = code;
  return out.remove(QLatin1Char('-')).toUpper();
}

// Rounds to the nearest day, so an invite of seven days still reads 7 just after it was made: 6
// days 23:59 is 167 whole hours, 6.96 days, 7. 36 hours give 1.5 and so 2. The clamp makes an
// ended invite read 1, so this number cannot tell whether a code still works.
int inviteDaysLeft(const QDateTime& expiresAt, const QDateTime& now) {
  const qint64 hours = now.secsTo(expiresAt) / 3600;  // truncated towards zero
  const double days = std::round(double(hours) / 24.0);  // halves away from zero
  return std::clamp(int(days), 1, 365);
}

// Counts only full days, unlike inviteDaysLeft: 6 days 23:59 gives 6 here and 7 there. An ended
// invite gives 0.
int inviteDaysLeftOnCard(const QDateTime& expiresAt, const QDateTime& now) {
  return int(std::max<qint64>(0, now.secsTo(expiresAt) / 86'400));
}

// "ABCD-EFGH" ends as "/get#ABCDEFGH". A browser does not send the part after "#" when it asks for
// the page.
QString inviteShareLink(const QString& code) {
  return QLatin1String(kInviteSite) + QLatin1String("/get#") + linkCode(code);
}

QString inviteShareText(const AppLocalizations& t, const QString& orgName, const Invite& invite, const QDateTime& now) {
  const QString valid = t.inviteValidDays(inviteDaysLeft(invite.expiresAt, now));
  return t.inviteShareText(orgName, prettyCode(invite.code), inviteShareLink(invite.code), valid);
}

namespace {

// Written once for a Ref and for a container. Both providers are watched before either value is
// examined, so a Ref depends on the memberships even while the profile has no value yet. A blank
// organisation name counts as unknown and falls through to the default.
template <typename Watcher>
QString orgNameWith(Watcher& w) {
  const auto profile = w.watch(profileProvider);
  std::optional<QString> orgId;
  if (const ProfileValue* p = profile.valueOrNull(); p && *p) orgId = (*p)->orgId();
  const auto memberships = w.watch(myMembershipsProvider);
  if (orgId) {
    if (const QList<OrgMembership>* all = memberships.valueOrNull()) {
      for (const OrgMembership& m : *all)
        if (m.orgId == *orgId && !m.name.trimmed().isEmpty()) return m.name;
    }
  }
  return QStringLiteral("Pobi");
}

// Gives a container the watch() that orgNameWith expects; it reads the value once and subscribes
// to nothing.
struct OrgNameReader {
  pobi::ProviderContainer& c;
  template <typename P>
  typename P::Value watch(const P& p) {
    return c.read(p);
  }
};

}  // namespace

QString currentOrgName(pobi::Ref& ref) { return orgNameWith(ref); }

QString currentOrgNameIn(pobi::ProviderContainer& container) {
  OrgNameReader r{container};
  return orgNameWith(r);
}

// No note goes as null, while a note of spaces only goes as an empty string after trimming.
QJsonObject createInviteArgs(const QString& role, bool isHousekeeper, bool isHandyman, int maxUses,
                             const std::optional<QString>& note) {
  return {{QStringLiteral("p_role"), role},
          {QStringLiteral("p_is_housekeeper"), isHousekeeper},
          {QStringLiteral("p_is_handyman"), isHandyman},
          {QStringLiteral("p_note"), note ? QJsonValue(note->trimmed()) : QJsonValue()},
          {QStringLiteral("p_max_uses"), maxUses}};
}

QCoro::Task<QList<Invite>> readOrgInvites(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  const pobi::OrderOptions newestFirst{.ascending = false};
  auto query = client->from(QStringLiteral("org_invites"));
  query.select(QStringLiteral("id, code, role, is_housekeeper, is_handyman, note, max_uses, uses, expires_at, revoked_at"))
      .order(QStringLiteral("created_at"), newestFirst)
      .limit(50);
  const QJsonArray rows = co_await query.rows();
  QList<Invite> out;
  // One row that fromJson refuses makes the whole read fail; no partial list is answered.
  for (const QJsonValue& row : rows) out << Invite::fromJson(row.toObject());
  co_return out;
}

CreateInvite makeCreateInvite(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  // The captured rpc lives in the closure, while `asked` is a parameter and is kept in the
  // coroutine's own frame. After the await only `asked` and locals are used; keep it so, as the
  // closure may be gone by then.
  return [rpc](NewInvite asked) -> QCoro::Task<Invite> {
    const QJsonObject args =
        createInviteArgs(asked.role, asked.isHousekeeper, asked.isHandyman, asked.maxUses, asked.note);
    const QJsonValue answer = co_await rpc(QStringLiteral("create_invite"), args);
    if (!answer.isArray() || answer.toArray().isEmpty()) throw std::runtime_error("create_invite answered no row");
    const QJsonObject row = answer.toArray().first().toObject();
    // The answer supplies only the id, the code and the expiry. The rest is copied from what was
    // asked, with uses left at 0 and a blank note left unset.
    Invite made;
    made.id = inviteField(row, "id");
    made.code = inviteField(row, "code");
    made.expiresAt = inviteInstant(inviteField(row, "expires_at"));
    made.role = asked.role;
    made.isHousekeeper = asked.isHousekeeper;
    made.isHandyman = asked.isHandyman;
    made.maxUses = asked.maxUses;
    if (asked.note && !asked.note->trimmed().isEmpty()) made.note = asked.note->trimmed();
    co_return made;
  };
}

RevokeInvite makeRevokeInvite(pobi::Ref& ref) {
  OrgRpc rpc = ref.watch(orgRpcProvider);
  return [rpc](QString id) -> QCoro::Task<void> {
    const QJsonObject args{{QStringLiteral("p_id"), id}};
    (void)co_await rpc(QStringLiteral("revoke_invite"), args);
  };
}

void invalidateInvitesIn(pobi::ProviderContainer& container) { container.invalidate(orgInvitesProvider); }

ShareText makeShareText(pobi::Ref&) {
  return [](QObject*, QString text) -> QCoro::Task<void> {
    QUrl mail(QStringLiteral("mailto:"));
    // The whole text is percent-encoded because an invite message holds a link with "#", which
    // would otherwise end the query and cut the body there; a "&" would start another mail field.
    mail.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
    if (!pobi::Device::instance().links().open(mail)) throw std::runtime_error("no app took the text");
    co_return;
  };
}

OpenWhatsApp makeOpenWhatsApp(pobi::Ref&) {
  return [](QString text) -> QCoro::Task<bool> {
    // Every failure becomes false here, where makeShareText throws, so the caller can test the
    // result and needs no handler.
    try {
      const QUrl link(QStringLiteral("whatsapp://send?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                      QUrl::StrictMode);
      co_return pobi::Device::instance().links().open(link);
    } catch (...) {
      co_return false;
    }
  };
}

}  // namespace app
