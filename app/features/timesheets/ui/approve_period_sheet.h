#pragma once
// Approving a worker's pay for a range of days: the sheet shows the hours, days and pay, the balance
// carried from earlier periods and what is owed after this one, lets the admin move the end date, add
// a bonus and choose what is paid now, then locks the range with its figures in one server call.
#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"

#include <QCoroTask>
#include <QDate>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}  // namespace pobi

namespace app {

class GlassPlainField;
class GlassSheetButton;
class GlassSheetHeader;
class StyledText;

struct ApprovalResult {
  qint64 paidPence = 0;
  qint64 pendingPence = 0;
};

class ApprovePeriodSheet : public QWidget {
  Q_OBJECT
 public:
  ApprovePeriodSheet(pobi::ProviderContainer& container, TimesheetQuery query, Profile worker, QDate today,
                     QWidget* parent = nullptr);

  [[nodiscard]] QDate end() const { return end_; }
  [[nodiscard]] TimesheetQuery shownQuery() const { return {query_.workerId, query_.start, end_}; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] bool busy() const { return busy_; }
  // Owed now, once the timesheet has loaded.
  [[nodiscard]] std::optional<qint64> owedNow() const { return owedNow_; }
  [[nodiscard]] qint64 payNow() const;
  [[nodiscard]] QString payNowText() const;
  [[nodiscard]] GlassSheetButton* confirmButton() const { return confirm_; }
  void typePayNow(const QString& text);
  void setNote(const QString& text);
  void setEnd(QDate day);

  QCoro::Task<void> confirm();
  QCoro::Task<void> pickEnd();
  QCoro::Task<void> addBonus();

  // The breakdown stored with the period: the engine's own, or the basis and figures, and one entry
  // per pay-terms contract when the range spans several.
  [[nodiscard]] static QJsonObject breakdownOf(const Timesheet& timesheet);

 private:
  void render();
  [[nodiscard]] QString subtitle() const;
  void fail(std::exception_ptr failure, qint64 owed);
  pobi::ProviderContainer& container_;
  TimesheetQuery query_;
  Profile worker_;
  QDate today_;
  QDate end_;
  QString name_;
  GlassSheetHeader* header_ = nullptr;
  pobi::WatchScope* watch_ = nullptr;
  std::optional<Timesheet> timesheet_;
  std::optional<qint64> owedNow_;
  bool edited_ = false;
  bool prefilling_ = false;
  std::optional<qint64> lastPrefill_;
  bool busy_ = false;
  bool addingBonus_ = false;
  std::optional<QString> error_;
  QWidget* endSlot_ = nullptr;
  QWidget* noticeSlot_ = nullptr;
  QWidget* figuresSlot_ = nullptr;
  GlassPlainField* payNow_ = nullptr;
  QWidget* remainderSlot_ = nullptr;
  GlassPlainField* note_ = nullptr;
  QWidget* warningSlot_ = nullptr;
  GlassSheetButton* confirm_ = nullptr;
};

QCoro::Task<std::optional<ApprovalResult>> showApprovePeriodSheet(QWidget* context, pobi::ProviderContainer& container,
                                                                  TimesheetQuery query, Profile worker);

}  // namespace app

Q_DECLARE_METATYPE(app::ApprovalResult)
