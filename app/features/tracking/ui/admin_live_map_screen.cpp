/*
 * Shows where an organisation's workers were on one day: a map with their routes and pins, and
 * beside or over it a panel listing the people. AdminLiveMapScreen holds the choices (day, people
 * filter, search, hidden people) and its render() reads the providers, narrows the routes step by
 * step and passes the result with callbacks to a LiveMapBody. The body computes route geometry
 * asynchronously through a cache, builds map layers when a hash of their inputs changes, and
 * rebuilds the panel on each pass. User actions travel back through the callbacks, which change
 * the screen's state and render again. The search field belongs to the screen but is lent to the
 * body's column, so it has to be taken back before that column is destroyed.
 */
#include "app/features/tracking/ui/admin_live_map_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/theme/map_look.h"
#include "app/core/time/follow_today.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/pobi_bars.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/data/day_route_providers.h"
#include "app/features/tracking/logic/panel_order.h"
#include "app/features/tracking/logic/people_search.h"
#include "app/features/tracking/logic/pin_clusters.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/map_cards.h"
#include "app/features/tracking/ui/map_layers.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/features/tracking/ui/widgets/map_sheet.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// ensureMap() opens here at zoom 11 when there is neither a route point nor a punch position to
// start from.
constexpr GeoPoint kLiveFallbackCentre{51.5074, -0.1278};
// Greatest age at which a live pin still counts as fresh, the limit included: 900 seconds, a
// quarter of an hour.
constexpr qint64 kFreshSeconds = 900;

QString liveHm(const pobi::Instant& at, const std::optional<QString>& zone, const QString& locale) {
  return formatWallPattern(OrgClock::inZone(at, zone), QStringLiteral("HH:mm"), locale);
}

// A free coroutine rather than a capturing lambda: its parameters are copied into the coroutine
// frame, whereas captures would die with the lambda object while the refresh is still waiting.
QCoro::Task<void> runHandRefresh(QPointer<AdminLiveMapScreen> self, QDate day) {
  if (!self) co_return;
  auto running = self->handRefresh(day);
  co_await std::move(running);
}

// The function is taken by value so that whatever it captured lives as long as the task it
// started. An empty function finishes at once.
QCoro::Task<void> runLiveRefresh(std::function<QCoro::Task<void>()> refresh) {
  if (!refresh) co_return;
  auto running = refresh();
  co_await std::move(running);
}

QCoro::Task<void> openRouteOf(QPointer<QWidget> place, QString workerId, QString name, QDate day) {
  if (!place) co_return;
  auto opening = openWorkerRoute(place, workerId, name, day);
  co_await std::move(opening);
}

// The row's line: the running shift's clock-in and time so far, or the day's span and time worked.
// A duration never breaks across lines: a narrow row wraps at the dots between the parts instead.
QString unbroken(QString text) { return text.replace(QLatin1Char(' '), QChar(0x00A0)); }

// Works out one person's line from all their shifts of the day. A running shift takes precedence
// over finished ones; without any shift the line is empty, apart from the hidden note.
QString rowLine(const AppLocalizations& t, const WorkerDayRoute& route, const QDate& day, const pobi::Instant& now,
                bool hidden) {
  QList<Shift> shifts = route.shifts;
  // Sorted on a copy, because below the first shift stands for the start of the day and the last
  // active one in this order is taken as running. The pointers kept later point into this copy, so
  // it must not change after this.
  std::stable_sort(shifts.begin(), shifts.end(), [](const Shift& a, const Shift& b) { return a.clockInAt() < b.clockInAt(); });
  const QString locale = t.localeName();
  QString line;
  const Shift* running = nullptr;
  for (const Shift& s : shifts)
    if (s.isActive()) running = &s;
  if (running) {
    // A shift carried over from an earlier day says which day it began on.
    const QString in = formatWallTimeOn(OrgClock::inZone(running->clockInAt(), running->tz()), day, locale);
    line = t.mapRowStillIn(in, unbroken(shortDuration(running->activeElapsed(now), t)));
  } else if (!shifts.isEmpty()) {
    // The end is the latest clock-out, which need not belong to the last shift: 08:00–18:00 and
    // 09:00–12:00 give 08:00 to 18:00. The worked time is the sum over the shifts, so a gap
    // between two of them is not counted. With no clock-out at all the end stays empty.
    const Shift* latest = nullptr;
    std::chrono::microseconds worked{0};
    for (const Shift& s : shifts) {
      worked += s.activeElapsed(now);
      if (s.clockOutAt() && (!latest || *latest->clockOutAt() < *s.clockOutAt())) latest = &s;
    }
    line = t.mapRowFinished(liveHm(shifts.first().clockInAt(), shifts.first().tz(), locale),
                            latest ? liveHm(*latest->clockOutAt(), latest->tz(), locale) : QString(),
                            unbroken(shortDuration(worked, t)));
  }
  if (hidden) line += QStringLiteral(" · ") + t.mapRouteHidden();
  return line;
}

// The label of a picked point whose person is no longer listed.
class RoutePointLabel : public QWidget {
 public:
  explicit RoutePointLabel(const RoutePoint& point, const QString& locale) {
    setObjectName(QStringLiteral("route-point-label"));
    const AppLocalizations& t = uiTexts(this);
    const AppColorRoles& c = AppTheme::colors();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(2);
    // A recorded point that is no punch has no wording of its own, so the person's name takes that
    // place.
    const QString kind = point.kind == RoutePointKind::clockIn    ? t.routeClockedIn()
                         : point.kind == RoutePointKind::clockOut ? t.routeClockedOut()
                                                                  : point.name;
    auto* first = new StyledText(point.timeLabel(locale) + QStringLiteral("  •  ") + kind,
                                 [&c] { return AppType::style(600, 13, c.inkText); });
    first->setNoWrap(true);
    col->addWidget(first);
    if (point.detail) {
      auto* d = new StyledText(*point.detail, [&c] { return AppType::style(400, 12, c.muted); });
      d->setMaxLines(2);
      d->setMaximumWidth(200);
      col->addWidget(d);
    }
    setFixedWidth(230);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::colors().hairline, 1));
    p.setBrush(Qt::white);
    // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
    // widget; on the bare rectangle half of the stroke would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

// Empties a layout whose widgets may be handling the very click that led here, hence
// deleteLater(). They are hidden first because they remain children of their parent until the
// event loop deletes them. takeAt() hands over the item, which has to be deleted separately from
// its widget.
void clearLayout(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// Folds one more value into a hash. The result depends on the order of the calls, so a container
// without a fixed order must be reduced some other way first, as keyFor() does with the hidden
// people.
size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace

// Derives a first view from punch positions alone, so it does not have to wait for recorded
// points. A punch missing either coordinate is skipped. Punches at (51.50, -0.10) and (51.54,
// -0.20) give the centre (51.52, -0.15) at zoom 13; the zoom is fixed, not fitted to the spread.
std::optional<OpeningCamera> openingCameraOf(const QList<WorkerDayRoute>& routes) {
  QList<GeoPoint> points;
  for (const WorkerDayRoute& r : routes)
    for (const Shift& s : r.shifts) {
      if (s.clockInLat() && s.clockInLng()) points << GeoPoint{*s.clockInLat(), *s.clockInLng()};
      if (s.clockOutLat() && s.clockOutLng()) points << GeoPoint{*s.clockOutLat(), *s.clockOutLng()};
    }
  if (points.isEmpty()) return std::nullopt;
  if (points.size() == 1) return OpeningCamera{points.first(), 14};
  // The box starts inside out, so the first point replaces all four sides.
  double s = 90, n = -90, w = 180, e = -180;
  for (const GeoPoint& p : points) {
    s = std::min(s, p.lat);
    n = std::max(n, p.lat);
    w = std::min(w, p.lng);
    e = std::max(e, p.lng);
  }
  return OpeningCamera{GeoPoint{(s + n) / 2, (w + e) / 2}, 13};
}

// --------------------------------------------------------------------------------------------------

AdminLiveMapScreen::AdminLiveMapScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("live-map"));
  // The saved filter is a convenience: if reading it throws, the screen opens with everyone shown.
  try {
    pobi::Prefs* prefs = providers_.read(sharedPreferencesProvider);
    if (const std::optional<QString> key = filterKey(); prefs && key)
      people_ = mapPeopleFilterNamed(prefs->getString(*key).value_or(QString()));
  } catch (...) {
    people_ = MapPeopleFilter::all;
  }
  // Created once and kept across renders and body changes, so the typed text and the cursor are
  // not lost when the rest of the panel is rebuilt.
  search_ = new GlassSearchField({.hint = &AppLocalizations::peopleSearch,
                                  .onChanged =
                                      [this](const QString& text) {
                                        searchText_ = text;
                                        watch_->rebuildNow();
                                      },
                                  .fieldKey = QStringLiteral("map-search-field")},
                                 this);
  search_->setObjectName(QStringLiteral("map-search"));
  search_->hide();
  search_->entry()->installEventFilter(this);
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    // Only the current day on a visible screen is fetched again. The timer keeps ticking
    // otherwise, so refreshing resumes by itself when the screen is back on today.
    if (shownDay_ && today_ && *shownDay_ == *today_ && isVisible()) refreshLive(*shownDay_);
  });
  refresh_.start();
  grace_.setSingleShot(true);
  // Once the grace period is over the screen must render again, since nothing else may change at
  // that moment to bring out the pins and rows held back.
  connect(&grace_, &QTimer::timeout, this, [this] {
    graceOver_ = true;
    watch_->rebuildNow();
  });
  clear_.setSingleShot(true);
  connect(&clear_, &QTimer::timeout, this, [this] {
    justCleared_ = false;
    watch_->rebuildNow();
  });
  followToday_ = followOrgToday(
      providers_, orgTodayProvider, [this](QDate next) { setDay(next); }, [this] { return shownDay_; });
  // The scope comes after the search field and the timers, because render() uses them and the
  // first render runs straight away on the next line.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

