#pragma once
// Invite codes of the organisation: the row, the calls that make and cancel one, and what people
// see and share of a code (the shown form, the days left, the message with its link).

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace app {

class AppLocalizations;

struct Invite {
  QString id;
  QString code;
  QString role;  // "worker", "manager" or "admin"
  bool isHousekeeper = false;
  bool isHandyman = false;
  std::optional<QString> note;
  int maxUses = 1;
  int uses = 0;
  QDateTime expiresAt;
  std::optional<QDateTime> revokedAt;

  // Throws std::invalid_argument when "id", "code", "role" or "expires_at" is not text.
  [[nodiscard]] static Invite fromJson(const QJsonObject& row);
  // An invite that ends exactly now has ended.
  [[nodiscard]] bool expiredAt(const QDateTime& now) const;
  [[nodiscard]] bool liveAt(const QDateTime& now) const;
};

// Eight characters as two groups of four ("ABCD-EFGH"); any other code unchanged.
[[nodiscard]] QString prettyCode(const QString& code);
// The code as a link carries it: without hyphens, in capitals.
[[nodiscard]] QString linkCode(const QString& code);
// Whole days of validity for the share texts, 1 to 365.
[[nodiscard]] int inviteDaysLeft(const QDateTime& expiresAt, const QDateTime& now = QDateTime::currentDateTimeUtc());
// Whole days left on an invite card, counted down; 0 on its last day.
[[nodiscard]] int inviteDaysLeftOnCard(const QDateTime& expiresAt, const QDateTime& now);
[[nodiscard]] QString inviteShareLink(const QString& code);
[[nodiscard]] QString inviteShareText(const AppLocalizations& t, const QString& orgName, const Invite& invite,
                                      const QDateTime& now = QDateTime::currentDateTimeUtc());
// The name of the member's current organisation, "Pobi" when none is known.
[[nodiscard]] QString currentOrgName(pobi::Ref& ref);
[[nodiscard]] QString currentOrgNameIn(pobi::ProviderContainer& container);

// The parameters "create_invite" is sent, apart so the trimming rules test without a backend.
[[nodiscard]] QJsonObject createInviteArgs(const QString& role, bool isHousekeeper, bool isHandyman, int maxUses,
                                           const std::optional<QString>& note);

QCoro::Task<QList<Invite>> readOrgInvites(pobi::Ref& ref);
// The 50 newest invites of the organisation, whatever their state.
inline const pobi::FutureProvider<QList<Invite>> orgInvitesProvider{QStringLiteral("orgInvitesProvider"), readOrgInvites,
                                                                    pobi::Lifetime::autoDispose};

struct NewInvite {
  QString role;
  bool isHousekeeper = false;
  bool isHandyman = false;
  int maxUses = 1;
  std::optional<QString> note;
};
using CreateInvite = std::function<QCoro::Task<Invite>(NewInvite)>;
CreateInvite makeCreateInvite(pobi::Ref& ref);
inline const pobi::Provider<CreateInvite> createInviteProvider{QStringLiteral("createInviteProvider"),
                                                               makeCreateInvite};
using RevokeInvite = std::function<QCoro::Task<void>(QString)>;
RevokeInvite makeRevokeInvite(pobi::Ref& ref);
inline const pobi::Provider<RevokeInvite> revokeInviteProvider{QStringLiteral("revokeInviteProvider"),
                                                               makeRevokeInvite};
void invalidateInvitesIn(pobi::ProviderContainer& container);

// Hands a text to another app: the desktop has no share sheet, so it opens a new mail with it.
// Throws when nothing could take it.
using ShareText = std::function<QCoro::Task<void>(QObject*, QString)>;
ShareText makeShareText(pobi::Ref& ref);
inline const pobi::Provider<ShareText> shareTextProvider{QStringLiteral("shareTextProvider"), makeShareText};
// Opens WhatsApp with the text; false when it could not be opened.
using OpenWhatsApp = std::function<QCoro::Task<bool>(QString)>;
OpenWhatsApp makeOpenWhatsApp(pobi::Ref& ref);
inline const pobi::Provider<OpenWhatsApp> openWhatsAppProvider{QStringLiteral("openWhatsAppProvider"),
                                                               makeOpenWhatsApp};

}  // namespace app
