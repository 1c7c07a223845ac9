#pragma once
// The sheet in which the manager picks a flat's guest movement and its reminders, for one flat or
// for the selected flats at once. It writes nothing: it answers the choice.

#include "app/core/domain/day_list/logic/day_list_rows.h"

#include <QCoroTask>
#include <QDate>
#include <QMetaType>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace app {

class GlassSheetButton;

struct StatusChoice {
  std::optional<DayStatus> status;
  DayFlags flags;
  bool operator==(const StatusChoice&) const = default;
};

class StatusSheet : public QWidget {
  Q_OBJECT
 public:
  // One flat: `row`; many flats: `rows`. The help lines name `day` as it stands to `today`.
  StatusSheet(std::optional<DayListRow> row, std::optional<QList<DayListRow>> rows, QDate day,
              std::optional<QDate> today, QWidget* parent = nullptr);
  [[nodiscard]] const DayFlags& flags() const { return flags_; }
  [[nodiscard]] bool many() const { return rows_.has_value(); }
  // Whether the save button shows now.
  [[nodiscard]] bool saveShown() const;
  void toggle(int flag);
  void choose(std::optional<DayStatus> status);
  void save();

 private:
  void refreshChips();
  std::optional<DayListRow> row_;
  std::optional<QList<DayListRow>> rows_;
  DayFlags flags_;
  QWidget* chips_ = nullptr;
  QWidget* saveButton_ = nullptr;
};

QCoro::Task<std::optional<StatusChoice>> showStatusSheet(QWidget* context, std::optional<DayListRow> row,
                                                         std::optional<QList<DayListRow>> rows, QDate day,
                                                         std::optional<QDate> today);

}  // namespace app

Q_DECLARE_METATYPE(app::StatusChoice)
