// The route recorder over a scripted position and a hand-driven clock: when it reads, what it keeps,
// what it publishes, and who stops it.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "app/core/domain/tracking/data/tracking_service.h"
#include "app/core/places/tracking.h"
#include "platform/location/fake_location.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using app::TrackingService;
using app::TrackingStatus;

constexpr qint64 kMinute = 60'000;

// The recorder, its repository and the client behind it are real; only the clock, the position and
// the transport are scripted. Members are destroyed in reverse order, so the client outlives the
// repository that holds a plain pointer to it.
struct RecorderFixture : ::testing::Test {
  pobi::FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
  std::shared_ptr<pobi::FakeLocationServices> location = std::make_shared<pobi::FakeLocationServices>();
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  std::unique_ptr<pobi::BackendClient> client = timeclocktest::signedInClient(transport, QStringLiteral("w1"));
  std::shared_ptr<app::PingRepository> repo = std::make_shared<app::PingRepository>(
      client.get(), prefs, [] { return std::optional<QString>(QStringLiteral("w1")); });
  std::unique_ptr<TrackingService> service = std::make_unique<TrackingService>(repo);
  QList<TrackingStatus> published;

  // Clock and location services are process-wide, so they are put in place before any test body
  // runs and taken out again at the end.
  RecorderFixture() {
    pobi::Clock::setInstance(&clock);
    pobi::LocationServices::setInstance(location);
    location->position = pobi::GeoPosition{51.5, -0.12, 0, 10};
    QObject::connect(service.get(), &TrackingService::statusChanged,
                     [this](const TrackingStatus& s) { published << s; });
  }
  ~RecorderFixture() override {
    // The service goes first, while the clock and the location services it works with are still in
    // place.
    service.reset();
    pobi::LocationServices::setInstance(nullptr);
    pobi::Clock::setInstance(nullptr);
  }
  // Runs the start to its end, the first reading included, so pings can be counted straight
  // afterwards.
  void start(int minutes, const char* shift = "s1") {
    pobitest::run(service->start(minutes, QStringLiteral("o1"), QString::fromLatin1(shift), QStringLiteral("w1")));
  }
  // Rows sent to the backend, in order.
  int pingsSent() const {
    int n = 0;
    // One request is counted as one ping, which holds as long as each reading is sent by itself.
    for (const auto& r : transport->requests) n += r.url.path().endsWith("location_pings") ? 1 : 0;
    return n;
  }
  void advance(qint64 ms) {
    clock.advance(ms);
    // Moving the clock only makes timers due; work they queued on the event loop runs here, before
    // the test looks at the result.
    QCoreApplication::processEvents();
  }
};

// An interval of 0 is raised to one minute. A start publishes twice, first off with the interval
// held until then and afterwards on with the new one.
TEST_F(RecorderFixture, ReadsAtStartThenEveryIntervalAndNotBelowAMinute) {
  EXPECT_EQ(service->status().intervalMinutes, 0) << "nothing published yet";
  start(0);
  EXPECT_EQ(pingsSent(), 1);
  ASSERT_EQ(published.size(), 2);
  EXPECT_FALSE(published.first().tracking);
  EXPECT_EQ(published.first().intervalMinutes, 3) << "the interval before any start";
  EXPECT_TRUE(published.last().tracking);
  EXPECT_EQ(published.last().intervalMinutes, 1);
  EXPECT_EQ(published.last().health(), app::TrackingHealth::whileOpen)
      << "no background recorder on the desktop: the app's own timer records";
  EXPECT_FALSE(published.last().isActionable()) << "nothing in any settings would change it";
  // One millisecond short of the minute nothing is read, and the next one brings the second ping.
  advance(kMinute - 1);
  EXPECT_EQ(pingsSent(), 1);
  advance(1);
  EXPECT_EQ(pingsSent(), 2);
  // One jump over three minutes still gives three readings, so the count goes from 2 to 5.
  advance(3 * kMinute);
  EXPECT_EQ(pingsSent(), 5);
  EXPECT_TRUE(pobitest::run(service->isRecordingShift(QStringLiteral("s1"))));
  EXPECT_FALSE(pobitest::run(service->isRecordingShift(QStringLiteral("s2"))));
}

