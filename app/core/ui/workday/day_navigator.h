#pragma once
// The bar at the top of a worker's day screen: which day is shown, named relative to today, a step
// one day back or forward (forward only up to the latest day) and a refresh button. A phone look
// (a white bar and a round refresh button) and a desktop look (a large date line in a row).

#include <QDate>
#include <QWidget>

#include <functional>

namespace app {

class PressFeedback;

struct DayNavigatorOptions {
  QDate day;
  QDate today;
  std::function<void(int)> step;  // -1 for the previous day, +1 for the next
  std::function<void()> refresh;
  QDate latest;                   // the last day the user may step forward to
};

class DayNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit DayNavigator(DayNavigatorOptions options, QWidget* parent = nullptr);
  void setOptions(DayNavigatorOptions options);

  [[nodiscard]] bool desktopLook() const { return desktop_; }
  [[nodiscard]] bool canGoForward() const;
  [[nodiscard]] QString dateLine() const;
  [[nodiscard]] QString relativeText() const;
  [[nodiscard]] PressFeedback* previousButton() const { return previous_; }
  [[nodiscard]] PressFeedback* nextButton() const { return next_; }
  [[nodiscard]] PressFeedback* refreshButton() const { return refresh_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  DayNavigatorOptions o_;
  bool desktop_ = false;
  bool built_ = false;
  QWidget* body_ = nullptr;
  PressFeedback* previous_ = nullptr;
  PressFeedback* next_ = nullptr;
  PressFeedback* refresh_ = nullptr;
};

}  // namespace app
