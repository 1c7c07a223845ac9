#pragma once
// The pieces of the time picker: the round dial of tappable hours or minutes with its hand, the
// two large hour and minute boxes, and the AM / PM switch of a 12-hour clock.

#include "app/core/ui/datetime/time_picker_rules.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app {

class PressFeedback;

class TimeDial : public QWidget {
  Q_OBJECT
 public:
  TimeDial(bool clock24, std::function<void(int)> onHour, std::function<void(int)> onMinute,
           QWidget* parent = nullptr);
  void setTime(bool minuteMode, int hour, int minute);
  [[nodiscard]] const std::vector<DialEntry>& entries() const { return entries_; }
  [[nodiscard]] std::optional<int> selected() const { return selected_; }
  // Where the hand points; none when nothing is selected.
  [[nodiscard]] std::optional<QPointF> handTip() const;
  [[nodiscard]] PressFeedback* entryView(const QString& label) const;
  [[nodiscard]] QSize sizeHint() const override { return {int(kDialBox), int(kDialBox)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class Entry;
  void rebuild();
  bool clock24_;
  bool minuteMode_ = false;
  int hour_ = 0, minute_ = 0;
  std::function<void(int)> onHour_, onMinute_;
  std::vector<DialEntry> entries_;
  std::optional<int> selected_;
  std::vector<PressFeedback*> views_;
  std::optional<bool> builtFor_;  // the mode the entry views were made for
};

// One of the two large boxes: white with an accent border and glow while active.
class TimeBox : public QWidget {
  Q_OBJECT
 public:
  TimeBox(const QString& key, std::function<void()> onTap, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] QString text() const { return text_; }
  void setActive(bool active);
  [[nodiscard]] bool active() const { return active_; }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  class Face;
  QString text_;
  bool active_ = false;
  Face* face_;
  PressFeedback* press_;
  QVariantAnimation* fade_;
  double shown_ = 0;  // 0 inactive .. 1 active
};

// The AM / PM column of a 12-hour clock; the entry matching the time sits on a white plate.
class DayPeriodSwitch : public QWidget {
  Q_OBJECT
 public:
  DayPeriodSwitch(const QStringList& names, std::function<void(bool pm)> onTap, QWidget* parent = nullptr);
  void setPm(bool pm);
  [[nodiscard]] bool pm() const { return pm_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool pm_ = false;
  QStringList names_;
  std::vector<QWidget*> plates_;
};

}  // namespace app
