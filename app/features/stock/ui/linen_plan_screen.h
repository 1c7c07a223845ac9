#pragma once
// Whether the store rooms hold enough supplies for the cleans coming up: the shortage over the next
// two days, then for a period (the seven days from tomorrow) and, when picked, some flats and places:
// the planned cleans, the flats and where their supplies come from, and every place's stock now,
// needed and short.

#include "app/core/ui/behaviour/action_guards.h"

#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QSet>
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
struct LinenShortage;

class LinenPlanScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LinenPlanScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  // Keeps the two calendar days; the flat and place choices stay.
  void setRange(QDate from, QDate to);
  [[nodiscard]] std::optional<QDate> from() const { return from_; }
  [[nodiscard]] std::optional<QDate> to() const { return to_; }
  [[nodiscard]] const QSet<QString>& flats() const { return flats_; }
  [[nodiscard]] const QSet<QString>& places() const { return places_; }
  [[nodiscard]] bool showAll() const { return showAll_; }

 private:
  void render();
  QWidget* top(const QDate& tomorrow);
  QWidget* build(const LinenPlan& plan, const QStringList& folds);
  void toggleFold(const QString& id);
  QCoro::Task<void> openStockCount(QString locationId);
  QCoro::Task<void> pickFlats();
  QCoro::Task<void> pickPlaces();
  QCoro::Task<void> pickUnplaced(LinenShortage shortage);
  QCoro::Task<void> openBuilding(QString buildingId);
  QCoro::Task<void> openFlatsSetup();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* alert_ = nullptr;
  QWidget* top_ = nullptr;
  AsyncView* view_ = nullptr;
  std::optional<QDate> from_, to_;
  QSet<QString> flats_;
  QSet<QString> places_;
  QString alertKey_;
  QString topKey_;
  bool showAll_ = false;
  OneAtATime picking_;
  OneAtATime opening_;
};

}  // namespace app