AdminLiveMapScreen::~AdminLiveMapScreen() {
  refresh_.stop();
  grace_.stop();
  clear_.stop();
}

// Null before the first map body exists and after one has been deleted. A replaced body can still
// be returned until its deferred deletion runs, which is why render() also compares it with
// bodyWidget_.
LiveMapBody* AdminLiveMapScreen::body() const { return mapBody_.data(); }

// Hidden people and the search text belong to one day and are dropped. The people filter, the
// routes switch and the on-the-clock choice carry over; the last has no effect on a day other than
// today.
void AdminLiveMapScreen::setDay(QDate day) {
  shownDay_ = day;
  hidden_.clear();
  searchText_.clear();
  search_->setText(QString());
  watch_->rebuildNow();
}

void AdminLiveMapScreen::shiftDay(int step) {
  if (!shownDay_) return;
  setDay(shownDay_->addDays(step));
}

QCoro::Task<void> AdminLiveMapScreen::pickDay() {
  if (!shownDay_) co_return;
  // The screen may be destroyed while the picker is open, so after the wait it is reached through
  // this guard alone. The shown day is copied for a similar reason: it can change in the meantime.
  QPointer<AdminLiveMapScreen> self = this;
  const AppLocalizations& t = uiTexts(this);
  const QDate shown = *shownDay_;
  const QDate last = today_.value_or(shown);
  const QString locale = t.localeName();
  DayPickerAsk ask{.eyebrow = t.moreMap(),
                   .first = QDate(2026, 1, 1),
                   .last = last,
                   .title = t.pickerPickDay(),
                   .today = last,
                   .initial = shown,
                   .subtitleOf = [last, &t](std::optional<QDate> d) -> std::optional<QString> {
                     if (d && *d == last) return t.pickerToday();
                     return std::nullopt;
                   },
                   .confirmLabelOf = [&t, locale](std::optional<QDate> d) -> std::optional<QString> {
                     if (!d) return t.pickerPickDay();
                     return t.pickerMoveTo(formatWallPattern(WallTime(*d), QStringLiteral("EEE d MMM"), locale));
                   },
                   .brassPick = true,
                   .typeInstead = true};
  auto picking = showGlassDayPicker(this, std::move(ask));
  const std::optional<QDate> picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  self->setDay(*picked);
}

std::optional<QString> AdminLiveMapScreen::filterKey() const {
  // Each member's own choice: another member signing in on the device starts from everyone.
  const std::optional<QString> member = providers_.read(currentUserIdProvider);
  // Without a signed-in member there is no key, and callers then neither read nor store a filter.
  if (!member) return std::nullopt;
  return kFilterKey + QLatin1Char('.') + *member;
}

void AdminLiveMapScreen::goToToday() {
  if (today_) setDay(*today_);
}

void AdminLiveMapScreen::setPeople(MapPeopleFilter filter) {
  people_ = filter;
  // The choice takes effect before it is stored, so a failing write costs no more than its being
  // remembered.
  watch_->rebuildNow();
  try {
    pobi::Prefs* prefs = providers_.read(sharedPreferencesProvider);
    if (const std::optional<QString> key = filterKey(); prefs && key) prefs->setString(*key, mapPeopleFilterName(filter));
  } catch (...) {
  }
}

void AdminLiveMapScreen::clearSearch() {
  // With nothing to clear it returns here, so the short block on row taps is not started for no
  // reason.
  if (searchText_.isEmpty() && search_->text().isEmpty()) return;
  search_->setText(QString());
  // Until this timer fires justCleared_ stays set and the person rows ignore taps, so a tap
  // landing on rows that have just come back opens no route. Clearing again restarts the period.
  clear_.start(kClearMs);
  searchText_.clear();
  justCleared_ = true;
  watch_->rebuildNow();
}

// The light refresh, shared by the timer, the error retry and handRefresh(): shifts of the day and
// running shifts. Profiles and recorded points are left to handRefresh().
void AdminLiveMapScreen::refreshLive(QDate day) {
  providers_.invalidate(orgTodayShiftsProvider(day));
  providers_.invalidate(orgRunningShiftsProvider);
}

// A refresh asked for by hand also drops the profiles and the day's recorded points. The
// invalidations come before the future is requested, so the wait is for the new reading and not
// the old one. No member is touched after the wait.
QCoro::Task<void> AdminLiveMapScreen::handRefresh(QDate day) {
  pobi::ProviderContainer& c = providers_;
  c.invalidate(orgProfilesProvider);
  c.read(dayPingsProvider(day))->clear();
  refreshLive(day);
  auto reading = c.future(orgTodayShiftsProvider(day));
  co_await std::move(reading);
}

void AdminLiveMapScreen::startGrace(QDate day) {
  // render() calls this every time, so without the check each render would push the end of the
  // grace period further out. One day is remembered: leaving a day and coming back starts a new
  // period.
  if (graceDay_ == day) return;
  graceDay_ = day;
  graceOver_ = false;
  grace_.start(kGraceMs);
}

bool AdminLiveMapScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_->entry() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool gained = event->type() == QEvent::FocusIn;
    QPointer<AdminLiveMapScreen> self = this;
    // Put off to the next turn of the event loop, because rendering may hide or reparent the field
    // whose focus event is being handled here. By then the screen may be gone, hence the guard.
    QTimer::singleShot(0, this, [self, gained] {
      if (!self) return;
      self->watch_->rebuildNow();
      if (gained && self->mapBody_ && self->mapBody_->sheet()) self->mapBody_->sheet()->raiseSheet();
    });
  }
  return QWidget::eventFilter(watched, event);
}

void AdminLiveMapScreen::resizeEvent(QResizeEvent*) {
  const bool desktop = pobi::Desktop::of(this);
  // Crossing between the phone and the desktop layout needs a differently built body, so a render
  // replaces mere resizing. desktop_ is unset until the first map body has been made.
  if (desktop_ && *desktop_ != desktop) {
    watch_->rebuildNow();
    return;
  }
  if (bodyWidget_) bodyWidget_->setGeometry(rect());
  layoutTop();
}

