#pragma once
// A text button that stays disabled while a wait counts down, one second at a time, then offers
// its label. Pressing it asks for another code and starts the wait again.
#include "platform/async/clock.h"

#include <QWidget>

#include <functional>

namespace app {

class StyledText;

class ResendCountdownButton : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    std::function<void()> onResend;
    std::function<QString(int secondsLeft)> labelFor;
    QString label;
    qint64 waitMs = 0;
  };
  explicit ResendCountdownButton(Options options, QWidget* parent = nullptr);

  [[nodiscard]] int secondsLeft() const { return secondsLeft_; }
  [[nodiscard]] bool canPress() const { return secondsLeft_ <= 0; }
  [[nodiscard]] QString shownLabel() const;
  // New words without restarting the countdown (a caller that wants a fresh one makes a new button).
  void setLabels(QString label, std::function<QString(int)> labelFor);
  void press();

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  void start();
  void tick();
  void refresh();

  Options o_;
  int secondsLeft_ = 0;
  pobi::Timer timer_;
};

}  // namespace app
