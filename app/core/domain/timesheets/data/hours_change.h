#pragma once
// One entry of the history of a worker's clocked shifts and pay terms: who changed what, when and why,
// with the row before and after. Read a page at a time, newest first.
#include "app/core/data/json_row.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "platform/backend/instant.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

class HoursChange {
 public:
  // Throws RowFormatError.
  [[nodiscard]] static HoursChange fromJson(const QJsonObject& entry);

  QString kind;
  QString id;
  pobi::Instant changedAt;
  std::optional<QString> actorId;
  std::optional<QString> reason;
  QString action;
  QStringList fields;
  std::optional<QJsonObject> oldRow;
  std::optional<QJsonObject> newRow;

  [[nodiscard]] bool isPay() const { return kind == QLatin1String("pay"); }
  [[nodiscard]] std::optional<pobi::Instant> oldIn() const { return _when(oldRow, QStringLiteral("clock_in_at")); }
  [[nodiscard]] std::optional<pobi::Instant> newIn() const { return _when(newRow, QStringLiteral("clock_in_at")); }
  [[nodiscard]] std::optional<pobi::Instant> oldOut() const { return _when(oldRow, QStringLiteral("clock_out_at")); }
  [[nodiscard]] std::optional<pobi::Instant> newOut() const { return _when(newRow, QStringLiteral("clock_out_at")); }
  [[nodiscard]] std::optional<QString> oldNote() const { return textOf(oldRow, QStringLiteral("note")); }
  [[nodiscard]] std::optional<QString> newNote() const { return textOf(newRow, QStringLiteral("note")); }
  [[nodiscard]] std::optional<QString> oldWorkerId() const { return textOf(oldRow, QStringLiteral("worker_id")); }
  [[nodiscard]] std::optional<QString> newWorkerId() const { return textOf(newRow, QStringLiteral("worker_id")); }
  // The new row's zone, else the old row's.
  [[nodiscard]] std::optional<QString> tz() const;
  [[nodiscard]] std::optional<QString> oldBasis() const { return textOf(oldRow, QStringLiteral("pay_basis")); }
  [[nodiscard]] std::optional<QString> newBasis() const { return textOf(newRow, QStringLiteral("pay_basis")); }
  // The rate of that side's own basis; a per-flat basis has none.
  [[nodiscard]] std::optional<qint64> oldRate() const { return _rate(oldRow); }
  [[nodiscard]] std::optional<qint64> newRate() const { return _rate(newRow); }

  // A value that is not a date-time gives none rather than failing the page.
  [[nodiscard]] static std::optional<pobi::Instant> _when(const std::optional<QJsonObject>& row, const QString& key);
  [[nodiscard]] static std::optional<qint64> _rate(const std::optional<QJsonObject>& row);

 private:
  // Throws RowFormatError when present but not a text.
  [[nodiscard]] static std::optional<QString> textOf(const std::optional<QJsonObject>& row, const QString& key);
};

// The changes of one shift of one worker.
struct ShiftChangesKey {
  QString shiftId;
  QString workerId;

  bool operator==(const ShiftChangesKey&) const = default;
};
[[nodiscard]] inline size_t qHash(const ShiftChangesKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.shiftId, key.workerId);
}

namespace hours_changes {

inline constexpr int kPageSize = 50;

// One page before the cursor (none for the newest), of one shift when given.
[[nodiscard]] QCoro::Task<QList<HoursChange>> readPage(pobi::BackendClient* client, QString workerId,
                                                       std::optional<pobi::Instant> beforeAt,
                                                       std::optional<QString> beforeId,
                                                       std::optional<QString> shiftId);
// The arguments the page is asked with: every key is sent, a missing one as null.
[[nodiscard]] QJsonObject pageArgs(const QString& workerId, const std::optional<pobi::Instant>& beforeAt,
                                   const std::optional<QString>& beforeId, const std::optional<QString>& shiftId);

QCoro::Task<QList<HoursChange>> readHoursChanges(pobi::Ref& ref, const QString& workerId);
QCoro::Task<QList<HoursChange>> readShiftChanges(pobi::Ref& ref, const ShiftChangesKey& key);

// The newest 50 of a worker.
inline const pobi::FutureProviderFamily<QList<HoursChange>, QString> hoursChangesProvider{
    QStringLiteral("hoursChangesProvider"), readHoursChanges, pobi::Lifetime::autoDispose};
// The newest 50 of one shift.
inline const pobi::FutureProviderFamily<QList<HoursChange>, ShiftChangesKey> shiftChangesProvider{
    QStringLiteral("shiftChangesProvider"), readShiftChanges, pobi::Lifetime::autoDispose};

// The stored audit rows of one shift, pauses included: the timesheet's own provider.
using app::shiftRawAuditProvider;

void invalidateHoursChanges(pobi::ProviderContainer& container);

}  // namespace hours_changes

}  // namespace app
