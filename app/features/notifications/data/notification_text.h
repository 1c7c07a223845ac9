#pragma once
// The app's own wording of a notification, in the member's language and zone. The title and body the
// server stored are the fallback: for types without wording here and for payloads missing the key the
// wording stands on.

#include <QDateTime>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;
struct AppNotification;

struct NotificationText {
  QString title;
  std::optional<QString> body;
  bool operator==(const NotificationText&) const = default;

  // `zone`: the zone the member sees times in. `now` is today's reference (for "today" dates).
  [[nodiscard]] static NotificationText of(const AppLocalizations& texts, const AppNotification& notification,
                                           const QString& zone);
  [[nodiscard]] static NotificationText of(const AppLocalizations& texts, const AppNotification& notification,
                                           const QString& zone, const QDateTime& now);
};

namespace notif_words {

// 1250 -> "12.5", 1205 -> "12.05", 1200 -> "12".
[[nodiscard]] QString percent(qint64 hundredths);

}  // namespace notif_words

}  // namespace app
