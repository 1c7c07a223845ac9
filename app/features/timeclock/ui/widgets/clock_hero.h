#pragma once
// The large dark time clock at the top of the worker's home: one big time figure, the state in
// words, two small figures and the clock buttons. It only draws a shift it is given and hands every
// tap back; while a shift is shown and the hero is on screen it redraws once a second.
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/async/clock.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QBoxLayout;

namespace app {

class BusySpinner;
class PressFeedback;
class StyledText;

// 7 h 5 min: "7:05"; hours are not capped at 24.
[[nodiscard]] QString clockHm(std::chrono::microseconds d);
// 26 h 40 min: "26:40:00"; every part has at least two digits.
[[nodiscard]] QString clockHms(std::chrono::microseconds d);
// The instant as a wall time of the shift's zone, written with a locale skeleton ("Hm", "jm").
[[nodiscard]] QString shiftClockTime(const Shift& shift, const pobi::Instant& at, const QString& skeleton);

// A pill of the hero: filled cream (primary) or outlined (secondary); a spinner while busy.
class HeroButton : public QWidget {
  Q_OBJECT
 public:
  HeroButton(LumoGlyph glyph, bool primary, int height, const QString& key, QWidget* parent = nullptr);
  void set(const QString& label, LumoGlyph glyph, bool primary, bool busy, std::function<void()> action);
  [[nodiscard]] QString label() const { return label_; }
  [[nodiscard]] bool busy() const { return busy_; }
  // Runs the action as a tap does: nothing while busy.
  void tap();
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class Face;
  Face* face_;
  PressFeedback* press_;
  BusySpinner* spinner_;
  QString label_;
  LumoGlyph glyph_;
  bool primary_;
  bool busy_ = false;
  int height_;
  std::function<void()> action_;
};

struct ClockHeroInputs {
  std::optional<Shift> shift;
  bool busy = false;
  std::function<void()> clockIn;
  std::function<void()> pauseToggle;
  std::function<void()> clockOut;
  std::function<void()> open;
  std::optional<int> pauses;
  // Worked in today's shifts; none while no shift of today is known.
  std::optional<std::chrono::microseconds> workedToday;
};

class ClockHero : public QWidget {
  Q_OBJECT
 public:
  // `wrapClockIn` takes the clock-in button and gives the view to show in its place.
  ClockHero(pobi::Clock& clock, std::function<QWidget*(QWidget*)> wrapClockIn = {}, QWidget* parent = nullptr);
  void setInputs(ClockHeroInputs inputs);
  [[nodiscard]] const ClockHeroInputs& inputs() const { return in_; }

  // What the hero says now (tests and screen readers).
  [[nodiscard]] QString bigTime() const;
  [[nodiscard]] QString headline() const;
  [[nodiscard]] QString line() const;
  [[nodiscard]] QString leftFigure() const;
  [[nodiscard]] QString rightFigure() const;
  [[nodiscard]] bool ticking() const { return tick_.isActive(); }
  // The time stands on its own line above the words.
  [[nodiscard]] bool timeAbove() const;
  [[nodiscard]] HeroButton* clockInButton() const { return clockInButton_; }
  [[nodiscard]] HeroButton* pauseButton() const { return pauseButton_; }
  [[nodiscard]] HeroButton* clockOutButton() const { return clockOutButton_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void refreshTimes();
  void placeTop();
  void syncTicking();
  [[nodiscard]] pobi::Instant now() const;

  pobi::Clock& clock_;
  ClockHeroInputs in_;
  pobi::Timer tick_;
  QWidget* top_;
  QBoxLayout* topLayout_;
  PressFeedback* topPress_;
  StyledText* time_;
  StyledText* eyebrow_;
  StyledText* headline_;
  StyledText* line_;
  QWidget* stats_;
  StyledText* leftValue_;
  StyledText* leftLabel_;
  StyledText* rightValue_;
  StyledText* rightLabel_;
  QWidget* single_;
  QWidget* pair_;
  HeroButton* clockInButton_;
  HeroButton* pauseButton_;
  HeroButton* clockOutButton_;
};

}  // namespace app