void AdminLiveMapScreen::layoutTop() {
  if (!top_) return;
  const int y = 8;
  const int w = width() - 28;
  // The rows may need more height at a narrower width, so the height is asked for the actual
  // width: a 390-pixel screen leaves 362 between the margins of 14.
  top_->setGeometry(14, y, w, top_->layout()->hasHeightForWidth() ? top_->layout()->heightForWidth(w)
                                                                  : top_->sizeHint().height());
  top_->raise();
}

void AdminLiveMapScreen::setBodyWidget(QWidget* w) {
  // Without this check, passing the current body again would schedule it for deletion and then go
  // on using it.
  if (w == bodyWidget_) return;
  if (bodyWidget_) {
    // A body on its way out may still finish a geometry sync; retired, it no longer takes the
    // search field back into a column that goes with it.
    if (auto* old = qobject_cast<LiveMapBody*>(bodyWidget_)) old->retire();
    // The search field may be sitting in the old body's column. As a child it would be deleted
    // along with it, while search_ and the event filter still refer to it.
    if (bodyWidget_->isAncestorOf(search_)) {
      search_->hide();
      search_->setParent(this);
    }
    bodyWidget_->hide();
    bodyWidget_->deleteLater();
  }
  bodyWidget_ = w;
  w->setParent(this);
  w->setGeometry(rect());
  w->show();
  // Kept at the bottom of the stack so that the phone's floating rows stay above the new body.
  w->lower();
}

// Turns the current state and provider values into a fresh set of inputs for the body. Until
// today's date is known, or while no routes are in, a skeleton stands in the body's place, and an
// existing skeleton is reused instead of being restarted.
void AdminLiveMapScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const auto todayValue = watch_->watch(orgTodayProvider);
  if (!todayValue.hasValue()) {
    if (!qobject_cast<SkeletonMapScreen*>(bodyWidget_)) setBodyWidget(new SkeletonMapScreen);
    return;
  }
  today_ = todayValue.value();
  // Set here once. Later changes of the date do not move the shown day through this line; that
  // goes through the callback given to followToday_.
  if (!shownDay_) shownDay_ = today_;
  const QDate day = *shownDay_;
  const bool isToday = day == *today_;
  const bool desktop = pobi::Desktop::of(this);

  const auto full = watch_->watch(dayRoutesProvider(day));
  const auto bare = watch_->watch(dayRoutesBareProvider(day));
  startGrace(day);
  std::optional<QList<WorkerDayRoute>> working;
  // The full routes win as soon as they are there; until then the bare ones let the panel and map
  // start earlier.
  if (full.hasValue()) working = full.value();
  else if (bare.hasValue()) working = bare.value();
  // Grace holds while the full routes have neither arrived nor failed and the timer has not run
  // out. After that the body makes do with the bare routes.
  const bool grace = !full.hasValue() && !full.hasError() && !graceOver_;
  const QList<WorkerDayRoute> all = working.value_or(QList<WorkerDayRoute>());
  const ProfilesById profiles = orgProfilesNow(*watch_);
  // The routes narrow in steps: the whole day, the chosen group, those on the clock, the search
  // matches. Counts are taken at different steps: with 12 people that day, 5 in the group, 3 on
  // the clock and 1 match, dayCount is 12, groupCount is 5 and one route is listed.
  const QList<WorkerDayRoute> group = filterRoutesByPeople(all, profiles, people_);
  QList<WorkerDayRoute> beforeSearch = group;
  const bool clockOnly = onClockOnly_ && isToday;
  if (clockOnly) {
    beforeSearch.clear();
    for (const WorkerDayRoute& r : group)
      if (r.isOnTheClock()) beforeSearch << r;
  }
  const QList<WorkerDayRoute> shown = filterRoutesByQuery(beforeSearch, searchText_);
  // The field stays while it holds text, even if nobody is listed, or a search could no longer be
  // undone. It goes when there is nobody to search and no text.
  const bool withSearch = !beforeSearch.isEmpty() || !searchText_.isEmpty();

  const QString date = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
  // This row and the pills are made anew on each render and have no parent yet. Each way out of
  // the function has to give them an owner or delete them: the error branch deletes them, a phone
  // puts them in top_, a desktop hands them to the body.
  auto* dateRow = new MapDateRow({.dateText = isToday ? t.clockDateToday(date) : date,
                                  .live = isToday,
                                  .canGoNext = !isToday,
                                  .onPrevious = [this] { shiftDay(-1); },
                                  .onNext = [this] { shiftDay(1); },
                                  .onPick = [this] { (void)pickDay(); }});
  auto* pills = new MapFilterPills(people_, [this](MapPeopleFilter f) { setPeople(f); }, desktop);

  if (top_) {
    top_->hide();
    top_->deleteLater();
    top_ = nullptr;
  }
  // A failed full reading shows the error even when bare routes are there, so a list without its
  // recorded points is not mistaken for the finished day.
  if (!working || (!full.hasValue() && full.hasError())) {
    delete dateRow;
    delete pills;
    if (full.hasError() && !full.hasValue())
      setBodyWidget(new AppErrorState(t.mapLoadFailed(), [this, day] { refreshLive(day); }, full.error()));
    else if (!qobject_cast<SkeletonMapScreen*>(bodyWidget_))
      setBodyWidget(new SkeletonMapScreen);
    return;
  }

  // A body on its way out (replaced by a skeleton or an error) is never handed new inputs.
  if (!mapBody_ || mapBody_ != bodyWidget_ || desktop_ != desktop) {
    auto* b = new LiveMapBody(providers_, desktop);
    setBodyWidget(b);
    mapBody_ = b;
  }
  desktop_ = desktop;
  if (!desktop) {
    // On a phone the date row and the pills float over the top of the map.
    top_ = new QWidget(this);
    top_->setObjectName(QStringLiteral("map-top"));
    auto* col = new QVBoxLayout(top_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(dateRow);
    col->addWidget(pills);
    top_->show();
    layoutTop();
  }
  QPointer<AdminLiveMapScreen> self = this;
  LiveMapBody::Inputs in;
  in.routes = shown;
  in.dayCount = int(all.size());
  in.groupCount = int(group.size());
  in.filter = people_;
  in.onClockOnly = clockOnly;
  in.setOnClockOnly = [self](bool on) {
    if (!self) return;
    self->onClockOnly_ = on;
    self->watch_->rebuildNow();
  };
  in.day = day;
  in.isToday = isToday;
  in.hidden = hidden_;
  in.allRoutes = allRoutes_;
  // True while the body is working from bare routes. Its change to false is what makes setInputs()
  // ask for a check of the view.
  in.loading = !full.hasValue();
  in.grace = grace;
  // Taken from everyone's punches regardless of filter and search. It matters only when the map is
  // first created; later values do not move an existing map.
  in.openingCamera = openingCameraOf(bare.hasValue() ? bare.value() : QList<WorkerDayRoute>());
  in.refresh = [self, day] { return runHandRefresh(self, day); };
  in.goToToday = [self] {
    if (self) self->goToToday();
  };
  in.showEveryone = [self] {
    if (self) self->setPeople(MapPeopleFilter::all);
  };
  in.setAllRoutes = [self](bool on) {
    if (!self) return;
    self->allRoutes_ = on;
    self->watch_->rebuildNow();
  };
  in.togglePerson = [self](const QString& id) {
    if (!self) return;
    // remove() reports whether the person was hidden, so a single lookup decides between showing
    // and hiding.
    if (!self->hidden_.remove(id)) self->hidden_.insert(id);
    self->watch_->rebuildNow();
  };
  in.openDayRoute = [self, day](const WorkerDayRoute& r) {
    // The task is deliberately not awaited: a QCoro task starts at once and carries on after its
    // Task object is dropped.
    if (self) [[maybe_unused]] auto opening = openRouteOf(QPointer<QWidget>(self.data()), r.workerId, r.name, day);
  };
  in.dateRow = desktop ? dateRow : nullptr;
  in.filterPills = desktop ? pills : nullptr;
  in.search = withSearch ? search_ : nullptr;
  in.searchText = searchText_;
  in.clearSearch = [self] {
    if (self) self->clearSearch();
  };
  in.searchActive = search_->entry()->hasFocus() || !searchText_.isEmpty();
  in.justCleared = justCleared_;
  in.onClockCount = onTheClockCount(group);
  in.profiles = profiles;
  // With no search handed over, the body would leave the field standing in its column, so it is
  // hidden and taken back here first.
  if (!withSearch) {
    search_->hide();
    search_->setParent(this);
  }
  // Comes last because setInputs() rebuilds at once and compares the new inputs with the ones it
  // still holds.
  mapBody_->setInputs(std::move(in));
}

