#pragma once
// Picks one wall-clock moment, a day and a time to the minute, in one sheet: a month grid (or the
// dial in its place) and the hour and minute boxes. It knows no zone: the caller names the zone in
// the subtitle and reads the answer as wall time there. Only the day is bounded.
#include "app/core/time/work_clock.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

namespace app {

class EtaDial;
class EtaTimeBox;
class GlassMonthGrid;
class GlassSheetButton;
class LumoIcon;
class PressFeedback;

struct ShiftMomentAsk {
  QString title;
  QString subtitle;
  WallTime initial;
  QDate firstDay;
  QDate lastDay;
  QDate today;
};

class ShiftMomentSheet : public QWidget {
  Q_OBJECT
 public:
  explicit ShiftMomentSheet(ShiftMomentAsk ask, QWidget* parent = nullptr);
  [[nodiscard]] WallTime moment() const { return {day_, QTime(hour_, minute_)}; }
  [[nodiscard]] QString confirmLabel() const;
  [[nodiscard]] bool minutesActive() const { return onMinutes_; }
  [[nodiscard]] bool typing() const { return typing_; }
  [[nodiscard]] bool dialShown() const { return showDial_; }
  [[nodiscard]] EtaTimeBox* hourBox() const { return hourBox_; }
  [[nodiscard]] EtaTimeBox* minuteBox() const { return minuteBox_; }
  [[nodiscard]] GlassMonthGrid* grid() const { return grid_; }
  void tapBox(bool minuteBox);
  void pickOnDial(int value, bool done);
  void toggleDial();

 private:
  void typed();
  void refresh();
  ShiftMomentAsk ask_;
  QDate day_;
  QDate month_;
  int hour_;
  int minute_;
  bool onMinutes_ = false;
  bool typing_ = false;
  bool showDial_ = false;
  QWidget* gridBox_ = nullptr;
  GlassMonthGrid* grid_ = nullptr;
  EtaDial* dial_ = nullptr;
  EtaTimeBox* hourBox_ = nullptr;
  EtaTimeBox* minuteBox_ = nullptr;
  QWidget* toggle_ = nullptr;
  PressFeedback* togglePress_ = nullptr;
  GlassSheetButton* confirm_ = nullptr;
};

// The picked moment; none when cancelled, closed or dismissed, so the caller keeps its value.
QCoro::Task<std::optional<WallTime>> showShiftMomentSheet(QWidget* context, ShiftMomentAsk ask);

}  // namespace app
