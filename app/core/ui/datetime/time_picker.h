#pragma once
// Asks for a time of day: two large boxes for the hour and the minutes (with AM / PM on a 12-hour
// clock), a dial of tappable hours then minutes, a way to type the time, and Cancel and Set.

#include <QCoroTask>
#include <QTime>
#include <QWidget>

#include <optional>

namespace app {

class DayPeriodSwitch;
class GlassSheetButton;
class TimeBox;
class TimeDial;

// The chosen time, or none when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QString eyebrow, QTime initial, QString title,
                                                      std::optional<QString> subtitle = {});

// A small sheet to type a time into hour and minute boxes; none when cancelled.
QCoro::Task<std::optional<QTime>> showTimeEntry(QWidget* context, QTime initial);

class GlassTimePicker : public QWidget {
  Q_OBJECT
 public:
  GlassTimePicker(QString eyebrow, QTime initial, QString title, std::optional<QString> subtitle,
                  QWidget* parent = nullptr);

  [[nodiscard]] int hour() const { return hour_; }
  [[nodiscard]] int minute() const { return minute_; }
  [[nodiscard]] bool minuteMode() const { return minuteMode_; }
  [[nodiscard]] bool clock24() const { return clock24_; }
  [[nodiscard]] bool pm() const { return hour_ > 11; }
  [[nodiscard]] TimeDial* dial() const { return dial_; }
  [[nodiscard]] TimeBox* hourBox() const { return hourBox_; }
  [[nodiscard]] TimeBox* minuteBox() const { return minuteBox_; }
  // The typed time lands here (the dialog's answer).
  void setTime(QTime time);

 private:
  QCoro::Task<void> typeTime();
  void refresh();
  bool clock24_;
  int hour_, minute_;
  bool minuteMode_ = false;
  TimeBox* hourBox_;
  TimeBox* minuteBox_;
  DayPeriodSwitch* period_ = nullptr;
  TimeDial* dial_;
  GlassSheetButton* set_;
};

}  // namespace app
