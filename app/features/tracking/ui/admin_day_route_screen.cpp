/*
 * Shows one person's route on one day as a page: the screen picks the day and the page's body, and
 * the route map draws geometry, callouts and sheet. A change in a watched provider leads back to
 * render, which feeds the map already shown or swaps the body for a spinner, skeleton, empty day
 * or error. Inside the map, refreshView is the main path from new data to the view: geometry sync,
 * layers, map, selection, sheet, where later steps read fields the earlier ones filled. Callbacks
 * that may run after their widget is gone hold a QPointer and check it first.
 */
#include "app/features/tracking/ui/admin_day_route_screen.h"

#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timeclock/logic/punch_distance.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/map_look.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/data/day_route_providers.h"
#include "app/features/tracking/logic/day_worked.h"
#include "app/features/tracking/ui/map_cards.h"
#include "app/features/tracking/ui/map_layers.h"
#include "app/features/tracking/ui/tracking_links.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/features/tracking/ui/widgets/map_sheet.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Centres the map when there is no point to show, as on a day without a shift.
constexpr GeoPoint kFallbackCentre{51.5074, -0.1278};
// The date row floats over the map's top: 8 above it, its 44 and 8 under it.
constexpr double kDateRowReach = 60;

// Decides with the day whether setInputs has the layers rebuilt. A further field of the route that
// the layers come to draw must be compared here too, or a change in it stays off the map.
bool sameRoute(const WorkerDayRoute& a, const WorkerDayRoute& b) {
  return a.workerId == b.workerId && a.name == b.name && a.shifts == b.shifts && a.pings == b.pings;
}

QString hm(const pobi::Instant& at, const std::optional<QString>& zone, const QString& locale) {
  return formatWallPattern(OrgClock::inZone(at, zone), QStringLiteral("HH:mm"), locale);
}

// Works on its own copy. The sheet numbers the shifts by this order, and the stable sort keeps two
// shifts with the same clock-in in their given order.
QList<Shift> byClockIn(QList<Shift> shifts) {
  std::stable_sort(shifts.begin(), shifts.end(), [](const Shift& a, const Shift& b) { return a.clockInAt() < b.clockInAt(); });
  return shifts;
}

// Which days a date row may step to and how it reads.
QString dateText(const AppLocalizations& t, QDate day, bool today) {
  const QString text = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
  return today ? t.clockDateToday(text) : text;
}

