/*
 * Sends each pride read or write as a single backend request and hands the answer to the record
 * parsers. Badges and streaks of a member are read from tables with filters, and the rest goes
 * through remote procedures. The only state is a client pointer that is not owned, so the client
 * must outlive a running task. Ids and dates are taken by value, which keeps them in the coroutine
 * frame while a request is under way.
 */
#include "app/core/domain/pride/data/pride_repository.h"

#include "app/core/data/json_row.h"
#include "app/core/time/day_key.h"

#include <QJsonArray>

namespace app {

namespace {

// Works together with the newest-first order in badgesOf: of 250 badges, the oldest 50 are left
// out.
constexpr qint64 kBadgesLimit = 200;

// A list, or null read as empty; anything else is a malformed answer.
QJsonArray listOf(const QJsonValue& v, const char* what) {
  if (v.isNull() || v.isUndefined()) return {};
  // `what` names the procedure in the message, as in "pride_latest_badges: not a list".
  if (!v.isArray()) throw RowFormatError(std::string(what) + ": not a list");
  return v.toArray();
}

}  // namespace

QCoro::Task<bool> PrideRepository::status() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_status"));
  const QJsonValue v = co_await query.value();
  // Null, text or a number reads as off instead of raising an error.
  co_return v.isBool() && v.toBool();
}

QCoro::Task<std::optional<BadgeProgress>> PrideRepository::progress(QString userId, bool self) const {
  // For the member's own progress `userId` is not sent at all.
  pobi::PostgrestQuery query = self ? client_->rpc(QStringLiteral("pride_my_progress"))
                                    : client_->rpc(QStringLiteral("pride_progress_of"), {{"p_user", userId}});
  const QJsonValue v = co_await query.value();
  co_return BadgeProgress::fromJson(v);
}

QCoro::Task<QList<EarnedBadge>> PrideRepository::badgesOf(QString orgId, QString userId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pride_badges"));
  // The chained calls change `query` itself, so their result is not kept. The selected columns are
  // all that EarnedBadge::fromJson gets to see, so a field it needs must be named here.
  query.select(QStringLiteral("id, user_id, badge, month, earned_on, seen_at, created_at"))
      .eq(QStringLiteral("org_id"), orgId)
      .eq(QStringLiteral("user_id"), userId)
      .order(QStringLiteral("created_at"), pobi::OrderOptions{.ascending = false, .nullsFirst = false})
      .limit(kBadgesLimit);
  const QJsonArray rows = co_await query.rows();
  QList<EarnedBadge> out;
  // toObject() turns a row that is not an object into an empty one, leaving the decision to the
  // parser.
  for (const QJsonValue& row : rows)
    if (auto b = EarnedBadge::fromJson(row.toObject())) out << *b;
  co_return out;
}

QCoro::Task<QHash<QString, EarnedBadge>> PrideRepository::latestBadges() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_latest_badges"));
  const QJsonValue v = co_await query.value();
  QHash<QString, EarnedBadge> out;
  for (const QJsonValue& e : listOf(v, "pride_latest_badges")) {
    // Stricter than badgesOf: one entry of the wrong shape fails the whole answer, while an object
    // the parser turns down is only skipped.
    if (!e.isObject()) throw RowFormatError("pride_latest_badges: an entry is not a map");
    QJsonObject row = e.toObject();
    // The member stands in for the row's id: one latest badge per member.
    row.insert(QStringLiteral("id"), row.value(QStringLiteral("user_id")));
    if (auto b = EarnedBadge::fromJson(row)) out.insert(b->userId, *b);
  }
  co_return out;
}

// Only tells the backend. Badges already read keep their old seen time until their providers are
// refreshed.
QCoro::Task<void> PrideRepository::markSeen(QStringList ids) const {
  if (ids.isEmpty()) co_return;
  pobi::PostgrestQuery query =
      client_->rpc(QStringLiteral("pride_badges_seen"), {{"p_ids", QJsonArray::fromStringList(ids)}});
  co_await query.execute();
}

