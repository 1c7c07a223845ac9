#pragma once
// The records through which everything sees housekeeping data: flats and their option lists, rounds
// with their places, checks, checklist lines, proofs and checklist sets. Each is built from one
// backend row by fromJson (see JsonRow for the reading rules) and never changes afterwards; the
// derived members exist so that every screen draws the same conclusions from the same row.

#include "app/core/data/checklist_status.h"
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/places/address_input.h"
#include "app/core/places/maps_links.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <optional>

namespace app {

class AppLocalizations;

enum class Occupancy { turnover, checkin, checkout, empty, staying, service };
enum class Progress { notStarted, inProgress, finished };
enum class CheckVerdict { ok, remarks };
enum class FlatOptionKind { type, number, area, building };

// "checkin", "checkout", "empty", "staying" and "service" as such; every other text, none included
// ("turnover" too), is turnover.
[[nodiscard]] Occupancy occupancyFromString(const std::optional<QString>& text);
// The wire value: the value's name.
[[nodiscard]] QString occupancyName(Occupancy occupancy);
// "not_started", "in_progress", "finished".
[[nodiscard]] QString progressName(Progress progress);
// "in_progress" and "finished" as such; anything else is not started.
[[nodiscard]] Progress progressFromString(const std::optional<QString>& text);
// "type", "number", "area", "building".
[[nodiscard]] QString flatOptionKindName(FlatOptionKind kind);

struct OccupancyX {
  // The short label: "Out → In", "In", "Out", "Empty", "Staying", "Service clean".
  [[nodiscard]] static QString label(Occupancy occupancy, const AppLocalizations& texts);
  // The help line under it.
  [[nodiscard]] static QString description(Occupancy occupancy, const AppLocalizations& texts);
  // The help line for a place on `day`: the one above on today, else one that says tomorrow or
  // that day (also while today is not known), as no other day is today.
  [[nodiscard]] static QString descriptionOn(Occupancy occupancy, const AppLocalizations& texts, QDate day,
                                             std::optional<QDate> today);
  // Turnover, checkout and service change the beds.
  [[nodiscard]] static bool changesLinen(Occupancy occupancy);
};

// How a day stands to today for the texts that name it: "today", "tomorrow", else "other" (any
// other day, and every day while today is not known).
[[nodiscard]] QString dayFromToday(QDate day, std::optional<QDate> today);

struct ProgressX {
  [[nodiscard]] static QString label(Progress progress, const AppLocalizations& texts);
};

// One row of "flats".
class Flat final : public MapsPlace {
 public:
  // Also requires "active", when present, to be a boolean; its value is the query's business.
  [[nodiscard]] static Flat fromJson(const QJsonObject& row);

  [[nodiscard]] const QString& id() const { return id_; }
  [[nodiscard]] const QString& orgId() const { return orgId_; }
  [[nodiscard]] QString name() const override { return name_; }
  // A free-text group label; embedded flats do not carry it.
  [[nodiscard]] const std::optional<QString>& building() const { return building_; }
  [[nodiscard]] std::optional<QString> address() const override { return address_; }
  [[nodiscard]] std::optional<double> addressLat() const override { return addressLat_; }
  [[nodiscard]] std::optional<double> addressLng() const override { return addressLng_; }
  [[nodiscard]] const std::optional<AddressSource>& addressSource() const { return addressSource_; }
  [[nodiscard]] const std::optional<QString>& notes() const { return notes_; }
  [[nodiscard]] const std::optional<QString>& typeOptionId() const { return typeOptionId_; }
  [[nodiscard]] const std::optional<QString>& numberOptionId() const { return numberOptionId_; }
  [[nodiscard]] const std::optional<QString>& areaOptionId() const { return areaOptionId_; }
  [[nodiscard]] const std::optional<QString>& buildingOptionId() const { return buildingOptionId_; }
  // The flat has its own linen list instead of its type and setup's rule.
  [[nodiscard]] bool linenOverridden() const { return linenOverridden_; }
  [[nodiscard]] int sortOrder() const { return sortOrder_; }
  [[nodiscard]] const std::optional<QString>& checklistSetId() const { return checklistSetId_; }
  [[nodiscard]] const std::optional<QString>& linenLocationId() const { return linenLocationId_; }

