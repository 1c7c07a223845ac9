#pragma once
// The turn of the month on the homes: a worker's own numbers of the month just ended in the first
// days of the next, and the team's highlights from the month's last days to the next one's first.

#include <QMargins>
#include <QWidget>

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

// The performance page opened on its months tab.
void openPerformanceMonths(QWidget* context, pobi::ProviderContainer& container);

class MonthCard : public QWidget {
  Q_OBJECT
 public:
  explicit MonthCard(pobi::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
};

class HomeHighlights : public QWidget {
  Q_OBJECT
 public:
  // `admin`: opens the months tab; else offers a share card.
  HomeHighlights(pobi::ProviderContainer& container, bool admin, QMargins insets, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& container_;
  bool admin_;
  QMargins insets_;
  pobi::WatchScope* watch_ = nullptr;
};

}  // namespace app