QCoro::Task<QList<OrgMilestone>> PrideRepository::recentMilestones() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_milestones_recent"));
  const QJsonValue v = co_await query.value();
  // An answer that is not a list gives an empty list here, whereas latestBadges and birthdaysToday
  // throw through listOf.
  co_return OrgMilestone::listFromJson(v);
}

QCoro::Task<std::optional<OrgMilestones>> PrideRepository::orgMilestones() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_org_milestones_v1"));
  const QJsonValue v = co_await query.value();
  co_return OrgMilestones::fromJson(v);
}

QCoro::Task<QList<BirthdayToday>> PrideRepository::birthdaysToday() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_birthdays_today"));
  const QJsonValue v = co_await query.value();
  QList<BirthdayToday> out;
  for (const QJsonValue& e : listOf(v, "pride_birthdays_today")) {
    const QJsonObject o = e.toObject();
    const QJsonValue id = o.value(QStringLiteral("user_id"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    // Both fields must be text. An entry that is not an object has become an empty one above, so
    // it is skipped here too.
    if (id.isString() && name.isString()) out << BirthdayToday{id.toString(), name.toString()};
  }
  co_return out;
}

QCoro::Task<std::optional<Birthday>> PrideRepository::birthdayOf(QString userId) const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_birthday_of"), {{"p_user", userId}});
  const QJsonValue v = co_await query.value();
  // Null or an empty object gives none, which differs from a birthday record that has no date in
  // it.
  co_return Birthday::fromJson(v);
}

QCoro::Task<std::optional<Birthday>> PrideRepository::myBirthday() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_my_birthday"));
  const QJsonValue v = co_await query.value();
  co_return Birthday::fromJson(v);
}

QCoro::Task<QHash<StreakKind, Streak>> PrideRepository::streaksOf(QString orgId, QString userId) const {
  pobi::PostgrestQuery query = client_->from(QStringLiteral("pride_streaks"));
  query.select(QStringLiteral("kind, current, best, last_on"))
      .eq(QStringLiteral("org_id"), orgId)
      .eq(QStringLiteral("user_id"), userId);
  const QJsonArray rows = co_await query.rows();
  // The table gives one row per streak, but mapFromJson expects an object keyed by kind, so the
  // rows are regrouped. A row with kind "on_time", current 4 and best 9 ends up under "on_time"
  // and becomes an onTime streak of 4 with best 9. If a kind came twice, the later row would win.
  QJsonObject byKind;
  for (const QJsonValue& row : rows) {
    const QJsonValue kind = row.toObject().value(QStringLiteral("kind"));
    if (kind.isString()) byKind.insert(kind.toString(), row);
  }
  co_return Streak::mapFromJson(byKind);
}

QCoro::Task<void> PrideRepository::setMyBirthday(std::optional<QDate> date, bool visible) const {
  // A missing date is sent as an explicit null, so the parameter is there in both cases. `visible`
  // goes along even when the date is removed.
  const QJsonValue day = date ? QJsonValue(dayKey(*date)) : QJsonValue(QJsonValue::Null);
  pobi::PostgrestQuery query =
      client_->rpc(QStringLiteral("pride_set_my_birthday"), {{"p_date", day}, {"p_visible", visible}});
  co_await query.execute();
}

QCoro::Task<void> PrideRepository::setBirthdayOf(QString userId, std::optional<QDate> date) const {
  // Sends the date or null as setMyBirthday does, but no visibility, so this request says nothing
  // about whether the birthday is shown.
  const QJsonValue day = date ? QJsonValue(dayKey(*date)) : QJsonValue(QJsonValue::Null);
  pobi::PostgrestQuery query =
      client_->rpc(QStringLiteral("pride_set_birthday_of"), {{"p_user", userId}, {"p_date", day}});
  co_await query.execute();
}

}  // namespace app
