#pragma once
// The scheduling rows besides planned shifts: shift templates, swap requests and the managers' day
// notes. Each is read strictly from one backend row; a row that cannot be read fails the whole read
// that carried it (RowFormatError).

#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/time/work_clock.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace app {

class JsonRow;

// A list of texts; null or missing gives an empty list, anything else fails the row.
[[nodiscard]] QStringList readTextList(const JsonRow& r, const QString& key);

// A row of "shift_templates": a shift's shape without a date.
struct ShiftTemplate {
  QString id;  // made by the backend
  QString orgId;
  QString name;
  std::optional<QString> title;
  int startMinutes = 0;  // after midnight
  int lengthMinutes = 0;
  std::optional<QString> address;
  std::optional<double> addressLat;
  std::optional<double> addressLng;
  std::optional<QString> note;
  QStringList tasks;  // to-do labels, in order

  [[nodiscard]] static ShiftTemplate fromJson(const QJsonObject& row);
  // The insert body; without an id, which the backend makes.
  [[nodiscard]] QJsonObject toJson() const;
  // Wall-clock start and end on that calendar day: midnight plus the start minutes, then the length.
  [[nodiscard]] std::pair<WallTime, WallTime> on(QDate day) const;

  bool operator==(const ShiftTemplate&) const = default;
};

enum class SwapStatus { requested, approved, declined, withdrawn };

[[nodiscard]] QString swapStatusName(SwapStatus status);
[[nodiscard]] std::optional<SwapStatus> swapStatusFromWire(const QString& text);

// A row of "shift_swap_requests": a worker asks to hand a planned shift to somebody else.
struct SwapRequest {
  QString id;
  QString shiftId;
  QString fromWorker;
  std::optional<QString> toWorker;  // none: anyone may take it

  // Also checks org_id, note and status (a SwapStatus name), which it does not keep.
  [[nodiscard]] static SwapRequest fromJson(const QJsonObject& row);

  bool operator==(const SwapRequest&) const = default;
};

// A row of "daily_notes": the managers' note of one organisation day.
struct DailyNote {
  QString id;
  QString title;
  std::optional<QString> body;

  // Also checks org_id and day (a day key), which it does not keep.
  [[nodiscard]] static DailyNote fromJson(const QJsonObject& row);

  bool operator==(const DailyNote&) const = default;
};

inline const QString kSwapRequestColumns = QStringLiteral("id,org_id,shift_id,from_worker,to_worker,note,status");

}  // namespace app
