/*
 * Carries out changes to members by two routes. Account actions go through invoke to the
 * "admin-users" function, which reports failure as PeopleException; the other changes are rpc or
 * table queries and let the backend's own errors pass. None of these methods invalidates a
 * provider, so invalidatePeopleFrom is a separate step after a change. The list of people is not
 * fetched here but derived from orgProfilesProvider.
 */
#include "app/core/domain/people/data/people_repository.h"

#include "app/core/auth/session_reset.h"
#include "app/core/data/json_row.h"
#include "app/core/data/keep_for.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/money/money.h"
#include "app/core/session/app_providers.h"
#include "app/core/util/failure_kinds.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/errors.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace app {

namespace {

const bool kPeopleLive = LiveInvalidations::instance().add(allPeopleProvider);
// The reset drops both the people and the username-only ids, since each belongs to one
// organisation. The live registration above covers the people list alone.
const bool kPeopleReset = OrgScopedCaches::instance().add(OrgCacheStep::people, QStringLiteral("allPeopleProvider"),
                                                          [](pobi::ProviderContainer& c) {
                                                            c.invalidate(allPeopleProvider);
                                                            c.invalidate(usernameOnlyIdsProvider);
                                                          });


}  // namespace

PeopleRepository makePeopleRepository(pobi::Ref& ref) { return PeopleRepository(ref.watch(supabaseClientProvider)); }

// Reads the reason from an answer shaped like {"error": "text"}. Any other shape, or an error that
// is not text, gives none.
std::optional<QString> PeopleRepository::messageFrom(const QJsonValue& data) {
  if (!data.isObject()) return std::nullopt;
  const QJsonValue error = data.toObject().value(QLatin1String("error"));
  if (!error.isString()) return std::nullopt;
  return error.toString();
}

// A refusal can arrive as a FunctionException or as an answer with a status of 400 or more, and
// both end as PeopleException. Its message is empty when the server gave no readable reason. Other
// exceptions, which are not FunctionException, pass through unchanged.
QCoro::Task<QJsonValue> PeopleRepository::invoke(QJsonObject body) const {
  pobi::FunctionResponse answer;
  try {
    answer = co_await client_->functions().invoke(QStringLiteral("admin-users"), body);
  } catch (const pobi::FunctionException& e) {
    throw PeopleException(messageFrom(e.details).value_or(QString()));
  }
  if (answer.status >= 400) throw PeopleException(messageFrom(answer.data).value_or(QString()));
  co_return answer.data;
}

QCoro::Task<void> PeopleRepository::setUsername(QString memberId, QString username) const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("set_username")},
                         {QStringLiteral("user_id"), memberId},
                         {QStringLiteral("username"), username}};
  (void)co_await invoke(body);
}

QCoro::Task<void> PeopleRepository::setPassword(QString password, QString memberId) const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("reset_password")},
                         {QStringLiteral("user_id"), memberId},
                         {QStringLiteral("password"), password}};
  (void)co_await invoke(body);
}

QString suggestTempPassword() {
  // Leaves out 0, 1, I, O and l, which are easily confused when a password is read out or copied
  // by hand. 57 characters remain.
  static const QString alphabet = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
  // The system generator is the one meant for secrets; a seeded one could be predicted.
  QRandomGenerator* random = QRandomGenerator::system();
  for (;;) {
    QString out;
    for (int i = 0; i < 12; ++i) out += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
    const bool upper = std::any_of(out.begin(), out.end(), [](QChar c) { return c.isUpper(); });
    const bool lower = std::any_of(out.begin(), out.end(), [](QChar c) { return c.isLower(); });
    const bool digit = std::any_of(out.begin(), out.end(), [](QChar c) { return c.isDigit(); });
    // A draw that lacks a kind is thrown away whole, not patched, so no position becomes
    // predictable. With 8 digits among 57 characters, about one draw in six has no digit and is
    // repeated.
    if (upper && lower && digit) return out;
  }
}

QCoro::Task<void> PeopleRepository::setActive(QString memberId, bool active) const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("set_active")},
                         {QStringLiteral("user_id"), memberId},
                         {QStringLiteral("active"), active}};
  (void)co_await invoke(body);
}

