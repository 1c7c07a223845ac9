#pragma once
// The office's pay overview of a date range: the range with its navigator, a search field and one
// row per person with their hours and, for admins, their pay. A row opens the person's timesheet.
#include "app/core/domain/timesheets/data/pay_overview_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"

#include <QDate>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}  // namespace pobi

namespace app {

class GlassSearchField;
class PayrollExportRow;
class PeriodNavigator;

class AdminWorkersScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminWorkersScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] QDate start() const { return start_; }
  [[nodiscard]] QDate end() const { return end_; }
  void setRange(QDate start, QDate end);
  void setQuery(const QString& text);
  // The rows shown: the viewer's people of the summary that match the search.
  [[nodiscard]] QList<WorkerPeriodTotal> shownRows() const { return shown_; }

  // Admins see everyone, anyone else only workers; the query is matched in lower case.
  [[nodiscard]] static QList<WorkerPeriodTotal> rowsFor(const QList<WorkerPeriodTotal>& rows,
                                                        std::optional<bool> viewerIsAdmin, const QString& query);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  void placeNavigator(bool desktop);
  QWidget* row(const WorkerPeriodTotal& total, bool money, const WorkerPayOverview* overview,
               const QList<PeriodBalance>& balances);
  QWidget* totalsCard(bool admin, const OrgPeriodSummary* summary, const std::optional<PaidSplit>& rangeSplit,
                      std::optional<qint64> remainingOther, std::optional<qint64> approvedUnpaid, int earlierCount);
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QDate start_, end_;
  QString query_;
  bool missingOnly_ = false;  // only people whose pay can't be worked out
  bool earlierOnly_ = false;  // only people with earlier work not approved
  QList<WorkerPeriodTotal> shown_;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  PeriodNavigator* navigator_ = nullptr;
  bool navigatorCompact_ = false;
  GlassSearchField* search_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* totalsSlot_ = nullptr;
  QHBoxLayout* topLine_ = nullptr;
  PayrollExportRow* export_ = nullptr;
};

}  // namespace app
