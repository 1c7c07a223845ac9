#pragma once
// An organisation's announcement as the app reads it, who it is for, and a member's seen receipt.
#include "platform/backend/instant.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

enum class AnnouncementAudience { admins, managers, all, custom };

[[nodiscard]] QString wireOf(AnnouncementAudience audience);
// Anything the app does not know, a missing value included, reads as everyone.
[[nodiscard]] AnnouncementAudience announcementAudienceFromWire(const QJsonValue& value);

struct Announcement {
  QString id;
  std::optional<QString> orgId;
  QString title;
  QString body;
  AnnouncementAudience audience = AnnouncementAudience::all;
  QString createdBy;
  pobi::Instant createdAt;
  QStringList recipientIds;
  std::optional<pobi::Instant> archivedAt;

  // Fails the read on a missing id, title, author or time.
  [[nodiscard]] static Announcement fromJson(const QJsonObject& row);
};

struct ReadReceipt {
  QString profileId;
  pobi::Instant readAt;
};

}  // namespace app
