#pragma once
// The organisation's general list of stock items: added, renamed, removed and put in the order every
// place lists them. Each change shows at once and stays until the backend's list comes back.

#include "app/core/domain/stock/data/stock_item.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/shell/split_page.h"

#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;

class StockItemsScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  explicit StockItemsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  std::vector<QWidget*> titleActions() override;

  // The items shown now: the local order while a change waits, else the general items loaded.
  [[nodiscard]] QList<StockItem> shown() const;
  // A drop: the item at `from` goes to `to` (counted in the resulting order).
  void drop(int from, int to);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void watched();
  void refresh();
  QWidget* build(const QList<StockItem>& items);
  QCoro::Task<void> startAdding();
  QCoro::Task<void> startRenaming(StockItem item);
  QCoro::Task<void> save(std::optional<StockItem> item, QString name);
  QCoro::Task<void> startRemoving(StockItem item);
  QCoro::Task<void> remove(StockItem item);
  QCoro::Task<void> saveOrder(QStringList ids);
  QCoro::Task<void> itemMenu(StockItem item);

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  AsyncView* view_ = nullptr;
  pobi::AsyncValue<QList<StockItem>> items_;
  std::optional<QList<StockItem>> local_;
  int writes_ = 0;
  OneAtATime editing_;
  OneAtATime removing_;
};

}  // namespace app
