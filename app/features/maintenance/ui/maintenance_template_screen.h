#pragma once
// The organisation's default job steps: every new job starts with its own copy of them. A manager
// adds, renames, removes and drags steps; jobs already booked keep the steps they were given.
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class OptimisticReorder;
struct MaintenanceTemplateItem;

class MaintenanceTemplateScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MaintenanceTemplateScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  // The sheet's actions, public so that tests drive them as a tap would.
  void newStep();
  void stepMenu(const QString& stepId);
  [[nodiscard]] OptimisticReorder* reorder() const { return reorder_; }

 protected:

 private:
  void render();
  QCoro::Task<void> menuFlow(MaintenanceTemplateItem step, int number);
  QCoro::Task<void> editFlow(int number, std::optional<MaintenanceTemplateItem> existing);
  QCoro::Task<void> removeFlow(MaintenanceTemplateItem step, int number);
  QCoro::Task<void> saveOrder(QStringList ids);
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  OptimisticReorder* reorder_;
  int count_ = 0;
};

}  // namespace app