// A shift of the day in the sheet: in and out times and places, joined by a rail.
class RouteShiftCard : public QWidget {
 public:
  // The texts arrive finished, so the card formats nothing itself. `zone` is written beside both
  // times, and `open` colours the out dot.
  struct Options {
    QString label;
    bool onMap = false;
    QString duration;
    QString inTime;
    QString inLabel;
    QString outTime;
    QString outLabel;
    QString pointsText;
    std::optional<QString> inAddress;
    std::optional<QString> outAddress;
    std::optional<QString> zone;
    bool open = false;
  };
  // The style callables hold the colours by reference, so `c` has to go on naming an object that
  // outlives them; a local copy would dangle once the constructor returned.
  explicit RouteShiftCard(Options o) : o_(std::move(o)) {
    const AppColorRoles& c = AppTheme::colors();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    const bool onMap = o_.onMap;
    head->addWidget(new StyledText(o_.label, [onMap, &c] { return AppType::style(700, 11, onMap ? c.accent : c.muted); }), 1);
    head->addWidget(new StyledText(o_.duration, [&c] { return AppType::style(600, 14, c.inkText); }));
    col->addLayout(head);
    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    rail_ = new QWidget;
    rail_->setFixedWidth(14);
    body->addWidget(rail_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    // The label takes the stretch, so the time and the zone keep their natural width at the two
    // ends.
    const auto row = [&](const QString& time, const QString& label) {
      auto* r = new QHBoxLayout;
      r->setSpacing(8);
      r->addWidget(new StyledText(time, [&c] { return AppType::style(600, 15, c.inkText); }));
      r->addWidget(new StyledText(label, [&c] { return AppType::style(400, 13, c.muted); }), 1);
      if (o_.zone && !o_.zone->isEmpty())
        r->addWidget(new StyledText(*o_.zone, [&c] { return AppType::style(500, 11, c.faint); }));
      return r;
    };
    const auto place = [&](const QString& text, const QString& key) {
      auto* line = new QWidget;
      line->setObjectName(key);
      auto* l = new QHBoxLayout(line);
      l->setContentsMargins(0, 0, 0, 0);
      l->setSpacing(4);
      l->addWidget(new LumoIcon(LumoGlyph::pin, 13, c.accent));
      auto* tx = new StyledText(text, [&c] { return AppType::style(400, 12, c.softInk); });
      tx->setNoWrap(true);
      l->addWidget(tx, 1);
      return line;
    };
    lines->addLayout(row(o_.inTime, o_.inLabel));
    if (o_.inAddress) lines->addWidget(place(*o_.inAddress, QStringLiteral("route-in-place")));
    auto* points = new StyledText(o_.pointsText, [&c] { return AppType::style(400, 12, c.faint); });
    points->setObjectName(QStringLiteral("route-points"));
    lines->addWidget(points);
    lines->addLayout(row(o_.outTime, o_.outLabel));
    if (o_.outAddress) lines->addWidget(place(*o_.outAddress, QStringLiteral("route-out-place")));
    body->addLayout(lines, 1);
    col->addLayout(body);
    // Keys for the two dots the card paints on its rail.
    dotIn_ = new QWidget(rail_);
    dotIn_->setObjectName(QStringLiteral("route-dot-in"));
    // 4 plus half of 10 is 9, the depth at which paintEvent draws the in dot, so the key sits over
    // the painted dot.
    dotIn_->setGeometry(2, 4, 10, 10);
    dotOut_ = new QWidget(rail_);
    dotOut_->setObjectName(QStringLiteral("route-dot-out"));
    dotOut_->setGeometry(2, 4, 10, 10);
  }

 protected:
  // Keeps the out key over the dot painted 9 above the rail's bottom: in a rail 100 high it starts
  // at 86 and its middle is at 91. A very short rail holds it at 4.
  void resizeEvent(QResizeEvent*) override { dotOut_->move(2, std::max(4, rail_->height() - 14)); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    // The inset of 1 leaves room for the outer half of the border, 0.75 of a 1.5 pen, which the
    // widget's edge would otherwise cut off.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(o_.onMap ? QPen(c.accent, 1.5) : QPen(c.hairline, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 14, 14);
    // The rail: an in dot, an accent line, an out dot.
    const QRect rail = rail_->geometry();
    // The rail's layout belongs to the card, so the rail is the card's direct child and its
    // geometry is already in the painter's coordinates.
    const double x = rail.center().x() + 0.5;
    const double top = rail.top() + 9;
    const double bottom = rail.bottom() - 9;
    p.setPen(QPen(c.accent, 2));
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.setPen(QPen(c.inkText, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, top), 5, 5);
    p.setPen(Qt::NoPen);
    // While the shift runs the lower dot is in the accent colour; after the clock-out it is in
    // ink.
    p.setBrush(o_.open ? c.accent : c.inkText);
    p.drawEllipse(QPointF(x, bottom), 5.5, 5.5);
  }

 private:
  Options o_;
  QWidget* rail_;
  QWidget* dotIn_;
  QWidget* dotOut_;
};

// A shift clocked in and out within one minute: one compact line.
class RouteNoTimeCard : public QWidget {
 public:
  RouteNoTimeCard(const QString& label, const QString& duration, const QString& time, const QString& inAndOut,
                  std::optional<QString> place) {
    const AppColorRoles& c = AppTheme::colors();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->addWidget(new StyledText(label, [&c] { return AppType::style(700, 11, c.muted); }), 1);
    head->addWidget(new StyledText(duration, [&c] { return AppType::style(600, 14, c.inkText); }));
    col->addLayout(head);
    auto* r = new QHBoxLayout;
    r->setSpacing(8);
    r->addWidget(new StyledText(time, [&c] { return AppType::style(600, 15, c.inkText); }));
    r->addWidget(new StyledText(inAndOut, [&c] { return AppType::style(400, 13, c.muted); }), 1);
    col->addLayout(r);
    if (place) {
      auto* pl = new StyledText(*place, [&c] { return AppType::style(400, 12, c.softInk); });
      pl->setObjectName(QStringLiteral("route-in-place"));
      pl->setNoWrap(true);
      col->addWidget(pl);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
  }
};

// The camera that shows every point inside the view less the insets (`right` as `left` when not
// given), at most `maxZoom`.
MapCamera fitWithInsets(const QList<GeoPoint>& points, const QSizeF& view, double left, double top, double bottom,
                        double maxZoom, std::optional<double> right = std::nullopt) {
  const double r = right.value_or(left);
  // The floor of 40 keeps the inner box positive when the insets take up more than the view has.
  const QSizeF inner(std::max(40.0, view.width() - left - r), std::max(40.0, view.height() - top - bottom));
  std::optional<MapCamera> cam = fitCamera(points, inner, 0);
  // Without a fitted camera the last point is centred as it is, with no shift for the insets.
  if (!cam) return MapCamera{points.isEmpty() ? kFallbackCentre : points.last(), 15};
  // The cap must come before the shift below, since world pixels hold for one zoom only. Zooming
  // out further still shows every point.
  cam->zoom = std::min(cam->zoom, maxZoom);
  // The fitted box's centre lies at the middle of the inner rect; move the map's centre to match.
  const double shiftX = view.width() / 2 - (left + inner.width() / 2);
  // In a view 800 high with 110 above and 360 below, the inner box is 330 high and its middle lies
  // at 275. The shift is 400 - 275 = 125: the map's centre moves 125 pixels south, which lifts the
  // points by as much.
  const double shiftY = view.height() / 2 - (top + inner.height() / 2);
  const QPointF world = worldPixel(cam->center, cam->zoom) + QPointF(shiftX, shiftY);
  cam->center = geoOfWorldPixel(world, cam->zoom);
  return *cam;
}

// Takes the callback by value, so the coroutine keeps its own copy while it waits, whatever
// becomes of the caller's. An empty callback ends it at once.
QCoro::Task<void> runRefresh(std::function<QCoro::Task<void>()> refresh) {
  if (!refresh) co_return;
  auto running = refresh();
  co_await std::move(running);
}

// The sheet's width on a desktop; none on a phone, where it takes the map's width.
std::optional<int> sheetWidthAt(const QWidget* place) {
  if (!pobi::Desktop::of(place)) return std::nullopt;
  return MapLook::kDesktopSheetWidth;
}

// A day without a shift: an empty map under the sheet, with a refresh.
class NoShiftThatDay : public QWidget {
 public:
  // `refresh` must be set, because the card's button calls it unchecked. A QCoro task starts when
  // called, so dropping the returned one lets the refresh run on by itself.
  NoShiftThatDay(bool today, std::function<QCoro::Task<void>()> refresh) {
    setObjectName(QStringLiteral("route-no-shift"));
    const AppLocalizations& t = uiTexts(this);
    map_ = new PobiMap({.center = kFallbackCentre, .zoom = 11, .fitPadding = 56}, std::nullopt, this);
    sheet_ = new MapSheet(this, nullptr, map_->attribution());
    MapSheet* sheet = sheet_;
    auto* header = new MapSheetHeader(t.durationShortMinutes(0), today ? t.routeWorkedToday() : t.routeWorkedThatDay(),
                                      std::nullopt, nullptr);
    auto* card = new MapEmptyCard(LumoGlyph::calendar, t.routeNoShift(), QString(), t.commonRefresh(),
                                  [refresh] { [[maybe_unused]] auto running = refresh(); },
                                  QStringLiteral("route-empty-refresh"));
    sheet->setContent(header, card);
  }

 protected:
  // The width cap is asked for again on each resize, as it depends on where the widget stands.
  void resizeEvent(QResizeEvent*) override {
    map_->setGeometry(rect());
    sheet_->setMaxWidth(sheetWidthAt(this));
  }

