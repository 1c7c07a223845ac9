#pragma once
// The bar that stands in for the composer while a voice note is recorded: a red dot, the running
// clock, Cancel and the send disc. It keeps no timer; the screen sets the clock on each tick.
#include <QWidget>

#include <functional>

namespace app {

class StyledText;

// Whole minutes, ":", two-digit seconds; minutes are neither padded nor wrapped (60:00 for an hour).
[[nodiscard]] QString clockLabel(int seconds);

class RecordingBar : public QWidget {
  Q_OBJECT
 public:
  RecordingBar(std::function<void()> onCancel, std::function<void()> onSend, QWidget* parent = nullptr);
  void setElapsed(int seconds);

 private:
  StyledText* clock_;
};

}  // namespace app
