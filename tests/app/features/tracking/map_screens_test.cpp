// The map screens over fake days and a loopback tile service: the sheet's fit, the live map's panel
// (header per filter, hiding a person, a search without match, the day route it opens), the day
// route's sheet and cards, the status row and the clock-out reminder; and how each looks.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/media/media_cache.h"
#include "app/core/session/app_providers.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/time/day_key.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/housekeeping/ui/admin_live_board_screen.h"
#include "app/features/tracking/data/day_route_providers.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/admin_live_map_screen.h"
#include "app/features/tracking/ui/map_cards.h"
#include "app/features/tracking/ui/tracking_status_row.h"
#include "app/features/tracking/ui/warm_map.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/features/tracking/ui/widgets/map_sheet.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "platform/device/device.h"
#include "platform/location/fake_location.h"
#include "platform/prefs/prefs.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/destination_frame.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"
#include "tests/support/shifted_clock.h"

#include <QBuffer>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace map_screens {

using namespace app;

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

bool waitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

Profile person(const char* id, const char* name, const char* role, bool hk, bool handy, const char* since,
               std::optional<QString> photo = std::nullopt) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name}, {"is_housekeeper", hk},
                  {"is_handyman", handy}, {"member_since", since}, {"timezone", "Europe/London"}};
  if (photo) row.insert("avatar_url", *photo);
  return Profile::fromJson(row);
}

QString iso(const pobi::Instant& at) { return isoUtc(at); }

Shift shift(const QString& id, const QString& worker, const pobi::Instant& in, std::optional<pobi::Instant> out,
            std::optional<GeoPoint> inAt, std::optional<GeoPoint> outAt, const char* inAddress = nullptr,
            const char* outAddress = nullptr, const char* tz = "Europe/London") {
  QJsonObject row{{"id", id}, {"org_id", "o1"}, {"worker_id", worker}, {"clock_in_at", iso(in)},
                  {"status", out ? "completed" : "active"}, {"source", "app"}, {"created_at", iso(in)}};
  if (tz) row.insert("tz", tz);
  if (out) row.insert("clock_out_at", iso(*out));
  if (inAt) {
    row.insert("clock_in_lat", inAt->lat);
    row.insert("clock_in_lng", inAt->lng);
  }
  if (outAt) {
    row.insert("clock_out_lat", outAt->lat);
    row.insert("clock_out_lng", outAt->lng);
  }
  if (inAddress) row.insert("clock_in_address", inAddress);
  if (outAddress) row.insert("clock_out_address", outAddress);
  return Shift::fromJson(row);
}

// A walk of `n` pings every three minutes from `from`, heading east-north-east.
QList<LocationPing> walk(const QString& shiftId, GeoPoint from, const pobi::Instant& start, int n, qint64 firstId) {
  QList<LocationPing> out;
  for (int i = 0; i < n; ++i)
    out << LocationPing::at(from.lat + i * 0.0004, from.lng + i * 0.0009 + (i % 3) * 0.0001, start.addSecs(i * 180), 10,
                            firstId + i, shiftId);
  return out;
}

// Today's team: Hannah and Harry on the clock with their routes, Hugo's finished morning with only
// its punches, and an earlier shift of Hannah's.
struct FakeDay {
  QDate today = QDate::currentDate();
  pobi::Instant now = pobi::Instant::now();
  ProfilesById people{QList<Profile>{person("hannah", "Hannah Hughes", "worker", true, false, "2024-01-02T00:00:00Z"),
                                     person("harry", "Harry Hill", "worker", true, false, "2024-01-03T00:00:00Z"),
                                     person("hugo", "Hugo Holm", "worker", false, true, "2024-01-04T00:00:00Z"),
                                     person("olivia", "Olivia Owens", "admin", false, false, "2024-01-01T00:00:00Z")}};
  QList<WorkerDayRoute> routes;
  QMap<QDate, QList<WorkerDayRoute>> earlierDays;
  QHash<QString, QList<WorkPause>> pauses;  // by shift

  FakeDay() {
    const pobi::Instant h3 = now.addSecs(-3 * 3600);
    const GeoPoint quay{51.5042, -0.0752};
    Shift hannahRun = shift("s-hannah", "hannah", now.addSecs(-2 * 3600), std::nullopt, GeoPoint{51.5010, -0.0900}, {},
                            "2 Quay Street");
    Shift hannahEarly = shift("s-hannah-0", "hannah", now.addSecs(-5 * 3600), now.addSecs(-4 * 3600),
                              GeoPoint{51.4990, -0.0950}, GeoPoint{51.5001, -0.0921}, "Canal Road 21", "14 Mill Lane");
    WorkerDayRoute hannah{"hannah", "Hannah Hughes", {hannahEarly, hannahRun}, {}};
    hannah.pings.insert("s-hannah", walk("s-hannah", GeoPoint{51.5010, -0.0900}, now.addSecs(-2 * 3600 + 60), 38, 100));
    Shift harryRun = shift("s-harry", "harry", h3, std::nullopt, quay, {}, "Harbour House");
    WorkerDayRoute harry{"harry", "Harry Hill", {harryRun}, {}};
    QList<LocationPing> hp;
    for (int i = 0; i < 55; ++i)
      hp << LocationPing::at(quay.lat - i * 0.00012, quay.lng + i * 0.0003, h3.addSecs(i * 180 + 30), 12, 500 + i,
                             "s-harry");
    harry.pings.insert("s-harry", hp);
    Shift hugoDone = shift("s-hugo", "hugo", now.addSecs(-6 * 3600), now.addSecs(-3 * 3600), GeoPoint{51.5080, -0.0700},
                           GeoPoint{51.5075, -0.0690}, "Mill Court", "Mill Court");
    WorkerDayRoute hugo{"hugo", "Hugo Holm", {hugoDone}, {}};
    routes = {hannah, harry, hugo};
  }

  [[nodiscard]] QList<WorkerDayRoute> routesOn(const QDate& day) const {
    return day == today ? routes : earlierDays.value(day);
  }
  [[nodiscard]] QList<WorkerDayRoute> bare(const QDate& day) const {
    QList<WorkerDayRoute> out;
    for (WorkerDayRoute r : routesOn(day)) {
      r.pings.clear();
      out << r;
    }
    return out;
  }
};

struct Harness {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<FakeDay> day;
  const ProfilesById team = day->people;
  trackingtest::TileServer tiles;
  std::unique_ptr<pobi::ProviderContainer> c;

  explicit Harness(std::shared_ptr<FakeDay> fake = std::make_shared<FakeDay>()) : day(std::move(fake)) {
    TileSources::overrideForTests(TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
    signIn(QStringLiteral("olivia"));
  }
  // A session of `member` on this device: a new container over the same preferences.
  void signIn(const QString& member) {
    auto d = day;
    const QDate today = d->today;
    // The team as it began: the fake's own list is handed away by the first read of the profiles.
    const Profile* profile = team.find(member);
    if (!profile) throw std::runtime_error("no member " + member.toStdString());
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            sharedPreferencesProvider.overrideWithValue(&prefs),
            trackingServiceProvider.overrideWith(
                [](pobi::Ref&) { return std::make_shared<TrackingService>(std::shared_ptr<PingRepository>()); }),
            currentUserIdProvider.overrideWithValue(member),
            profileProvider.overrideWithValue(ProfileValue(*profile)),
            orgTodayProvider.overrideWith([today](pobi::Ref&) {
              return pobi::Stream<QDate>([today](pobi::StreamHandlers<QDate> h) {
                h.onData(today);
                return pobi::StreamSubscription();
              });
            }),
            orgProfilesProvider.overrideWith([d](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return d->people; }),
            flatsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<Flat>> { co_return QList<Flat>{}; }),
            orgTodayShiftsProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<QList<Shift>> {
              co_return QList<Shift>{};
            }),
            dayRoutesProvider.overrideWith([d](pobi::Ref&, const QDate& day) -> QCoro::Task<QList<WorkerDayRoute>> {
              co_return d->routesOn(day);
            }),
            dayRoutesBareProvider.overrideWith([d](pobi::Ref&, const QDate& day) -> QCoro::Task<QList<WorkerDayRoute>> {
              co_return d->bare(day);
            }),
            workerDayRouteProvider.overrideWith(
                [d](pobi::Ref&, const WorkerDayKey& key) -> QCoro::Task<std::optional<WorkerDayRoute>> {
                  for (const WorkerDayRoute& r : d->routesOn(key.day))
                    if (r.workerId == key.workerId) co_return r;
                  co_return std::nullopt;
                }),
            workPausesProvider.overrideWith([d](pobi::Ref&, const PausedWork& work) -> QCoro::Task<QList<WorkPause>> {
              co_return d->pauses.value(work.id);
            }),
            myDayRouteProvider.overrideWith([d](pobi::Ref&, const QDate& day) -> QCoro::Task<std::optional<WorkerDayRoute>> {
              if (day != d->today) co_return std::nullopt;
              co_return d->routes.first();
            })}});
  }
  ~Harness() { TileSources::overrideForTests(std::nullopt); }
};

// Stored photos for members: the device's copy of each avatar, as if downloaded before.
struct PhotoStore {
  QTemporaryDir dir;
  PhotoStore() {
    pobi::Device::instance().setFolders(std::make_shared<pobi::RootedFolders>(dir.path()));
    MediaCache::resetForTests();
    QCoro::waitFor(MediaCache::personIs(QStringLiteral("olivia")));
  }
  ~PhotoStore() {
    MediaCache::resetForTests();
    pobi::Device::instance().setFolders(nullptr);
  }
  // A photo of a face-like disc on `colour`, stored under a path that a profile's avatar_url names.
  QString put(const QString& memberId, QColor colour) {
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 214, 190));
    p.drawEllipse(QPointF(60, 52), 26, 30);
    p.drawEllipse(QPointF(60, 128), 46, 40);
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    const QString path = QStringLiteral("o1/avatars/") + memberId + QStringLiteral(".jpg");
    QCoro::waitFor(MediaCache::put(path, bytes));
    return path;
  }
};

// --------------------------------------------------------------------------------------------------