TEST_F(RecorderFixture, ARestartOfTheSameShiftStaysOnAndAnotherShiftGoesOffFirst) {
  start(3);
  published.clear();
  // Two of the first three minutes pass, so the old timer would be due one minute after the
  // restart.
  advance(2 * kMinute);
  start(5);
  EXPECT_EQ(published.size(), 1) << "only the new interval";
  EXPECT_TRUE(published.last().tracking);
  EXPECT_EQ(published.last().intervalMinutes, 5);
  advance(3 * kMinute);
  // The two pings are the first readings of the two starts. Three minutes after the restart the
  // old timer would have added one, and the new one is not due until five.
  EXPECT_EQ(pingsSent(), 2) << "the old timer is gone";
  published.clear();
  start(5, "s2");
  // Changing shift publishes an off before the on, whereas the restart above published only once.
  // Anyone who follows the status therefore sees the first shift end.
  ASSERT_EQ(published.size(), 2);
  EXPECT_FALSE(published.at(0).tracking);
  EXPECT_EQ(published.at(0).intervalMinutes, 5) << "a stop keeps the last interval";
  EXPECT_TRUE(published.at(1).tracking);
}

TEST_F(RecorderFixture, ReadingsVaguerThanFiveHundredMetresAreSkipped) {
  for (const auto& [accuracy, stored] : std::vector<std::pair<double, bool>>{{500.0, true}, {500.1, false}}) {
    location->position->accuracyMetres = accuracy;
    transport->requests.clear();
    // A different shift for each accuracy makes it a full start and not a restart of the one
    // already recording.
    start(3, accuracy == 500.0 ? "a" : "b");
    EXPECT_EQ(pingsSent(), stored ? 1 : 0) << accuracy;
  }
  // The reading now fails outright, which is a different path from one that arrives and is too
  // vague.
  location->positionFailure = QStringLiteral("location services are off");
  transport->requests.clear();
  start(3, "c");
  EXPECT_EQ(pingsSent(), 0);
  EXPECT_TRUE(service->status().tracking) << "a failed reading changes nothing of the status";
}

TEST_F(RecorderFixture, AReadingWithoutAnAccuracyIsStoredWithoutOne) {
  location->position->accuracyMetres = std::numeric_limits<double>::quiet_NaN();
  start(3);
  ASSERT_EQ(pingsSent(), 1);
  const QJsonDocument sent = QJsonDocument::fromJson(transport->requests.back().body);
  // The row may be sent by itself or in a list; the test accepts either, since only its columns
  // matter here.
  const QJsonObject row = sent.isArray() ? sent.array().at(0).toObject() : sent.object();
  ASSERT_TRUE(row.contains("accuracy_m"));
  EXPECT_TRUE(row.value("accuracy_m").isNull()) << "0 m would read as a perfect fix";
  EXPECT_EQ(row.value("lat").toDouble(), 51.5);
}

