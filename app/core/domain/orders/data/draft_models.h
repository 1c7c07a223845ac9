#pragma once
// Order requests as the app reads them: a request with its lines, people and comments, repeat rules
// and the catalogue, and the rules the screens and the manager home share.
#include "app/core/data/json_row.h"
#include "app/core/places/place_ref.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class DraftStatus { open, pending, approved, declined, placed, received };
enum class DraftRepeatFreq { once, daily, weekly, monthly };

[[nodiscard]] QString wireOf(DraftRepeatFreq freq);
// "daily", "weekly" and "monthly" read as themselves; anything else is once.
[[nodiscard]] DraftRepeatFreq draftRepeatFreqFromWire(const QJsonValue& value);

struct DraftLine {
  QString id;
  std::optional<QString> itemId;
  QString label;
  int quantity = 0;
  [[nodiscard]] static DraftLine fromJson(const QJsonObject& row);
  bool operator==(const DraftLine&) const = default;
};

struct DraftPerson {
  QString id;
  QString userId;
  QString role;
  std::optional<pobi::Instant> approvedAt;
  std::optional<pobi::Instant> declinedAt;
  [[nodiscard]] static DraftPerson fromJson(const QJsonObject& row);
  // Any other role counts as a viewer.
  [[nodiscard]] bool isApprover() const { return role == QLatin1String("approver"); }
  bool operator==(const DraftPerson&) const = default;
};

struct DraftUpdate {
  QString id;
  QString body;
  std::optional<QString> createdBy;
  pobi::Instant createdAt;
  [[nodiscard]] static DraftUpdate fromJson(const QJsonObject& row);
  bool operator==(const DraftUpdate&) const = default;
};

struct DraftRequest {
  QString id;
  int seq = 0;
  std::optional<QString> createdBy;
  pobi::Instant createdAt;
  std::optional<QDate> neededBy;
  std::optional<QString> supplier;
  QList<DraftLine> lines;
  QList<DraftPerson> people;
  std::optional<pobi::Instant> editedAt;
  QList<DraftUpdate> updates;  // newest first
  std::optional<pobi::Instant> placedAt;
  std::optional<QString> placedBy;
  std::optional<pobi::Instant> receivedAt;
  std::optional<QString> receivedBy;
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> placeLabel;
  std::optional<QString> location;
  std::optional<QString> repeatId;

  [[nodiscard]] static DraftRequest fromJson(const QJsonObject& row);
  [[nodiscard]] QList<DraftPerson> approvers() const;
  [[nodiscard]] QList<DraftPerson> viewers() const;
  [[nodiscard]] bool approvalComplete() const;
  [[nodiscard]] int approvedCount() const;
  [[nodiscard]] DraftStatus status() const;
  [[nodiscard]] std::optional<PlaceRef> place() const;
  bool operator==(const DraftRequest&) const = default;
};

struct DraftRepeat {
  QString id;
  QString requestId;
  DraftRepeatFreq freq = DraftRepeatFreq::once;
  QDate nextRun;
  bool active = true;
  [[nodiscard]] static DraftRepeat fromJson(const QJsonObject& row);
  bool operator==(const DraftRepeat&) const = default;
};

struct DraftItem {
  QString id;
  std::optional<QString> categoryId;
  QString label;
  [[nodiscard]] static DraftItem fromJson(const QJsonObject& row);
  bool operator==(const DraftItem&) const = default;
};

struct DraftCategory {
  QString id;
  QString label;
  [[nodiscard]] static DraftCategory fromJson(const QJsonObject& row);
  bool operator==(const DraftCategory&) const = default;
};

// A line as the writes take it.
struct DraftLineInput {
  std::optional<QString> itemId;
  QString label;
  int quantity = 1;
};

// The requests, in their order, with an approver who is me and has not answered; none without an id.
[[nodiscard]] QList<DraftRequest> awaitingMyApproval(const QList<DraftRequest>& requests,
                                                     const std::optional<QString>& myId);
// Whether deleting the request ends a repeat that has made nothing else.
[[nodiscard]] bool deleteStopsARepeat(const QString& requestId, const QList<DraftRepeat>& repeats,
                                      const QList<DraftRequest>& requests);

}  // namespace app
