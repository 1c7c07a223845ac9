#pragma once
// The managers' live map: who of the organisation is on the clock today and where, and for any earlier
// day who worked and where. A people panel (header, search, filters, one row per person) lies beside
// the map on a desktop and in a sheet over it on a phone. Today refreshes every 15 seconds.
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/tracking/data/day_route.h"
#include "app/features/tracking/data/route_geometry_cache.h"
#include "app/features/tracking/logic/people_filter.h"
#include "app/features/tracking/logic/person_colours.h"
#include "app/features/tracking/ui/widgets/route_layers.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

class GlassSearchField;
class LiveMapBody;
class MapDateRow;

struct OpeningCamera {
  GeoPoint centre;
  double zoom = 14;
  bool operator==(const OpeningCamera&) const = default;
};
// From the routes' clock-in and clock-out positions: one gives zoom 14 there, more the middle of their
// box at zoom 13; none gives none.
[[nodiscard]] std::optional<OpeningCamera> openingCameraOf(const QList<WorkerDayRoute>& routes);

class AdminLiveMapScreen : public QWidget, public DesktopWidePage {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 15'000;
  static constexpr int kGraceMs = 1'000;
  static constexpr int kClearMs = 350;
  // The base key: each member's choice is kept under it, a dot and the member's id.
  static inline const QString kFilterKey = QStringLiteral("live_map_people_filter");

  explicit AdminLiveMapScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  ~AdminLiveMapScreen() override;

  [[nodiscard]] std::optional<QDate> shownDay() const { return shownDay_; }
  [[nodiscard]] MapPeopleFilter people() const { return people_; }
  [[nodiscard]] LiveMapBody* body() const;
  void shiftDay(int step);
  void goToToday();
  QCoro::Task<void> pickDay();
  void setPeople(MapPeopleFilter filter);
  void clearSearch();
  void refreshLive(QDate day);
  QCoro::Task<void> handRefresh(QDate day);

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] std::optional<QString> filterKey() const;
  void render();
  void setDay(QDate day);
  void startGrace(QDate day);
  void layoutTop();
  void setBodyWidget(QWidget* w);

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_;
  QTimer refresh_;
  QTimer grace_;
  QTimer clear_;
  std::optional<QDate> shownDay_;
  std::optional<QDate> today_;
  bool allRoutes_ = true;
  QSet<QString> hidden_;
  MapPeopleFilter people_ = MapPeopleFilter::all;
  bool onClockOnly_ = false;
  QString searchText_;
  bool justCleared_ = false;
  std::optional<QDate> graceDay_;
  bool graceOver_ = false;
  std::optional<bool> desktop_;
  GlassSearchField* search_;
  QWidget* bodyWidget_ = nullptr;
  QPointer<LiveMapBody> mapBody_;
  QWidget* top_ = nullptr;
  pobi::Subscription followToday_;
};