 private:
  PobiMap* map_;
  MapSheet* sheet_;
};

}  // namespace

// --------------------------------------------------------------------------------------------------

namespace {

// The screen may have gone before the button is pressed; then there is nothing to refresh and the
// task ends.
QCoro::Task<void> refreshScreen(QPointer<AdminDayRouteScreen> self) {
  if (!self) co_return;
  auto running = self->refresh();
  co_await std::move(running);
}

}  // namespace

AdminDayRouteScreen::AdminDayRouteScreen(pobi::ProviderContainer& providers, Args args, QWidget* parent)
    : QWidget(parent), providers_(providers), args_(std::move(args)) {
  setObjectName(QStringLiteral("day-route"));
  // Without a day in the arguments day_ stays empty, which means the screen follows the
  // organisation's today.
  if (args_.day) day_ = QDate(args_.day->year(), args_.day->month(), args_.day->day());
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // render reads through watch_, so the first build can only run after the assignment above.
  watch_->rebuildNow();
}

// A chosen day wins over today. The result is none until today's date has loaded for the first
// time, and callers must allow for that.
std::optional<QDate> AdminDayRouteScreen::shownDay() const { return day_ ? day_ : today_; }

QString AdminDayRouteScreen::title() const {
  return args_.ownRoute ? uiTexts(this).routeMyTitle() : args_.workerName.value_or(uiTexts(this).routeMyTitle());
}

// The title leads to the board only on another person's route with a known id; otherwise it is
// plain text.
std::optional<PobiGlassAppBar::TitleTap> AdminDayRouteScreen::titleTap() {
  if (args_.ownRoute || !args_.workerId) return std::nullopt;
  QPointer<AdminDayRouteScreen> self = this;
  return PobiGlassAppBar::TitleTap{QStringLiteral("route-title"), [self] {
                                     if (self) self->openBoard();
                                   }};
}

// Does nothing while the day is unknown, without a worker, or when no maker for the board screen
// has been set.
void AdminDayRouteScreen::openBoard() {
  const auto day = shownDay();
  if (!day || !args_.workerId || !dayBoardScreenMaker()) return;
  QWidget* screen = dayBoardScreenMaker()(providers_, *day, *args_.workerId);
  [[maybe_unused]] auto pushing = pushPage(this, screen, &AppLocalizations::tileBoard);
}

PobiGlassAppBar* AdminDayRouteScreen::titleRow() const { return titleShown_ ? titleRow_ : nullptr; }

// titleShown_ is set only once the row exists, so the row is not checked here. Rounding up keeps
// the body from covering a fraction of the row.
int AdminDayRouteScreen::bodyTop() const { return titleShown_ ? int(std::ceil(titleRow_->preferredHeight())) : 0; }

void AdminDayRouteScreen::syncTitleRow() {
  // A pushed page hides its bar on the desktop and marks its pane title once shown: the screen then
  // draws the title row itself.
  const QWidget* mark = pobi::Desktop::of(this) ? PaneTitle::maybeOf(this) : nullptr;
  // The row is made the first time it is needed and afterwards only shown or hidden, so its title
  // and tap are fixed at that moment.
  if (mark && !titleRow_) {
    PobiGlassAppBar::Options options;
    options.title = [this](const AppLocalizations&) { return title(); };
    options.titleTap = titleTap();
    titleRow_ = new PobiGlassAppBar(options, this);
    titleRow_->setObjectName(QStringLiteral("pane-title-row"));
  }
  const bool show = mark != nullptr;
  // Returns on no change, which also guards the lines below: getting past it means the row was
  // made just now or on an earlier call. titleShown_ has to be set before layoutChrome, which
  // reads it through bodyTop.
  if (show == titleShown_) return;
  titleShown_ = show;
  titleRow_->setVisible(show);
  layoutChrome();
}

void AdminDayRouteScreen::showEvent(QShowEvent*) {
  syncTitleRow();
  QPointer<AdminDayRouteScreen> self = this;
  // The pane's mark may come only after this event, so the check runs again on the next turn of
  // the event loop.
  QTimer::singleShot(0, this, [self] {
    if (self) self->syncTitleRow();
  });
}

// A step always stores a day, even when it lands on today: after one back and one forward the
// screen stays on that date past midnight. The limit at today is kept by the date row's canGoNext,
// not here.
void AdminDayRouteScreen::shiftDay(int step) {
  const auto shown = shownDay();
  if (!shown) return;
  day_ = shown->addDays(step);
  watch_->rebuildNow();
}

// Drops the cached data of the shown day and waits for the new read. The day is copied first and
// nothing of the screen is used after an await, so the page may close while the read runs. On a
// worker's route a failed read passes on to whoever awaits the task.
QCoro::Task<void> AdminDayRouteScreen::refresh() {
  const auto shown = shownDay();
  if (!shown) co_return;
  const QDate day = *shown;
  pobi::ProviderContainer& c = providers_;
  c.invalidate(orgRunningShiftsProvider);
  if (args_.ownRoute) {
    c.invalidate(myDayRouteProvider(day));
    // A failed read ends quietly here; render watches the same provider and has a branch for its
    // error.
    try {
      auto reading = c.future(myDayRouteProvider(day));
      co_await std::move(reading);
    } catch (...) {
    }
    co_return;
  }
  c.read(dayPingsProvider(day))->clear();
  c.invalidate(orgTodayShiftsProvider(day));
  auto reading = c.future(orgTodayShiftsProvider(day));
  co_await std::move(reading);
}

// Takes over the new body as a child and retires the old one. The body already shown may be passed
// again and is left alone.
void AdminDayRouteScreen::setBody(QWidget* body) {
  if (body == body_) return;
  if (body_) {
    // Keeps the rule that map_ is null or the current body; otherwise it would point at a deleted
    // map.
    if (body_ == map_) map_ = nullptr;
    body_->hide();
    // Deleted later, not now, because the call can come from a button inside the old body, such as
    // a refresh.
    body_->deleteLater();
  }
  body_ = body;
  body_->setParent(this);
  body_->setGeometry(rect().adjusted(0, bodyTop(), 0, 0));
  body_->show();
  // The new body is the youngest child and would otherwise cover the date row.
  if (dateRow_) dateRow_->raise();
}

// The event must stay unread: render calls this with null. syncTitleRow lays out again only when
// the title row appears or goes, so the two don't loop.
void AdminDayRouteScreen::resizeEvent(QResizeEvent*) {
  layoutChrome();
  syncTitleRow();
}

void AdminDayRouteScreen::layoutChrome() {
  const int top = bodyTop();
  if (titleRow_) titleRow_->setGeometry(0, 0, width(), top);
  if (body_) body_->setGeometry(rect().adjusted(0, top, 0, 0));
  if (dateRow_) {
    const int w = width() - 28;
    // A row that reports no height yet gets 44. Width less 28 leaves 14 free on either side.
    dateRow_->setGeometry(14, top + 8, w, dateRow_->sizeHint().height() > 0 ? dateRow_->sizeHint().height() : 44);
  }
}

// Runs again on any change of a watched provider and after each day step. It makes a new date row
// every time a day is known, but keeps the route map when one is already the body, so the map's
// camera lasts through an update.
void AdminDayRouteScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto todayValue = watch_->watch(orgTodayProvider);
  // A reload without a value leaves the last known today in place, so the page doesn't fall back
  // to the spinner.
  if (todayValue.hasValue()) today_ = todayValue.value();
  const auto shown = shownDay();
  if (!shown) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->addWidget(new BusySpinner(28, AppTheme::colors().accent, AppTheme::colors().hairline), 0, Qt::AlignCenter);
    setBody(box);
    return;
  }
  const QDate day = *shown;
  // While today is unknown a given day still shows, but not as today and without a step forward.
  const bool isToday = today_ && *today_ == day;
  const bool canNext = today_ && day < *today_;
  pobi::AsyncValue<std::optional<WorkerDayRoute>> route =
      args_.ownRoute ? watch_->watch(myDayRouteProvider(day))
                     : watch_->watch(workerDayRouteProvider(WorkerDayKey{day, args_.workerId.value_or(QString())}));

  // This can run inside the old row's own button, through shiftDay and rebuildNow. Deleting the
  // row at once would destroy the widget whose handler is still running, so it is hidden and
  // deleted later.
  if (dateRow_) {
    dateRow_->hide();
    dateRow_->deleteLater();
  }
  dateRow_ = new MapDateRow({.dateText = dateText(t, day, isToday),
                             .live = false,
                             .canGoNext = bool(canNext),
                             .onPrevious = [this] { shiftDay(-1); },
                             .onNext = [this] { shiftDay(1); }},
                            this);
  dateRow_->show();

  QPointer<AdminDayRouteScreen> self = this;
  std::function<QCoro::Task<void>()> refreshAction = [self] { return refreshScreen(self); };
  // Asked before the error, so a route that is still held when an error comes along stays on the
  // page.
  if (route.hasValue()) {
    const std::optional<WorkerDayRoute>& value = route.value();
    // Today's head counts a shift carried over from an earlier day from midnight, less its pauses
    // since: the route waits for them the first time.
    QHash<QString, QList<WorkPause>> pauses;
    bool pausesLoading = false;
    if (value && isToday)
      for (const Shift& s : value->shifts) {
        // Only shifts carried over need their pauses here; for the others workedOnDay takes the
        // shift's whole active time.
        if (!begunBeforeDay(s, day)) continue;
        const auto rows = watch_->watch(workPausesProvider(PausedWork{s.id(), PauseTarget::shift}));
        // A failed read doesn't hold up the route: the shift gets no entry, and its finished
        // pauses then stay in the worked time.
        if (const QList<WorkPause>* list = rows.valueOrNull()) pauses.insert(s.id(), *list);
        else if (!rows.hasError()) pausesLoading = true;
      }
    if (!value || value->shifts.isEmpty()) {
      setBody(new NoShiftThatDay(isToday, refreshAction));
    } else if (pausesLoading) {
      // A map that is already up stays while pauses load; the skeleton stands in only when there
      // is none.
      if (!map_ || body_ != map_) setBody(new SkeletonMapScreen);
    } else {
      RouteMap::Inputs in{.route = *value,
                          .day = day,
                          .today = isToday,
                          .ownRoute = args_.ownRoute,
                          .pauses = std::move(pauses),
                          .refresh = refreshAction};
      if (!args_.ownRoute && args_.workerId) {
        const QString worker = *args_.workerId;
        in.openBoard = [self] {
          if (self) self->openBoard();
        };
        in.openPerson = [self, worker] {
          if (!self) return;
          [[maybe_unused]] auto opening = openPersonProfile(self, self->providers_, worker);
        };
      } else {
        // On the person's own route the callout opens their hours; openBoard and openPerson stay
        // empty.
        in.openOwnHours = [self, day] {
          if (!self || !ownTimesheetScreenMaker()) return;
          QWidget* screen = ownTimesheetScreenMaker()(self->providers_, day);
          [[maybe_unused]] auto pushing = pushPage(self, screen, &AppLocalizations::workerTitleMyHours);
        };
      }
      // Feeding the present map keeps its camera, its geometry cache and, on the same day, the
      // selected point. A new one would start over with the busy spinner.
      if (map_ && body_ == map_) {
        map_->setInputs(std::move(in));
      } else {
        map_ = new RouteMap(providers_, std::move(in));
        setBody(map_);
      }
    }
  } else if (route.hasError()) {
    setBody(new AppErrorState(t.routeDayLoadFailed(), [self] {
      if (self) [[maybe_unused]] auto r = self->refresh();
    }, route.error()));
  } else {
    setBody(new SkeletonMapScreen);
  }
  // The new date row has no geometry until this runs, and without a change of size Qt sends no
  // resize event of its own.
  resizeEvent(nullptr);
  dateRow_->raise();
}

