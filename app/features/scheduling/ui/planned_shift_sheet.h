#pragma once
// The manager's editor of one planned shift: a new one (for one person, several, or nobody: an open
// shift; once or repeating weekly) or one already on the board. It holds wall times in the viewer's
// zone; a save checks them, warns once about a clash or an unavailability, and writes every shift of
// the save in one call with ids that stay the same while the same content is retried.
#include "app/core/auth/profile.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/time/work_clock.h"
#include "app/features/scheduling/data/shift_plan.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace app {

class FieldErrorLine;
class GlassPlainField;
class GlassSheetButton;

class PlannedShiftSheet : public QWidget {
  Q_OBJECT
 public:
  PlannedShiftSheet(pobi::ProviderContainer& container, QDate day, std::optional<PlannedShift> existing,
                    QDate weekStart, QWidget* parent = nullptr);

  [[nodiscard]] bool isNew() const { return !existing_; }
  [[nodiscard]] const std::optional<PlannedShift>& existing() const { return existing_; }
  [[nodiscard]] const WallTime& starts() const { return starts_; }
  [[nodiscard]] const WallTime& ends() const { return ends_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const QList<Profile>& people() const { return people_; }
  [[nodiscard]] const QStringList& tasks() const { return tasks_; }
  [[nodiscard]] int breakMinutes() const { return break_; }
  [[nodiscard]] const std::optional<RepeatRule>& repeat() const { return repeat_; }
  [[nodiscard]] const std::optional<QString>& colour() const { return colour_; }
  [[nodiscard]] const QString& zone() const { return zone_; }

  // What the pickers set, for the pickers and for tests.
  void setPeople(QList<Profile> people);
  void setOpen(bool open);
  void setStart(const WallTime& starts);  // the end moves with it
  void setEnd(const WallTime& ends);
  void setBreak(int minutes);
  void setColour(std::optional<QString> colour);  // none or empty: no label
  void setRepeat(std::optional<RepeatRule> rule);
  void applyTemplate(const ShiftTemplate& shiftTemplate);
  void addTask(const QString& label);
  void setAutoAssign(bool on);  // also kept as the device's choice for the next new shift
  void setPlaces(QStringList areas, QStringList buildings);
  void setKind(ShiftAssignKind kind);  // the manager's pick: choosing people no longer suggests one
  [[nodiscard]] ShiftAssignKind kind() const { return kind_; }

  QCoro::Task<void> save(bool publish = false);
  // The sheet's shape under the name given; the shift itself is not saved.
  QCoro::Task<void> saveAsTemplate(QString name);
  QCoro::Task<void> askTemplateName();
  QCoro::Task<void> remove();

 private:
  void refresh();
  void touchTimes();
  [[nodiscard]] QString whenLine() const;
  QCoro::Task<void> saveNow(bool publish);
  QCoro::Task<void> pickWho();
  QCoro::Task<void> pickTime(bool start);
  QCoro::Task<void> pickBreak();
  QCoro::Task<void> pickColour();
  QCoro::Task<void> pickRepeat();
  QCoro::Task<void> pickPlaces();
  QCoro::Task<void> fromTemplate();
  QCoro::Task<void> askTask();
  QCoro::Task<void> removeTask(int at);

  pobi::ProviderContainer& container_;
  QDate day_;
  std::optional<PlannedShift> existing_;
  QDate weekStart_;
  QString zone_;
  WallTime starts_;
  WallTime ends_;
  QList<Profile> people_;
  bool open_ = false;
  int break_ = 0;
  std::optional<QString> colour_;
  QStringList tasks_;
  std::optional<RepeatRule> repeat_;
  bool autoAssign_ = true;
  QStringList areas_;
  QStringList buildings_;
  ShiftAssignKind kind_ = ShiftAssignKind::cleaning;
  bool kindTouched_ = false;
  bool placesRunning_ = false;
  bool saving_ = false;
  bool warned_ = false;
  std::optional<QString> error_;
  ShiftSaveIds ids_;
  bool saveRunning_ = false;  // a second tap on a save button is dropped
  bool whoRunning_ = false;

  QWidget* topSlot_ = nullptr;
  QWidget* timesSlot_ = nullptr;
  QWidget* moreSlot_ = nullptr;
  QWidget* tasksSlot_ = nullptr;
  QWidget* templateSlot_ = nullptr;
  std::optional<QString> savedTemplate_;
  GlassPlainField* title_ = nullptr;
  GlassPlainField* address_ = nullptr;
  GlassPlainField* note_ = nullptr;
  FieldErrorLine* errorLine_ = nullptr;
  GlassSheetButton* secondary_ = nullptr;
  GlassSheetButton* primary_ = nullptr;
};

// True once the sheet saved or removed the shift; false when it was closed otherwise.
QCoro::Task<bool> showPlannedShiftSheet(QWidget* context, pobi::ProviderContainer& container, QDate day,
                                        std::optional<PlannedShift> existing, QDate weekStart);

}  // namespace app