QCoro::Task<void> PeopleRepository::deletePerson(QString memberId) const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("user_id"), memberId}};
  (void)co_await invoke(body);
}

QCoro::Task<void> PeopleRepository::attachExisting(QString memberId, AppRole role, bool isHousekeeper,
                                                   bool isHandyman) const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("attach")},
                         {QStringLiteral("user_id"), memberId},
                         {QStringLiteral("role"), roleDbName(role)},
                         {QStringLiteral("is_housekeeper"), isHousekeeper},
                         {QStringLiteral("is_handyman"), isHandyman}};
  (void)co_await invoke(body);
}

// An answer that is not an object, or has no "people", gives an empty list. A person without an id
// throws and the whole list is lost, because attachExisting could not name them; a missing name or
// username only becomes empty text.
QList<AttachablePerson> PeopleRepository::attachableFrom(const QJsonValue& data) {
  QList<AttachablePerson> out;
  if (!data.isObject()) return out;
  for (const QJsonValue& item : data.toObject().value(QLatin1String("people")).toArray()) {
    const QJsonObject person = item.toObject();
    const QJsonValue id = person.value(QLatin1String("id"));
    if (!id.isString()) throw RowFormatError("an attachable person without an id");
    out << AttachablePerson{.fullName = person.value(QLatin1String("full_name")).toString(),
                            .id = id.toString(),
                            .username = person.value(QLatin1String("username")).toString()};
  }
  return out;
}

QCoro::Task<QList<AttachablePerson>> PeopleRepository::listAttachable() const {
  const QJsonObject body{{QStringLiteral("action"), QStringLiteral("list_attachable")}};
  const QJsonValue answer = co_await invoke(body);
  co_return attachableFrom(answer);
}

QJsonObject PeopleRepository::updateProfileArgs(const QString& memberId, AppRole role, bool isHousekeeper,
                                                bool isHandyman, const std::optional<QString>& timezone) {
  QJsonObject args{{QStringLiteral("p_user_id"), memberId},
                   {QStringLiteral("p_role"), roleDbName(role)},
                   {QStringLiteral("p_is_housekeeper"), isHousekeeper},
                   {QStringLiteral("p_is_handyman"), isHandyman}};
  // With no timezone the key is left out, not sent as null, so the server function falls back on
  // the default it declares for that parameter.
  if (timezone) args.insert(QStringLiteral("p_timezone"), *timezone);
  return args;
}

QCoro::Task<void> PeopleRepository::updateProfile(QString memberId, AppRole role, bool isHousekeeper, bool isHandyman,
                                                  std::optional<QString> timezone) const {
  const pobi::PostgrestQuery query = client_->rpc(
      QStringLiteral("admin_update_member"), updateProfileArgs(memberId, role, isHousekeeper, isHandyman, timezone));
  (void)co_await query.value();
}

QCoro::Task<void> PeopleRepository::setTitle(QString memberId, std::optional<QString> title) const {
  // Unlike the timezone in updateProfileArgs, a missing title is sent as an explicit null with its
  // key present.
  const QJsonObject args{{QStringLiteral("p_user"), memberId},
                         {QStringLiteral("p_title"), title ? QJsonValue(*title) : QJsonValue()}};
  const pobi::PostgrestQuery query = client_->rpc(QStringLiteral("set_member_title"), args);
  (void)co_await query.value();
}

QCoro::Task<void> PeopleRepository::updatePayTerms(PayTermsDraft draft, QString memberId) const {
  const pobi::PostgrestQuery query = client_->rpc(QStringLiteral("set_pay_terms_v2"), draft.rpcArgs(memberId));
  (void)co_await query.value();
}

QCoro::Task<QHash<QString, qint64>> PeopleRepository::fetchTypeRates(QString memberId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("housekeeper_type_rates"));
  query.select(QStringLiteral("type_option_id, price")).eq(QStringLiteral("user_id"), memberId);
  const QJsonArray rows = co_await query.rows();
  QHash<QString, qint64> out;
  for (const QJsonValue& item : rows) {
    const QJsonObject row = item.toObject();
    const QJsonValue option = row.value(QStringLiteral("type_option_id"));
    const std::optional<qint64> price = penceFromDb(row.value(QStringLiteral("price")));
    // A row without a readable option or price is skipped, so an option absent from the result has
    // no known price; it must not be taken for a price of zero.
    if (!option.isString() || !price) continue;
    out.insert(option.toString(), *price);
  }
  co_return out;
}

