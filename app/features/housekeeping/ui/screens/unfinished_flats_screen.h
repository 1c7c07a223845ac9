#pragma once
// The places of the last 30 days' rounds that were never finished, grouped by work day, oldest
// first: each opens its checklist, and a manager may nudge its housekeeper once an hour.
#include "app/core/domain/housekeeping/logic/unfinished_flats.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;

class UnfinishedFlatsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit UnfinishedFlatsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  // Pull to refresh: the list and the recent nudges read again.
  void refresh();
  QCoro::Task<void> nudge(UnfinishedFlat flat);
  [[nodiscard]] const QSet<QString>& nudgedHere() const { return nudgedHere_; }

 protected:

 private:
  void render();
  QWidget* build(const QList<UnfinishedFlat>& flats);
  pobi::ProviderContainer& providers_;
  QSet<QString> nudgedHere_;
  QVBoxLayout* column_;
  AsyncView* view_;
  pobi::WatchScope* watch_;
};

}  // namespace app
