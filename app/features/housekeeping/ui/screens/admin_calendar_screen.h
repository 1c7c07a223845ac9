#pragma once
// One month of cleaning days: per day the places (planned and waiting from today on, planned only
// before today), the housekeepers and a progress bar; a legend for today; and under the month the
// card of flats left unfinished on earlier days. A day opens its day builder; coming back refreshes
// the month. It stands in a page titled "Cleaning", whose title row carries its way into the flats
// setup.
#include "app/core/ui/shell/split_page.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AdminCalendarScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  explicit AdminCalendarScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] std::vector<QWidget*> titleActions() override;
  [[nodiscard]] QDate month() const { return month_; }
  void shiftMonth(int delta);
  // Opens the day builder of that day and refreshes the month once it is closed.
  void openDay(const QDate& day);

 protected:

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QDate month_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  pobi::WatchScope* watch_;
};

// The card under the month: how many flats of the last 30 days were never cleaned, opening their
// list; nothing while loading, after a failure or when there are none.
class UnfinishedFlatsCard : public QWidget {
  Q_OBJECT
 public:
  explicit UnfinishedFlatsCard(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QWidget* shown_ = nullptr;
  pobi::WatchScope* watch_;
};

}  // namespace app
