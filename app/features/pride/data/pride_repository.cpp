/*
 * Reads and marks badges through the backend client, mixing procedure calls with one direct table
 * query. The parameters are taken by value because these coroutines suspend, and a copy in the
 * frame outlives the caller's arguments.
 */
#include "app/features/pride/data/pride_repository.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>

namespace app {

namespace {

// Together with the newest-first order in badgesOf this cuts off the oldest rows: of 230 badges,
// the 30 made earliest are left out.
constexpr qint64 kBadgesLimit = 200;

// A list, or null read as empty; anything else is a malformed answer.
QJsonArray listOf(const QJsonValue& v, const char* what) {
  if (v.isNull() || v.isUndefined()) return {};
  if (!v.isArray()) throw RowFormatError(std::string(what) + ": not a list");
  return v.toArray();
}

}  // namespace

QCoro::Task<bool> PrideRepository::status() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_status"));
  const QJsonValue v = co_await query.value();
  // Only a JSON true turns the feature on; null, a number or a text reads as off.
  co_return v.isBool() && v.toBool();
}

QCoro::Task<std::optional<BadgeProgress>> PrideRepository::progress(QString userId, bool self) const {
  // The call for one's own progress carries no user id; userId is used only in the other branch.
  pobi::PostgrestQuery query = self ? client_->rpc(QStringLiteral("pride_my_progress"))
                                    : client_->rpc(QStringLiteral("pride_progress_of"), {{"p_user", userId}});
  const QJsonValue v = co_await query.value();
  co_return BadgeProgress::fromJson(v);
}

QCoro::Task<QList<EarnedBadge>> PrideRepository::badgesOf(QString orgId, QString userId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pride_badges"));
  query.select(QStringLiteral("id, user_id, badge, month, earned_on, seen_at, created_at"))
      .eq(QStringLiteral("org_id"), orgId)
      .eq(QStringLiteral("user_id"), userId)
      .order(QStringLiteral("created_at"), pobi::OrderOptions{.ascending = false, .nullsFirst = false})
      .limit(kBadgesLimit);
  const QJsonArray rows = co_await query.rows();
  QList<EarnedBadge> out;
  // A row that is not an object becomes an empty map, and rows fromJson cannot read are skipped
  // without failing the list.
  for (const QJsonValue& row : rows)
    if (auto b = EarnedBadge::fromJson(row.toObject())) out << *b;
  co_return out;
}

QCoro::Task<QHash<QString, EarnedBadge>> PrideRepository::latestBadges() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_latest_badges"));
  const QJsonValue v = co_await query.value();
  QHash<QString, EarnedBadge> out;
  for (const QJsonValue& e : listOf(v, "pride_latest_badges")) {
    if (!e.isObject()) throw RowFormatError("pride_latest_badges: an entry is not a map");
    QJsonObject row = e.toObject();
    // The member stands in for the row's id: one latest badge per member.
    row.insert(QStringLiteral("id"), row.value(QStringLiteral("user_id")));
    // Keyed by member, so if the answer held a member twice the later row would replace the
    // earlier one.
    if (auto b = EarnedBadge::fromJson(row)) out.insert(b->userId, *b);
  }
  co_return out;
}

QCoro::Task<void> PrideRepository::markSeen(QStringList ids) const {
  // With nothing to mark, the round trip is saved.
  if (ids.isEmpty()) co_return;
  pobi::PostgrestQuery query =
      client_->rpc(QStringLiteral("pride_badges_seen"), {{"p_ids", QJsonArray::fromStringList(ids)}});
  co_await query.execute();
}

}  // namespace app
