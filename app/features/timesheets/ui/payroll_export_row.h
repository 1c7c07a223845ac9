#pragma once
// The one control that starts a payroll export: a list row with a subtitle, or a compact pill on a
// desktop-size window. Hidden when the PDF's fonts are missing, dimmed with nothing to export, a
// spinner while an export runs.

#include "app/core/domain/timesheets/logic/org_period_summary.h"

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace app {

// The export a tap runs: the payroll share routine, replaced in tests.
using PayrollExportRun = std::function<QCoro::Task<void>(QWidget*, pobi::ProviderContainer&, QList<WorkerPeriodTotal>,
                                                         QDate, QDate, std::optional<QString>)>;
QCoro::Task<void> runPayrollExport(QWidget* view, pobi::ProviderContainer& container, QList<WorkerPeriodTotal> rows,
                                   QDate start, QDate end, std::optional<QString> forWorkerId);
inline const pobi::Provider<PayrollExportRun> payrollExportRunProvider{
    QStringLiteral("payrollExportRunProvider"), [](pobi::Ref&) { return PayrollExportRun(runPayrollExport); }};

class PayrollExportRow : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    bool compact = false;
    std::optional<QString> forWorkerId{};
    QMargins insets{};  // around the list row; the pill ignores it
    QList<WorkerPeriodTotal> rows{};
    QDate start{};
    QDate end{};
    bool ready = false;  // the host's data is loaded
  };

  PayrollExportRow(pobi::ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);
  ~PayrollExportRow() override;

  // A new range or new rows from the host; a running export goes on.
  void setInputs(Inputs inputs);
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] bool actionEnabled() const;
  [[nodiscard]] bool shown() const { return shown_; }

  // What a tap does; nothing while disabled or busy.
  QCoro::Task<void> make();

 private:
  void rebuild();
  [[nodiscard]] bool viewerIsAdmin() const;
  [[nodiscard]] QString rangeText() const;
  QWidget* buildPill();
  QWidget* buildListRow();

  pobi::ProviderContainer& container_;
  Inputs in_;
  bool busy_ = false;
  bool shown_ = false;
  QVBoxLayout* layout_ = nullptr;
  QWidget* content_ = nullptr;
  QGraphicsOpacityEffect* dim_ = nullptr;
  pobi::Subscription available_;
  pobi::Subscription profile_;
};

}  // namespace app