// --------------------------------------------------------------------------------------------------

RouteMap::RouteMap(pobi::ProviderContainer& providers, Inputs inputs, QWidget* parent)
    : QWidget(parent), providers_(providers), in_(std::move(inputs)), cache_(std::make_shared<RouteGeometryCache>()) {
  setObjectName(QStringLiteral("route-map"));
  busy_ = new QWidget(this);
  auto* l = new QVBoxLayout(busy_);
  l->addWidget(new BusySpinner(28, AppTheme::colors().accent, AppTheme::colors().hairline), 0, Qt::AlignCenter);
  // The flat pins are read when the layers are shown, so a change in the flats only needs them
  // shown again. Before the map exists there is nothing to do.
  flats_ = providers_.listen(flatsProvider, [this] {
    if (map_) applySelection();
  });
  // Put off to the next turn of the loop: by then setBody has given the widget the parent and size
  // that the map and the sheet's width depend on.
  QTimer::singleShot(0, this, [this] { refreshView(); });
}

void RouteMap::setInputs(Inputs inputs) {
  // The tags are drawn for the shown day too: a shift begun on another day names its weekday.
  const bool changed = inputs.day != in_.day || !sameRoute(inputs.route, in_.route);
  // A point picked on one day is none of another's: its callout goes with the day.
  if (inputs.day != in_.day) {
    selected_.reset();
    pinned_ = false;
    pointerOnCallout_ = false;
  }
  // Replaced only after the comparisons above, which need the old inputs.
  in_ = std::move(inputs);
  // A new version makes layersFor_ stale, and refreshView then rebuilds the layers. Without it
  // just the sheet is built again, as for new pauses.
  if (changed) ++routeVersion_;
  refreshView();
}