TEST(MapSheetFit, RestsAtWhatItsContentNeedsAndKeepsAPlaceTheUserChose) {
  struct Case {
    const char* name;
    int contentHeight;
    double rest;
  };
  for (const Case& c : {Case{"taller than 42 %", 900, 0.42}, Case{"shorter than 16 %", 20, 0.16}}) {
    QWidget host;
    host.resize(390, 800);
    auto* sheet = new MapSheet(&host, nullptr, QStringLiteral("© OpenStreetMap"));
    auto* body = new QWidget;
    body->setFixedHeight(c.contentHeight);
    sheet->setContent(new QWidget, body);
    host.show();
    sheet->fit();
    ASSERT_TRUE(sheet->rest().has_value()) << c.name;
    EXPECT_NEAR(*sheet->rest(), c.rest, 1e-9) << c.name;
    EXPECT_NEAR(sheet->extent(), c.rest, 1e-9) << c.name;
  }
  EXPECT_EQ(MapSheet::openFraction(100, 1000), 0.16);
  EXPECT_EQ(MapSheet::openFraction(300, 1000), 0.3);

  QWidget host;
  host.resize(390, 800);
  auto* controls = new QWidget;
  controls->setFixedSize(42, 85);
  auto* sheet = new MapSheet(&host, controls, QStringLiteral("© OpenStreetMap"));
  auto* body = new QWidget;
  body->setFixedHeight(200);
  sheet->setContent(nullptr, body);
  host.show();
  sheet->fit();
  EXPECT_EQ(sheet->snapSizes().size(), 3);
  const double rest = *sheet->rest();
  EXPECT_TRUE(sheet->controlsShown());
  // The user's place survives a fit that changes nothing; a held sheet is not fitted at all.
  sheet->jumpTo(0.6);
  EXPECT_FALSE(sheet->controlsShown()) << "controls fade above rest + 0.08";
  sheet->fit();
  EXPECT_NEAR(sheet->extent(), 0.6, 1e-9);
  sheet->setHoldSize(true);
  body->setFixedHeight(20);
  sheet->fit();
  EXPECT_NEAR(sheet->extent(), 0.6, 1e-9);
  // Released with a new fit: it moves (animated) to the new rest.
  sheet->setHoldSize(false);
  sheet->fit();
  EXPECT_TRUE(waitFor([&] { return std::abs(sheet->extent() - 0.16) < 1e-6; }, 2000));
  EXPECT_LT(0.16, rest);
  // A resize with the same content fits again.
  sheet->jumpTo(0.5);
  host.resize(390, 700);
  sheet->fit();
  EXPECT_NEAR(sheet->extent(), 0.16, 1e-9);
  sheet->jumpTo(0.89);
  sheet->raiseSheet();
  EXPECT_NEAR(sheet->extent(), 0.89, 1e-9) << "raise does nothing from 0.89";
  // The attribution rides 4 above the sheet's edge.
  const int top = sheet->geometry().top();
  EXPECT_EQ(sheet->attributionLabel()->geometry().bottom() + 1, top - 4);
}

TEST(MapSheetHeaderTest, AChipThatDoesNotFitGoesUnderTheHeader) {
  for (const auto& [width, under] : {std::pair{360, false}, std::pair{150, true}}) {
    MapSheetHeader header(QStringLiteral("2h 5m"), QStringLiteral("worked today"), QStringLiteral("1 shift"),
                          new MapStatusChip(QStringLiteral("On the clock"), true, 13), QStringLiteral("On the clock"), 13);
    header.resize(width, header.heightForWidth(width));
    header.show();
    EXPECT_EQ(header.trailingUnder(), under) << width;
    EXPECT_EQ(header.findChild<QWidget*>("map-sheet-trailing-under") != nullptr, under) << width;
  }
}

TEST(TrackingStatusRowTest, EachHealthHasItsLookAndOnlyProblemsOfferTheFix) {
  struct Case {
    const char* name;
    TrackingStatus status;
    bool healthy;
    bool fixes;
  };
  const Case cases[] = {
      {"full", TrackingStatus{.tracking = true, .native = true}, true, false},
      {"limited", TrackingStatus{.tracking = true, .background = true}, false, true},
      {"while the app is open: the desktop's timer", TrackingStatus{.tracking = true, .whileOpen = true}, true, false},
      {"broken: nothing records", TrackingStatus{.tracking = true}, false, true},
  };
  for (const Case& c : cases) {
    int fixes = 0, opens = 0;
    TrackingStatusRow row(c.status, [&] { ++fixes; }, [&] { ++opens; });
    row.resize(360, 90);
    row.show();
    QWidget* healthy = row.findChild<QWidget*>("tracking-row-healthy");
    QWidget* box = row.findChild<QWidget*>("tracking-row-box");
    EXPECT_EQ(healthy != nullptr, c.healthy) << c.name;
    click(healthy ? healthy : box);
    EXPECT_EQ(fixes, c.fixes ? 1 : 0) << c.name;
    EXPECT_EQ(opens, c.healthy ? 1 : 0) << c.name;
  }
}

TEST(TrackingStatusRowTest, EachHealthAndTheReminderAtPhoneAndDesktopSizes) {
  Harness h;
  const QStringList shots = pobitest::shootVariants("tracking-status-rows", [&](const pobitest::ShotVariant&) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* reminder = new ClockOutReminder(*h.c, ClockOutReminderOn::shift, QMargins(0, 0, 0, 0));
    col->addWidget(reminder);
    reminder->follow(TrackingStatus{.tracking = true, .background = true});
    for (const TrackingStatus& s : {TrackingStatus{.tracking = true, .native = true},
                                    TrackingStatus{.tracking = true, .background = true},
                                    TrackingStatus{.tracking = true, .whileOpen = true}, TrackingStatus{.tracking = true}})
      col->addWidget(new TrackingStatusRow(s, [] {}, [] {}));
    col->addStretch(1);
    return page;
  });
  EXPECT_EQ(shots.size(), 5);
}

TEST(ClockOutReminderTest, ShowsOnlyWhileTheRouteRecordsFullyOrLimited) {
  Harness h;
  struct Case {
    const char* name;
    TrackingStatus status;
    bool shown;
  };
  const Case cases[] = {{"off", TrackingStatus{}, false},
                        {"full", TrackingStatus{.tracking = true, .native = true}, true},
                        {"limited", TrackingStatus{.tracking = true, .background = true}, true},
                        {"while the app is open", TrackingStatus{.tracking = true, .whileOpen = true}, true},
                        {"broken", TrackingStatus{.tracking = true}, false}};
  for (const ClockOutReminderOn on : {ClockOutReminderOn::home, ClockOutReminderOn::shift}) {
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    auto* reminder = new ClockOutReminder(*h.c, on, QMargins(0, 12, 0, 0));
    auto* row = new ActiveTrackingStatusRow(*h.c);
    l->addWidget(reminder);
    l->addWidget(row);
    host.show();
    EXPECT_FALSE(reminder->isVisible()) << "the recorder is off at first";
    EXPECT_FALSE(row->isVisible()) << "not tracking: the row takes no room";
    for (const Case& c : cases) {
      reminder->follow(c.status);
      EXPECT_EQ(reminder->showing(), c.shown) << c.name;
      EXPECT_EQ(reminder->isVisible(), c.shown) << c.name;
      if (c.shown) {
        auto* notice = reminder->findChild<QWidget*>("clock-out-reminder");
        ASSERT_NE(notice, nullptr);
      }
      row->follow(c.status);
      EXPECT_EQ(row->isVisible(), c.status.tracking) << c.name;
    }
  }
}

TEST(TrackingFixSheetTest, TellsWhatToChangeAndClosesAlsoWhenTheSettingsCannotOpen) {
  Harness h;
  sheettest::Window w;
  ProvidersOf::setScope(&w.window, h.c.get());
  const TrackingStatus broken{.tracking = true};
  auto done = sheettest::watchVoid(showTrackingFixSheet(w.base, broken));
  sheettest::finishMotion(w.nav);
  QWidget* sheet = w.window.findChild<QWidget*>("tracking-fix-sheet");
  ASSERT_NE(sheet, nullptr);
  auto* text = sheet->findChild<StyledText*>("tracking-fix-text");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().startsWith(broken.detail(uiTexts())));
  EXPECT_TRUE(text->text().endsWith(uiTexts().trackAlwaysExplain()));
  EXPECT_EQ(sheet->findChild<StyledText*>("tracking-diagnostics"), nullptr) << "the debug line stays in the log";
  // The desktop has no settings page for the app: the sheet closes all the same.
  sheettest::tap(sheet->findChild<QWidget*>("tracking-open-settings"));
  sheettest::finishMotion(w.nav);
  EXPECT_TRUE(waitFor([&] { return *done; }));
}

TEST(TrackingFixSheetTest, OpensTheSettingsOnceThenClosesWhetherTheyOpenedOrNot) {
  for (const bool opens : {true, false}) {
    Harness h;
    auto device = std::make_shared<pobi::FakeLocationServices>();
    device->settingsOpen = opens;
    pobi::LocationServices::setInstance(device);
    sheettest::Window w;
    ProvidersOf::setScope(&w.window, h.c.get());
    auto done = sheettest::watchVoid(showTrackingFixSheet(w.base, TrackingStatus{.tracking = true}));
    sheettest::finishMotion(w.nav);
    QWidget* button = w.window.findChild<QWidget*>("tracking-open-settings");
    ASSERT_NE(button, nullptr);
    sheettest::tap(button);
    // A second tap while the sheet is on its way out.
    if (QWidget* again = w.window.findChild<QWidget*>("tracking-open-settings")) sheettest::tap(again);
    sheettest::finishMotion(w.nav);
    EXPECT_TRUE(waitFor([&] { return *done; })) << opens;
    EXPECT_EQ(device->settingsOpenings, 1) << opens;
    pobi::LocationServices::setInstance(nullptr);
  }
}

TEST(WarmMapTest, HoldsTodaysRoutesOnceTheHomeHasSettled) {
  Harness h;
  QWidget home;
  home.resize(390, 844);
  auto* warm = new WarmMap(&home, *h.c);
  home.show();
  ASSERT_TRUE(waitFor([&] { return warm->held() == h.day->today; }));
  // Both of today's route reads stay alive for the live map: a read now finds them loaded.
  QTest::qWait(50);
  EXPECT_TRUE(h.c->read(dayRoutesProvider(h.day->today)).hasValue());
  EXPECT_TRUE(h.c->read(dayRoutesBareProvider(h.day->today)).hasValue());
}