// --------------------------------------------------------------------------------------------------

LiveMapBody::LiveMapBody(pobi::ProviderContainer& providers, bool desktop, QWidget* parent)
    : QWidget(parent), providers_(providers), desktop_(desktop) {
  setObjectName(QStringLiteral("live-map-body"));
  // Has no parent until ensureMap() or buildPanel() puts it in the desktop pane or the phone's
  // sheet. The two slots are permanent and only their contents are replaced, which keeps index 1
  // free for the search field between them.
  column_ = new QWidget;
  column_->setObjectName(QStringLiteral("map-panel"));
  auto* col = new QVBoxLayout(column_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  headerSlot_ = new QWidget;
  new QVBoxLayout(headerSlot_);
  headerSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  controlsSlot_ = new QWidget;
  new QVBoxLayout(controlsSlot_);
  controlsSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  col->addWidget(headerSlot_);
  col->addWidget(controlsSlot_);
  QPointer<LiveMapBody> self = this;
  // Flat pins are fetched in applyMarkers() and are not part of the built layers, so a change to
  // them redraws the map without going through the layer key.
  flats_ = providers_.listen(flatsProvider, [self] {
    if (self && self->map_) self->applyMarkers();
  });
}

// Also called directly with a null event, by ensureMap() and buildPanel(), so it must not read its
// argument. On the desktop it lays out by hand the pane, the map card and what floats on the card,
// mirrored for right-to-left.
void LiveMapBody::resizeEvent(QResizeEvent*) {
  syncPaneTitle();
  if (skeleton_) skeleton_->setGeometry(rect());
  if (!desktop_) {
    if (map_) map_->setGeometry(rect());
    return;
  }
  if (pane_) pane_->setGeometry(layoutDirection() == Qt::RightToLeft ? width() - 320 : 0, 0, 320, height());
  if (mapCard_) {
    // The pane takes 320 pixels and the card keeps 12 on each side: in a 1200 by 800 body the card
    // is 856 by 776 and starts at x 332, or at x 12 when mirrored.
    const QRect r = layoutDirection() == Qt::RightToLeft ? QRect(12, 12, width() - 320 - 24, height() - 24)
                                                         : QRect(320 + 12, 12, width() - 320 - 24, height() - 24);
    mapCard_->setGeometry(r);
    if (map_) map_->setGeometry(mapCard_->rect());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (controls_) {
      const QSize s = controls_->sizeHint();
      controls_->setGeometry(rtl ? 12 : r.width() - s.width() - 12, r.height() - s.height() - 12, s.width(), s.height());
      controls_->raise();
    }
    if (attribution_) {
      const QSize s = attribution_->sizeHint();
      attribution_->setGeometry(rtl ? r.width() - s.width() - 12 : 12, r.height() - s.height() - 6, s.width(), s.height());
      attribution_->raise();
    }
    if (dateRow_) {
      const int w = std::min(340, r.width() - 24);
      dateRow_->setGeometry(rtl ? r.width() - w - 12 : 12, 12, w, 44);
      dateRow_->raise();
    }
  }
}

// The one list of shifts whose geometry is wanted. The sync, the layer key and the view check all
// use it, so they agree on what counts as ready. Hidden people are left out and cause no work.
QList<GeometryWork> LiveMapBody::work() const {
  QList<GeometryWork> out;
  for (const WorkerDayRoute& r : in_.routes) {
    if (in_.hidden.contains(r.workerId)) continue;
    for (const Shift& s : drawableShifts(r.shifts)) out << GeometryWork{r.pings.value(s.id()), s};
  }
  return out;
}

// The pointer leads into in_.routes and is good only until the next setInputs().
const WorkerDayRoute* LiveMapBody::routeFor(const QString& workerId) const {
  for (const WorkerDayRoute& r : in_.routes)
    if (r.workerId == workerId) return &r;
  return nullptr;
}

void LiveMapBody::setInputs(Inputs inputs) {
  if (hasInputs_) {
    // When the full routes replace the bare ones, pins may appear outside the view, so one check
    // is due, unless the user has already moved the map.
    if (in_.loading && !inputs.loading && !userMoved_) viewCheckDue_ = true;
    // A point picked on one day is none of another's, even where its person works that day too.
    if (selected_ && inputs.day != in_.day) {
      selected_.reset();
      pinned_ = false;
      pointerOnCallout_ = false;
    }
    if (selected_) {
      bool listed = false;
      for (const WorkerDayRoute& r : inputs.routes)
        if (r.workerId == selected_->workerId) listed = true;
      if (!listed) {
        const bool same = !inputs.onClockOnly && !in_.onClockOnly && inputs.filter == in_.filter &&
                          inputs.searchText == in_.searchText;
        // The selected person has dropped off the list. If the filter and search are unchanged,
        // new data caused it, so the point stays but is unpinned and gets the plain label. If the
        // user narrowed the list, the selection goes too.
        if (same) {
          pinned_ = false;
        } else {
          selected_.reset();
          pinned_ = false;
        }
      }
    }
  } else {
    viewCheckDue_ = inputs.loading ? false : true;
  }
  // The body owns the rows from the previous render and disposes of them once new ones come in.
  // The comparison protects a row that is handed over again.
  if (dateRow_ && dateRow_ != inputs.dateRow) dateRow_->deleteLater();
  if (pills_ && pills_ != inputs.filterPills) pills_->deleteLater();
  dateRow_ = inputs.dateRow;
  pills_ = inputs.filterPills;
  // Replaced only after the comparisons above, which need the old inputs.
  in_ = std::move(inputs);
  hasInputs_ = true;
  rebuild();
}

// Runs at most one geometry sync at a time. Starting on the next event loop turn lets several
// changes share one sync, which then reads the newest inputs.
void LiveMapBody::scheduleSync() {
  if (syncing_) return;
  syncing_ = true;
  QPointer<LiveMapBody> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // The lambda has no captures and takes the guard as a parameter: the lambda object is gone
    // after the call, but parameters live on in the coroutine frame. The copy of cache_ keeps the
    // cache alive if the body is deleted during the wait.
    [](QPointer<LiveMapBody> self) -> QCoro::Task<void> {
      std::shared_ptr<RouteGeometryCache> cache = self->cache_;
      bool changed = false;
      try {
        auto syncing = cache->sync(self->work());
        changed = co_await std::move(syncing);
      } catch (...) {
        // The flag must be cleared on failure as well, or no later rebuild could start another
        // sync.
        if (self) self->syncing_ = false;
        co_return;
      }
      if (!self) co_return;
      self->syncing_ = false;
      // The first sync has to rebuild even when it reports no change, since ready_ is what takes
      // the skeleton away. Raising generation_ changes the layer key, so the layers are drawn from
      // the new geometry. syncing_ is already false here, because the rebuild may schedule the
      // next sync.
      if (changed || !self->ready_) {
        self->ready_ = true;
        ++self->generation_;
        self->rebuild();
      }
    }(self);
  });
}