// Pairs each drawable shift with its pings, an empty list when there are none. Both the check for
// stale geometry and the sync itself use this list, so they judge the same work.
QList<GeometryWork> RouteMap::work() const {
  QList<GeometryWork> out;
  for (const Shift& s : drawableShifts(in_.route.shifts)) out << GeometryWork{in_.route.pings.value(s.id()), s};
  return out;
}

void RouteMap::resizeEvent(QResizeEvent*) {
  busy_->setGeometry(rect());
  if (map_) map_->setGeometry(rect());
  if (sheet_) sheet_->setMaxWidth(sheetWidthAt(this));
}

void RouteMap::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The punch tags say "In" and "Out" in the new words: the layers are built again.
  if (e->type() != QEvent::LanguageChange || !layersFor_) return;
  layersFor_.reset();
  refreshView();
}

// Brings the view up to the current inputs, in a fixed order. buildLayers goes before showMap,
// which centres on layerPoints_; showMap goes before buildSheet, which fills the sheet made there
// and reads metres_ and layerPoints_. Stale geometry only schedules a sync, which comes back here
// when it has changed something.
void RouteMap::refreshView() {
  const QList<GeometryWork> list = work();
  if (cache_->needsSync(list)) scheduleSync();
  // Only the first sync is waited for; later ones run behind the map as it stands. A day with no
  // drawable shift has no geometry to wait for and goes straight on.
  if (!ready_ && !list.isEmpty()) {
    busy_->show();
    busy_->raise();
    return;
  }
  busy_->hide();
  // The layers carry times in words, so another organisation time zone makes them stale even when
  // the route is the same.
  if (layersFor_ && layersZone_ != OrgClock::timezone()) layersFor_.reset();
  // The map is handed new layers only when the route changed (selection and zoom hand their own).
  const bool fresh = layersFor_ != routeVersion_ || !map_;
  // buildLayers sets layersFor_ and showMap sets map_, so `fresh` had to be taken before both.
  if (layersFor_ != routeVersion_) buildLayers();
  showMap();
  if (fresh) applySelection();
  buildSheet();
}

// Lets one sync run at a time. Inputs that arrive before it starts are still included, since
// work() is called when the timer fires; ones that arrive later are caught by needsSync in a
// following refreshView.
void RouteMap::scheduleSync() {
  if (syncing_) return;
  syncing_ = true;
  QPointer<RouteMap> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // This coroutine captures nothing on purpose: captures live in the lambda object, which is
    // gone after the call, while parameters are kept in the coroutine's own frame.
    [](QPointer<RouteMap> self) -> QCoro::Task<void> {
      // A shared copy keeps the cache alive if the map is closed during the sync.
      std::shared_ptr<RouteGeometryCache> cache = self->cache_;
      bool changed = false;
      try {
        auto syncing = cache->sync(self->work());
        changed = co_await std::move(syncing);
      } catch (...) {
        // The flag has to be cleared on failure too, or no later refreshView could start a sync
        // again.
        if (self) self->syncing_ = false;
        co_return;
      }
      // The map may have been deleted during the await, so it is checked again before it is
      // touched.
      if (!self) co_return;
      self->syncing_ = false;
      // The first sync must go on even when it changed nothing, because ready_ is what takes the
      // spinner away.
      if (changed || !self->ready_) {
        self->ready_ = true;
        // The geometry changed under the same route version, so the version alone would not show
        // that the layers are stale.
        self->layersFor_.reset();
        self->refreshView();
      }
    }(self);
  });
}

