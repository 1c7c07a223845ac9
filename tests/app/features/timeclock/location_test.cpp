// Location for punches over fake device services: permission answers, the fix with its fall-back to
// a recent last known position, the address time limit, and one-line addresses.
#include "app/core/domain/timeclock/data/location_service.h"
#include "platform/location/fake_location.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::LocationPermissionResult;
using pobi::LocationPermission;

// Drives a task on the fake clock: advances time in small steps until it ends.
template <typename T>
T runOnFakeClock(pobi::FakeClock& clock, QCoro::Task<T> task) {
  // Optional because T may have no default constructor. The driver fills either this or the error,
  // and sets done last in both cases.
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  // The lambda captures nothing and gets pointers as parameters because it is a coroutine:
  // parameters are copied into its frame, while captures would live in the temporary lambda
  // object, which is gone once this statement ends.
  auto driver = [](QCoro::Task<T> t, std::optional<T>* r, std::exception_ptr* e, bool* d) -> QCoro::Task<void> {
    try {
      *r = co_await std::move(t);
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
  }(std::move(task), &result, &error, &done);
  // At most 10'000 steps of 100, so a task that never ends fails the test instead of hanging it.
  // Small steps let timers set by one stage run before the next stage begins.
  for (int i = 0; i < 10'000 && !done; ++i) clock.advance(100);
  // Must come before the result is read: with done still false, both result and error are empty,
  // and dereferencing the optional would be undefined.
  if (!done) throw std::runtime_error("never finished");
  // Rethrown here with its original type, so an EXPECT_THROW around the call can match the task's
  // own exception.
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

// Member order matters: the scoped clock and the service refer to clock and device, so those two
// are built first and destroyed last. GoogleTest makes a new fixture for each test, so clock
// changes do not carry over.
struct LocationFixture : ::testing::Test {
  pobi::FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
  pobi::ScopedClock scoped{clock};
  pobi::FakeLocationServices device;
  app::LocationService service{&device, &clock};
};

TEST_F(LocationFixture, PermissionAnswersAndWhenTheUserIsAsked) {
  // The field system is the permission already held, answer is the reply if the user is asked
  // (nullopt makes the asking fail), and asked is the number of requests expected.
  struct Case {
    const char* what;
    bool enabled;
    LocationPermission system;
    std::optional<LocationPermission> answer;
    LocationPermissionResult expected;
    int asked;
  } cases[] = {
      {"services off", false, LocationPermission::denied, LocationPermission::always,
       LocationPermissionResult::serviceOff, 0},
      {"refused for good", true, LocationPermission::deniedForever, LocationPermission::always,
       LocationPermissionResult::deniedForever, 0},
      {"while in use", true, LocationPermission::whileInUse, std::nullopt, LocationPermissionResult::granted, 0},
      {"always", true, LocationPermission::always, std::nullopt, LocationPermissionResult::granted, 0},
      {"refused, then allowed when asked", true, LocationPermission::denied, LocationPermission::whileInUse,
       LocationPermissionResult::granted, 1},
      {"refused, asking fails", true, LocationPermission::denied, std::nullopt,
       LocationPermissionResult::deniedRetryable, 1},
      {"cannot tell", true, LocationPermission::unableToDetermine, LocationPermission::always,
       LocationPermissionResult::deniedRetryable, 0},
  };
  for (const Case& c : cases) {
    // Assigning a new fake resets the request counter and every setting in place. The service
    // keeps pointing at the same object, so it need not be rebuilt.
    device = pobi::FakeLocationServices();
    device.enabled = c.enabled;
    device.permission = c.system;
    device.answerWhenAsked = c.answer;
    (void)service.currentPermission();
    // Checked before ensurePunchPermission runs, since that call may raise the same counter.
    EXPECT_EQ(device.permissionRequests, 0) << c.what << ": reading never asks";
    // Only a plain denied leads to a question. Rows that must not ask still carry the answer
    // always, so a wrong request would show up in both the result and the count.
    EXPECT_EQ(pobitest::run(service.ensurePunchPermission()), c.expected) << c.what;
    EXPECT_EQ(device.permissionRequests, c.asked) << c.what;
  }
}

TEST_F(LocationFixture, FixTakesTheRequestTimeAndFallsBackOnlyToARecentPreciseLastPosition) {
  // The rows bracket the limits: an age of 90 s passes and 150 s does not, an accuracy of 30 m
  // passes and 800 m does not. An unknown accuracy, given as NaN, does not rule a position out.
  struct Case {
    const char* what;
    qint64 ageMs;
    double accuracy;
    bool usable;
  } cases[] = {
      {"90 s old, 30 m", 90'000, 30, true},
      {"accuracy not known", 10'000, std::nan(""), true},
      {"150 s old", 150'000, 30, false},
      {"800 m", 10'000, 800, false},
  };
  for (const Case& c : cases) {
    device = pobi::FakeLocationServices();  // the current position never comes
    const qint64 start = clock.nowMs();
    // The position's time is set back from the moment of asking, so 90'000 means a position taken
    // 90 s before the request.
    device.lastKnown = pobi::GeoPosition{51.5, -0.12, start - c.ageMs, c.accuracy};
    if (c.usable) {
      const app::PunchFix fix = runOnFakeClock(clock, service.currentFix());
      EXPECT_EQ(fix.latitude, 51.5) << c.what;
      EXPECT_EQ(fix.requestedAt.epochMillis(), start) << c.what << ": the time asked, not the time answered";
    } else {
      EXPECT_THROW(runOnFakeClock(clock, service.currentFix()), app::LocationFixUnavailable) << c.what;
    }
  }
  // The last known position here is brand new and precise, so it would be usable. The error can
  // therefore only come from the kind of failure: a broken sensor is passed on as it is.
  device = pobi::FakeLocationServices();
  device.positionFailure = QStringLiteral("sensor broke");
  device.lastKnown = pobi::GeoPosition{1, 1, clock.nowMs(), 5};
  EXPECT_THROW(runOnFakeClock(clock, service.currentFix()), pobi::PositionError) << "only a time-out falls back";
}

TEST_F(LocationFixture, SlowAddressLookupLeavesTheFixWithoutAnAddress) {
  device.position = pobi::GeoPosition{51.5, -0.12, clock.nowMs(), 10};
  // The position takes 2'000 ms and the lookup 4'100 ms, which is too slow, while 3'900 ms is in
  // time. The limit counts the lookup alone: 2'000 + 3'900 = 5'900 in total still gives an
  // address.
  device.positionDelayMs = 2'000;
  device.placemarks = {pobi::Placemark{.locality = QStringLiteral("Camden")}};
  device.placemarkDelayMs = 4'100;
  const qint64 asked = clock.nowMs();
  const app::PunchFix slow = runOnFakeClock(clock, service.currentFix());
  EXPECT_EQ(slow.address, std::nullopt);
  EXPECT_EQ(slow.requestedAt.epochMillis(), asked);
  device.placemarkDelayMs = 3'900;
  EXPECT_EQ(runOnFakeClock(clock, service.currentFix()).address, "Camden");
}

TEST(Placemarks, OneLineAddresses) {
  using P = pobi::Placemark;
  struct Case {
    const char* what;
    P place;
    std::optional<QString> line;
  } cases[] = {
      {"full", P{.thoroughfare = "High Street", .subThoroughfare = "12", .locality = "Camden", .postalCode = "NW1 8XY",
                 .country = "United Kingdom"},
       QString("12 High Street, Camden, NW1 8XY, United Kingdom")},
      {"name repeats the town", P{.name = "camden", .locality = " Camden "}, QString("camden")},
      {"street without a number", P{.street = " Dock Rd ", .thoroughfare = "Dock Road", .subLocality = "Wapping"},
       QString("Dock Rd, Wapping")},
      {"region when nothing nearer", P{.administrativeArea = "Kent", .country = "UK"}, QString("Kent, UK")},
      {"blank fields", P{.name = "  ", .street = "", .country = " "}, std::nullopt},
  };
  // Fields are trimmed before use and blank ones skipped. Repeats are found without regard to
  // case, and the first spelling stays, so "camden" and " Camden " give "camden". The street field
  // is preferred to the thoroughfare, and nothing usable gives nullopt, not an empty string.
  for (const Case& c : cases) EXPECT_EQ(app::LocationService::describePlacemark(c.place), c.line) << c.what;
}

TEST(Placemarks, DeviceWithoutAPositionSourceUsesItsConfiguredPositionOrCountsAsOff) {
  EXPECT_TRUE(pobi::parseConfiguredPosition("51.5,-0.12").has_value());
  // The optional third number is the accuracy in metres, and spaces after the commas are accepted.
  EXPECT_EQ(pobi::parseConfiguredPosition("51.5, -0.12, 40")->accuracyMetres, 40);
  // One row per way to be malformed: empty, one number, a latitude beyond 90, four parts, and text
  // that is not a number.
  for (const char* bad : {"", "51.5", "91,0", "1,2,3,4", "a,b"})
    EXPECT_FALSE(pobi::parseConfiguredPosition(QString::fromLatin1(bad)).has_value()) << bad;
  // A position set for the device wins over a system source, which may have nothing behind it.
  const auto set = pobi::makeDesktopLocationServices(QStringLiteral("51.5,-0.12"));
  EXPECT_TRUE(set->servicesEnabled());
  EXPECT_EQ(pobitest::run(set->currentPosition()).latitude, 51.5);
}

TEST(LocationDisclosure, RememberedForTheDevice) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  app::LocationDisclosureStore store(&prefs);
  EXPECT_FALSE(store.seen());
  store.markSeen();
  // A second store over the same preferences sees the mark, so it is not held only in the first
  // object. Without preferences the answer is not seen.
  EXPECT_TRUE(app::LocationDisclosureStore(&prefs).seen());
  EXPECT_FALSE(app::LocationDisclosureStore(nullptr).seen());
}

}  // namespace