// Anything buildLayers() comes to depend on has to be mixed in here; otherwise a change to it
// would leave the old layers on the map.
size_t LiveMapBody::keyFor() const {
  size_t sigs = 0;
  for (const GeometryWork& w : work()) sigs = mix(sigs, qHash(RouteGeometryCache::signatureOf(w)));
  size_t k = mix(0, sigs);
  k = mix(k, size_t(generation_));
  // Whole zoom steps only: 13.2 and 13.9 give the same key, 14.0 a new one.
  k = mix(k, size_t(std::floor(zoom_)));
  k = mix(k, in_.allRoutes);
  k = mix(k, in_.isToday);
  // The selected person's clock-in tag names its weekday when it is not the shown day's.
  k = mix(k, size_t(in_.day.toJulianDay()));
  // A punch without a zone of its own reads in the organisation's.
  k = mix(k, qHash(OrgClock::timezone()));
  // Only the person counts, not the point: moving between two points of one route keeps the layers
  // and just shifts the ring and callout. Adding 1 is meant to keep a person whose hash is 0 apart
  // from no selection.
  k = mix(k, selected_ ? qHash(selected_->workerId) + 1 : 0);
  // The selected person's punch tags speak the language.
  k = mix(k, qHash(uiTexts(this).localeName()));
  size_t colours = 0;
  for (auto it = colours_.cbegin(); it != colours_.cend(); ++it)
    colours = mix(colours, qHash(it.key()) ^ it.value().rgba());
  k = mix(k, colours);
  k = mix(k, in_.loading);
  k = mix(k, in_.grace);
  // Added up rather than mixed, because a set has no fixed order and the same people must give the
  // same sum.
  size_t hidden = 0;
  for (const QString& id : in_.hidden) hidden += qHash(id);
  k = mix(k, hidden);
  // Which routes are listed, and whether each is on the clock, moves pins too.
  for (const WorkerDayRoute& r : in_.routes) k = mix(k, qHash(r.workerId) + (r.isOnTheClock() ? 1 : 0));
  return k;
}

void LiveMapBody::retire() {
  retired_ = true;
  in_.search = nullptr;
}

// Brings map and panel in line with the inputs. The order counts: colours go into the key, the map
// must exist before layers are applied, and the view check needs the pin positions that
// buildLayers() collects.
void LiveMapBody::rebuild() {
  if (retired_) return;
  const QList<GeometryWork> list = work();
  if (cache_->needsSync(list)) scheduleSync();
  // The skeleton covers the first geometry sync only. A day with nothing to draw has no sync to
  // wait for and goes straight on to the map.
  if (!ready_ && !list.isEmpty()) {
    if (!skeleton_) {
      skeleton_ = new SkeletonMapScreen(this);
      skeleton_->setGeometry(rect());
    }
    skeleton_->show();
    skeleton_->raise();
    return;
  }
  if (skeleton_) {
    skeleton_->deleteLater();
    skeleton_ = nullptr;
  }
  colours_ = personColourMap(in_.profiles.values());
  ensureMap();
  const size_t key = keyFor();
  if (!key_ || *key_ != key) {
    key_ = key;
    buildLayers();
  }
  checkViewIfDue();
  // Only what moved is handed to the map again: a refresh that changed nothing draws nothing anew.
  if (appliedKey_ != key_ || appliedSelection_ != selected_) {
    appliedKey_ = key_;
    appliedSelection_ = selected_;
    applyMarkers();
  }
  // Rebuilt without a comparison, because its rows show running times that move on even when the
  // map stays the same.
  buildPanel();
}