// --------------------------------------------------------------------------------------------------

AdminLiveMapScreen* liveMapIn(QWidget* frame) { return frame->findChild<AdminLiveMapScreen*>(); }

bool loaded(AdminLiveMapScreen* s) {
  return s && s->body() && s->body()->geometryReady() && s->body()->findChild<QWidget*>("map-row-hannah");
}

// Every pin stands where the manager sees it, clear of the sheet and its credit: the first view
// once loading has settled.
bool pinsInView(AdminLiveMapScreen* s) {
  PobiMap* map = s->body()->map();
  if (!map || s->body()->pinPositions().isEmpty()) return false;
  const MapCamera cam = map->camera();
  const QPointF c = worldPixel(cam.center, cam.zoom);
  const QPointF half(map->width() / 2.0, map->height() / 2.0);
  // A point the fit put on the edge may round a hair past it.
  const QRectF seen = QRectF(map->rect()).marginsRemoved(s->body()->fitInsets()).adjusted(-1, -1, 1, 1);
  for (const GeoPoint& p : s->body()->pinPositions())
    if (!seen.contains(worldPixel(p, cam.zoom) - c + half)) return false;
  return true;
}

TEST(LiveMapScreen, ThePanelFollowsFilterHidingAndSearchAndARowOpensTheDayRoute) {
  Harness h;
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*h.c, {390, 844}, "Map", new AdminLiveMapScreen(*h.c)));
  frame->resize(390, 844);
  frame->show();
  AdminLiveMapScreen* s = liveMapIn(frame.get());
  ASSERT_TRUE(waitFor([&] { return loaded(s); }));
  const auto number = [&] {
    auto* n = s->body()->findChild<StyledText*>("map-sheet-number");
    return n ? n->text() : QString();
  };
  EXPECT_EQ(number(), "2") << "on today with everyone: the number on the clock";
  // Panel order: on the clock by newest ping, then the finished one.
  QStringList order;
  for (QWidget* w : s->body()->findChildren<MapPersonRow*>()) order << w->objectName();
  EXPECT_EQ(order, (QStringList{"map-row-hannah", "map-row-harry", "map-row-hugo"}));

  // A refresh that brings the same day draws nothing anew.
  ASSERT_TRUE(waitFor([&] { return pinsInView(s); }));
  QCoreApplication::processEvents();
  const int builds = s->body()->layerBuilds();
  const int passes = s->body()->map()->layerPasses();
  h.c->invalidate(dayRoutesProvider(h.day->today));
  QTest::qWait(300);
  EXPECT_EQ(s->body()->layerBuilds(), builds);
  EXPECT_EQ(s->body()->map()->layerPasses(), passes);

  s->setPeople(MapPeopleFilter::handymen);
  ASSERT_TRUE(waitFor([&] { return number() == "1"; })) << "handymen: the group's number, not the clock's";
  s->setPeople(MapPeopleFilter::managers);
  ASSERT_TRUE(waitFor([&] { return s->body()->findChild<QWidget*>("map-empty-group") != nullptr; }));
  s->setPeople(MapPeopleFilter::all);
  ASSERT_TRUE(waitFor([&] { return loaded(s); }));

  // Hiding Harry greys his row, says so and takes his pin and lines off the map.
  const int markersBefore = s->body()->map()->drawableMarkerCount();
  click(s->body()->findChild<QWidget*>("map-eye-harry"));
  ASSERT_TRUE(waitFor([&] {
    auto* row = s->body()->findChild<MapPersonRow*>("map-row-harry");
    return row && row->hiddenLook();
  }));
  auto* line = s->body()->findChild<MapPersonRow*>("map-row-harry")->findChild<StyledText*>("map-row-line");
  EXPECT_TRUE(line->text().endsWith(" · route hidden")) << line->text().toStdString();
  EXPECT_LT(s->body()->map()->drawableMarkerCount(), markersBefore);

  // A search without match, and clearing it.
  auto* field = s->findChild<GlassSearchField*>("map-search");
  ASSERT_NE(field, nullptr);
  field->entry()->setFocus();
  QTest::keyClicks(field->entry(), QStringLiteral("nobody here"));
  ASSERT_TRUE(waitFor([&] { return s->body()->findChild<QWidget*>("map-empty-search") != nullptr; }));
  s->clearSearch();
  ASSERT_TRUE(waitFor([&] { return s->body()->findChild<QWidget*>("map-row-hannah") != nullptr; }));

  // Stepping back a day shows everyone again and nobody worked then.
  s->shiftDay(-1);
  ASSERT_TRUE(waitFor([&] { return s->body() && s->body()->findChild<QWidget*>("map-empty-today") != nullptr; }));
  s->goToToday();
  ASSERT_TRUE(waitFor([&] { return loaded(s); }));
  EXPECT_TRUE(waitFor([&] {
    for (MapPersonRow* row : s->body()->findChildren<MapPersonRow*>("map-row-harry"))
      if (row->isVisible() && !row->hiddenLook()) return true;
    return false;
  })) << "a day change shows everyone";

  // A row opens that person's day route.
  QTest::qWait(400);
  click(s->body()->findChild<QWidget*>("map-row-hannah"));
  AdminDayRouteScreen* route = nullptr;
  ASSERT_TRUE(waitFor([&] {
    route = frame->findChild<AdminDayRouteScreen*>();
    return route && route->isVisible();
  }));
  EXPECT_EQ(route->title(), "Hannah Hughes");
  EXPECT_EQ(route->shownDay(), h.day->today);
}

// The filter a member picks is theirs: the next member signing in on the device starts from everyone,
// and the first finds theirs again.
TEST(LiveMapScreen, TheFilterIsKeptForTheMemberWhoChoseIt) {
  Harness h;
  const auto chosen = [&] {
    AdminLiveMapScreen s(*h.c);
    return s.people();
  };
  {
    AdminLiveMapScreen s(*h.c);
    s.setPeople(MapPeopleFilter::handymen);
  }
  EXPECT_EQ(chosen(), MapPeopleFilter::handymen);
  h.signIn(QStringLiteral("harry"));
  EXPECT_EQ(chosen(), MapPeopleFilter::all) << "another member's choice is not theirs";
  h.signIn(QStringLiteral("olivia"));
  EXPECT_EQ(chosen(), MapPeopleFilter::handymen);
}

TEST(DayRouteScreen, TheSheetTellsTheDayShiftByShift) {
  Harness h;
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(
      *h.c, {390, 844}, "Hannah",
      new AdminDayRouteScreen(*h.c, {.workerId = QStringLiteral("hannah"), .workerName = QStringLiteral("Hannah Hughes")})));
  frame->resize(390, 844);
  frame->show();
  auto* s = frame->findChild<AdminDayRouteScreen*>();
  RouteMap* map = nullptr;
  ASSERT_TRUE(waitFor([&] {
    map = s->findChild<RouteMap*>();
    return map && map->geometryReady() && map->findChild<QWidget*>("route-shift-s-hannah");
  }));
  // Newest first, numbered in clock-in order; only the last drawable shift is on the map.
  const QList<QWidget*> cards{map->findChild<QWidget*>("route-shift-s-hannah"), map->findChild<QWidget*>("route-shift-s-hannah-0")};
  QLayout* list = cards[0]->parentWidget()->layout();
  EXPECT_LT(list->indexOf(cards[0]), list->indexOf(cards[1]));
  const auto texts = [](QWidget* w) {
    QStringList out;
    for (auto* t : w->findChildren<StyledText*>()) out << t->text();
    return out.join('|');
  };
  EXPECT_TRUE(texts(cards[0]).contains("SHIFT 2 · ON MAP")) << texts(cards[0]).toStdString();
  EXPECT_TRUE(texts(cards[1]).contains("SHIFT 1")) << texts(cards[1]).toStdString();
  EXPECT_FALSE(texts(cards[1]).contains("ON MAP"));
  EXPECT_NE(map->findChild<QWidget*>("map-status-chip"), nullptr);
  EXPECT_GT(map->metres(), 100);
  // The next day cannot be reached from today; the previous day has no shift.
  auto* next = s->findChild<QWidget*>("map-day-next");
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->isEnabled());
  s->shiftDay(-1);
  ASSERT_TRUE(waitFor([&] { return s->findChild<QWidget*>("route-empty-refresh") != nullptr; }));
}

// Hannah's day route on a phone, once its map shows her pin.
struct HannahsRoute {
  std::unique_ptr<QWidget> frame;
  RouteMap* route = nullptr;
  explicit HannahsRoute(Harness& h)
      : frame(pobitest::destinationFrame(*h.c, {390, 844}, "Hannah",
                                         new AdminDayRouteScreen(*h.c, {.workerId = QStringLiteral("hannah"),
                                                                        .workerName = QStringLiteral("Hannah Hughes")}))) {
    frame->resize(390, 844);
    frame->show();
    waitFor([&] {
      route = frame->findChild<AdminDayRouteScreen*>()->findChild<RouteMap*>();
      return route && route->geometryReady() && route->map() && route->map()->markerBox("route-person-pin");
    });
  }
  [[nodiscard]] bool ready() const { return route && route->map() && route->map()->markerBox("route-person-pin"); }
};

// The live map at a phone's size with Hannah chosen, once her punch tags are placed.
struct HannahOnTheLiveMap {
  std::unique_ptr<QWidget> frame;
  AdminLiveMapScreen* screen = nullptr;
  explicit HannahOnTheLiveMap(Harness& h)
      : frame(pobitest::destinationFrame(*h.c, {390, 844}, "Map", new AdminLiveMapScreen(*h.c))) {
    frame->resize(390, 844);
    frame->show();
    screen = liveMapIn(frame.get());
    if (!waitFor([&] { return loaded(screen); })) return;
    screen->body()->select(RoutePoint{{51.5010 + 37 * 0.0004, -0.0900 + 37 * 0.0009}, h.day->now,
                                      QStringLiteral("Europe/London"), QStringLiteral("Hannah Hughes"), std::nullopt,
                                      RoutePointKind::ping, QStringLiteral("hannah")});
    waitFor([&] { return ready(); });
  }
  [[nodiscard]] bool ready() const {
    return screen && screen->body()->map() && screen->body()->map()->markerBox(QStringLiteral("live-tag-0")).has_value();
  }
};

