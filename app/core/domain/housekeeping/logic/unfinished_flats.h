#pragma once
// Places of past days' rounds that were not finished, and how late they are.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

namespace app {

class AppLocalizations;

struct UnfinishedFlat {
  AssignmentFlat flat;
  QDate workDay;
  QString housekeeperId;

  // Calendar days from the work day to today: yesterday's place is 1 day late.
  [[nodiscard]] qint64 daysLate(const QDate& today) const { return workDay.daysTo(today); }
  [[nodiscard]] QString placeName(const AppLocalizations& texts) const { return flat.placeName(texts); }
};

// Every place not finished of the rounds before today, by day then by the place's sort order.
[[nodiscard]] QList<UnfinishedFlat> unfinishedFlatsBefore(const QList<DailyAssignment>& rounds, const QDate& today);

// By work day, the days in the order they first appear.
struct UnfinishedDay {
  QDate day;
  QList<UnfinishedFlat> flats;
};
[[nodiscard]] QList<UnfinishedDay> groupUnfinishedByDay(const QList<UnfinishedFlat>& flats);

}  // namespace app
