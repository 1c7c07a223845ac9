#pragma once
// Asks the team to take one of the member's shifts: a colleague, or anyone, with a reason. A manager
// decides it later; the sheet only writes the request.
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace app {

class FieldErrorLine;
class GlassDoorRow;
class GlassPlainField;
class GlassSheetButton;

class SwapRequestSheet : public QWidget {
  Q_OBJECT
 public:
  SwapRequestSheet(pobi::ProviderContainer& container, PlannedShift shift, QWidget* parent = nullptr);
  [[nodiscard]] const QString& requestId() const { return requestId_; }
  void setColleague(std::optional<Profile> colleague);
  void setReason(const QString& reason);
  QCoro::Task<void> pickColleague();
  QCoro::Task<void> send();

 private:
  void refresh();
  pobi::ProviderContainer& container_;
  PlannedShift shift_;
  // Made once: a repeated send after an unclear failure cannot store a second request.
  QString requestId_;
  std::optional<Profile> colleague_;
  bool busy_ = false;
  std::optional<QString> error_;
  QWidget* whoSlot_ = nullptr;
  GlassDoorRow* who_ = nullptr;
  GlassPlainField* reason_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* button_ = nullptr;
};

// True when a request was sent; none when the sheet was closed.
QCoro::Task<bool> showSwapRequestSheet(QWidget* context, pobi::ProviderContainer& container, PlannedShift shift);

}  // namespace app