TEST(DayRouteScreen, ThePunchTagsAreLaidOutAgainAtEachWholeZoom) {
  Harness h;
  HannahsRoute shown(h);
  ASSERT_TRUE(shown.ready());
  RouteMap* route = shown.route;
  QTest::qWait(100);  // the first fit has run
  PobiMap* map = route->map();
  const GeoPoint centre = map->camera().center;
  map->moveTo({centre, 16.2});
  QTest::qWait(50);
  // Within one whole zoom the layers stay; the next whole zoom brings new ones.
  const int passes = map->layerPasses();
  map->moveTo({centre, 16.8});
  QTest::qWait(50);
  EXPECT_EQ(map->layerPasses(), passes);
  map->moveTo({centre, 17.1});
  QTest::qWait(50);
  EXPECT_GT(map->layerPasses(), passes);
}

// Whether a punch tag's marker draws its dot where the punch is, as a whole tag does.
bool drawsItsDot(const MapMarker& m) {
  QImage drawn(m.size.toSize(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  m.paint(p, QRectF(QPointF(), m.size));
  p.end();
  const QPointF at((m.alignment.x() + 1) * m.size.width() / 2, (m.alignment.y() + 1) * m.size.height() / 2);
  return qAlpha(drawn.pixel(at.toPoint())) > 0;
}

// The layers stand in their drawing order: the route's arrows, then the person pin, then the punch
// tags, which are laid out clear of the pin.
TEST(DayRouteScreen, TheArrowsComeFirstThenThePersonPinThenThePunchTags) {
  Harness h;
  HannahsRoute shown(h);
  ASSERT_TRUE(shown.ready());
  RouteMap* route = shown.route;
  const QList<MapMarker>& markers = route->markers();
  const auto pin = std::find_if(markers.cbegin(), markers.cend(),
                                [](const MapMarker& m) { return m.key == QStringLiteral("route-person-pin"); });
  ASSERT_NE(pin, markers.cend());
  const qsizetype at = pin - markers.cbegin();
  ASSERT_GT(at, 0) << "her walk has arrows";
  const QSizeF arrow(20, 20);
  for (qsizetype i = 0; i < at; ++i) EXPECT_EQ(markers[i].size, arrow) << "marker " << i << " before the pin";
  ASSERT_EQ(markers.size() - at - 1, 3) << "her three punches, each a tag, after the pin";
  for (qsizetype i = at + 1; i < markers.size(); ++i) {
    EXPECT_NE(markers[i].size, arrow) << "marker " << i;
    EXPECT_TRUE(drawsItsDot(markers[i])) << "marker " << i << ": the tag whole, its dot with its chip";
  }
}

// The live map draws the selected person's pin over everyone else's, then that person's punch tags,
// each whole, over the pin.
TEST(LiveMapScreen, TheSelectedPersonsPunchTagsComeWholeAfterTheirPin) {
  Harness h;
  HannahOnTheLiveMap chosen(h);
  ASSERT_TRUE(chosen.ready());
  AdminLiveMapScreen* s = chosen.screen;
  const QList<MapMarker>& markers = s->body()->markers();
  const auto pin = std::find_if(markers.cbegin(), markers.cend(),
                                [](const MapMarker& m) { return m.key == QStringLiteral("live-pin-hannah"); });
  ASSERT_NE(pin, markers.cend());
  const qsizetype at = pin - markers.cbegin();
  ASSERT_GT(markers.size() - at - 1, 1) << "her punches, after her pin";
  for (qsizetype i = at + 1; i < markers.size(); ++i) {
    EXPECT_EQ(markers[i].key, QStringLiteral("live-tag-") + QString::number(i - at - 1)) << "marker " << i;
    EXPECT_TRUE(drawsItsDot(markers[i])) << "marker " << i << ": the tag whole, its dot with its chip";
  }
}

// The punch tags `window` shows in `language`'s words ("IN 10:54").
QStringList punchTagsShown(QWidget* window, const char* language) {
  const std::unique_ptr<const AppLocalizations> t(lookupAppLocalizations(L10nLocale(QString::fromLatin1(language))));
  QStringList out;
  for (const QString& text : pobitest::shownTexts(window))
    for (const QString& word : {t->punchIn(), t->punchOut()})
      if (text.startsWith(word.toUpper() + QLatin1Char(' '))) out << text;
  return out;
}

// The member changes the language with a map open: the punch tags of the day route, and those of the
// person chosen on the live map, say it in the new words at once.
TEST(DayRouteScreen, ThePunchTagsSpeakANewLanguageAtOnce) {
  pobitest::AppLanguageKept kept;
  pobitest::useAppLanguage(QStringLiteral("en"));
  Harness h;
  HannahsRoute route(h);
  ASSERT_TRUE(route.ready());
  HannahOnTheLiveMap live(h);
  ASSERT_TRUE(live.ready());
  pobitest::settleView();
  const std::vector<std::pair<QWidget*, std::string>> windows{{route.frame.get(), "day route"}, {live.frame.get(), "live map"}};
  for (const auto& [window, name] : windows) ASSERT_FALSE(punchTagsShown(window, "en").isEmpty()) << name;
  // As the app does, every window hears the change: one that rebuilds while another is checked
  // speaks the language of that moment.
  for (const auto& [from, to] : {std::pair{"en", "ar"}, std::pair{"ar", "de"}, std::pair{"de", "en"}}) {
    pobitest::useAppLanguage(QString::fromLatin1(to));
    for (const auto& [window, name] : windows) {
      QEvent changed(QEvent::LanguageChange);
      QCoreApplication::sendEvent(window, &changed);
    }
    pobitest::settleView();
    for (const auto& [window, name] : windows) {
      EXPECT_FALSE(punchTagsShown(window, to).isEmpty()) << name << " in " << to;
      EXPECT_TRUE(punchTagsShown(window, from).isEmpty()) << name << " still in " << from;
    }
    // The search field's hint, made once with the screen, follows too.
    auto* search = live.screen->findChild<GlassSearchField*>("map-search");
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->entry()->placeholderText(), uiTexts().peopleSearch()) << "in " << to;
    EXPECT_EQ(search->entry()->accessibleName(), uiTexts().peopleSearch()) << "in " << to;
    pobitest::renderScreenshot(live.frame.get(), QStringLiteral("map-live-words-%1").arg(QString::fromLatin1(to)));
  }
}

// --------------------------------------------------------------------------------------------------
// Hannah's shifts across the organisation's midnight, on a pinned clock in London and in Auckland.

// A shift of hers, in wall times of the organisation's clock.
struct CarriedPunch {
  const char* in;
  const char* out = nullptr;                                     // none: still running
  const char* pausedAt = nullptr;                                // on a break since then
  std::vector<std::pair<const char*, const char*>> breaks = {};  // finished ones
  const char* tz = nullptr;                                      // its own zone, else the organisation's
  const char* inRow = nullptr;                                   // its card's clock-in, in English
  int cardMinutes = -1;                                          // its card's time, when checked
};

struct CarriedCase {
  const char* name;
  const char* zone;
  const char* now;
  int daysBack;  // the shown day: today, or that many days before it
  std::vector<CarriedPunch> punches;
  const char* worked;  // the head's time, in English
  int workedMinutes;
  int shifts;
};

// 19 Feb 2026 is a Thursday; 17 Jun 2026 a Wednesday.
const CarriedCase kCarried[] = {
    {"LondonNightShiftSeenAtFive", "Europe/London", "2026-02-20T05:00", 0,
     {{.in = "2026-02-19T22:00", .inRow = "Thu 22:00", .cardMinutes = 7 * 60}}, "5h 0m", 5 * 60, 1},
    {"AucklandBegunWednesdaySeenFridayAtTenPastMidnight", "Pacific/Auckland", "2026-06-19T00:10", 0,
     {{.in = "2026-06-17T06:00", .inRow = "Wed 06:00", .cardMinutes = 42 * 60 + 10}}, "10m", 10, 1},
    {"LondonABreakAcrossMidnight", "Europe/London", "2026-02-20T02:00", 0,
     {{.in = "2026-02-19T22:00", .breaks = {{"2026-02-19T23:30", "2026-02-20T00:30"}}, .inRow = "Thu 22:00",
       .cardMinutes = 3 * 60}},
     "1h 30m", 90, 1},
    {"AucklandOnABreakSinceBeforeMidnight", "Pacific/Auckland", "2026-06-19T01:00", 0,
     {{.in = "2026-06-18T21:00", .pausedAt = "2026-06-18T23:00", .inRow = "Thu 21:00", .cardMinutes = 2 * 60}},
     "Under 1m", 0, 1},
    {"LondonAFinishedNightShiftBesideAMorning", "Europe/London", "2026-02-20T10:00", 0,
     {{.in = "2026-02-19T22:00", .out = "2026-02-20T00:40", .inRow = "Thu 22:00", .cardMinutes = 2 * 60 + 40},
      {.in = "2026-02-20T08:00", .out = "2026-02-20T09:00", .inRow = "08:00"}},
     "1h 40m", 100, 2},
    {"LondonYesterdayCountsTheNightShiftWhole", "Europe/London", "2026-02-20T10:00", 1,
     {{.in = "2026-02-19T22:00", .out = "2026-02-20T00:40", .inRow = "22:00"}}, "2h 40m", 160, 1},
    {"AucklandAnEarlierDayCountsAShiftBegunTheEveningBefore", "Pacific/Auckland", "2026-06-19T12:00", 2,
     {{.in = "2026-06-16T22:00", .out = "2026-06-17T02:00", .inRow = "Tue 22:00"},
      {.in = "2026-06-17T08:00", .out = "2026-06-17T09:00", .inRow = "08:00"}},
     "5h 0m", 5 * 60, 2},
    // Its weekday is that of its own zone: begun today here, yesterday in New York; begun yesterday
    // here, today in Berlin.
    {"LondonAShiftInNewYork", "Europe/London", "2026-02-20T00:10", 0,
     {{.in = "2026-02-20T00:05", .tz = "America/New_York", .inRow = "Thu 19:05"}}, "5m", 5, 1},
    {"LondonAShiftInBerlin", "Europe/London", "2026-02-20T00:10", 0,
     {{.in = "2026-02-19T23:30", .tz = "Europe/Berlin", .inRow = "00:30", .cardMinutes = 40}}, "10m", 10, 1},
};

void PrintTo(const CarriedCase& k, std::ostream* os) { *os << k.name; }

QDateTime wallAt(const char* zone, const char* wall) {
  const QDateTime plain = QDateTime::fromString(QString::fromLatin1(wall), Qt::ISODate);
  return QDateTime(plain.date(), plain.time(), QTimeZone(QByteArray(zone))).toUTC();
}

pobi::Instant instantAt(const char* zone, const char* wall) { return pobi::Instant::fromDateTime(wallAt(zone, wall)); }

// A short time as the sheet writes one.
QString shortIn(const AppLocalizations& t, int minutes) {
  if (minutes < 1) return t.routeUnderMinute();
  return minutes < 60 ? t.durationShortMinutes(minutes) : t.durationShort(minutes / 60, minutes % 60);
}

// The punch's clock-in as its card writes it in the language of `t`: with the short weekday where the
// English reading has one.
QString inRowIn(const AppLocalizations& t, const CarriedCase& k, const CarriedPunch& p) {
  if (t.localeName().startsWith(QLatin1String("en"))) return QString::fromLatin1(p.inRow);
  const WallTime wall = OrgClock::inZone(instantAt(k.zone, p.in), QString::fromLatin1(p.tz ? p.tz : k.zone));
  const QString time = formatWallPattern(wall, QStringLiteral("HH:mm"), t.localeName());
  if (!QString::fromLatin1(p.inRow).contains(QLatin1Char(' '))) return time;
  return formatWallPattern(wall, QStringLiteral("EEE"), t.localeName()) + QLatin1Char(' ') + time;
}

struct CarriedShifts : ::testing::TestWithParam<CarriedCase> {
  const CarriedCase& k = GetParam();
  std::shared_ptr<FakeDay> fake = std::make_shared<FakeDay>();
  QDate shown;

  void SetUp() override {
    OrgClock::setTimezone(QString::fromLatin1(k.zone));
    fake->today = wallAt(k.zone, k.now).toTimeZone(QTimeZone(QByteArray(k.zone))).date();
    shown = fake->today.addDays(-k.daysBack);
    WorkerDayRoute route{"hannah", "Hannah Hughes", {}, {}};
    for (size_t i = 0; i < k.punches.size(); ++i) {
      const CarriedPunch& p = k.punches[i];
      const QString id = QStringLiteral("c") + QString::number(i);
      const GeoPoint at{51.5010 + 0.002 * double(i), -0.0900};
      QJsonObject row{{"id", id}, {"org_id", "o1"}, {"worker_id", "hannah"},
                      {"clock_in_at", iso(instantAt(k.zone, p.in))}, {"status", p.out ? "completed" : "active"},
                      {"source", "app"}, {"created_at", iso(instantAt(k.zone, p.in))},
                      {"tz", QString::fromLatin1(p.tz ? p.tz : k.zone)}, {"clock_in_lat", at.lat}, {"clock_in_lng", at.lng}};
      if (p.out) {
        row.insert("clock_out_at", iso(instantAt(k.zone, p.out)));
        row.insert("clock_out_lat", at.lat);
        row.insert("clock_out_lng", at.lng + 0.001);
      }
      // The breaks as the backend keeps them: the shift's paused seconds and running break, and a
      // row of each.
      qint64 paused = 0;
      QList<WorkPause> rows;
      for (const auto& [from, to] : p.breaks) {
        const pobi::Instant a = instantAt(k.zone, from), b = instantAt(k.zone, to);
        const qint64 secs = (b.epochMicros() - a.epochMicros()) / 1'000'000;
        paused += secs;
        rows << WorkPause{id + QStringLiteral("-b") + QString::number(rows.size()), a, b, secs, QStringLiteral("worker"), id};
      }
      if (p.pausedAt) {
        row.insert("paused_at", iso(instantAt(k.zone, p.pausedAt)));
        rows << WorkPause{id + QStringLiteral("-open"), instantAt(k.zone, p.pausedAt), std::nullopt, std::nullopt,
                          std::nullopt, id};
      }
      row.insert("paused_seconds", double(paused));
      route.shifts << Shift::fromJson(row);
      fake->pauses.insert(id, rows);
    }
    fake->routes.clear();
    if (k.daysBack == 0) fake->routes = {route};
    else fake->earlierDays.insert(shown, {route});
  }
  void TearDown() override { OrgClock::setTimezone(QStringLiteral("Europe/London")); }
};

// Today's head counts a shift begun before the organisation's midnight from that midnight, less its
// breaks since, as one shift; its card keeps the whole shift. Earlier days count each shift whole. A
// clock-in of another day than the one shown reads with its weekday on the card and on the punch tag;
// the shown day's own stay as they were. In English, German and Arabic.
TEST_P(CarriedShifts, TheHeadCountsTodaysShareAndEachClockInReadsItsDay) {
  pobitest::AppLanguageKept kept;
  Harness h(fake);
  for (const char* language : {"en", "de", "ar"}) {
    SCOPED_TRACE(language);
    // Pinned again for each language: the moment, give or take the seconds the screen takes.
    pobitest::ShiftedClock pinned(wallAt(k.zone, k.now));
    pobitest::useAppLanguage(QString::fromLatin1(language));
    const std::unique_ptr<const AppLocalizations> t(lookupAppLocalizations(L10nLocale(QString::fromLatin1(language))));
    std::unique_ptr<QWidget> frame(pobitest::destinationFrame(
        *h.c, {1280, 800}, "Hannah",
        new AdminDayRouteScreen(*h.c, {.day = shown, .workerId = QStringLiteral("hannah"),
                                       .workerName = QStringLiteral("Hannah Hughes")})));
    frame->resize(1280, 800);
    frame->show();
    RouteMap* map = nullptr;
    ASSERT_TRUE(waitFor([&] {
      map = frame->findChild<RouteMap*>();
      return map && map->geometryReady() && map->findChild<QWidget*>("map-sheet-header") &&
             map->map() && map->map()->markerBox("route-person-pin");
    }));
    pobitest::settleView();
    const auto texts = [](const QWidget* w) {
      QStringList out;
      if (w)
        for (const StyledText* s : w->findChildren<StyledText*>()) out << s->text();
      return out;
    };
    const auto* number = map->findChild<StyledText*>("map-sheet-number");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), language == std::string("en") ? QString::fromLatin1(k.worked) : shortIn(*t, k.workedMinutes));
    const QStringList head = texts(map->findChild<QWidget*>("map-sheet-header"));
    EXPECT_TRUE(head.contains(k.daysBack == 0 ? t->routeWorkedToday() : t->routeWorkedThatDay())) << head.join('|').toStdString();
    EXPECT_TRUE(head.contains(t->routeShiftsAndPoints(k.shifts, 0))) << head.join('|').toStdString();

    const QStringList tags = punchTagsShown(frame.get(), language);
    for (size_t i = 0; i < k.punches.size(); ++i) {
      const CarriedPunch& p = k.punches[i];
      const QString in = inRowIn(*t, k, p);
      const QStringList card = texts(map->findChild<QWidget*>(QStringLiteral("route-shift-c") + QString::number(i)));
      EXPECT_TRUE(card.contains(in)) << i << ": " << card.join('|').toStdString();
      if (p.cardMinutes >= 0) EXPECT_TRUE(card.contains(shortIn(*t, p.cardMinutes))) << card.join('|').toStdString();
      const QString tag = (t->punchIn() + QLatin1Char(' ') + in).toUpper();
      EXPECT_TRUE(tags.contains(tag)) << tag.toStdString() << " among " << tags.join('|').toStdString();
      if (language == std::string("en"))
        EXPECT_EQ(tag, QStringLiteral("IN ") + QString::fromLatin1(p.inRow).toUpper());
      // A clock-out reads its time alone, also one past the midnight after the day shown.
      if (!p.out) continue;
      const WallTime out = OrgClock::inZone(instantAt(k.zone, p.out), QString::fromLatin1(p.tz ? p.tz : k.zone));
      const QString outTag =
          (t->punchOut() + QLatin1Char(' ') + formatWallPattern(out, QStringLiteral("HH:mm"), t->localeName())).toUpper();
      EXPECT_TRUE(tags.contains(outTag)) << outTag.toStdString() << " among " << tags.join('|').toStdString();
    }
    frame.reset();

    // The live map's row of a shift in its own zone says the same.
    const CarriedPunch& first = k.punches.front();
    if (!first.tz) continue;
    std::unique_ptr<QWidget> live(pobitest::destinationFrame(*h.c, {1280, 800}, "Map", new AdminLiveMapScreen(*h.c)));
    live->resize(1280, 800);
    live->show();
    AdminLiveMapScreen* s = liveMapIn(live.get());
    ASSERT_TRUE(waitFor([&] { return loaded(s); }));
    const auto* line = s->body()->findChild<MapPersonRow*>("map-row-hannah")->findChild<StyledText*>("map-row-line");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().startsWith(t->mapRowStillIn(inRowIn(*t, k, first), QString()))) << line->text().toStdString();
    // Chosen there, her clock-in tag reads as her row does.
    s->body()->select(RoutePoint{{51.5010, -0.0900}, instantAt(k.zone, first.in), QString::fromLatin1(first.tz),
                                 QStringLiteral("Hannah Hughes"), std::nullopt, RoutePointKind::ping, QStringLiteral("hannah")});
    ASSERT_TRUE(waitFor([&] { return !punchTagsShown(live.get(), language).isEmpty(); }));
    const QString chosenTag = (t->punchIn() + QLatin1Char(' ') + inRowIn(*t, k, first)).toUpper();
    const QStringList liveTags = punchTagsShown(live.get(), language);
    EXPECT_TRUE(liveTags.contains(chosenTag)) << chosenTag.toStdString() << " among " << liveTags.join('|').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, CarriedShifts, ::testing::ValuesIn(kCarried),
                         [](const ::testing::TestParamInfo<CarriedCase>& info) { return std::string(info.param.name); });