// Rebuilds the marker, line and dot lists from the cached geometry, along with the points the
// camera fits and those a pointer can pick. It hands nothing to the map: a caller follows with
// applySelection or showLayers. Everything is cleared first, since the function also runs on zoom
// steps and would otherwise add the route twice.
void RouteMap::buildLayers() {
  layersFor_ = routeVersion_;
  layersZone_ = OrgClock::timezone();
  const AppLocalizations& t = uiTexts(this);
  const AppColorRoles& c = AppTheme::colors();
  markers_.clear();
  lines_.clear();
  dots_.clear();
  // layerPoints_ is what the camera has to show; points_ is what a tap or hover can find, with
  // time and address.
  layerPoints_.clear();
  points_.clear();
  metres_ = 0;
  QList<MapMarker> arrows;
  QList<PunchTag> tags;
  struct Last {
    GeoPoint at;
    std::optional<QString> zone;
    pobi::Instant when;
  };
  std::optional<Last> last;
  // On equal times the later call wins. Pings are offered before the punches of their shift, so a
  // clock-out at the moment of the last ping takes the pin.
  const auto consider = [&last](const GeoPoint& at, const std::optional<QString>& zone, const pobi::Instant& when) {
    if (!last || !(when < last->when)) last = Last{at, zone, when};
  };
  const WorkerDayRoute& route = in_.route;
  for (const Shift& s : drawableShifts(route.shifts)) {
    const ShiftGeometry g = cache_->of(s.id());
    for (const RoutePosition& p : g.positions) layerPoints_ << GeoPoint{p.lat, p.lng};
    lines_ << routePolylines(g.positions);
    arrows << arrowMarkers(g.arrows, c.accent, Qt::white, 20);
    for (const LocationPing& ping : thinEvenly(g.pings))
      dots_ << MapDot{GeoPoint{ping.lat(), ping.lng()}, 3.5, Qt::white, c.accent, 2};
    // Measured shift by shift, so the way between one shift's end and the next one's start isn't
    // counted as travelled.
    metres_ += routeMetres(g.pings);
    // Every ping can be picked, even one that thinEvenly left without a dot.
    for (const LocationPing& ping : g.pings) {
      points_ << RoutePoint{GeoPoint{ping.lat(), ping.lng()}, ping.recordedAt(), s.tz(), route.name, std::nullopt,
                            RoutePointKind::ping, route.workerId};
      consider(GeoPoint{ping.lat(), ping.lng()}, s.tz(), ping.recordedAt());
    }
    // Adds a punch as a point, a tag and a candidate for the pin, or nothing when a coordinate is
    // missing. Call it with true only once the shift has a clock-out, whose time is read
    // unchecked.
    const auto punch = [&](bool out) {
      const auto lat = out ? s.clockOutLat() : s.clockInLat();
      const auto lng = out ? s.clockOutLng() : s.clockInLng();
      if (!lat || !lng) return;
      const pobi::Instant at = out ? *s.clockOutAt() : s.clockInAt();
      const GeoPoint where{*lat, *lng};
      layerPoints_ << where;
      RoutePoint point{where, at, s.tz(), route.name, out ? s.clockOutAddress() : s.clockInAddress(),
                       out ? RoutePointKind::clockOut : RoutePointKind::clockIn, route.workerId};
      points_ << point;
      consider(where, s.tz(), at);
      tags << punchTagOf(t, point, out, in_.day);
    };
    punch(false);
    if (s.clockOutAt()) punch(true);
  }
  // On the clock the pin stands at the latest ping even when a punch is newer. With no ping the
  // newest punch keeps it.
  if (route.isOnTheClock()) {
    if (const auto latest = route.latestPing()) {
      const std::optional<QString> zone = route.shifts.isEmpty() ? std::nullopt : route.shifts.last().tz();
      last = Last{GeoPoint{latest->lat(), latest->lng()}, zone, latest->recordedAt()};
    }
  }
  markers_ << arrows;
  QPointer<RouteMap> self = this;
  std::optional<PunchTag> merged;
  if (last) {
    // A punch tag at the pin's own place is written on the pin, and its address goes into the
    // pin's callout.
    merged = takeTagAtPin(tags, last->at);
    PersonPinMarker pin{InitialsAvatar::initialsOf(route.name), std::nullopt, false, false, false, std::nullopt};
    std::optional<QString> detail;
    if (merged) {
      pin.tagLabel = merged->label;
      pin.tagIsClockOut = merged->isOut;
      detail = merged->point.detail;
    }
    MapMarker m = pin.at(last->at);
    m.key = QStringLiteral("route-person-pin");
    // Tapping the pin selects a point of kind ping, even where the place came from a punch.
    const RoutePoint lastPoint{last->at, last->when, last->zone, route.name, detail, RoutePointKind::ping, route.workerId};
    m.onTap = [self, lastPoint] {
      if (self) self->pin(lastPoint);
    };
    markers_ << m;
  }
  // The tags over the pin; they are laid out clear of its initials.
  markers_ << punchTagMarkers(
      tags, zoom_, [self](const RoutePoint& point) { if (self) self->pin(point); },
      last ? std::optional(last->at) : std::nullopt, merged ? std::optional(merged->label) : std::nullopt);
}

// Makes the map, its controls and the sheet once; later calls return at once, so the camera stays
// where the user left it. buildLayers must have filled layerPoints_ before.
void RouteMap::showMap() {
  if (map_) return;
  const bool any = !layerPoints_.isEmpty();
  PobiMap::Options o{.center = any ? layerPoints_.last() : kFallbackCentre, .zoom = any ? 15.0 : 11.0};
  map_ = new PobiMap(o, std::nullopt, this);
  map_->setObjectName(QStringLiteral("route-pobi-map"));
  map_->setGeometry(rect());
  map_->show();
  QPointer<RouteMap> self = this;
  map_->onTap = [self](GeoPoint at) {
    if (self) self->probe(at);
  };
  map_->onHover = [self](GeoPoint at) {
    if (self) self->hover(at);
  };
  map_->onZoom = [self](double z) {
    if (!self) return;
    // From 15.2 to 15.7 nothing is redrawn. From 15.7 to 16.1 the layers are built and shown
    // again. From 13.8 to 14.1 they are built too, but go out through applySelection, which also
    // renews the callout.
    const bool crossed = (z >= 14) != (self->zoom_ >= 14);
    // The punch tags are laid out for one whole zoom; layers waiting for a new route are left to it.
    const bool wholeStep = std::floor(z) != std::floor(self->zoom_) && self->layersFor_ == self->routeVersion_;
    // Stored before the rebuild, because the tags and the flat pins are laid out for zoom_.
    self->zoom_ = z;
    if (wholeStep) self->buildLayers();
    if (crossed) {
      self->applySelection();
    } else if (wholeStep) {
      self->showLayers();
    }
  };
  // If the route map is gone the controls pass on an empty callback, which runRefresh ends at
  // once.
  auto* controls = new MapControls(
      [self] { return runRefresh(self ? self->in_.refresh : std::function<QCoro::Task<void>()>()); },
      [self] {
        if (self) self->fitEveryone();
      });
  sheet_ = new MapSheet(this, controls, map_->attribution());
  map_->keepMarkersOutOf(sheet_->attributionLabel());
  sheet_->setMaxWidth(sheetWidthAt(this));
  // Fitting waits for the next turn of the loop, when the layout has settled. A single point needs
  // no fit, as the map already opens centred on it.
  if (layerPoints_.size() >= 2) QTimer::singleShot(0, this, [self] {
      if (self) self->fitEveryone();
    });
}