// Replaces the member's whole set of prices, so the caller passes all of them and not just the
// changed ones.
QCoro::Task<void> PeopleRepository::saveTypeRates(QString orgId, QList<QPair<QString, qint64>> prices,
                                                  QString memberId) const {
  pobi::PostgrestQuery clearing = client_->from(QStringLiteral("housekeeper_type_rates"));
  // Both filters are needed: without the organisation the removal would also cover the member's
  // prices in another one.
  clearing.remove().eq(QStringLiteral("user_id"), memberId).eq(QStringLiteral("org_id"), orgId);
  (void)co_await clearing.execute();
  // The removal is awaited before the insert is sent, otherwise it could take the new rows with
  // it. An empty list stops here and leaves the member without prices.
  if (prices.isEmpty()) co_return;
  QJsonArray rows;
  for (const auto& [option, pence] : prices)
    rows.append(QJsonObject{{QStringLiteral("org_id"), orgId},
                            {QStringLiteral("user_id"), memberId},
                            {QStringLiteral("type_option_id"), option},
                            {QStringLiteral("price"), penceToDecimalString(pence)}});
  pobi::PostgrestQuery adding = client_->from(QStringLiteral("housekeeper_type_rates"));
  adding.insert(rows);
  (void)co_await adding.execute();
}

// Goes by rpc, not through the "admin-users" function as deletePerson does, so a failure here does
// not arrive as PeopleException.
QCoro::Task<void> PeopleRepository::removeFromOrg(QString memberId) const {
  const QJsonObject args{{QStringLiteral("p_user"), memberId}};
  const pobi::PostgrestQuery query = client_->rpc(QStringLiteral("remove_member_from_org"), args);
  (void)co_await query.value();
}

QList<Profile> currentPeople(const QList<Profile>& members) {
  QList<Profile> out;
  for (const Profile& p : members)
    if (!p.removedAt()) out << p;
  // Sorts by the lower-case name; people without a name come first, and equal names keep the order
  // they came in. The comparison goes by character code and not by language, so "Élodie" comes
  // after "Zoe".
  std::stable_sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
    return a.name().value_or(QString()).toLower() < b.name().value_or(QString()).toLower();
  });
  return out;
}

// Awaits the profiles that orgProfilesProvider holds and sends no query of its own.
QCoro::Task<QList<Profile>> readAllPeople(pobi::Ref& ref) {
  const ProfilesById members = co_await ref.future(orgProfilesProvider);
  co_return currentPeople(members.values());
}

QCoro::Task<QSet<QString>> readUsernameOnlyIds(pobi::Ref& ref) {
  KeepFor::keepFor(ref);
  pobi::BackendClient* client = ref.watch(supabaseClientProvider);
  QSet<QString> ids;
  try {
    const pobi::PostgrestQuery query = client->rpc(QStringLiteral("org_username_only"), QJsonObject{});
    const QJsonValue answer = co_await query.value();
    for (const QJsonValue& id : answer.toArray())
      if (id.isString()) ids.insert(id.toString());
  } catch (...) {
    ids.clear();
  }
  co_return ids;
}

// The people list is only derived, so invalidating it alone would build it again from the profiles
// already held; the roster behind it has to go.
void invalidatePeopleFrom(pobi::ProviderContainer& container) { invalidateRosterIn(container); }

QCoro::Task<QHash<QString, qint64>> readTypeRates(pobi::Ref& ref, QString memberId) {
  KeepFor::keepFor(ref);
  // The repository is a local of this coroutine so that it outlives the await: fetchTypeRates is
  // itself a coroutine and uses its object while it runs.
  const PeopleRepository repo = ref.read(peopleRepositoryProvider);
  co_return co_await repo.fetchTypeRates(memberId);
}

// An override that holds no title differs from no override at all: for a member titled "Cook", an
// entry with nullopt gives no title, while a missing entry gives "Cook".
std::optional<QString> titleNow(const QHash<QString, std::optional<QString>>& overrides, const Profile& member) {
  const auto it = overrides.constFind(member.id());
  return it != overrides.cend() ? *it : member.title();
}

}  // namespace app