// Creates the map and the widgets around it on the first call and does nothing afterwards, so the
// starting view chosen here is not revisited when new inputs arrive.
void LiveMapBody::ensureMap() {
  if (map_) return;
  PobiMap::Options o;
  if (!linePoints_.isEmpty()) {
    o.center = linePoints_.last();
    o.zoom = 14;
  } else if (in_.openingCamera) {
    o.center = in_.openingCamera->centre;
    o.zoom = in_.openingCamera->zoom;
  } else {
    o.center = kLiveFallbackCentre;
    o.zoom = 11;
  }
  o.showZoomControls = desktop_;
  o.zoomControlsAtTop = true;
  QPointer<LiveMapBody> self = this;
  // The refresh function is looked up when the button is pressed, so it belongs to the day shown
  // then and not to the day the map was created for.
  controls_ = new MapControls([self] { return runLiveRefresh(self ? self->in_.refresh : std::function<QCoro::Task<void>()>()); },
                              [self] {
                                if (!self) return;
                                QList<GeoPoint> pts = self->linePoints_;
                                pts << self->pinPositions_;
                                self->fitEveryone(pts);
                              });
  if (desktop_) {
    pane_ = new QScrollArea(this);
    auto* scroll = static_cast<QScrollArea*>(pane_);
    pane_->setObjectName(QStringLiteral("map-people-pane"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paneColumn_ = new QWidget;
    auto* pc = new QVBoxLayout(paneColumn_);
    pc->setContentsMargins(14, 12, 14, 16);
    pc->setSpacing(12);
    pc->addWidget(column_);
    pc->addStretch(1);
    scroll->setWidget(paneColumn_);
    mapCard_ = new QWidget(this);
    mapCard_->setObjectName(QStringLiteral("map-card"));
    map_ = new PobiMap(o, std::nullopt, mapCard_);
    controls_->setParent(mapCard_);
    attribution_ = new MapAttribution(map_->attribution(), mapCard_);
    map_->keepMarkersOutOf(attribution_);
  } else {
    map_ = new PobiMap(o, std::nullopt, this);
    sheet_ = new MapSheet(this, controls_, map_->attribution());
    map_->keepMarkersOutOf(sheet_->attributionLabel());
  }
  map_->setObjectName(QStringLiteral("live-pobi-map"));
  map_->onTap = [self](GeoPoint at) {
    if (self) self->probe(at);
  };
  map_->onHover = [self](GeoPoint at) {
    if (self) self->hover(at);
  };
  map_->onUserMove = [self] {
    if (self) self->userMoved_ = true;
  };
  map_->onZoom = [self](double z) {
    if (!self) return;
    // Zooming within one whole step just stores the value: 14.1 to 14.6 rebuilds nothing, 13.9 to
    // 14.1 does.
    const bool same = std::floor(z) == std::floor(self->zoom_) && (z >= 14) == (self->zoom_ >= 14);
    self->zoom_ = z;
    if (!same) self->rebuild();
  };
  // Qt leaves children added to an already visible parent hidden until they are shown. The same
  // goes for the ones inside the card.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();
  if (mapCard_) for (QWidget* w : mapCard_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();
  syncPaneTitle();
  // No resize event is due for widgets that have just been added, so the layout is run by hand.
  resizeEvent(nullptr);
}

void LiveMapBody::syncPaneTitle() {
  // A pushed page marks its pane title only once it is shown, which may come after the pane was built.
  if (!desktop_ || !pane_ || paneTitle_) return;
  const QWidget* mark = PaneTitle::maybeOf(this);
  if (!mark) return;
  PobiGlassAppBar::Options options;
  // The page above has its title in the new words first (a parent hears of the change first).
  options.title = [this](const AppLocalizations&) { return PaneTitle::titleOf(PaneTitle::maybeOf(this)); };
  // The property holds plain QObject pointers; entries that are not widgets are passed over.
  for (const QVariant& v : mark->property("pobiPaneTitleActions").toList())
    if (auto* a = qobject_cast<QWidget*>(v.value<QObject*>())) options.actions.push_back(a);
  paneTitle_ = new PobiGlassAppBar(options);
  paneTitle_->setObjectName(QStringLiteral("pane-title-row"));
  auto* pc = static_cast<QVBoxLayout*>(paneColumn_->layout());
  // The title row takes over the upper margin, hence 12 becomes 0. It goes in at index 0 and
  // pushes the column down, which is why buildPanel() looks up the column's index instead of
  // assuming it.
  pc->setContentsMargins(14, 0, 14, 16);
  pc->insertWidget(0, paneTitle_);
  paneTitle_->show();
}

// Rebuilds all the lists the map draws and the points a pointer can hit. Later markers lie on top,
// so the order is: other people's arrows, the selected person's arrows, pins and clusters, the
// selected pin, its tags.
void LiveMapBody::buildLayers() {
  ++layerBuilds_;
  const AppLocalizations& t = uiTexts(this);
  hitPoints_.clear();
  markers_.clear();
  lines_.clear();
  dots_.clear();
  linePoints_.clear();
  pinPositions_.clear();
  const pobi::Instant now = pobi::Instant::now();
  QList<MapMarker> selArrows;
  QList<MapPolyline> selLines;
  QList<MapDot> selDots;
  std::optional<MapMarker> selPin;
  QList<MapMarker> tagMarkers;
  struct ToCluster {
    MapMarker marker;
    GeoPoint point;
  };
  QList<ToCluster> toCluster;
  struct PinPlace {
    GeoPoint at;
    std::optional<QString> tz;
    pobi::Instant when;
  };
  const int wholeZoom = int(std::floor(zoom_));
  QPointer<LiveMapBody> self = this;
  for (const WorkerDayRoute& route : in_.routes) {
    if (in_.hidden.contains(route.workerId)) continue;
    const QString initials = InitialsAvatar::initialsOf(route.name);
    const bool selected = selected_ && selected_->workerId == route.workerId;
    const QColor colour = personColourOf(colours_, route.workerId);
    std::optional<PinPlace> newest;
    QList<PunchTag> tags;
    for (const Shift& s : drawableShifts(route.shifts)) {
      const ShiftGeometry g = cache_->of(s.id());
      // Collected even when route lines are switched off, so fitting the view still takes in the
      // whole way walked.
      for (const RoutePosition& p : g.positions) linePoints_ << GeoPoint{p.lat, p.lng};
      std::optional<RoutePoint> in, out;
      if (s.clockInLat() && s.clockInLng())
        in = RoutePoint{GeoPoint{*s.clockInLat(), *s.clockInLng()}, s.clockInAt(), s.tz(), route.name, s.clockInAddress(),
                        RoutePointKind::clockIn, route.workerId};
      if (s.clockOutAt() && s.clockOutLat() && s.clockOutLng())
        out = RoutePoint{GeoPoint{*s.clockOutLat(), *s.clockOutLng()}, *s.clockOutAt(), s.tz(), route.name,
                         s.clockOutAddress(), RoutePointKind::clockOut, route.workerId};
      for (const LocationPing& ping : g.pings)
        hitPoints_ << RoutePoint{GeoPoint{ping.lat(), ping.lng()}, ping.recordedAt(), s.tz(), route.name, std::nullopt,
                                 RoutePointKind::ping, route.workerId};
      if (in) hitPoints_ << *in;
      if (out) hitPoints_ << *out;
      // Keeps the newest place for the pin. At equal times the later call wins, and the clock-out
      // is offered last: after a clock-in at 08:00, a point at 12:00 and a clock-out at 12:00, the
      // pin stands at the clock-out.
      const auto consider = [&newest](const GeoPoint& at, const std::optional<QString>& tz, const pobi::Instant& when) {
        if (!newest || !(when < newest->when)) newest = PinPlace{at, tz, when};
      };
      if (in) consider(in->position, s.tz(), in->at);
      for (const LocationPing& ping : g.pings) consider(GeoPoint{ping.lat(), ping.lng()}, s.tz(), ping.recordedAt());
      if (out) consider(out->position, s.tz(), out->at);
      if (in_.allRoutes && g.positions.size() >= 2) {
        const QList<MapPolyline> lines = personRoutePolylines(g.positions, colour, selected);
        // The route's start goes in as the first arrow for the spacing and the first result is
        // dropped afterwards, so no arrow is drawn on the start, which has a dot or tag of its
        // own.
        QList<RouteArrow> arrows{RouteArrow{g.positions.first().lat, g.positions.first().lng, 0}};
        arrows << g.arrows;
        QList<RouteArrow> spaced = spaceArrows(arrows, selected ? 30 : 44, wholeZoom);
        if (!spaced.isEmpty()) spaced.removeFirst();
        const QList<MapMarker> arrowMarks =
            selected ? arrowMarkers(spaced, Qt::white, colour, 20) : arrowMarkers(spaced, colour, Qt::white, 16);
        QList<MapDot> dots;
        for (const LocationPing& ping : thinEvenly(g.pings))
          dots << MapDot{GeoPoint{ping.lat(), ping.lng()}, selected ? 3.5 : 2.5, Qt::white, colour, selected ? 2.0 : 1.5};
        // For the selected person the clock-in tag marks the start, so the dot is left out;
        // without a clock-in position it is still needed.
        if (!(selected && in))
          dots << MapDot{GeoPoint{g.positions.first().lat, g.positions.first().lng}, 5, Qt::white, colour, 2.5};
        // The selected person's lines, dots and arrows are held back and appended after the loop,
        // so they are drawn over everyone else's.
        if (selected) {
          selLines << lines;
          selArrows << arrowMarks;
          selDots << dots;
        } else {
          lines_ << lines;
          markers_ << arrowMarks;
          dots_ << dots;
        }
      }
      if (selected) {
        if (in) tags << punchTagOf(t, *in, false, in_.day);
        if (out) tags << punchTagOf(t, *out, true);
      }
    }
    // The person's pin.
    if (in_.grace) continue;
    const bool onClock = route.isOnTheClock();
    // The newest recorded point of someone on the clock may still be on its way. A pin drawn now
    // could stand at the clock-in and jump a moment later.
    if (in_.loading && in_.isToday && onClock) continue;
    const auto latest = route.latestPing();
    const bool live = in_.isToday && onClock && latest.has_value();
    std::optional<PinPlace> place;
    // Someone on the clock today stands at the latest recorded point. Anyone else, or a running
    // shift without such a point, gets the newest known place. Without any place there is no pin,
    // though the person is still listed in the panel.
    if (live) {
      const std::optional<QString> tz = route.shifts.isEmpty() ? std::nullopt : route.shifts.last().tz();
      place = PinPlace{GeoPoint{latest->lat(), latest->lng()}, tz, latest->recordedAt()};
    } else {
      place = newest;
    }
    if (!place) continue;
    pinPositions_ << place->at;
    std::optional<PunchTag> merged;
    if (selected) {
      merged = takeTagAtPin(tags, place->at);
      QList<MapMarker> laid = punchTagMarkers(
          tags, zoom_, [self](const RoutePoint& point) { if (self) self->select(point); }, place->at,
          merged ? std::optional(merged->label) : std::nullopt);
      for (qsizetype i = 0; i < laid.size(); ++i) laid[i].key = QStringLiteral("live-tag-") + QString::number(i);
      tagMarkers << laid;
    }
    // Compared in microseconds, so 900 seconds become 900,000,000: a point 14 minutes old is
    // fresh, one of 16 minutes is not.
    const bool fresh = live && (now.epochMicros() - latest->recordedAt().epochMicros()) <= kFreshSeconds * 1'000'000;
    const bool faded = !(in_.isToday && onClock);
    const RoutePoint pinPoint{place->at, place->when, place->tz, route.name,
                              merged ? merged->point.detail : std::nullopt, RoutePointKind::ping, route.workerId};
    const auto tap = [self, pinPoint] {
      if (self) self->select(pinPoint);
    };
    // The selected pin stays out of the clustering, so it keeps its own marker however close the
    // others are.
    if (selected) {
      PersonPinMarker pin{initials, merged ? std::optional(merged->label) : std::nullopt, merged && merged->isOut, fresh,
                          faded, colour};
      MapMarker mk = pin.at(place->at);
      mk.onTap = tap;
      mk.key = QStringLiteral("live-pin-") + route.workerId;
      selPin = mk;
    } else {
      MapMarker mk = WorkerMarker{initials, fresh, faded, false, colour}.at(place->at);
      mk.onTap = tap;
      mk.key = QStringLiteral("live-pin-") + route.workerId;
      toCluster << ToCluster{mk, place->at};
    }
  }
  lines_ << selLines;
  dots_ << selDots;
  markers_ << selArrows;
  const QList<PinCluster<ToCluster>> clusters =
      clusterPins<ToCluster>(toCluster, [](const ToCluster& c) { return c.point; }, zoom_);
  for (const PinCluster<ToCluster>& cl : clusters) {
    if (cl.count() == 1) {
      markers_ << cl.members.first().marker;
      continue;
    }
    const GeoPoint centre = cl.point;
    ClusterMarker cm{int(cl.count()), [self, centre] {
                       if (!self || !self->map_) return;
                       // Goes in two steps and stops at 19: from zoom 14 to 16, from 18 to 19.
                       self->map_->moveTo(MapCamera{centre, std::min(19.0, self->zoom_ + 2)});
                     }};
    MapMarker clusterMark = cm.at(centre);
    clusterMark.key = QStringLiteral("cluster-") + QString::number(cl.count());
    markers_ << clusterMark;
  }
  // The selected pin, then its tags over it; they are laid out clear of its initials.
  if (selPin) markers_ << *selPin;
  markers_ << tagMarkers;
}

void LiveMapBody::checkViewIfDue() {
  // The request stays pending while geometry is missing, because the pins may still move. Once it
  // gets past this line it is used up, even if there is no pin to check.
  if (!viewCheckDue_ || syncing_ || cache_->needsSync(work())) return;
  viewCheckDue_ = false;
  if (pinPositions_.isEmpty()) return;
  QPointer<LiveMapBody> self = this;
  // Runs on the next event loop turn, when the widgets have their places. The user may have moved
  // the map in between, so that is asked again.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->map_ || self->userMoved_) return;
    // What the manager sees of the map: not what stands under the sheet, its credit or the rows above.
    const MapCamera cam = self->map_->camera();
    const QPointF c = worldPixel(cam.center, cam.zoom);
    const QPointF half(self->map_->width() / 2.0, self->map_->height() / 2.0);
    const QRectF seen = QRectF(self->map_->rect()).marginsRemoved(self->fitInsets());
    for (const GeoPoint& p : self->pinPositions_)
      if (!seen.contains(worldPixel(p, cam.zoom) - c + half)) {
        // Everyone as the fit button frames them, the day's tags included.
        self->fitEveryone(self->linePoints_ + self->pinPositions_);
        return;
      }
  });
}

// The margins of the map that other widgets cover. On a phone 800 pixels high the sheet accounts
// for 0.42 × 800 + 24 = 360 at the foot; if the controls start higher than that, the larger value
// counts.
QMarginsF LiveMapBody::fitInsets() const {
  const double h = map_ && map_->height() > 0 ? map_->height() : 600;
  double bottom = desktop_ ? 56 : h * 0.42 + 24;
  // The credit and the floating controls over the map's foot hold their room as the sheet does.
  for (const QWidget* over : {sheet_ ? sheet_->attributionLabel() : attribution_, controls_}) {
    if (!map_ || !over || !over->isVisible()) continue;
    // The overlays and the map can have different parents, so their positions are compared by way
    // of global coordinates.
    const int top = map_->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))).y();
    bottom = std::max(bottom, h - top + MapLook::kCreditGap);
  }
  // The people stand that far clear of it: a pin or tag reaches past its point.
  return {56, 120, 56, bottom + MapLook::kMarkerReach};
}

