#pragma once
// The compact faces of the member's own clock: a running stopwatch with pause and end buttons while
// a shift runs, and the dashed idle card with its clock-in pill while none does. Both only draw what
// they are given and hand every tap back. The stopwatch follows the clock ticker above it, so it
// redraws once a second only while its page ticks.
#include "app/core/domain/timeclock/data/shift.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class DarkGlassPill;
class GlassSheetButton;
class PressFeedback;
class StyledText;

struct RunningTimerInputs {
  Shift shift;
  std::function<void()> end;
  std::function<void()> pauseToggle;
  std::function<void()> open;
  bool busy = false;
};

class RunningTimerCard : public QWidget {
  Q_OBJECT
 public:
  explicit RunningTimerCard(QWidget* parent = nullptr);
  void setInputs(RunningTimerInputs inputs);

  [[nodiscard]] QString elapsedText() const;
  [[nodiscard]] QString sinceText() const;
  [[nodiscard]] bool showsPausedHint() const;
  [[nodiscard]] GlassSheetButton* pauseButton() const { return pause_; }
  [[nodiscard]] GlassSheetButton* endButton() const { return end_; }
  [[nodiscard]] PressFeedback* openRow() const { return row_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void refreshElapsed();

  std::optional<RunningTimerInputs> in_;
  PressFeedback* row_;
  StyledText* elapsed_;
  StyledText* since_;
  StyledText* hint_;
  GlassSheetButton* pause_;
  GlassSheetButton* end_;
  QMetaObject::Connection tick_;
};

// The idle compact clock: a white card outlined in dashes, with the clock-in pill at its end.
class IdleClockCard : public QWidget {
  Q_OBJECT
 public:
  explicit IdleClockCard(QWidget* parent = nullptr);
  void setInputs(std::function<void()> clockIn, bool busy);
  [[nodiscard]] DarkGlassPill* clockInPill() const { return pill_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  DarkGlassPill* pill_;
  std::function<void()> clockIn_;
};

}  // namespace app
