#pragma once
// Member administration of the current organisation: sign-in, active state and deletion through
// the account function, role, work, time zone, title and removal through procedures; the current
// members as the people screens list them.

#include "app/core/auth/profile.h"
#include "app/core/data/local_overrides.h"
#include "app/core/domain/people/data/pay_terms_draft.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

// Somebody from the admin's other organisations who can be added here.
struct AttachablePerson {
  QString fullName;  // empty when the server sends none
  QString id;
  QString username;  // empty when the server sends none
  bool operator==(const AttachablePerson&) const = default;
};

class PeopleRepository {
 public:
  explicit PeopleRepository(pobi::BackendClient* client) : client_(client) {}

  QCoro::Task<void> setUsername(QString memberId, QString username) const;
  // The password goes to the server only; nothing here keeps or logs it.
  QCoro::Task<void> setPassword(QString password, QString memberId) const;
  QCoro::Task<void> setActive(QString memberId, bool active) const;
  QCoro::Task<void> deletePerson(QString memberId) const;
  // Brings a member of the admin's other organisations into this one, in this role and work.
  QCoro::Task<void> attachExisting(QString memberId, AppRole role, bool isHousekeeper, bool isHandyman) const;
  // In the server's order.
  QCoro::Task<QList<AttachablePerson>> listAttachable() const;
  QCoro::Task<void> updateProfile(QString memberId, AppRole role, bool isHousekeeper, bool isHandyman,
                                  std::optional<QString> timezone = std::nullopt) const;
  QCoro::Task<void> setTitle(QString memberId, std::optional<QString> title) const;
  QCoro::Task<void> removeFromOrg(QString memberId) const;
  // New terms from the draft's first day; the server keeps the history of every change.
  QCoro::Task<void> updatePayTerms(PayTermsDraft draft, QString memberId) const;
  // The member's own price per flat type option, in pence; unreadable rows are skipped.
  QCoro::Task<QHash<QString, qint64>> fetchTypeRates(QString memberId) const;
  // Replaces the member's own prices in the organisation; empty prices remove them all.
  QCoro::Task<void> saveTypeRates(QString orgId, QList<QPair<QString, qint64>> prices, QString memberId) const;

  // The parameters of the role update; the zone only when one is given.
  [[nodiscard]] static QJsonObject updateProfileArgs(const QString& memberId, AppRole role, bool isHousekeeper,
                                                     bool isHandyman, const std::optional<QString>& timezone);
  // The people of a "list_attachable" answer; none without a "people" list.
  [[nodiscard]] static QList<AttachablePerson> attachableFrom(const QJsonValue& data);
  // The "error" text of an answer that is a JSON object with one.
  [[nodiscard]] static std::optional<QString> messageFrom(const QJsonValue& data);

 private:
  // Every account-function call: a refusal becomes a PeopleException with the server's text.
  QCoro::Task<QJsonValue> invoke(QJsonObject body) const;
  pobi::BackendClient* client_;
};

PeopleRepository makePeopleRepository(pobi::Ref& ref);
inline const pobi::Provider<PeopleRepository> peopleRepositoryProvider{QStringLiteral("peopleRepositoryProvider"),
                                                                       makePeopleRepository};

QCoro::Task<QHash<QString, qint64>> readTypeRates(pobi::Ref& ref, QString memberId);
inline const pobi::FutureProviderFamily<QHash<QString, qint64>, QString> typeRatesProvider{
    QStringLiteral("typeRatesProvider"), readTypeRates, pobi::Lifetime::autoDispose};

// The current members (not removed), by name in lower case.
[[nodiscard]] QList<Profile> currentPeople(const QList<Profile>& members);
QCoro::Task<QList<Profile>> readAllPeople(pobi::Ref& ref);
inline const pobi::FutureProvider<QList<Profile>> allPeopleProvider{QStringLiteral("allPeopleProvider"),
                                                                    readAllPeople};
// Members whose only sign-in is a username; empty on any failure.
QCoro::Task<QSet<QString>> readUsernameOnlyIds(pobi::Ref& ref);
inline const pobi::FutureProvider<QSet<QString>> usernameOnlyIdsProvider{
    QStringLiteral("usernameOnlyIdsProvider"), readUsernameOnlyIds, pobi::Lifetime::autoDispose};

// A strong temporary password an admin can hand over: 12 letters and digits without look-alikes
// (0, 1, O, I, l), at least one capital, one small letter and one digit, from the system's secure source.
[[nodiscard]] QString suggestTempPassword();

// Member id to the title being saved on this device (none: being cleared), shown until the
// members were read again.
inline const pobi::NotifierProvider<LocalOverrides<std::optional<QString>>> titleOverridesProvider{
    QStringLiteral("titleOverridesProvider")};
// The title to show: the one being saved when there is one, else the stored one.
[[nodiscard]] std::optional<QString> titleNow(const QHash<QString, std::optional<QString>>& overrides,
                                              const Profile& member);

// The roster, the members and the people list, read again.
void invalidatePeopleFrom(pobi::ProviderContainer& container);

}  // namespace app