  // The group label trimmed; none when absent or blank.
  [[nodiscard]] std::optional<QString> buildingName() const;
  [[nodiscard]] bool hasAddress() const;
  // Both coordinates are present.
  [[nodiscard]] bool isPinnable() const override;
  // Every field alike; the base holds no data.
  [[nodiscard]] bool operator==(const Flat& o) const;

 private:
  QString id_;
  QString orgId_;
  QString name_;
  std::optional<QString> building_;
  std::optional<QString> address_;
  std::optional<double> addressLat_;
  std::optional<double> addressLng_;
  std::optional<AddressSource> addressSource_;
  std::optional<QString> notes_;
  std::optional<QString> typeOptionId_;
  std::optional<QString> numberOptionId_;
  std::optional<QString> areaOptionId_;
  std::optional<QString> buildingOptionId_;
  bool linenOverridden_ = false;
  int sortOrder_ = 0;
  std::optional<QString> checklistSetId_;
  std::optional<QString> linenLocationId_;
};

// Flat lists: sort order, then the names in natural order. Negative, zero or positive.
[[nodiscard]] int compareFlatsForList(const Flat& a, const Flat& b);

// One row of "flat_options": an entry of one of the organisation's four option lists.
struct FlatOption {
  QString id;
  FlatOptionKind kind = FlatOptionKind::type;
  std::optional<QString> linenLocationId;
  std::optional<QString> checklistSetId;
  QString label;
  int sortOrder = 0;
  std::optional<QString> address;
  std::optional<double> addressLat;
  std::optional<double> addressLng;
  bool active = true;
  // The usual minutes of a clean.
  std::optional<int> maxMinutes;
  // In pence.
  std::optional<qint64> cleanPrice;

  [[nodiscard]] static FlatOption fromJson(const QJsonObject& row);
};

// A manager's check of a cleaned place, kept in the check columns of its "assignment_flats" row.
struct FlatCheck {
  CheckVerdict verdict = CheckVerdict::ok;
  std::optional<QString> note;
  std::optional<QString> checkedBy;
  pobi::Instant checkedAt;
  std::optional<QString> fixedBy;
  std::optional<pobi::Instant> fixedAt;

  // None without a known verdict or without "checked_at".
  [[nodiscard]] static std::optional<FlatCheck> fromJson(const QJsonObject& row);
  // The note's lines, trimmed, blank ones dropped.
  [[nodiscard]] QStringList remarks() const;
  [[nodiscard]] int remarkCount() const { return int(remarks().size()); }
  bool operator==(const FlatCheck&) const = default;
};

// One row of "assignment_flats": a flat, or a building without a flat, in a round.
struct AssignmentFlat {
  std::optional<QString> housekeeperId;
  std::optional<FlatCheck> check;
  int checkPhotoCount = 0;
  QString id;
  QString orgId;
  QString assignmentId;
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> buildingLabel;
  int sortOrder = 0;
  Occupancy occupancy = Occupancy::turnover;
  Progress progress = Progress::notStarted;
  std::optional<pobi::Instant> startedAt;
  std::optional<pobi::Instant> finishedAt;
  // Set while a pause runs.
  std::optional<pobi::Instant> pausedAt;
  // The seconds of the pauses already ended.
  int pausedSeconds = 0;
  std::optional<QString> finishedVia;
  std::optional<QString> adminNote;
  std::optional<QString> workerNote;
  std::optional<QString> workerNoteBy;
  std::optional<pobi::Instant> workerNoteAt;
  std::optional<Flat> flat;
  int checklistTotal = 0;
  int checklistTicked = 0;
  int checklistIssues = 0;
  int proofCount = 0;
  std::optional<QString> createdBy;
  std::optional<pobi::Instant> createdAt;
  std::optional<QString> startedBy;
  std::optional<QString> finishedBy;

  // `housekeeperId`: the round's housekeeper when read from a round; otherwise the row's embedded
  // "daily_assignments" gives it.
  [[nodiscard]] static AssignmentFlat fromJson(const QJsonObject& row,
                                               const std::optional<QString>& housekeeperId = std::nullopt);