// The map half and the panel of the live map; rebuilt from the screen's inputs.
class LiveMapBody : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QList<WorkerDayRoute> routes;
    int dayCount = 0;
    int groupCount = 0;
    MapPeopleFilter filter = MapPeopleFilter::all;
    bool onClockOnly = false;
    std::function<void(bool)> setOnClockOnly;
    QDate day;
    bool isToday = false;
    QSet<QString> hidden;
    bool allRoutes = true;
    bool loading = false;
    bool grace = false;
    std::optional<OpeningCamera> openingCamera;
    std::function<QCoro::Task<void>()> refresh;
    std::function<void()> goToToday;
    std::function<void()> showEveryone;
    std::function<void(bool)> setAllRoutes;
    std::function<void(QString)> togglePerson;
    std::function<void(WorkerDayRoute)> openDayRoute;
    QWidget* dateRow = nullptr;      // desktop only, taken over
    QWidget* filterPills = nullptr;  // desktop only, taken over
    QPointer<GlassSearchField> search;
    QString searchText;
    std::function<void()> clearSearch;
    bool searchActive = false;
    bool justCleared = false;
    int onClockCount = 0;
    ProfilesById profiles;
  };
  LiveMapBody(pobi::ProviderContainer& providers, bool desktop, QWidget* parent = nullptr);
  // Once replaced, the body draws nothing more: a sync still running finds it retired.
  void retire();
  void setInputs(Inputs inputs);

  [[nodiscard]] bool desktop() const { return desktop_; }
  [[nodiscard]] class PobiMap* map() const { return map_; }
  [[nodiscard]] class MapSheet* sheet() const { return sheet_; }
  [[nodiscard]] const std::optional<RoutePoint>& selected() const { return selected_; }
  [[nodiscard]] const QList<RoutePoint>& hitPoints() const { return hitPoints_; }
  [[nodiscard]] const QList<GeoPoint>& pinPositions() const { return pinPositions_; }
  [[nodiscard]] const QList<MapMarker>& markers() const { return markers_; }
  [[nodiscard]] int layerBuilds() const { return layerBuilds_; }
  [[nodiscard]] bool geometryReady() const { return ready_; }
  void probe(const GeoPoint& position);
  void hover(const GeoPoint& position);
  void select(const RoutePoint& point);
  void fitEveryone(const QList<GeoPoint>& points);
  // The room the camera keeps its people clear of, from each edge of the map: the rows over its top,
  // the sheet, its credit and the floating controls over its foot.
  [[nodiscard]] QMarginsF fitInsets() const;
  void setPointerOnCallout(bool on) { pointerOnCallout_ = on; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void scheduleSync();
  void buildLayers();
  void applyMarkers();
  void buildPanel();
  void checkViewIfDue();
  void ensureMap();
  void syncPaneTitle();
  void apply(std::optional<RoutePoint> point);
  [[nodiscard]] QList<GeometryWork> work() const;
  [[nodiscard]] size_t keyFor() const;
  [[nodiscard]] const WorkerDayRoute* routeFor(const QString& workerId) const;
  [[nodiscard]] QWidget* emptyCard() const;

  pobi::ProviderContainer& providers_;
  bool desktop_;
  Inputs in_;
  bool hasInputs_ = false;
  std::shared_ptr<RouteGeometryCache> cache_ = std::make_shared<RouteGeometryCache>();
  int generation_ = 0;
  double zoom_ = 14;
  bool syncing_ = false;
  bool ready_ = false;
  bool userMoved_ = false;
  bool viewCheckDue_ = false;
  PersonColours colours_;
  std::optional<size_t> key_;
  std::optional<size_t> appliedKey_;
  std::optional<RoutePoint> appliedSelection_;
  int layerBuilds_ = 0;
  std::optional<RoutePoint> selected_;
  bool pinned_ = false;
  bool pointerOnCallout_ = false;
  QList<RoutePoint> hitPoints_;
  QList<MapMarker> markers_;
  QList<MapPolyline> lines_;
  QList<MapDot> dots_;
  QList<GeoPoint> linePoints_;
  QList<GeoPoint> pinPositions_;
  class PobiMap* map_ = nullptr;
  class MapSheet* sheet_ = nullptr;
  QWidget* skeleton_ = nullptr;
  bool retired_ = false;
  QWidget* column_ = nullptr;   // header, search field, controls
  QWidget* headerSlot_ = nullptr;
  QWidget* controlsSlot_ = nullptr;
  QWidget* pane_ = nullptr;     // desktop: the people pane
  QWidget* paneColumn_ = nullptr;
  QWidget* paneTitle_ = nullptr;  // desktop, in a titled pane
  QWidget* card_ = nullptr;
  QWidget* mapCard_ = nullptr;  // desktop: the map's card
  QWidget* controls_ = nullptr;
  QWidget* attribution_ = nullptr;
  QPointer<QWidget> dateRow_;  // handed over by the screen
  QPointer<QWidget> pills_;
  QPointer<QWidget> callout_;
  pobi::Subscription flats_;
};

}  // namespace app
