#pragma once
// The change history of one shift: each change the office made, field by field. For the office a link
// below it also shows the shift's stored audit log, pauses and resumptions included.
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class GlassLinkRow;
class SheetAsyncView;

namespace shift_changes {

// A stored audit row's action as the log names it: "created", "edited", "deleted", or "paused" and
// "resumed" for an edit that only started or ended a pause.
[[nodiscard]] QString rawAction(const QJsonObject& row);

}  // namespace shift_changes

class ShiftChangesSheet : public QWidget {
  Q_OBJECT
 public:
  ShiftChangesSheet(pobi::ProviderContainer& container, Shift shift, bool offerRawLog, QWidget* parent = nullptr);
  [[nodiscard]] bool showsRawLog() const { return rawShown_; }
  void setRawLogShown(bool shown);

 private:
  void render();
  pobi::ProviderContainer& container_;
  Shift shift_;
  bool offerRawLog_;
  bool rawShown_ = false;
  pobi::WatchScope* watch_ = nullptr;
  SheetAsyncView* changes_ = nullptr;
  QWidget* linkSlot_ = nullptr;
  SheetAsyncView* raw_ = nullptr;
};

// Opens the sheet and completes when it closes.
QCoro::Task<void> showShiftChangesSheet(QWidget* context, pobi::ProviderContainer& container, bool offerRawLog,
                                        Shift shift);

}  // namespace app
