/*
 * Reads notification rows, sorts notification types into categories, and picks typed values out of
 * a notification's data object. The two kinds of reading differ in strictness: fromJson throws
 * NotificationFormatError when a column has the wrong shape, while readers such as text, number
 * and date return an empty result, so one odd value in data does not cost the whole notification.
 * Categories are tied to the type's spelling by categoryOf and to a server key by serverKeyOf,
 * which categoryFromServerKey searches in reverse.
 */
#include "app/core/domain/notifications/data/app_notification.h"

#include "app/core/money/money.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace app {

namespace {

// A missing key reads as an undefined value and so throws like a null or a number; an empty text
// passes.
QString requiredText(const QJsonObject& row, const char* key) {
  const QJsonValue v = row.value(QLatin1String(key));
  if (!v.isString()) throw NotificationFormatError(std::string("notifications row: \"") + key + "\" is not a text");
  return v.toString();
}

// Takes the value instead of the row, so that fromJson can let a null read_at through before
// calling it. A text that does not parse throws just like a non-text.
pobi::Instant requiredInstant(const QJsonValue& v, const char* key) {
  const std::optional<pobi::Instant> at = v.isString() ? pobi::Instant::parse(v.toString()) : std::nullopt;
  if (!at) throw NotificationFormatError(std::string("notifications row: \"") + key + "\" is not a time");
  return *at;
}

bool startsWith(const QString& type, const char* prefix) { return type.startsWith(QLatin1String(prefix)); }

}  // namespace

AppNotification AppNotification::fromJson(const QJsonObject& row) {
  AppNotification n;
  // The organisation and user ids below are checked but not stored: a row without them is refused.
  n.id = requiredText(row, "id");
  (void)requiredText(row, "org_id");
  (void)requiredText(row, "user_id");
  n.type = requiredText(row, "type");
  n.title = requiredText(row, "title");
  // Null and absent mean the same here and leave the field at its default; any other non-text
  // throws. The data column follows the same rule with objects.
  const QJsonValue body = row.value(QStringLiteral("body"));
  if (!body.isNull() && !body.isUndefined()) {
    if (!body.isString()) throw NotificationFormatError("notifications row: \"body\" is not a text");
    n.body = body.toString();
  }
  const QJsonValue data = row.value(QStringLiteral("data"));
  if (!data.isNull() && !data.isUndefined()) {
    if (!data.isObject()) throw NotificationFormatError("notifications row: \"data\" is not an object");
    n.data = data.toObject();
  }
  const QJsonValue readAt = row.value(QStringLiteral("read_at"));
  if (!readAt.isNull() && !readAt.isUndefined()) n.readAt = requiredInstant(readAt, "read_at");
  n.createdAt = requiredInstant(row.value(QStringLiteral("created_at")), "created_at");
  return n;
}

const std::vector<NotificationCategory>& notificationCategories() {
  using C = NotificationCategory;
  // categoryFromServerKey walks this list, so a category left out of it could not be found by its
  // key.
  static const std::vector<C> all{C::timeClock, C::scheduling,    C::tasks,   C::housekeeping, C::maintenance,
                                  C::orders,    C::pay,           C::timeOff, C::stock,        C::announcements,
                                  C::ratings,   C::pobiNews,      C::pride};
  return all;
}

QString serverKeyOf(NotificationCategory category) {
  switch (category) {
    case NotificationCategory::timeClock: return QStringLiteral("time_clock");
    case NotificationCategory::scheduling: return QStringLiteral("scheduling");
    case NotificationCategory::tasks: return QStringLiteral("tasks");
    case NotificationCategory::housekeeping: return QStringLiteral("housekeeping");
    case NotificationCategory::maintenance: return QStringLiteral("maintenance");
    case NotificationCategory::orders: return QStringLiteral("orders");
    case NotificationCategory::pay: return QStringLiteral("pay");
    case NotificationCategory::timeOff: return QStringLiteral("time_off");
    case NotificationCategory::stock: return QStringLiteral("stock");
    case NotificationCategory::announcements: return QStringLiteral("announcements");
    case NotificationCategory::ratings: return QStringLiteral("ratings");
    case NotificationCategory::pobiNews: return QStringLiteral("pobi_news");
    // Leaves the switch for the shared return below, so that the function ends in a return on
    // every path.
    case NotificationCategory::pride: break;
  }
  return QStringLiteral("pride");
}