// --------------------------------------------------------------------------------------------------
// Friday 20 Feb 2026 05:00 in London: Hannah on the clock since Thursday 22:00, or her shift of
// Wednesday 22:00 to Thursday 02:00, and Harry on the clock since Friday 04:00. Both maps are stepped
// between the days her shift is on, with changes of language, and of the organisation's zone for a
// shift recorded without one, between the steps.

struct DayStep {
  int by = 0;                      // a step of the date row
  const char* language = nullptr;  // else a change of language
  const char* zone = nullptr;      // else the organisation moving to that zone
};

struct DayStepCase {
  const char* name;
  bool finished;       // Hannah's shift of Wednesday night, else the running one of Thursday night
  int daysBack;        // opened on today, or that many days before
  const char* chosen;  // on the live map, chosen on the first day
  QSize size;
  std::vector<DayStep> steps;
  bool ownZone = true;  // Hannah's shift recorded with London's zone, else with none
};

const DayStepCase kDaySteps[] = {
    {"TodayBackAndForward", false, 0, "hannah", {390, 844}, {{-1}, {1}}},
    {"YesterdayForward", false, 1, "hannah", {1280, 800}, {{1}}},
    {"ALanguageBetweenTheSteps", false, 0, "hannah", {1280, 800}, {{-1}, {0, "de"}, {1}, {0, "ar"}, {-1}, {0, "en"}}},
    {"SomeoneOfTodayOnly", false, 0, "harry", {390, 844}, {{-1}, {1}}},
    {"BetweenTwoEarlierDays", true, 1, "hannah", {1280, 800}, {{-1}, {0, "de"}, {1}, {0, "ar"}, {-1}}},
    {"AZoneChangeBetweenTheSteps", false, 0, "hannah", {390, 844},
     {{-1}, {0, nullptr, "Europe/Berlin"}, {1}, {0, "de"}, {0, nullptr, "Europe/London"}, {-1}}, false},
};