// The first reading takes 10 s on the hand-driven clock, and the stop falls inside that time. When
// the position arrives, the recorder must notice that it was stopped, send nothing and start no
// timer.
TEST_F(RecorderFixture, AStopDuringTheFirstReadingDropsItAndTheCoreHookStopsEveryRecorder) {
  location->positionDelayMs = 10'000;
  // The start is held and not waited for, so that the stop can come while it is still under way.
  auto starting = service->start(3, QStringLiteral("o1"), QStringLiteral("s1"), QStringLiteral("w1"));
  service->stop();
  advance(10'000);
  pobitest::run(std::move(starting));
  // Ten further minutes would bring out a timer left behind by the stopped start.
  advance(10 * kMinute);
  EXPECT_EQ(pingsSent(), 0);
  EXPECT_FALSE(service->status().tracking);

  location->positionDelayMs = 0;
  start(3);
  ASSERT_TRUE(service->status().tracking);
  // This free function is given no service, so a recorder has to be known to it beforehand to be
  // stopped by it.
  app::stopTracking();  // what the clock-out and the session reset call
  EXPECT_FALSE(service->status().tracking);
  advance(10 * kMinute);
  EXPECT_EQ(pingsSent(), 1);
}

TEST(TrackingStatusText, DiagnosticsAndHealthOfEachStatus) {
  // Background recording without the native recorder is limited, the native recorder is full, and
  // a status that is not tracking is off. The first test of the recorder covers the fourth,
  // tracking only while the app is open.
  TrackingStatus s{.tracking = true, .background = true, .intervalMinutes = 3, .error = QStringLiteral("permission: x")};
  EXPECT_EQ(s.toString(),
            "TrackingStatus(tracking=true native=false background=true always=false needsAlways=false interval=3m "
            "error=permission: x)");
  EXPECT_EQ(s.health(), app::TrackingHealth::limited);
  EXPECT_TRUE(s.isActionable());
  EXPECT_TRUE(s.remindsToClockOut());
  EXPECT_EQ(TrackingStatus{}.health(), app::TrackingHealth::off);
  const TrackingStatus native{.tracking = true, .native = true};
  EXPECT_EQ(native.health(), app::TrackingHealth::full);
  // Equal statuses must have equal hashes, or they could not be found again in a hash container.
  EXPECT_EQ(qHash(s), qHash(TrackingStatus(s)));
}

}  // namespace

// The recorder kept in step with the running shift, over fixed answers of the providers.
namespace {

// A container with fixed answers for the providers, so that a test changes only the running shift.
// It belongs to the derived part and is destroyed before the base's client and preferences, to
// which it holds plain pointers.
struct InStepFixture : RecorderFixture {
  std::optional<QJsonObject> shiftRow;
  app::Profile me = app::Profile::fromJson(QJsonObject{{"id", "w1"}, {"org_id", "o1"}, {"role", "worker"}});
  std::unique_ptr<pobi::ProviderContainer> container = std::make_unique<pobi::ProviderContainer>(
      pobi::ProviderContainer::Options{
          .overrides = {app::supabaseClientProvider.overrideWithValue(client.get()),
                        app::sharedPreferencesProvider.overrideWithValue(&prefs),
                        app::currentUserIdProvider.overrideWithValue(QString("w1")),
                        app::profileProvider.overrideWithValue(app::ProfileValue(me)),
                        app::pingIntervalProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<int> { co_return 2; }),
                        app::activeShiftProvider.overrideWith(
                            [this](pobi::Ref&) -> QCoro::Task<std::optional<app::Shift>> {
                              // Read afresh each time the provider is evaluated, so a changed
                              // shiftRow takes effect only after an invalidate.
                              const std::optional<QJsonObject> row = shiftRow;
                              if (!row) co_return std::nullopt;
                              co_return app::Shift::fromJson(*row);
                            })}});

  static QJsonObject row(const char* id, const char* status = "active") {
    QJsonObject r{{"id", id},         {"org_id", "o1"},       {"worker_id", "w1"}, {"clock_in_at", "2026-03-02T07:00:00Z"},
                  {"status", status}, {"source", "app"},      {"created_at", "2026-03-02T07:00:00Z"}};
    // A completed shift gets its clock-out as well, so the row agrees with itself.
    if (QLatin1String(status) == QLatin1String("completed")) r.insert("clock_out_at", "2026-03-02T09:00:00Z");
    return r;
  }
  // The recorder made by the container, separate from the service member of the base fixture,
  // which these tests leave alone.
  std::shared_ptr<TrackingService> recorder() { return container->read(app::trackingServiceProvider); }
  // The shells open once the member's profile is loaded.
  InStepFixture() {
    const app::ProfileValue loaded = pobitest::run(container->future(app::profileProvider));
    EXPECT_TRUE(loaded.has_value());
  }
  // The order matters: the row and its origin are set first, the cached shift is dropped next, and
  // only then does the recorder look. Looking before the invalidate, it could act on the previous
  // answer.
  void answer(std::optional<QJsonObject> next, bool fromDevice = false) {
    shiftRow = std::move(next);
    container->read(app::activeShiftSourceProvider)->fromDevice = fromDevice;
    container->invalidate(app::activeShiftProvider);
    pobitest::run(app::ensureTrackingForActiveShift(*container));
  }
};

