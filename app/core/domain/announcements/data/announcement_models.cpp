/*
 * Converts announcement rows from the backend into typed values and maps audiences to and from
 * their wire text. Required fields go through JsonRow's plain readers, while optional ones get a
 * fallback or stay empty.
 */
#include "app/core/domain/announcements/data/announcement_models.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>

namespace app {

QString wireOf(AnnouncementAudience audience) {
  switch (audience) {
    case AnnouncementAudience::admins: return QStringLiteral("admins");
    case AnnouncementAudience::managers: return QStringLiteral("managers");
    case AnnouncementAudience::custom: return QStringLiteral("custom");
    case AnnouncementAudience::all: break;
  }
  return QStringLiteral("all");
}

AnnouncementAudience announcementAudienceFromWire(const QJsonValue& value) {
  // Comparing against wireOf keeps both directions on the same spelling. A new audience must join
  // this list as well as the switch, or it reads back as all.
  for (AnnouncementAudience a : {AnnouncementAudience::admins, AnnouncementAudience::managers, AnnouncementAudience::custom})
    if (value.isString() && value.toString() == wireOf(a)) return a;
  return AnnouncementAudience::all;
}

Announcement Announcement::fromJson(const QJsonObject& row) {
  const JsonRow r(row, "announcements row");
  Announcement a;
  a.id = r.text(QStringLiteral("id"));
  a.orgId = r.optText(QStringLiteral("org_id"));
  a.title = r.text(QStringLiteral("title"));
  a.body = r.optText(QStringLiteral("body")).value_or(QString());
  a.audience = announcementAudienceFromWire(r.value(QStringLiteral("audience")));
  a.createdBy = r.text(QStringLiteral("created_by"));
  a.createdAt = r.instant(QStringLiteral("created_at"));
  // A missing or non-array value becomes an empty array, so the post simply has no recipients;
  // entries without a text id are skipped.
  for (const QJsonValue& v : r.value(QStringLiteral("announcement_recipients")).toArray()) {
    const QJsonValue id = v.toObject().value(QStringLiteral("profile_id"));
    if (id.isString()) a.recipientIds.append(id.toString());
  }
  // Only a text is a time; anything else leaves the post active.
  if (r.value(QStringLiteral("archived_at")).isString()) a.archivedAt = r.optInstant(QStringLiteral("archived_at"));
  return a;
}

}  // namespace app