// Moves the camera so that the whole route shows beside or above the sheet; without points it
// leaves the camera alone.
void RouteMap::fitEveryone() {
  if (!map_ || layerPoints_.isEmpty()) return;
  // One point spans no box to fit, so it gets a fixed zoom of 15.
  if (layerPoints_.size() == 1) {
    map_->moveTo(MapCamera{layerPoints_.first(), 15});
    return;
  }
  const double h = map_->height() > 0 ? map_->height() : 600;
  const double w = map_->width() > 0 ? map_->width() : 400;
  // Clear of the sheet: under the route on a phone, beside it on a desktop.
  if (const std::optional<int> side = sheetWidthAt(this)) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The sheet's width, 24 and the same 56 kept free on the other side. Right to left the two
    // insets change places.
    const double start = *side + 24 + 56;
    map_->moveTo(fitWithInsets(layerPoints_, QSizeF(w, h), rtl ? 56 : start, 110, 56, 16, rtl ? start : 56));
    return;
  }
  // A map 800 high gets 800 * 0.42 + 24 = 360 below and 110 above, so 330 remain for the route.
  map_->moveTo(fitWithInsets(layerPoints_, QSizeF(w, h), 56, 110, h * 0.42 + 24, 16));
}

// Returns when nothing changes; otherwise the callout would be made anew for the same point.
void RouteMap::select(std::optional<RoutePoint> point) {
  if (point == selected_) return;
  selected_ = std::move(point);
  applySelection();
}

// A tap near a point selects and pins it; a tap elsewhere clears both. The pointer flag is reset
// because the callout may go away under the pointer, and a flag left on would keep hover blocked.
void RouteMap::probe(const GeoPoint& position) {
  pointerOnCallout_ = false;
  const auto near = nearestPoint(points_, position, map_ ? map_->camera().zoom : zoom_);
  pinned_ = near.has_value();
  select(near);
}

// Selects the point under the pointer without pinning it, so moving off it closes the callout. A
// pinned point, or a pointer resting on the callout itself, holds the selection; that lets the
// user reach the card's buttons.
void RouteMap::hover(const GeoPoint& position) {
  if (pinned_ || pointerOnCallout_) return;
  const auto near = nearestPoint(points_, position, map_ ? map_->camera().zoom : zoom_);
  // The same place and time count as the same point, so small moves don't rebuild the callout.
  if (near && selected_ && near->position == selected_->position && near->at == selected_->at) return;
  pointerOnCallout_ = false;
  select(near);
}

// pinned_ is set even when select returns early, so tapping a point that hover has already
// selected makes its callout stay.
void RouteMap::pin(const RoutePoint& point) {
  pinned_ = true;
  select(point);
}

// Replaces the callout by one for the selected point, or just removes it, then shows the layers
// with the matching ring. Safe to repeat with the same selection, which is how new route data or
// flats reach an open callout.
void RouteMap::applySelection() {
  if (!map_) return;
  if (callout_) callout_->deleteLater();
  if (selected_) {
    // Read once, not watched: while the profiles are missing the callout is made without one.
    const auto profiles = providers_.read(orgProfilesProvider);
    std::optional<Profile> profile;
    if (profiles.hasValue())
      if (const Profile* p = profiles.value().find(in_.route.workerId)) profile = *p;
    QPointer<RouteMap> self = this;
    auto* region = new WorkerCalloutRegion({.point = *selected_,
                                            .route = in_.route,
                                            .profile = profile,
                                            .now = pobi::Instant::now(),
                                            .onOpen = in_.ownRoute ? in_.openOwnHours : in_.openBoard,
                                            .onPerson = in_.ownRoute ? std::function<void()>() : in_.openPerson},
                                           [self](bool on) {
                                             if (self) self->setPointerOnCallout(on);
                                           },
                                           this);
    // A card that would stand under the date row over the map's top points up from below its point.
    QPointer<WorkerCalloutRegion> placed = region;
    new MapAnchoredView(map_, region, selected_->position, WorkerCalloutRegion::kLift, kDateRowReach,
                        [placed](bool below, double x) { if (placed) placed->placed(below, x); });
    region->show();
    callout_ = region;
  }
  // Showing the layers comes before the raising: the sheet has to lie over the map, and the
  // callout over the sheet.
  showLayers();
  if (sheet_) sheet_->raise();
  if (callout_) callout_->raise();
}

// Hands the map the lists as buildLayers left them, with the ring and the flat pins worked out
// anew. A change of selection or flats therefore needs no rebuild of the layers.
void RouteMap::showLayers() {
  if (!map_) return;
  std::optional<MapDot> ring;
  if (selected_) {
    QColor fill = AppTheme::colors().accent;
    fill.setAlphaF(0.25);
    ring = MapDot{selected_->position, 7, fill, AppTheme::colors().accent, 2};
  }
  showMapLayers(map_, flatPins(providers_, this, zoom_), markers_, lines_, dots_, ring);
}