void PrintTo(const DayStepCase& k, std::ostream* os) { *os << k.name; }

struct DaySteps : ::testing::TestWithParam<DayStepCase> {
  const DayStepCase& k = GetParam();
  std::shared_ptr<FakeDay> fake = std::make_shared<FakeDay>();
  const QDate friday{2026, 2, 20};
  const GeoPoint hannahAt{51.5010, -0.0900};
  const GeoPoint harryAt{51.5042, -0.0752};
  const pobi::Instant hannahIn = instantAt("Europe/London", k.finished ? "2026-02-18T22:00" : "2026-02-19T22:00");
  const pobi::Instant harryIn = instantAt("Europe/London", "2026-02-20T04:00");
  pobitest::AppLanguageKept kept;

  void SetUp() override {
    pobitest::useAppLanguage(QStringLiteral("en"));
    fake->today = friday;
    const std::optional<pobi::Instant> hannahOut =
        k.finished ? std::optional(instantAt("Europe/London", "2026-02-19T02:00")) : std::nullopt;
    const WorkerDayRoute hannah{
        "hannah", "Hannah Hughes",
        {shift("h", "hannah", hannahIn, hannahOut, hannahAt, GeoPoint{51.5030, -0.0850}, "2 Quay Street", "Mill Court",
               k.ownZone ? "Europe/London" : nullptr)},
        {}};
    const WorkerDayRoute harry{"harry", "Harry Hill",
                               {shift("r", "harry", harryIn, std::nullopt, harryAt, {}, "Harbour House")}, {}};
    fake->routes = {harry};
    if (!k.finished) fake->routes.prepend(hannah);
    // An earlier day holds the shifts that were under way on it.
    for (int back = k.finished ? 2 : 1; back >= 1; --back) fake->earlierDays.insert(friday.addDays(-back), {hannah});
  }
  void TearDown() override { OrgClock::setTimezone(QStringLiteral("Europe/London")); }
  // Hannah's clock-in in her shift's zone, else the organisation's.
  [[nodiscard]] WallTime hannahsWall() const {
    return OrgClock::inZone(hannahIn, k.ownZone ? std::optional(QStringLiteral("Europe/London")) : std::nullopt);
  }
  // Her clock-in as the maps write it on `day` in the language shown: with its short weekday on a
  // later day.
  [[nodiscard]] QString hannahsIn(QDate day) const {
    const QString locale = AppLocalizations::of().localeName();
    const WallTime wall = hannahsWall();
    const QString time = formatWallPattern(wall, QStringLiteral("HH:mm"), locale);
    return day == wall.date() ? time : formatWallPattern(wall, QStringLiteral("EEE"), locale) + QLatin1Char(' ') + time;
  }
  [[nodiscard]] QString hannahsTag(QDate day) const {
    return (AppLocalizations::of().punchIn() + QLatin1Char(' ') + hannahsIn(day)).toUpper();
  }
  // The day before or after `day` that her shift is on as well.
  [[nodiscard]] QDate otherDay(QDate day) const {
    const QDate began = hannahsWall().date();
    return day == began ? began.addDays(1) : began;
  }
  static std::string language() { return AppLocalizations::of().localeName().left(2).toStdString(); }
  // The tags, not the live map's rows, whose line may begin with the same word.
  static QStringList tagsIn(QWidget* window) {
    QStringList out;
    for (const QString& tag : punchTagsShown(window, language().c_str()))
      if (!tag.contains(QStringLiteral(" · "))) out << tag;
    return out;
  }
  // Whether `window` shows the date row of `day`: the inputs of that day were handed over with it.
  bool showsDate(QWidget* window, QDate day) const {
    const AppLocalizations& t = AppLocalizations::of();
    const QString date = formatWallPattern(WallTime(day), QStringLiteral("EEE d MMM"), t.localeName());
    const QString text = day == friday ? t.clockDateToday(date) : date;
    for (const QString& shown : pobitest::shownTexts(window))
      if (shown == text || shown.startsWith(text + QStringLiteral(" · "))) return true;  // today's "· Live"
    return false;
  }
  // Runs the steps over `window`, `step` stepping its day and `reread` reading the day again, as a
  // change of the organisation's zone does, and checks what it shows on each day.
  void walk(QWidget* window, const std::function<void(int)>& step, const std::function<void(QDate)>& reread,
            const std::function<void(QDate)>& check) {
    QDate day = friday.addDays(-k.daysBack);
    check(day);
    for (const DayStep& s : k.steps) {
      if (s.language) {
        pobitest::useAppLanguage(QString::fromLatin1(s.language));
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &changed);
      } else if (s.zone) {
        OrgClock::setTimezone(QString::fromLatin1(s.zone));
        reread(day);
      } else {
        day = day.addDays(s.by);
        step(s.by);
      }
      SCOPED_TRACE(day.toString(Qt::ISODate).toStdString() + " in " + language() + " on " +
                   OrgClock::timezone().toStdString());
      check(day);
    }
  }
};

// The texts of the callouts `window` shows.
QStringList calloutsIn(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>())
    if ((w->objectName() == "worker-callout" || w->objectName() == "route-point-label") && w->isVisibleTo(window))
      for (const StyledText* t : w->findChildren<StyledText*>()) out << t->text();
  return out;
}

