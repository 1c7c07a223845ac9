#pragma once
// A worker asks the office to change the clock-in and clock-out of one of their own shifts. The hours
// stay as recorded until the office approves; the sheet only writes the request. Times are chosen and
// sent in the shift's own zone.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/time/work_clock.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <optional>

namespace app {

class AppLocalizations;
class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;

class RequestTimeChangeSheet : public QWidget {
  Q_OBJECT
 public:
  RequestTimeChangeSheet(pobi::ProviderContainer& container, Shift shift, QWidget* parent = nullptr);

  // True once a request was sent; none when the sheet was closed another way.
  static QCoro::Task<std::optional<bool>> show(QWidget* context, pobi::ProviderContainer& container, Shift shift);

  // The finish must come after the start and no more than a whole day later.
  [[nodiscard]] static std::optional<QString> validationError(const WallTime& in, const WallTime& out,
                                                              const QString& zone, const AppLocalizations& t);
  // The backend's refusal in the worker's words.
  [[nodiscard]] static QString humanise(std::exception_ptr failure, const AppLocalizations& t);

  [[nodiscard]] const WallTime& clockIn() const { return in_; }
  [[nodiscard]] const WallTime& clockOut() const { return out_; }
  [[nodiscard]] const QString& zone() const { return zone_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  // One end as a picker would set it: the error goes.
  void setEnd(bool clockOut, const WallTime& moment);
  void setReason(const QString& reason);
  QCoro::Task<void> pick(bool clockOut);
  QCoro::Task<void> submit();

 private:
  void refresh();
  pobi::ProviderContainer& container_;
  Shift shift_;
  QString zone_;
  WallTime in_;
  WallTime out_;
  bool busy_ = false;
  std::optional<QString> error_;
  QWidget* rows_ = nullptr;
  GlassPlainField* reason_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* send_ = nullptr;
};

// Opens the sheet for the shift and, once a request was sent, says so; true when it was. The worker's
// timesheet and the clock-out both open it this way.
QCoro::Task<bool> openRequestTimeChangeSheet(QWidget* context, pobi::ProviderContainer& container, Shift shift);

}  // namespace app
