#pragma once
// One handyman's visit to a flat or a building's shared areas on one work day: a row of
// "maintenance_jobs" with its embedded flat and building label.

#include "platform/backend/instant.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

enum class JobProgress { notStarted, inProgress, finished };

struct MaintenanceJob {
  QString id;
  QString orgId;
  QDate workDate;
  // None while the job is not assigned.
  std::optional<QString> handymanId;
  // None for a job on a building.
  std::optional<QString> flatId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> buildingLabel;
  JobProgress progress = JobProgress::notStarted;
  bool photoRequired = false;
  int sortOrder = 0;
  std::optional<QString> adminNote;
  std::optional<pobi::Instant> startedAt;
  std::optional<pobi::Instant> finishedAt;
  std::optional<pobi::Instant> pausedAt;
  int pausedSeconds = 0;
  std::optional<QString> workerNote;
  std::optional<QString> workerNoteBy;
  std::optional<pobi::Instant> workerNoteAt;
  bool permissionGranted = false;
  bool manualOrder = false;
  std::optional<QString> flatName;
  std::optional<QString> flatAddress;
  std::optional<double> flatLat;
  std::optional<double> flatLng;
  std::optional<QString> flatNotes;
  std::optional<QString> createdBy;
  std::optional<QString> assignedBy;
  std::optional<QString> startedBy;
  std::optional<QString> finishedBy;
  std::optional<pobi::Instant> createdAt;
  std::optional<pobi::Instant> assignedAt;

  [[nodiscard]] static MaintenanceJob fromJson(const QJsonObject& row);
  // The flat's name, else the building's label, else the catalogue's fallback (reported).
  [[nodiscard]] QString placeName(const AppLocalizations& texts) const;
};

}  // namespace app