void LiveMapBody::fitEveryone(const QList<GeoPoint>& points) {
  if (!map_ || points.isEmpty()) return;
  // A single point has no extent to fit, so it gets a fixed zoom.
  if (points.size() == 1) {
    map_->moveTo(MapCamera{points.first(), 15});
    return;
  }
  const double h = map_->height() > 0 ? map_->height() : 600;
  const double w = map_->width() > 0 ? map_->width() : 400;
  const QMarginsF in = fitInsets();
  // Held to at least 40 pixels each way, since on a small map the insets could leave nothing or
  // less than nothing.
  const QSizeF inner(std::max(40.0, w - in.left() - in.right()), std::max(40.0, h - in.top() - in.bottom()));
  std::optional<MapCamera> cam = fitCamera(points, inner, 0);
  if (!cam) return;
  // The cap must come before the shift below, because the shift is in pixels and a pixel covers a
  // different distance at each zoom.
  cam->zoom = std::min(cam->zoom, 16.0);
  // The fit centres the points on the map, but the free area lies higher. With a height of 800,
  // 120 covered above and 400 below, its middle is at 260, so the centre moves 140 pixels down and
  // the points appear 140 higher. Left and right insets are equal and need no shift.
  const double shiftY = h / 2 - (in.top() + inner.height() / 2);
  cam->center = geoOfWorldPixel(worldPixel(cam->center, cam->zoom) + QPointF(0, shiftY), cam->zoom);
  map_->moveTo(*cam);
}

void LiveMapBody::apply(std::optional<RoutePoint> point) {
  if (point == selected_) return;
  selected_ = std::move(point);
  rebuild();
}

// A tap near a point pins it, so moving the pointer no longer changes it. A tap on empty map finds
// nothing, which both unpins and clears the selection.
void LiveMapBody::probe(const GeoPoint& position) {
  pointerOnCallout_ = false;
  const auto near = nearestPoint(hitPoints_, position, map_ ? map_->camera().zoom : zoom_);
  pinned_ = near.has_value();
  apply(near);
}

void LiveMapBody::hover(const GeoPoint& position) {
  // A pinned point is not changed by hovering, and an open callout stays while the pointer is on
  // it, or it would close before its buttons could be reached. Elsewhere, hovering away from all
  // points clears the selection.
  if (pinned_) return;
  if (pointerOnCallout_ && selected_) return;
  const auto near = nearestPoint(hitPoints_, position, map_ ? map_->camera().zoom : zoom_);
  // Place and time are enough to recognise the same point; going on would rebuild the callout
  // under a pointer that has barely moved.
  if (near && selected_ && near->position == selected_->position && near->at == selected_->at) return;
  pointerOnCallout_ = false;
  apply(near);
}

void LiveMapBody::select(const RoutePoint& point) {
  pinned_ = true;
  apply(point);
}

void LiveMapBody::applyMarkers() {
  if (!map_) return;
  // Deleted later rather than at once, because the call may come from a button inside this very
  // callout.
  if (callout_) callout_->deleteLater();
  std::optional<MapDot> ring;
  if (selected_) {
    ring = MapDot{selected_->position, 7, Qt::white, AppTheme::colors().inkText, 2};
    QWidget* host = mapCard_ ? mapCard_ : this;
    QWidget* view = nullptr;
    // A listed person gets the full card. A selection kept after its person dropped off the list
    // has no route to show and gets the small label.
    if (const WorkerDayRoute* route = routeFor(selected_->workerId)) {
      std::optional<Profile> profile;
      if (const Profile* p = in_.profiles.find(route->workerId)) profile = *p;
      QPointer<LiveMapBody> self = this;
      const WorkerDayRoute r = *route;
      const QString id = r.workerId;
      view = new WorkerCalloutRegion({.point = *selected_,
                                      .route = r,
                                      .profile = profile,
                                      .now = pobi::Instant::now(),
                                      .onOpen = [self, r] { if (self && self->in_.openDayRoute) self->in_.openDayRoute(r); },
                                      .onPerson = [self, id] {
                                        if (self) [[maybe_unused]] auto opening = openPersonProfile(self, self->providers_, id);
                                      }},
                                     [self](bool on) { if (self) self->setPointerOnCallout(on); }, host);
    } else {
      view = new RoutePointLabel(*selected_, uiTexts(this).localeName());
      view->setParent(host);
    }
    // A card that would stand under the rows over the map's top points up from below its point.
    QPointer<WorkerCalloutRegion> region = qobject_cast<WorkerCalloutRegion*>(view);
    MapAnchoredView::Placed onPlaced;
    if (region) onPlaced = [region](bool below, double x) { if (region) region->placed(below, x); };
    new MapAnchoredView(map_, view, selected_->position, region ? WorkerCalloutRegion::kLift : 10, fitInsets().top(),
                        std::move(onPlaced));
    view->show();
    callout_ = view;
  }
  showMapLayers(map_, flatPins(providers_, this, zoom_), markers_, lines_, dots_, ring);
  // On a phone the callout is a sibling of the sheet and was created after it, so the sheet has to
  // be raised again to stay on top.
  if (sheet_) sheet_->raise();
}

