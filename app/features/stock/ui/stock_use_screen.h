#pragma once
// What the planned cleaning of a range of days uses: the cleans, flat kinds, linen sets and the stock
// items inside them. The range starts as the seven days ending today.

#include "platform/state/provider.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;
struct StockUse;

class StockUseScreen : public QWidget {
  Q_OBJECT
 public:
  explicit StockUseScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  void setRange(QDate from, QDate to);

 private:
  void render();
  QWidget* build(const StockUse& use);

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* period_ = nullptr;
  AsyncView* view_ = nullptr;
  std::optional<QDate> from_, to_;
  std::optional<std::pair<QDate, QDate>> shownPeriod_;
};

}  // namespace app
