#pragma once
// A day's title in an app bar, with previous and next arrows when the day can be stepped.
#include <QWidget>

#include <functional>

namespace app {

class DayTitle : public QWidget {
  Q_OBJECT
 public:
  // `onStep` gets -1 for the previous day and +1 for the next; without it only the title shows.
  DayTitle(const QString& title, std::function<void(int)> onStep = {}, QWidget* parent = nullptr);
};

}  // namespace app