TEST_F(InStepFixture, TheRecorderFollowsTheRunningShiftAndIgnoresWhatIsNotKnownYet) {
  answer(row("s1"), /*fromDevice=*/true);
  EXPECT_FALSE(recorder()->isRecording()) << "a device copy starts nothing";
  answer(row("s1"));
  ASSERT_TRUE(recorder()->isRecording());
  EXPECT_EQ(recorder()->status().intervalMinutes, 2) << "the organisation's interval";

  struct Case {
    const char* name;
    std::optional<QJsonObject> shift;
    bool fromDevice;
    bool recording;
  };
  // A paused shift still has the status active, so paused_at alone has to stop the recorder.
  QJsonObject paused = row("s1");
  paused.insert("paused_at", "2026-03-02T08:00:00Z");
  QJsonObject skipped = row("s2");
  skipped.insert("location_skipped", true);
  // The cases run in order, each from the state the one before it left. The first two prove
  // something only because s1 is being recorded, and the last because the clock-out has already
  // stopped the recorder.
  const std::vector<Case> cases{
      {"a clock-in still queued changes nothing", row("pending-1"), false, true},
      {"a device copy without a shift changes nothing", std::nullopt, true, true},
      {"a paused shift stops it", paused, false, false},
      {"resumed, it starts again", row("s1"), false, true},
      {"a shift without a location stops it", skipped, false, false},
      {"a running shift again", row("s3"), false, true},
      {"a clock-out stops it", row("s3", "completed"), false, false},
      {"no shift keeps it stopped", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    answer(c.shift, c.fromDevice);
    EXPECT_EQ(recorder()->isRecording(), c.recording) << c.name;
  }
}

TEST_F(InStepFixture, TheSessionResetStopsTheContainersRecorder) {
  answer(row("s1"));
  ASSERT_TRUE(recorder()->isRecording());
  // The reset reaches the recorder through the same hook, without being given the container.
  app::stopTracking();
  EXPECT_FALSE(recorder()->isRecording());
  // A stop is not remembered against the shift: the next answer with s1 starts the recorder again.
  answer(row("s1"));
  EXPECT_TRUE(recorder()->isRecording());
  // The recorder is still running here, so this also covers a container that goes in the middle of
  // a recording.
  container.reset();  // a sign-out lets the container go
}

}  // namespace

namespace {

TEST(RecordedRoute, AFileOfPositionsIsWalkedOneReadingAtATime) {
  // The comment and the blank line are passed over, which leaves two positions; the third number
  // on a line may be left out.
  EXPECT_EQ(pobi::parseRecordedRoute("# morning round\n51.5,-0.12\n\n51.51,-0.11,8\n")->size(), 2);
  // One line that cannot be read refuses the whole route, so a typing error does not quietly
  // shorten the walk.
  EXPECT_FALSE(pobi::parseRecordedRoute("51.5,-0.12\nsomewhere\n")) << "a line that does not read: no route";
  EXPECT_FALSE(pobi::makeRecordedRouteServices(QStringLiteral("/no/such/route.txt")));

  QTemporaryDir dir;
  QFile file(dir.filePath("route.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("51.5,-0.12\n51.51,-0.11,8\n");
  // Closing writes out what is still buffered, so the whole route is on disk before it is read.
  file.close();
  const auto services = pobi::makeRecordedRouteServices(file.fileName());
  ASSERT_TRUE(services);
  QList<double> lats;
  for (int i = 0; i < 3; ++i) lats << pobitest::run(services->currentPosition()).latitude;
  EXPECT_EQ(lats, (QList<double>{51.5, 51.51, 51.5})) << "from the first again after the last";
  // The last known position repeats the latest reading and does not step on; one step further
  // would have given 51.51.
  EXPECT_EQ(pobitest::run(services->lastKnownPosition())->latitude, 51.5);
}

}  // namespace
