#pragma once
// One worker's route of one organisation day on a map: clock-in and clock-out tags, the cleaned line
// with arrows, the recorded points, the distance and the last known position; a sheet over the map
// tells the day shift by shift. Managers open it for a worker; a worker opens their own route.
#include "app/core/pauses/work_pause.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/tracking/data/day_route.h"
#include "app/features/tracking/data/route_geometry_cache.h"
#include "app/features/tracking/ui/widgets/route_layers.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class MapDateRow;
class MapSheet;
class PobiMap;

class AdminDayRouteScreen : public QWidget, public PushedPageTitleTap, public DesktopWidePage {
  Q_OBJECT
 public:
  struct Args {
    std::optional<QDate> day;
    std::optional<QString> workerId;
    std::optional<QString> workerName;
    bool ownRoute = false;
  };
  AdminDayRouteScreen(pobi::ProviderContainer& providers, Args args, QWidget* parent = nullptr);

  [[nodiscard]] std::optional<QDate> shownDay() const;
  void shiftDay(int step);
  QCoro::Task<void> refresh();
  // Manager mode: the worker's name leads to their board of the shown day.
  [[nodiscard]] std::optional<PobiGlassAppBar::TitleTap> titleTap() override;
  [[nodiscard]] QString title() const;
  // The title row the screen draws itself on the desktop, where its page shows no bar; none elsewhere.
  [[nodiscard]] PobiGlassAppBar* titleRow() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void render();
  void setBody(QWidget* body);
  void syncTitleRow();
  void layoutChrome();
  void openBoard();
  [[nodiscard]] int bodyTop() const;
  pobi::ProviderContainer& providers_;
  Args args_;
  std::optional<QDate> day_;
  std::optional<QDate> today_;
  pobi::WatchScope* watch_;
  QWidget* body_ = nullptr;
  MapDateRow* dateRow_ = nullptr;
  class RouteMap* map_ = nullptr;
  PobiGlassAppBar* titleRow_ = nullptr;
  bool titleShown_ = false;
};

// The map and the day sheet of one shown route: geometry per shift, layers, selection and callout.
class RouteMap : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    WorkerDayRoute route;
    QDate day;
    bool today = false;
    bool ownRoute = false;
    // Today: the pauses of each shift carried over from an earlier day, by shift id.
    QHash<QString, QList<WorkPause>> pauses;
    std::function<QCoro::Task<void>()> refresh;
    std::function<void()> openBoard;
    std::function<void()> openPerson;
    std::function<void()> openOwnHours;
  };
  RouteMap(pobi::ProviderContainer& providers, Inputs inputs, QWidget* parent = nullptr);
  void setInputs(Inputs inputs);

  [[nodiscard]] bool geometryReady() const { return ready_; }
  [[nodiscard]] PobiMap* map() const { return map_; }
  [[nodiscard]] MapSheet* sheet() const { return sheet_; }
  [[nodiscard]] const QList<RoutePoint>& points() const { return points_; }
  [[nodiscard]] const std::optional<RoutePoint>& selected() const { return selected_; }
  [[nodiscard]] double metres() const { return metres_; }
  [[nodiscard]] const QList<GeoPoint>& layerPoints() const { return layerPoints_; }
  // The markers as built, in the order they are drawn.
  [[nodiscard]] const QList<MapMarker>& markers() const { return markers_; }
  void probe(const GeoPoint& position);
  void hover(const GeoPoint& position);
  void pin(const RoutePoint& point);
  void fitEveryone();
  void setPointerOnCallout(bool on) { pointerOnCallout_ = on; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void refreshView();
  void scheduleSync();
  void buildLayers();
  void showMap();
  void applySelection();
  // Hands the map the layers as built, with the selection's ring.
  void showLayers();
  void buildSheet();
  [[nodiscard]] QList<GeometryWork> work() const;
  void select(std::optional<RoutePoint> point);

  pobi::ProviderContainer& providers_;
  Inputs in_;
  std::shared_ptr<RouteGeometryCache> cache_;
  bool syncing_ = false;
  bool ready_ = false;
  std::optional<quint64> layersFor_;
  // The organisation's zone the layers were drawn in: a punch without a zone of its own reads in it.
  QString layersZone_;
  quint64 routeVersion_ = 0;
  QList<MapMarker> markers_;
  QList<MapPolyline> lines_;
  QList<MapDot> dots_;
  QList<GeoPoint> layerPoints_;
  QList<RoutePoint> points_;
  double metres_ = 0;
  double zoom_ = 14;
  std::optional<RoutePoint> selected_;
  bool pinned_ = false;
  bool pointerOnCallout_ = false;
  PobiMap* map_ = nullptr;
  MapSheet* sheet_ = nullptr;
  QWidget* busy_ = nullptr;
  QPointer<QWidget> callout_;
  pobi::Subscription flats_;
};

// Pushes the signed-in worker's own route of that day (today without one); nothing when the place
// has left the view tree.
QCoro::Task<void> openMyRoute(QWidget* place, std::optional<QDate> day = std::nullopt);
// Pushes a manager's view of one worker's day route.
QCoro::Task<void> openWorkerRoute(QWidget* place, QString workerId, QString workerName, QDate day);

}  // namespace app
