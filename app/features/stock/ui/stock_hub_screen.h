#pragma once
// The managers' way into stock: one page with three tabs, the places to count, the stock use of a
// range and the supplies plan. Each tab keeps its state while another shows.

#include "platform/state/provider.h"

#include <QWidget>

class QStackedLayout;

namespace app {

enum class StockTab { count, use, linen };

class StockHubScreen : public QWidget {
  Q_OBJECT
 public:
  StockHubScreen(pobi::ProviderContainer& providers, StockTab tab = StockTab::count, QWidget* parent = nullptr);
  [[nodiscard]] StockTab tab() const { return tab_; }
  void setTab(StockTab tab);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeTrack();

  pobi::ProviderContainer& providers_;
  StockTab tab_;
  QWidget* trackHolder_ = nullptr;
  QWidget* track_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QWidget* pages_[3] = {nullptr, nullptr, nullptr};
  int trackForm_ = -1;  // the window form the track was placed for
};

}  // namespace app
