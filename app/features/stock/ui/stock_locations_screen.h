#pragma once
// The organisation's stock places, each with its last count; a tap opens the place's count. Managers
// also see who counts each place and add new places.

#include "app/features/stock/data/stock_location.h"

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class AsyncView;

// The way into the lost-and-found log above the places: managers see how many items wait to be
// collected and open the log; workers are asked to log one and open the form.
class LostFoundDoorRow : public QWidget {
  Q_OBJECT
 public:
  explicit LostFoundDoorRow(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] const QString& line() const { return line_; }

 private:
  void render();
  void open();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* row_ = nullptr;
  QString line_;
  bool manages_ = false;
};

// "Housekeepers and handymen", "Handymen" or "Housekeepers".
[[nodiscard]] QString stockAudienceLine(const AppLocalizations& t, StockAudience audience);

class StockLocationsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StockLocationsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

 private:
  void render();
  QWidget* build(const QList<StockLocation>& places, bool manages);
  QCoro::Task<void> open(StockLocation place);
  QCoro::Task<void> addPlace();
  QCoro::Task<void> placeMenu(StockLocation place);
  QCoro::Task<void> rename(StockLocation place);
  QCoro::Task<void> retire(StockLocation place);

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  AsyncView* view_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* foot_ = nullptr;
  bool footFor_ = false;
};

}  // namespace app