// Explains why the list is empty, with the narrowest cause first: search text, then the
// on-the-clock choice, then a day nobody worked, then the group. Each cause has to be ruled out
// before the next, so that the offered button undoes what really emptied the list.
QWidget* LiveMapBody::emptyCard() const {
  const AppLocalizations& t = uiTexts(this);
  const QString trimmed = in_.searchText.trimmed();
  if (!trimmed.isEmpty()) {
    auto* card = new MapEmptyCard(LumoGlyph::search, t.mapSearchNoneTitle(), t.mapSearchNoneBody(trimmed), t.mapSearchClear(),
                                  in_.clearSearch, QStringLiteral("map-empty-search"));
    return card;
  }
  if (in_.onClockOnly && in_.groupCount > 0) {
    auto set = in_.setOnClockOnly;
    auto* card = new MapEmptyCard(LumoGlyph::clockRing, t.mapEmptyOnClockTitle(), t.mapEmptyOnClockBody(in_.groupCount),
                                  t.peopleShowEveryone(), [set] { if (set) set(false); }, QStringLiteral("map-empty-action"));
    card->setObjectName(QStringLiteral("map-empty-on-clock"));
    return card;
  }
  // With nobody at all that day, showing everyone would not help, so the card speaks of the day
  // even when a group is chosen.
  if (in_.filter == MapPeopleFilter::all || in_.dayCount == 0) {
    if (in_.isToday)
      return new MapEmptyCard(LumoGlyph::clockRing, t.mapEmptyTodayTitle(), t.mapEmptyTodayBody(), std::nullopt, {}, QString());
    const QString day = formatWallPattern(WallTime(in_.day), QStringLiteral("EEEE d MMMM"), t.localeName());
    return new MapEmptyCard(LumoGlyph::calendar, t.mapEmptyPastTitle(), t.mapEmptyPastBody(day), t.mapGoToToday(),
                            in_.goToToday, QStringLiteral("map-empty-today"));
  }
  const QString name = mapPeopleFilterName(in_.filter);
  const LumoGlyph glyph = in_.filter == MapPeopleFilter::housekeepers ? LumoGlyph::cleaning
                          : in_.filter == MapPeopleFilter::handymen   ? LumoGlyph::maintenance
                                                                      : LumoGlyph::clipboard;
  return new MapEmptyCard(glyph, in_.isToday ? t.mapEmptyGroupToday(name) : t.mapEmptyGroupThatDay(name),
                          t.mapEmptyGroupBody(in_.dayCount), t.peopleShowEveryone(), in_.showEveryone,
                          QStringLiteral("map-empty-group"));
}

void LiveMapBody::buildPanel() {
  const AppLocalizations& t = uiTexts(this);
  // Header.
  const bool all = in_.filter == MapPeopleFilter::all;
  // Today with everyone chosen, the large number is those on the clock and the line below it gives
  // all who worked: 5 of 9 shows 5, with 9 beneath. In other cases it is the size of the group.
  const int number = in_.isToday && all ? in_.onClockCount : in_.groupCount;
  QString unit = t.mapWorkedThatDay();
  if (in_.isToday) {
    switch (in_.filter) {
      case MapPeopleFilter::all: unit = t.clockOnTheClock(); break;
      case MapPeopleFilter::managers: unit = t.mapGroupTodayManagers(); break;
      case MapPeopleFilter::handymen: unit = t.mapGroupTodayHandymen(); break;
      case MapPeopleFilter::housekeepers: unit = t.mapGroupTodayHousekeepers(); break;
    }
  }
  std::optional<QString> line;
  if (in_.isToday && all && in_.groupCount >= 1) line = t.mapWorkedToday(in_.groupCount);
  clearLayout(headerSlot_->layout());
  headerSlot_->layout()->addWidget(new MapSheetHeader(QString::number(number), unit, line, nullptr));
  // Search field between the header and the controls.
  auto* col = static_cast<QVBoxLayout*>(column_->layout());
  if (in_.search) {
    // Inserted only when it is not there yet: moving a field that is being typed in could cost it
    // the focus.
    if (in_.search->parentWidget() != column_) col->insertWidget(1, in_.search);
    in_.search->show();
  }
  // Controls.
  clearLayout(controlsSlot_->layout());
  QWidget* pill = nullptr;
  if (in_.isToday && in_.groupCount > 0) {
    auto set = in_.setOnClockOnly;
    pill = new TogglePill(LumoGlyph::clockRing, t.mapOnClockOnly(), in_.onClockOnly, [set](bool on) { if (set) set(on); },
                          {}, QStringLiteral("map-on-clock"));
  }
  QWidget* toggle = nullptr;
  // Stays while a search finds nobody, so the controls do not jump as the user types.
  if (!(in_.routes.isEmpty() && in_.searchText.isEmpty())) {
    toggle = new InkSwitch(in_.allRoutes, in_.setAllRoutes, t.mapAllRoutes());
    toggle->setObjectName(QStringLiteral("map-routes-switch"));
  }
  if (pill || toggle) {
    // Side by side when both fit the panel's width, else the pill over the switch.
    const int room = desktop_ ? 320 - 28 : std::max(0, width() - 32);
    const bool stacked = pill && toggle && pill->sizeHint().width() + 10 + toggle->sizeHint().width() > room;
    auto* row = new QWidget;
    row->setObjectName(stacked ? QStringLiteral("map-controls-stacked") : QStringLiteral("map-controls"));
    if (stacked) {
      auto* col = new QVBoxLayout(row);
      col->setContentsMargins(0, 0, 0, 0);
      col->setSpacing(8);
      col->addWidget(pill, 0, Qt::AlignLeading);
      col->addWidget(toggle, 0, Qt::AlignTrailing);
    } else {
      auto* r = new QHBoxLayout(row);
      r->setContentsMargins(0, 0, 0, 0);
      if (pill) r->addWidget(pill);
      r->addStretch(1);
      if (toggle) r->addWidget(toggle);
    }
    controlsSlot_->layout()->addWidget(row);
  }
  // The card.
  QWidget* card = nullptr;
  // Rows wait along with the pins during the grace period, so the two appear together.
  if (in_.grace && !in_.routes.isEmpty()) {
    card = new SkeletonRows(3);
  } else if (in_.routes.isEmpty()) {
    card = emptyCard();
  } else {
    QList<QWidget*> rows;
    const pobi::Instant now = pobi::Instant::now();
    QPointer<LiveMapBody> self = this;
    for (const WorkerDayRoute& r : orderRoutesForPanel(in_.routes)) {
      std::optional<Profile> profile;
      if (const Profile* p = in_.profiles.find(r.workerId)) profile = *p;
      const bool hidden = in_.hidden.contains(r.workerId);
      const bool selected = selected_ && selected_->workerId == r.workerId;
      const QString id = r.workerId;
      // Fixed when the row is made. The block ends because the screen's clear timer renders again
      // and replaces the rows.
      const bool blocked = in_.justCleared;
      rows << new MapPersonRow({.colour = personColourOf(colours_, r.workerId),
                                .memberId = r.workerId,
                                .profile = profile,
                                .name = r.name,
                                .line = rowLine(t, r, in_.day, now, hidden),
                                .hidden = hidden,
                                .selected = selected,
                                .trailing = selected ? std::optional(t.mapDayRoute()) : std::nullopt,
                                .onTap = [self, r, blocked] {
                                  if (self && !blocked && self->in_.openDayRoute) self->in_.openDayRoute(r);
                                },
                                .onEye = [self, id] {
                                  if (self && self->in_.togglePerson) self->in_.togglePerson(id);
                                }});
    }
    card = new MapListCard(rows);
  }
  if (desktop_) {
    auto* pc = static_cast<QVBoxLayout*>(paneColumn_->layout());
    if (card_) {
      card_->hide();
      card_->deleteLater();
    }
    if (pills_ && pills_->parentWidget() != paneColumn_) pc->insertWidget(pc->indexOf(column_) + 1, pills_);
    // The last item is the stretch that keeps everything at the top, so the card goes in just
    // before it.
    pc->insertWidget(pc->count() - 1, card);
    card_ = card;
    if (dateRow_ && dateRow_->parentWidget() != mapCard_) {
      dateRow_->setParent(mapCard_);
      dateRow_->show();
    }
    // A date row that has just been added to the card has no geometry yet.
    resizeEvent(nullptr);
  } else if (sheet_) {
    // Set before the content changes, so that the sheet already knows whether a search is under
    // way when the new card arrives.
    sheet_->setHoldSize(in_.searchActive);
    sheet_->setContent(column_, card);
    card_ = card;
  }
}

}  // namespace app
