#pragma once
// The planned hours of the shown week per worker, with the way to copy last week into it. It shows
// the figures of the moment it opened.

#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/features/scheduling/ui/card_face.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace app {

class AppLocalizations;

struct WeekTotalsRow {
  QString workerId;
  QString name;
  std::optional<QString> days;   // "Mon 2 · Tue 3", none without a published shift
  QString hours;                 // "7.5h"
  std::optional<QString> draft;  // "+4h draft"
  bool over = false;             // more than 48 hours published
  CardFace face;
  bool operator==(const WeekTotalsRow&) const = default;
};

struct WeekTotalsInput {
  QString range;
  QString headline;
  QString side;
  QList<WeekTotalsRow> rows;
};

[[nodiscard]] WeekTotalsInput weekTotalsInput(const AppLocalizations& texts, const QList<PlannedShift>& shifts,
                                              const ProfilesById& members, QDate weekStart, const QString& zone);

class WeekTotalsSheet : public QWidget {
  Q_OBJECT
 public:
  explicit WeekTotalsSheet(WeekTotalsInput input, QWidget* parent = nullptr);
};

// True when the manager chose to copy last week here (the sheet has closed by then).
QCoro::Task<bool> showWeekTotals(QWidget* context, WeekTotalsInput input);

}  // namespace app