  // The flat's name, else the building's label, else the catalogue's fallback (the missing name is
  // reported).
  [[nodiscard]] QString placeName(const AppLocalizations& texts) const;
  // Worked time at `at`, without pauses; none before the start, never negative.
  [[nodiscard]] std::optional<std::chrono::microseconds> activeElapsed(const pobi::Instant& at) const;
  [[nodiscard]] std::optional<std::chrono::microseconds> duration() const;
  // A finished place with issue lines, open lines or a worker note.
  [[nodiscard]] bool needsAttention() const;
  // Lines done or flagged, as the checklist itself counts them (a line is never both).
  [[nodiscard]] int checklistAnswered() const { return std::min(checklistTotal, checklistTicked + checklistIssues); }
  // A check with remarks not yet marked fixed.
  [[nodiscard]] bool checkOpen() const;
  [[nodiscard]] bool needsHuman() const { return needsAttention() || checkOpen(); }
  [[nodiscard]] AssignmentFlat copyWithProgress(Progress next) const;
  bool operator==(const AssignmentFlat&) const = default;
};

// One row of "daily_assignments": one housekeeper's round on one work day, its places sorted by
// their sort order.
struct DailyAssignment {
  QString id;
  QString orgId;
  QDate workDate;
  QString housekeeperId;
  QList<AssignmentFlat> flats;
  std::optional<QString> createdBy;
  std::optional<pobi::Instant> createdAt;
  bool manualOrder = false;

  [[nodiscard]] static DailyAssignment fromJson(const QJsonObject& row);
  [[nodiscard]] int finishedCount() const;
  // Some place is no longer "not started".
  [[nodiscard]] bool hasStartedWork() const;
  // Equal rounds sharing one list of places compare without walking it.
  bool operator==(const DailyAssignment&) const = default;
};

// One row of "assignment_checklist_items": one checklist line of one place in a round.
struct AssignmentChecklistItem {
  QString id;
  QString assignmentFlatId;
  QString label;
  int sortOrder = 0;
  bool ticked = false;
  std::optional<pobi::Instant> tickedAt;
  std::optional<QString> tickedBy;
  ChecklistStatus status = ChecklistStatus::pending;
  std::optional<QString> issueNote;
  std::optional<pobi::Instant> issueAt;
  std::optional<QString> issueBy;

  [[nodiscard]] static AssignmentChecklistItem fromJson(const QJsonObject& row);
  // The issue note changes only when one is given; the tick and issue stamps stay.
  [[nodiscard]] AssignmentChecklistItem copyWith(ChecklistStatus nextStatus, bool nextTicked,
                                                 const std::optional<QString>& nextIssueNote = std::nullopt) const;
  [[nodiscard]] bool isDone() const { return status == ChecklistStatus::done; }
  [[nodiscard]] bool isIssue() const { return status == ChecklistStatus::issue; }
  // Done or flagged: every count of a checklist's progress counts these.
  [[nodiscard]] bool isAnswered() const { return status != ChecklistStatus::pending; }
};

// One row of "assignment_flat_media": a photo or video of a place in a round.
struct FlatProof {
  // A photo of the manager's check rather than the housekeeper's proof.
  bool isCheck = false;
  // The checklist line it belongs to; none for the whole place.
  std::optional<QString> checklistItemId;
  QString id;
  QString storagePath;
  std::optional<QString> thumbPath;
  std::optional<QString> fileName;
  std::optional<QString> mimeType;
  std::optional<QString> uploadedBy;
  pobi::Instant createdAt;
  TaskAttachmentSource source = TaskAttachmentSource::upload;

  [[nodiscard]] static FlatProof fromJson(const QJsonObject& row);
  // A "video/" type, or a file name (else path) ending in mp4, mov, m4v or webm.
  [[nodiscard]] bool isVideo() const;
};

// One row of "checklist_sets".
struct ChecklistSet {
  QString id;
  QString name;
  QString target = QStringLiteral("flat");

  [[nodiscard]] static ChecklistSet fromJson(const QJsonObject& row);
};

// One row of "checklist_items": a line of a set, or of a target's default checklist.
struct ChecklistTemplateItem {
  QString id;
  QString label;
  int sortOrder = 0;
  bool active = true;
  std::optional<QString> setId;
  QString target = QStringLiteral("flat");

  [[nodiscard]] static ChecklistTemplateItem fromJson(const QJsonObject& row);
};

}  // namespace app