// Compares with serverKeyOf's own output, which keeps both directions in step. The match is exact
// and case-sensitive; an unknown key gives none.
std::optional<NotificationCategory> categoryFromServerKey(const QString& key) {
  for (NotificationCategory c : notificationCategories())
    if (serverKeyOf(c) == key) return c;
  return std::nullopt;
}

// The first matching test wins, and a type that matches none has no category. Prefixes take in new
// types of a family, such as any "task_…", while names compared with == must match whole.
std::optional<NotificationCategory> categoryOf(const QString& type) {
  using C = NotificationCategory;
  // Scheduling first: "planned_shift_…" would otherwise read as the time clock's "shift_".
  if (startsWith(type, "planned_shift") || startsWith(type, "open_shift") || startsWith(type, "swap_")) return C::scheduling;
  if (startsWith(type, "shift_")) return C::timeClock;
  if (startsWith(type, "task_")) return C::tasks;
  if (startsWith(type, "housekeeping_") || type == QLatin1String("day_confirmed")) return C::housekeeping;
  if (startsWith(type, "maintenance_") || startsWith(type, "building_job")) return C::maintenance;
  if (startsWith(type, "draft_")) return C::orders;
  if (startsWith(type, "pay_")) return C::pay;
  if (startsWith(type, "time_off")) return C::timeOff;
  if (startsWith(type, "stock_") || startsWith(type, "linen_")) return C::stock;
  if (startsWith(type, "announcement")) return C::announcements;
  if (type == QLatin1String("work_rated")) return C::ratings;
  if (startsWith(type, "org_owner")) return C::announcements;
  if (type == QLatin1String("platform_notice")) return C::pobiNews;
  if (type == QLatin1String("monthly_report") || startsWith(type, "badge_") || startsWith(type, "birthday_") ||
      type == QLatin1String("org_milestone") || type == QLatin1String("team_highlights"))
    return C::pride;
  return std::nullopt;
}

namespace notif_data {

// True also for a key whose value is null, where text and number give none.
bool present(const QJsonObject& data, const QString& key) { return data.contains(key); }

std::optional<QString> text(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  // Blank counts as absent, but a text that passes keeps its outer spaces: "  " gives none, " Anna
  // " comes back unchanged.
  if (!v.isString() || v.toString().trimmed().isEmpty()) return std::nullopt;
  return v.toString();
}

std::optional<qint64> number(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<qint64>(std::trunc(d));
  }
  if (v.isString()) {
    bool ok = false;
    // A text must be a whole number once trimmed: " 42 " gives 42, but "4.5" fails to convert and
    // gives none, unlike the JSON number 4.5, which gives 4.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

bool isTrue(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  return v.isBool() && v.toBool();
}

// Not the opposite of isTrue: for a missing key, a null or the text "false" both return false, so
// a caller can tell an explicit no from no answer.
bool isFalse(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  return v.isBool() && !v.toBool();
}

std::optional<QDateTime> instant(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  if (!v.isString()) return std::nullopt;
  const std::optional<pobi::Instant> at = pobi::Instant::parse(v.toString().trimmed());
  if (!at) return std::nullopt;
  // The result is in UTC, to the millisecond; a caller showing local time has to convert it.
  return QDateTime::fromMSecsSinceEpoch(at->epochMillis(), QTimeZone::utc());
}

std::optional<QDate> date(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  if (!v.isString()) return std::nullopt;
  // Takes the day as written and ignores any time or offset after it: "2024-03-05T23:30:00-05:00"
  // gives 5 March, with no shift to another zone.
  static const QRegularExpression kDay(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ].*)?$"));
  const QRegularExpressionMatch m = kDay.match(v.toString().trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The pattern checks digits, not the calendar: "2024-02-30" matches it but is no valid day and
  // gives none.
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<qint64> amount(const QJsonObject& data, const QString& key) { return penceFromDb(data.value(key)); }

// Unlike instant, does not convert to UTC: "2024-03-05T09:00:00+02:00" stays 09:00 with its
// offset, and a time without a zone is taken as local time.
std::optional<QDateTime> dateTimeAsWritten(const QJsonObject& data, const QString& key) {
  const QJsonValue v = data.value(key);
  if (!v.isString()) return std::nullopt;
  const QString s = v.toString().trimmed();
  QDateTime at = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(s, Qt::ISODate);
  if (!at.isValid()) {
    const std::optional<QDate> d = date(data, key);
    if (!d || s.size() != 10) return std::nullopt;
    at = QDateTime(*d, QTime(0, 0));
  }
  return at;
}

}  // namespace notif_data

}  // namespace app