// Writes the sheet from the inputs and from what buildLayers summed up: the head with worked time,
// counts and status, then a card for each shift. It starts from scratch each time and replaces the
// whole content.
void RouteMap::buildSheet() {
  if (!sheet_) return;
  const AppLocalizations& t = uiTexts(this);
  const QString locale = t.localeName();
  const WorkerDayRoute& route = in_.route;
  const QList<Shift> sorted = byClockIn(route.shifts);
  const QList<Shift> drawable = drawableShifts(sorted);
  // The shift marked as on the map is the last drawable one by clock-in; with none drawable the id
  // stays empty.
  const QString onMapId = drawable.isEmpty() ? QString() : drawable.last().id();
  const pobi::Instant now = pobi::Instant::nowOn(providers_.clock());
  // Today a shift carried over from an earlier day counts what it worked since midnight.
  const std::chrono::microseconds worked = workedOnDay(sorted, in_.day, in_.today, now, in_.pauses);
  // Counts the pings of all the day's shifts, also of those the map doesn't draw.
  qsizetype pings = 0;
  std::optional<pobi::Instant> lastOut;
  for (const Shift& s : sorted) {
    pings += route.pings.value(s.id()).size();
    if (s.clockOutAt() && (!lastOut || *lastOut < *s.clockOutAt())) lastOut = s.clockOutAt();
  }
  QString line = t.routeShiftsAndPoints(int(sorted.size()), int(pings));
  // The distance appears from 100 metres on; at 99 the line ends after the counts.
  if (metres_ >= 100) line += QStringLiteral(" · ") + t.routeTravelled(distanceLabel(t, metres_));
  QWidget* chip = nullptr;
  std::optional<QString> chipText;
  // A worker on the clock gets the live chip, else the latest clock-out tells how long ago it was.
  // With neither there is no chip.
  if (route.isOnTheClock()) {
    chipText = t.calloutOnTheClock();
    chip = new MapStatusChip(*chipText, true, 13);
  } else if (lastOut) {
    chipText = t.routeClockedOutAgo(WorkerCallout::ago(t, *lastOut, now));
    chip = new MapStatusChip(*chipText, false, 13);
    chip->setObjectName(QStringLiteral("route-clocked-out"));
  }
  auto* header = new MapSheetHeader(shortDuration(worked, t), in_.today ? t.routeWorkedToday() : t.routeWorkedThatDay(),
                                    line, chip, chipText, 13);
  if (chip && chipText && !route.isOnTheClock()) chip->setObjectName(QStringLiteral("route-clocked-out"));
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  // No place at all gives the empty card. Places from punches alone, without one ping, give the
  // lighter note that no track was recorded.
  if (layerPoints_.isEmpty()) {
    col->addWidget(new MapEmptyCard(LumoGlyph::pin, t.routeNoLocation(), QString(), std::nullopt, {}, QString()));
  } else if (pings == 0) {
    auto* note = new StyledText(t.routeNoBreadcrumbs(), [] { return AppType::style(400, 13, AppTheme::colors().muted); });
    note->setObjectName(QStringLiteral("route-no-breadcrumbs"));
    col->addWidget(note);
  }
  // Goes backwards, so the newest shift stands on top while the numbers keep clock-in order: three
  // shifts read 3, 2, 1.
  for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
    const Shift& s = sorted[i];
    QString label = t.routeShiftLabel(int(i + 1));
    const bool onMap = s.id() == onMapId;
    if (onMap) label += QStringLiteral(" · ") + t.routeOnMap();
    label = label.toUpper();
    const QString duration = shortDuration(s.activeElapsed(now), t);
    const qsizetype n = route.pings.value(s.id()).size();
    // The cast drops part minutes: in and out 59 seconds apart gives 0 and the compact card, 60
    // seconds gives 1 and the full one. A shift without a clock-out always counts as lasted.
    const bool lasted = !s.clockOutAt() ||
                        std::chrono::duration_cast<std::chrono::minutes>(
                            std::chrono::microseconds(s.clockOutAt()->epochMicros() - s.clockInAt().epochMicros()))
                                .count() >= 1;
    QWidget* card = nullptr;
    if (s.isActive() || lasted) {
      const QString zone = OrgClock::zoneLabel(s.tz());
      card = new RouteShiftCard({.label = label,
                                 .onMap = onMap,
                                 .duration = duration,
                                 .inTime = formatWallTimeOn(OrgClock::inZone(s.clockInAt(), s.tz()), in_.day, locale),
                                 .inLabel = t.routeClockedIn(),
                                 .outTime = s.clockOutAt() ? hm(*s.clockOutAt(), s.tz(), locale) : QString(),
                                 .outLabel = s.clockOutAt() ? t.routeClockedOut() : t.tsStillRunning(),
                                 .pointsText = t.routePointsRecorded(int(n)),
                                 .inAddress = s.clockInAddress(),
                                 .outAddress = s.clockOutAddress(),
                                 .zone = s.tz() && !zone.isEmpty() ? std::optional(zone) : std::nullopt,
                                 .open = !s.clockOutAt()});
    } else {
      std::optional<QString> place;
      // A skipped location is said first, before any address; then the clock-in address is
      // preferred to the clock-out one.
      if (s.locationSkipped()) place = t.shiftNoLocation();
      else if (s.clockInAddress()) place = s.clockInAddress();
      else if (s.clockOutAddress()) place = s.clockOutAddress();
      card = new RouteNoTimeCard(label, duration, hm(s.clockInAt(), s.tz(), locale), t.routeInAndOut(int(n)), place);
    }
    card->setObjectName(QStringLiteral("route-shift-") + s.id());
    col->addWidget(card);
  }
  sheet_->setContent(header, body);
}

// --------------------------------------------------------------------------------------------------

QCoro::Task<void> openMyRoute(QWidget* place, std::optional<QDate> day) {
  QPointer<QWidget> guard = place;
  // Nothing opens from a place that is gone or hidden. `place` itself is used only before the
  // first await, so one check is enough.
  if (!guard || !guard->window() || !guard->isVisible()) co_return;
  pobi::ProviderContainer& c = ProvidersOf::providers(place);
  // Without a day the screen opens on today and follows it.
  auto* screen = new AdminDayRouteScreen(c, {.day = day, .ownRoute = true});
  auto pushing = pushPage(place, screen, &AppLocalizations::routeMyTitle);
  co_await std::move(pushing);
}

// Id and name are taken by value, so they stay valid while the coroutine waits for the page.
QCoro::Task<void> openWorkerRoute(QWidget* place, QString workerId, QString workerName, QDate day) {
  QPointer<QWidget> guard = place;
  if (!guard) co_return;
  pobi::ProviderContainer& c = ProvidersOf::providers(place);
  auto* screen = new AdminDayRouteScreen(c, {.day = day, .workerId = workerId, .workerName = workerName});
  auto pushing = pushPage(place, screen, namedTitle(workerName));
  co_await std::move(pushing);
}

}  // namespace app