// The day route's clock-in tag names the weekday of a shift begun before the day shown, and only then,
// however the day was reached; so does the tag of the person chosen on the live map. A point picked on
// one day goes with its callout at a step to another, on both maps; a change of language or zone keeps it.
TEST_P(DaySteps, EachDayReadsItsOwnClockInTagAndCallout) {
  pobitest::ShiftedClock pinned(wallAt("Europe/London", "2026-02-20T05:00"));
  Harness h(fake);
  const std::optional<QString> hannahsZone = k.ownZone ? std::optional(QStringLiteral("Europe/London")) : std::nullopt;
  bool stepped = false;  // a step of the day since the last check
  {
    SCOPED_TRACE("day route");
    std::unique_ptr<QWidget> frame(pobitest::destinationFrame(
        *h.c, k.size, "Hannah",
        new AdminDayRouteScreen(*h.c, {.day = friday.addDays(-k.daysBack), .workerId = QStringLiteral("hannah"),
                                       .workerName = QStringLiteral("Hannah Hughes")})));
    frame->resize(k.size);
    frame->show();
    auto* screen = frame->findChild<AdminDayRouteScreen*>();
    bool picked = false;  // her clock-in is picked, once the first day shows
    walk(
        frame.get(),
        [&](int by) {
          stepped = true;
          screen->shiftDay(by);
        },
        [&](QDate day) { h.c->invalidate(workerDayRouteProvider(WorkerDayKey{day, QStringLiteral("hannah")})); },
        [&](QDate day) {
          // Her card is drawn anew with every input: once it reads this day's clock-in, the map has the day.
          RouteMap* map = nullptr;
          ASSERT_TRUE(waitFor([&] {
            map = screen->findChild<RouteMap*>();
            auto* card = map ? map->findChild<QWidget*>("route-shift-h") : nullptr;
            if (!card || !map->geometryReady() || !map->map() || !map->map()->markerBox("route-person-pin")) return false;
            for (const StyledText* s : card->findChildren<StyledText*>())
              if (s->text() == hannahsIn(day)) return true;
            return false;
          }));
          if (!std::exchange(picked, true))
            map->pin(RoutePoint{hannahAt, hannahIn, hannahsZone, QStringLiteral("Hannah Hughes"),
                                QStringLiteral("2 Quay Street"), RoutePointKind::clockIn, QStringLiteral("hannah")});
          pobitest::settleView();
          EXPECT_EQ(calloutsIn(frame.get()).contains(QStringLiteral("Hannah Hughes")), !stepped)
              << calloutsIn(frame.get()).join('|').toStdString();
          // The sheet and the map's controls stand on the sides of the language shown: the sheet at
          // the start edge on a desktop, the controls at the end.
          const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
          const QRect sheet = map->sheet()->geometry();
          const QWidget* controls = map->findChild<MapControls*>();
          ASSERT_NE(controls, nullptr);
          if (sheet.width() < map->width()) EXPECT_EQ(sheet.center().x() > map->width() / 2, rtl) << "sheet at " << sheet.x();
          EXPECT_EQ(controls->geometry().center().x() < map->width() / 2, rtl) << "controls at " << controls->x();
          const QStringList tags = tagsIn(frame.get());
          EXPECT_TRUE(tags.contains(hannahsTag(day))) << tags.join('|').toStdString();
          EXPECT_FALSE(tags.contains(hannahsTag(otherDay(day)))) << tags.join('|').toStdString();
          if (language() == "en" && hannahsWall().time() == QTime(22, 0))
            EXPECT_EQ(hannahsTag(day), day < otherDay(day) ? QStringLiteral("IN 22:00")
                                       : k.finished        ? QStringLiteral("IN WED 22:00")
                                                           : QStringLiteral("IN THU 22:00"));
        });
    pobitest::saveScreenshot(frame.get(), QStringLiteral("route-day-steps-%1").arg(QString::fromLatin1(k.name)));
  }
  pobitest::useAppLanguage(QStringLiteral("en"));
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
  stepped = false;
  {
    SCOPED_TRACE("live map");
    std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*h.c, k.size, "Map", new AdminLiveMapScreen(*h.c)));
    frame->resize(k.size);
    frame->show();
    AdminLiveMapScreen* s = liveMapIn(frame.get());
    const auto shownOn = [&](QDate day) {
      if (s->shownDay() != day || !s->body() || !s->body()->geometryReady() || !showsDate(frame.get(), day)) return false;
      // Her row is drawn anew with every input: once it reads her clock-in in the zone, the map has it too.
      if (k.finished && day == friday) return true;  // she worked two days before
      auto* row = s->body()->findChild<MapPersonRow*>("map-row-hannah");
      auto* line = row ? row->findChild<StyledText*>("map-row-line") : nullptr;
      const QString time = formatWallPattern(hannahsWall(), QStringLiteral("HH:mm"), AppLocalizations::of().localeName());
      return line && line->text().contains(time);
    };
    ASSERT_TRUE(waitFor([&] { return shownOn(friday); }));
    if (k.daysBack) {
      s->shiftDay(-k.daysBack);
      ASSERT_TRUE(waitFor([&] { return shownOn(friday.addDays(-k.daysBack)); }));
    }
    const bool hannah = QString::fromLatin1(k.chosen) == QStringLiteral("hannah");
    const QString name = QString::fromLatin1(hannah ? "Hannah Hughes" : "Harry Hill");
    const auto listedOn = [&](QDate day) { return hannah ? !(k.finished && day == friday) : day == friday; };
    const auto choose = [&] {
      s->body()->select(RoutePoint{hannah ? hannahAt : harryAt, hannah ? hannahIn : harryIn,
                                   hannah ? hannahsZone : std::optional(QStringLiteral("Europe/London")), name,
                                   std::nullopt, RoutePointKind::ping, QString::fromLatin1(k.chosen)});
    };
    choose();
    walk(
        frame.get(),
        [&](int by) {
          stepped = true;
          s->shiftDay(by);
        },
        [&](QDate day) {
          h.c->invalidate(dayRoutesProvider(day));
          h.c->invalidate(dayRoutesBareProvider(day));
        },
        [&](QDate day) {
          ASSERT_TRUE(waitFor([&] { return shownOn(day); }));
          pobitest::settleView();
          // The map's controls stand at the end side of the language shown.
          const QWidget* controls = s->body()->findChild<MapControls*>();
          ASSERT_NE(controls, nullptr);
          const int controlsAt = controls->mapTo(s->body(), controls->rect().center()).x();
          EXPECT_EQ(controlsAt < s->body()->width() / 2, QApplication::layoutDirection() == Qt::RightToLeft)
              << "controls at " << controlsAt;
          // After a step nobody is chosen; chosen again where listed, the person's tags read the new day.
          if (std::exchange(stepped, false)) {
            EXPECT_TRUE(calloutsIn(frame.get()).isEmpty()) << calloutsIn(frame.get()).join('|').toStdString();
            EXPECT_TRUE(tagsIn(frame.get()).isEmpty()) << tagsIn(frame.get()).join('|').toStdString();
            if (!listedOn(day)) return;
            choose();
          }
          ASSERT_TRUE(waitFor([&] { return !tagsIn(frame.get()).isEmpty(); }));
          pobitest::settleView();
          EXPECT_TRUE(calloutsIn(frame.get()).contains(name)) << calloutsIn(frame.get()).join('|').toStdString();
          if (!hannah) return;
          const QStringList tags = tagsIn(frame.get());
          EXPECT_TRUE(tags.contains(hannahsTag(day))) << tags.join('|').toStdString();
          EXPECT_FALSE(tags.contains(hannahsTag(otherDay(day)))) << tags.join('|').toStdString();
        });
    pobitest::saveScreenshot(frame.get(), QStringLiteral("live-map-day-steps-%1").arg(QString::fromLatin1(k.name)));
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, DaySteps, ::testing::ValuesIn(kDaySteps),
                         [](const ::testing::TestParamInfo<DayStepCase>& info) { return std::string(info.param.name); });

TEST(DayRouteScreen, TheWorkersNameLeadsToTheirBoardOnPhoneAndDesktop) {
  Harness h;
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    const std::string at = std::to_string(size.width());
    std::unique_ptr<QWidget> frame(pobitest::destinationFrame(
        *h.c, size, QStringLiteral("Hannah Hughes"),
        new AdminDayRouteScreen(*h.c, {.workerId = QStringLiteral("hannah"), .workerName = QStringLiteral("Hannah Hughes")})));
    frame->resize(size);
    frame->show();
    auto* s = frame->findChild<AdminDayRouteScreen*>();
    QWidget* title = nullptr;
    // The page's own bar, hidden on the desktop, holds one too: take the one shown.
    ASSERT_TRUE(waitFor([&] {
      title = nullptr;
      for (QWidget* w : frame->findChildren<QWidget*>("route-title"))
        if (w->isVisible()) title = w;
      return title != nullptr;
    })) << at;
    // The name itself is the tap target, with its chevron; no separate action stands beside it.
    QStringList texts;
    for (auto* t : title->findChildren<StyledText*>()) texts << t->text();
    EXPECT_EQ(texts, QStringList{"Hannah Hughes"}) << at;
    EXPECT_NE(title->findChild<QWidget*>("pobi-top-title-chevron"), nullptr) << at;
    if (size.width() >= 1000) {
      PobiGlassAppBar* row = s->titleRow();
      ASSERT_NE(row, nullptr) << "the desktop page shows no bar: the screen draws its title row";
      EXPECT_TRUE(row->isAncestorOf(title));
      QWidget* date = nullptr;
      for (QWidget* w : s->findChildren<QWidget*>("map-date-row"))
        if (w->isVisible()) date = w;
      ASSERT_NE(date, nullptr);
      EXPECT_GE(date->mapTo(s, QPoint(0, 0)).y(), row->geometry().bottom()) << "the date row stands under the title";
    } else {
      EXPECT_EQ(s->titleRow(), nullptr) << "a phone keeps the page's own bar";
    }
    click(title);
    EXPECT_TRUE(waitFor([&] {
      auto* board = frame->findChild<AdminLiveBoardScreen*>();
      return board && board->isVisible();
    })) << at;
  }
  // A worker's own route is only titled.
  std::unique_ptr<QWidget> own(pobitest::destinationFrame(*h.c, {390, 844}, uiTexts().routeMyTitle(),
                                                          new AdminDayRouteScreen(*h.c, {.ownRoute = true})));
  own->show();
  ASSERT_TRUE(waitFor([&] { return own->findChild<RouteMap*>() != nullptr; }));
  EXPECT_EQ(own->findChild<QWidget*>("route-title"), nullptr);
}

TEST(MapPersonRowTest, APhotoShowsRingedInThePersonsColourAndInitialsStandInWithout) {
  Harness h;
  PhotoStore photos;
  const Profile hannah =
      person("hannah", "Hannah Hughes", "worker", true, false, "2024-01-02T00:00:00Z", photos.put("hannah", QColor(70, 110, 150)));
  struct Case {
    const char* name;
    std::optional<Profile> profile;
    bool hidden;
    bool photo;
  };
  const Case cases[] = {{"with a photo", hannah, false, true},
                        {"hidden: greyed initials", hannah, true, false},
                        {"no photo", *h.day->people.find("harry"), false, false},
                        {"no profile", std::nullopt, false, false}};
  for (const Case& c : cases) {
    QWidget host;
    ProvidersOf::setScope(&host, h.c.get());
    auto* l = new QVBoxLayout(&host);
    auto* row = new MapPersonRow({.colour = QColor("#2C5C63"), .memberId = "hannah", .profile = c.profile,
                                  .name = "Hannah Hughes", .line = "In 07:53", .hidden = c.hidden});
    l->addWidget(row);
    host.resize(320, 60);
    host.show();
    EXPECT_EQ(row->findChild<QWidget*>("map-row-ring-hannah") != nullptr, c.photo) << c.name;
    auto* avatar = row->findChild<PersonAvatar*>("map-row-photo");
    ASSERT_EQ(avatar != nullptr, c.photo) << c.name;
    if (!avatar) continue;
    EXPECT_TRUE(waitFor([&] { return avatar->showsPhoto(); })) << c.name;
    EXPECT_EQ(avatar->geometry(), QRect(5, 5, 30, 30)) << "inside the ring";
  }
}

TEST(MapPersonRowTest, NameAndLineKeepOneLineBesideTheTrailingTextInEitherDirection) {
  struct Case {
    const char* name;
    Qt::LayoutDirection direction;
    QString line;
    QString trailing;
  };
  const Case cases[] = {
      {"english", Qt::LeftToRight, "In 09:04 · still in · 2h 0m", "Day route"},
      {"arabic", Qt::RightToLeft, QString::fromUtf8("حضور 09:04 · لا يزال في العمل · 2 س 0 د"),
       QString::fromUtf8("مسار اليوم")},
  };
  for (const Case& c : cases) {
    QWidget host;
    host.setLayoutDirection(c.direction);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    // The desktop people pane's card: 320 less its sides and the card's edge.
    auto* row = new MapPersonRow({.colour = QColor("#3E5F8A"), .memberId = "hannah", .name = "Hannah Hughes",
                                  .line = c.line, .selected = true, .trailing = c.trailing});
    l->addWidget(row);
    host.resize(290, row->heightForWidth(290) > 0 ? row->heightForWidth(290) : row->sizeHint().height());
    host.show();
    QTest::qWait(10);
    auto* name = row->findChild<StyledText*>("map-row-name");
    auto* line = row->findChild<StyledText*>("map-row-line");
    auto* trailing = row->findChild<StyledText*>("map-row-trailing");
    ASSERT_TRUE(name && line && trailing) << c.name;
    const int oneLine = QFontMetrics(name->style().font).height();
    EXPECT_LT(name->height(), 2 * oneLine) << c.name << ": the name keeps one line";
    EXPECT_GE(name->width(), name->sizeHint().width()) << c.name << ": the name is not cut";
    EXPECT_LE(line->heightForWidth(line->width()), line->height()) << c.name << ": the line shows whole";
    EXPECT_GE(trailing->width(), trailing->sizeHint().width()) << c.name;
    EXPECT_LE(std::abs(trailing->geometry().center().y() - row->rect().center().y()), 1) << c.name << ": centred";
  }
}

