#pragma once
// What the managers' planning and setup writes take and answer. Build these as named locals before
// awaiting a write (g++ 12 and temporaries of a co_await expression).
#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/tasks/data/task_attachment.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace app {

// The columns of a flat as the setup screens save it.
struct FlatFields {
  QString orgId;
  QString name;
  std::optional<QString> address;
  std::optional<double> addressLat;
  std::optional<double> addressLng;
  std::optional<AddressSource> addressSource;
  std::optional<QString> notes;
  std::optional<QString> typeOptionId;
  std::optional<QString> numberOptionId;
  std::optional<QString> areaOptionId;
  std::optional<QString> buildingOptionId;
  std::optional<QString> checklistSetId;
  std::optional<QString> linenLocationId;
  // Left alone on an update when none.
  std::optional<int> sortOrder;
  bool active = true;
};

// A flat (with its occupancy) or a building without a flat.
struct PlaceToAdd {
  std::optional<QString> flatId;
  Occupancy occupancy = Occupancy::turnover;
  std::optional<QString> buildingOptionId;
};

struct AssignedPlaces {
  int flats = 0;
  int jobs = 0;
};

struct ReassignedDay {
  int kept = 0;
  int moved = 0;
};

struct DuplicatedDay {
  int already = 0;
  int copied = 0;
  int leftOut = 0;
};

struct NudgedFlats {
  int nudged = 0;
  int skipped = 0;
};

struct TemplateItemFields {
  QString label;
  QString orgId;
  std::optional<QString> setId;
  int sortOrder = 0;
  QString target = QStringLiteral("flat");
  // None: a new line.
  std::optional<QString> id;
  bool active = true;
};

struct FlatProofUpload {
  QString assignmentFlatId;
  QByteArray bytes;
  // A photo of the manager's check rather than a proof.
  bool isCheck = false;
  QString fileName;
  QString mimeType;
  QString orgId;
  TaskAttachmentSource source = TaskAttachmentSource::upload;
  std::optional<QByteArray> posterBytes;
  std::optional<QString> checklistItemId;
};

}  // namespace app
