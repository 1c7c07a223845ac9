#pragma once
// Events, breadcrumbs and the scope they are sent with, and their envelope form on the wire.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <optional>
#include <vector>

namespace pobi {

struct Dsn;

struct Breadcrumb {
  QDateTime timestamp = QDateTime::currentDateTimeUtc();
  QString type = QStringLiteral("default");  // "http", "navigation", "debug", ...
  QString category{};
  QString message{};
  QString level = QStringLiteral("info");
  QJsonObject data{};

  [[nodiscard]] QJsonObject toJson() const;
};

struct ExceptionValue {
  QString type;
  QString value;
  // Innermost call first, one frame per entry; empty when none was given.
  QStringList stackFrames{};
};

struct CrashEvent {
  QString eventId;  // 32 hex digits
  QDateTime timestamp = QDateTime::currentDateTimeUtc();
  QString level = QStringLiteral("error");
  QString environment;
  std::optional<QString> message;     // the formatted message
  std::vector<ExceptionValue> exceptions;
  std::optional<QString> userId;
  QMap<QString, QString> tags;
  std::vector<Breadcrumb> breadcrumbs;

  [[nodiscard]] QJsonObject toJson() const;
  // "type value" of every exception, then the message, joined by single spaces.
  [[nodiscard]] QString searchText() const;
};

// User and tags that stay on the reporter until changed, and the breadcrumb trail.
struct CrashScope {
  std::optional<QString> userId;
  QMap<QString, QString> tags;
  std::deque<Breadcrumb> breadcrumbs;

  // Copies user, tags and breadcrumbs into the event; the event's own tags win.
  void applyTo(CrashEvent& event) const;
};

[[nodiscard]] QString newEventId();
// RFC 3339 in UTC with milliseconds, e.g. "2024-05-01T10:00:00.123Z".
[[nodiscard]] QString crashTimestamp(const QDateTime& t);

// Envelope header line, item header line and the event, each ended by a newline.
[[nodiscard]] QByteArray buildEnvelope(const CrashEvent& event, const Dsn& dsn,
                                       const QDateTime& sentAt = QDateTime::currentDateTimeUtc());

// The URL a breadcrumb may keep: no query (it can hold signed-link tokens), no fragment, no user info.
[[nodiscard]] QString breadcrumbUrl(const QUrl& url);

}  // namespace pobi