TEST(MapCallouts, ThePersonPinOpensTheCalloutAndThePointerOnItKeepsItFromHovering) {
  Harness h;
  HannahsRoute shown(h);
  ASSERT_TRUE(shown.ready());
  RouteMap* route = shown.route;
  const auto shownRegion = [&]() -> QWidget* {
    for (QWidget* w : route->findChildren<QWidget*>("worker-callout-region"))
      if (w->isVisible()) return w;
    return nullptr;
  };
  // A tap on Hannah's pin pins her latest place.
  QTest::qWait(100);
  const QRectF pin = *route->map()->markerBox("route-person-pin");
  QTest::mouseClick(route->map(), Qt::LeftButton, {}, pin.center().toPoint());
  ASSERT_TRUE(waitFor([&] { return shownRegion() != nullptr; }));
  ASSERT_TRUE(route->selected().has_value());
  EXPECT_EQ(route->selected()->kind, RoutePointKind::ping);
  const auto latest = h.day->routes.first().latestPing();
  EXPECT_EQ(route->selected()->position, (GeoPoint{latest->lat(), latest->lng()})) << "her last ping";
  EXPECT_NE(shownRegion()->findChild<QWidget*>("worker-callout"), nullptr);

  // Unpinned, a hover follows the pointer until the pointer rests on the callout.
  route->probe(GeoPoint{0, 0});
  ASSERT_FALSE(route->selected().has_value());
  const RoutePoint first = route->points().first();
  const RoutePoint other = route->points()[10];
  route->hover(first.position);
  QWidget* region = nullptr;
  ASSERT_TRUE(waitFor([&] { return (region = shownRegion()) != nullptr; }));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(region, &enter);
  route->hover(other.position);
  EXPECT_EQ(route->selected()->at, first.at) << "the pointer on the callout keeps it";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(region, &leave);
  route->hover(other.position);
  EXPECT_EQ(route->selected()->at, other.at);
}

// Pushed over a place on the desktop, the map's own title row is the way back to that place.
TEST(LiveMapScreen, PushedOnADesktopItsTitleRowLeadsBack) {
  Harness h;
  auto* start = new QWidget;
  start->setObjectName("map-start");
  std::unique_ptr<QWidget> frame(pobitest::destinationFrame(*h.c, {1280, 800}, uiTexts().tabClockShort(), start));
  frame->resize(1280, 800);
  frame->show();
  [[maybe_unused]] auto pushing = pushPage(start, new AdminLiveMapScreen(*h.c), &AppLocalizations::moreMap);
  AdminLiveMapScreen* s = nullptr;
  ASSERT_TRUE(waitFor([&] { return loaded(s = liveMapIn(frame.get())); }));
  QWidget* back = nullptr;
  ASSERT_TRUE(waitFor([&] {
    auto* row = s->body()->findChild<QWidget*>("pane-title-row");
    back = row ? row->findChild<QWidget*>("pobi-top-back") : nullptr;
    return back && back->isVisible();
  }));
  QPointer<AdminLiveMapScreen> map(s);
  auto* press = qobject_cast<PressFeedback*>(back);
  ASSERT_NE(press, nullptr);
  press->activate();
  EXPECT_TRUE(waitFor([&] { return !map || !map->isVisible(); }));
  EXPECT_TRUE(waitFor([&] { return start->isVisible(); }));
}

TEST(LiveMapScreen, PushedOnADesktopItsPeoplePaneCarriesThePageTitle) {
  Harness h;
  pobi::ProviderContainer& c = *h.c;
  const QStringList shots = pobitest::shootVariants(
      "live-map-pushed", [&](const pobitest::ShotVariant& v) {
        auto* start = new QWidget;
        QWidget* frame = pobitest::destinationFrame(c, v.size, uiTexts().tabClockShort(), start);
        QTimer::singleShot(0, start, [start, &c] {
          [[maybe_unused]] auto pushing = pushPage(start, new AdminLiveMapScreen(c), &AppLocalizations::moreMap);
        });
        return frame;
      },
      [&](QWidget* w) {
        AdminLiveMapScreen* s = nullptr;
        ASSERT_TRUE(waitFor([&] { return loaded(s = liveMapIn(w)); }));
        if (!s->body()->desktop()) {
          EXPECT_EQ(s->body()->findChild<QWidget*>("pane-title-row"), nullptr) << "a phone keeps the page's own bar";
          return;
        }
        QWidget* row = nullptr;
        ASSERT_TRUE(waitFor([&] { return (row = s->body()->findChild<QWidget*>("pane-title-row")) && row->isVisible(); }));
        auto* pane = s->body()->findChild<QWidget*>("map-people-pane");
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isAncestorOf(row));
        QTest::qWaitFor([&] { return s->body()->map()->tilesShown() >= 4; }, 3000);
      });
  EXPECT_EQ(shots.size(), 5);
}

TEST(MapScreenShots, TheLiveMapAndADayRouteAtPhoneAndDesktopSizes) {
  Harness h;
  pobi::ProviderContainer& c = *h.c;
  // Hannah has a photo; the others show their initials.
  PhotoStore photos;
  h.day->people.insert(
      person("hannah", "Hannah Hughes", "worker", true, false, "2024-01-02T00:00:00Z", photos.put("hannah", QColor(70, 110, 150))));
  const QStringList live = pobitest::shootVariants(
      "live-map", [&](const pobitest::ShotVariant& v) {
        return pobitest::destinationFrame(c, v.size, uiTexts().moreMap(), new AdminLiveMapScreen(c));
      },
      [&](QWidget* w) {
        AdminLiveMapScreen* s = liveMapIn(w);
        ASSERT_TRUE(waitFor([&] { return loaded(s); }));
        s->body()->select(RoutePoint{{51.5010 + 37 * 0.0004, -0.0900 + 37 * 0.0009}, h.day->now, QStringLiteral("Europe/London"),
                                     QStringLiteral("Hannah Hughes"), std::nullopt, RoutePointKind::ping,
                                     QStringLiteral("hannah")});
        QTest::qWaitFor([&] { return s->body()->map()->tilesShown() >= 4; }, 3000);
        QTest::qWait(400);
        // Her tags and everyone's pins stand clear of the tile credit over the map's foot.
        PobiMap* map = s->body()->map();
        QWidget* credit = s->body()->sheet() ? s->body()->sheet()->attributionLabel()
                                             : s->body()->findChild<QWidget*>(QStringLiteral("map-attribution"));
        ASSERT_NE(credit, nullptr);
        const QRectF room(map->mapFromGlobal(credit->mapToGlobal(QPoint(0, 0))), credit->size());
        QStringList keys{QStringLiteral("live-pin-hannah"), QStringLiteral("live-pin-harry"), QStringLiteral("live-pin-hugo")};
        for (int i = 0; map->markerBox(QStringLiteral("live-tag-%1").arg(i)); ++i) keys << QStringLiteral("live-tag-%1").arg(i);
        EXPECT_GE(keys.size(), 5) << "her punch tags are drawn";
        for (const QString& key : keys) {
          const std::optional<QRectF> box = map->markerBox(key);
          if (box) EXPECT_FALSE(box->intersects(room)) << key.toStdString() << " meets the credit";
        }
      });
  EXPECT_EQ(live.size(), 5);
  const auto shootRoute = [&](const QString& name, const QString& worker, const QString& workerName) {
    return pobitest::shootVariants(
        name, [&](const pobitest::ShotVariant& v) {
          return pobitest::destinationFrame(c, v.size, workerName,
                                            new AdminDayRouteScreen(c, {.workerId = worker, .workerName = workerName}));
        },
        [&](QWidget* w) {
          RouteMap* map = nullptr;
          ASSERT_TRUE(waitFor([&] {
            map = w->findChild<RouteMap*>();
            return map && map->geometryReady() && map->map();
          }));
          QTest::qWaitFor([&] { return map->map()->tilesShown() >= 4; }, 3000);
          QTest::qWait(400);
        });
  };
  EXPECT_EQ(shootRoute(QStringLiteral("day-route"), QStringLiteral("hannah"), QStringLiteral("Hannah Hughes")).size(), 5);
  // A short route: Olivia clocked in half an hour ago a few metres from where she is now.
  const GeoPoint in{51.5030, -0.0800};
  WorkerDayRoute olivia{"olivia", "Olivia Owens", {shift("s-olivia", "olivia", h.day->now.addSecs(-1800), std::nullopt, in, {},
                                                         "2 Quay Street")},
                        {}};
  QList<LocationPing> near;
  for (int i = 0; i < 6; ++i)
    near << LocationPing::at(in.lat + i * 0.00004, in.lng + i * 0.00003, h.day->now.addSecs(-1700 + i * 300), 8, 900 + i,
                             "s-olivia");
  olivia.pings.insert("s-olivia", near);
  h.day->routes << olivia;
  EXPECT_EQ(shootRoute(QStringLiteral("day-route-short"), QStringLiteral("olivia"), QStringLiteral("Olivia Owens")).size(),
            5);
  // Clocked in and out a quarter of an hour apart on one spot, with nothing recorded between: the
  // clock-out rides on the pin, the clock-in's tag stands above it.
  const GeoPoint spot{51.5050, -0.0850};
  h.day->routes << WorkerDayRoute{"otto", "Otto Olsen",
                                  {shift("s-otto", "otto", h.day->now.addSecs(-3600), h.day->now.addSecs(-2800), spot, spot)},
                                  {}};
  EXPECT_EQ(shootRoute(QStringLiteral("day-route-one-spot"), QStringLiteral("otto"), QStringLiteral("Otto Olsen")).size(), 5);
  EXPECT_GT(h.tiles.requests, 0);
}

}  // namespace map_screens
