#pragma once
// Whether the store rooms hold enough supplies for the cleans coming up: the shortage over the next
// two days, then for a period (the seven days from tomorrow) the planned cleans, the flats and where
// their supplies come from, and every place's stock now, needed and short.

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;
struct LinenPlan;

class LinenPlanScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LinenPlanScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  void setRange(QDate from, QDate to);

 private:
  void render();
  QWidget* build(const LinenPlan& plan);
  QCoro::Task<void> openStockCount(QString locationId);
  QCoro::Task<void> openFlatsSetup();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* alert_ = nullptr;
  QWidget* period_ = nullptr;
  AsyncView* view_ = nullptr;
  std::optional<QDate> from_, to_;
  std::optional<std::pair<QDate, QDate>> shownPeriod_;
  QString alertKey_;
  bool alertOpen_ = true;
  bool showAll_ = false;
  bool opening_ = false;
};

}  // namespace app
