#pragma once
// The only code that reads and writes "flat_day_status" and calls the two server functions that
// change many flats of a day at once. No cache, no retry: failures reach the caller as thrown.

#include "app/core/domain/day_list/data/day_status.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace pobi {
class BackendClient;
}

namespace app {

struct ClearedPlaces {
  int cleared = 0;
  // The names of the places the server kept on the day.
  QStringList kept;
  bool operator==(const ClearedPlaces&) const = default;
};

class DayListRepository {
 public:
  explicit DayListRepository(pobi::BackendClient* client) : client_(client) {}

  // Every row of the day, in the server's order.
  [[nodiscard]] QCoro::Task<QList<FlatDayStatusRow>> statusesForDay(QDate day) const;
  // The rows of each day of the range (both ends included); days without rows have no entry.
  [[nodiscard]] QCoro::Task<QMap<QDate, QList<FlatDayStatusRow>>> statusesInRange(QDate first, QDate last) const;

  // Each writes only its own columns of the flat's row of the day, making the row when missing.
  [[nodiscard]] QCoro::Task<void> setStatus(QString orgId, QString flatId, QDate day,
                                            std::optional<DayStatus> status) const;
  [[nodiscard]] QCoro::Task<void> setEta(QString orgId, QString flatId, QDate day, std::optional<QTime> eta) const;
  [[nodiscard]] QCoro::Task<void> setFlags(QString orgId, QString flatId, QDate day, DayFlags flags) const;

  // One status for many flats and the flags to turn on (never off); answers how many flats were set.
  [[nodiscard]] QCoro::Task<int> setPlacesStatus(QDate day, QStringList flatIds, std::optional<DayStatus> status,
                                                 DayFlags addFlags) const;
  // Takes the flats off the day; the server names the places it kept.
  [[nodiscard]] QCoro::Task<ClearedPlaces> clearPlaces(QDate day, QStringList flatIds) const;

  // The answers of the two server functions; a missing or mistyped field throws DayStatusFormatError.
  [[nodiscard]] static int setCountOf(const QJsonValue& answer);
  [[nodiscard]] static ClearedPlaces clearedOf(const QJsonValue& answer);

 private:
  pobi::BackendClient* client_;
};

}  // namespace app
