#pragma once
// One row of the member's inbox, the push categories a member mutes by, and the strict ways a
// notification's data object is read: a value of an unexpected kind counts as missing, never fails.

#include "platform/backend/instant.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <vector>

namespace app {

class NotificationFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AppNotification {
  QString id;
  QString type;
  QString title;
  std::optional<QString> body;
  QJsonObject data;  // empty when the column is null
  std::optional<pobi::Instant> readAt;
  pobi::Instant createdAt;

  // Raises NotificationFormatError for a row without its required texts, with a body or data of
  // another kind, or with a time that does not parse.
  [[nodiscard]] static AppNotification fromJson(const QJsonObject& row);
  [[nodiscard]] bool unread() const { return !readAt.has_value(); }
};

// In the order the settings screen lists them.
enum class NotificationCategory {
  timeClock,
  scheduling,
  tasks,
  housekeeping,
  maintenance,
  orders,
  pay,
  timeOff,
  stock,
  announcements,
  ratings,
  pobiNews,
  pride,
};

[[nodiscard]] const std::vector<NotificationCategory>& notificationCategories();
// The text the preferences procedure takes ("time_clock").
[[nodiscard]] QString serverKeyOf(NotificationCategory category);
[[nodiscard]] std::optional<NotificationCategory> categoryFromServerKey(const QString& key);
// None for types no member can mute (flat and job reminders, chat, the assistant, found items).
[[nodiscard]] std::optional<NotificationCategory> categoryOf(const QString& type);

// The readings of a data value.
namespace notif_data {

[[nodiscard]] bool present(const QJsonObject& data, const QString& key);
// A string not blank after trimming, used as sent.
[[nodiscard]] std::optional<QString> text(const QJsonObject& data, const QString& key);
// Integers as they are, other numbers truncated toward zero, numeric strings parsed.
[[nodiscard]] std::optional<qint64> number(const QJsonObject& data, const QString& key);
[[nodiscard]] bool isTrue(const QJsonObject& data, const QString& key);
[[nodiscard]] bool isFalse(const QJsonObject& data, const QString& key);
// An ISO-8601 date-time, as an instant.
[[nodiscard]] std::optional<QDateTime> instant(const QJsonObject& data, const QString& key);
// A date written year-month-day, or the date part of a full date-time, as written.
[[nodiscard]] std::optional<QDate> date(const QJsonObject& data, const QString& key);
// A money or percentage value in hundredths.
[[nodiscard]] std::optional<qint64> amount(const QJsonObject& data, const QString& key);
// A date-time text read as written, without any conversion of zone.
[[nodiscard]] std::optional<QDateTime> dateTimeAsWritten(const QJsonObject& data, const QString& key);

}  // namespace notif_data

}  // namespace app
