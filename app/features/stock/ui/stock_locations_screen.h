#pragma once
// The organisation's stock places, each with its last count; a tap opens the place's count. Managers
// also see who counts each place and add new places.

#include "app/core/domain/stock/data/stock_location.h"

#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <utility>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class AsyncView;
class GlassPlainField;
class GlassSegmented;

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

// What the place sheet gives back: the name is trimmed and never empty; an edit never takes the
// general items.
struct StockPlaceChoice {
  StockAudience audience = StockAudience::housekeepers;
  QString name;
  bool takeGeneral = false;
};

// The form for a new place (no `existing`) or for editing one: its name, who counts it and, for a
// new place, whether it starts with the general items. None when closed without saving.
class StockPlaceSheet : public QWidget {
  Q_OBJECT
 public:
  explicit StockPlaceSheet(std::optional<StockLocation> existing, QWidget* parent = nullptr);

 private:
  void save();
  std::optional<StockLocation> existing_;
  StockAudience audience_;
  bool takeGeneral_ = true;
  GlassPlainField* name_ = nullptr;
  GlassSegmented* segments_ = nullptr;
};

QCoro::Task<std::optional<StockPlaceChoice>> showStockPlaceSheet(QWidget* context, std::optional<StockLocation> existing);

class StockLocationsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StockLocationsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

  // The places as the managers' list shows them now: the local order while a drop is saved.
  [[nodiscard]] QList<StockLocation> shownPlaces() const;
  // A drop in the managers' list: the place at `from` goes to `to` (in the resulting order).
  void drop(int from, int to);

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void render();
  void refresh();
  void placeFoot();
  QWidget* build(const QList<StockLocation>& places, bool manages);
  QCoro::Task<void> open(StockLocation place);
  QCoro::Task<void> edit(std::optional<StockLocation> existing);
  QCoro::Task<void> placeMenu(StockLocation place);
  QCoro::Task<void> retire(StockLocation place);
  QCoro::Task<void> saveOrder(QStringList ids);
  void openItems();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  AsyncView* view_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QVBoxLayout* listBox_ = nullptr;
  QWidget* foot_ = nullptr;
  std::optional<std::pair<bool, bool>> footFor_;
  pobi::AsyncValue<QList<StockLocation>> places_;
  std::optional<QList<StockLocation>> local_;
  bool manages_ = false;
  QString zone_;  // the viewer's, for the times of the last counts
};

}  // namespace app
