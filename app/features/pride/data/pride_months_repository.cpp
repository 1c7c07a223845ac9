/*
 * Turns the backend's month and highlight procedures into typed records. Calls that take a month
 * send it as the text monthKey makes, wait for one JSON value and leave the field checks to the
 * records' fromJson. The organisation's table is the exception, since its outer list and member
 * ids are checked here.
 */
#include "app/features/pride/data/pride_months_repository.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>

namespace app {

namespace {

// An answer that is not an object, null included, is parsed as an empty map, so
// PersonMonth::fromJson alone decides what counts as no month.
std::optional<PersonMonth> monthOf(const QJsonValue& v) {
  return PersonMonth::fromJson(v.isObject() ? v.toObject() : QJsonObject{});
}

}  // namespace

QCoro::Task<std::optional<TeamHighlights>> PrideMonthsRepository::homeHighlights() const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_highlights_home"));
  const QJsonValue v = co_await query.value();
  co_return TeamHighlights::fromJson(v);
}

QCoro::Task<std::optional<TeamHighlights>> PrideMonthsRepository::highlights(QDate month) const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_highlights_v1"), {{"p_month", monthKey(month)}});
  const QJsonValue v = co_await query.value();
  co_return TeamHighlights::fromJson(v);
}

QCoro::Task<QList<OrgMonthRow>> PrideMonthsRepository::orgMonths(QDate month) const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_org_months_v1"), {{"p_month", monthKey(month)}});
  const QJsonValue v = co_await query.value();
  QList<OrgMonthRow> out;
  // Null means an empty table, while any other non-list answer fails the read.
  if (v.isNull() || v.isUndefined()) co_return out;
  if (!v.isArray()) throw RowFormatError("pride_org_months_v1: not a list");
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isObject()) throw RowFormatError("pride_org_months_v1: an entry is not a map");
    const QJsonObject row = e.toObject();
    const QJsonValue user = row.value(QStringLiteral("user_id"));
    // Checked before the row is parsed: a user_id of 7 fails the whole read, whereas a missing or
    // null one passes here and only its row is skipped below.
    if (!user.isUndefined() && !user.isNull() && !user.isString())
      throw RowFormatError("pride_org_months_v1: \"user_id\" is not a text");
    auto m = PersonMonth::fromJson(row);
    if (!m || !user.isString()) continue;
    out.append({.userId = user.toString(), .month = std::move(*m)});
  }
  co_return out;
}

QCoro::Task<std::optional<PersonMonth>> PrideMonthsRepository::personMonth(QString userId, QDate month) const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_person_month"),
                                            {{"p_user", userId}, {"p_month", monthKey(month)}});
  const QJsonValue v = co_await query.value();
  co_return monthOf(v);
}

QCoro::Task<std::optional<PersonMonth>> PrideMonthsRepository::myMonth(QDate month) const {
  pobi::PostgrestQuery query = client_->rpc(QStringLiteral("pride_my_month"), {{"p_month", monthKey(month)}});
  const QJsonValue v = co_await query.value();
  co_return monthOf(v);
}

}  // namespace app
