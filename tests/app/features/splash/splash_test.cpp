// The logo intro's animation, its fall-backs and its one report that the intro is over; the splash's
// status slot and where it stands.
#include "app/core/auth/auth_providers.h"
#include "app/core/session/intro_done.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/splash/logic/logo_animation.h"
#include "app/features/splash/ui/logo_intro.h"
#include "app/features/splash/ui/splash_screen.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

using app::LogoIntro;

// Handling one event can post another, so a single pass may leave work behind. The passes don't
// move the fake clock; timers on it need flush or advance.
void spin() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(LogoAnimation, AnAssetServesOnlyWhenItEndsOnTheDrawnLogo) {
  // An asset is refused when it has no duration, when its times run backwards, or when a track
  // ends away from rest, such as a rise of 0.02 at time 1. A track that is left out counts as
  // resting.
  struct Case {
    const char* what;
    const char* json;
    bool reads;
  } cases[] = {
      {"keyframes ending at rest", R"({"duration_ms":900,"icon":{"scale":[[0,0.5],[1,1]]}})", true},
      {"no tracks at all is the still logo", R"({"duration_ms":500})", true},
      {"no duration", R"({"icon":{"scale":[[0,0.5],[1,1]]}})", false},
      {"ends beside the drawn logo", R"({"duration_ms":900,"wordmark":{"rise":[[0,0.1],[1,0.02]]}})", false},
      {"keyframes going back in time", R"({"duration_ms":900,"icon":{"opacity":[[0.5,0],[0.2,1]]}})", false},
      {"not JSON", "POBI", false},
  };
  for (const auto& c : cases) EXPECT_EQ(app::LogoAnimation::parse(c.json).has_value(), c.reads) << c.what;

  // Times are fractions of the duration. For the icon, 0.4 lies half-way from 0.2 to 0.6, and a
  // symmetric easing gives 0.5 there, so the scale is 0.5 + 0.5 × 0.5 = 0.75. The wordmark at 0.3
  // is still before its first keyframe at 0.5 and keeps opacity 0.
  const auto a = app::LogoAnimation::parse(
      R"({"duration_ms":1000,"icon":{"scale":[[0.2,0.5],[0.6,1]]},"wordmark":{"opacity":[[0.5,0],[1,1]]}})");
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(a->at(0).iconScale, 0.5) << "held before the first keyframe";
  EXPECT_DOUBLE_EQ(a->at(0.4).iconScale, 0.75) << "half-way between keyframes, eased symmetrically";
  EXPECT_DOUBLE_EQ(a->at(0.3).wordOpacity, 0);
  // A default LogoFrame is the logo at rest, which lets the animation hand over to the drawn logo
  // without a jump.
  EXPECT_EQ(a->at(1), app::LogoFrame{}) << "the last frame is the resting logo";

  // The built-in asset is one of them.
  QFile asset(QString::fromLatin1(LogoIntro::kAsset));
  ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
  EXPECT_TRUE(app::LogoAnimation::parse(asset.readAll()));
  // With the tile size the icon of the last frame is 88 points wide.
  EXPECT_NEAR(app::logoIconRect(LogoIntro::kSizeForTile).width(), 88.0, 1e-9);
  EXPECT_NEAR(app::logoIconRect(LogoIntro::kSizeForTile).height(), 88.0, 1e-9);
}

struct IntroFixture : ::testing::Test {
  // These settings are static and outlive the fixture, so a test that changed one would otherwise
  // change the tests after it.
  void TearDown() override {
    LogoIntro::setAssetForTests(std::nullopt);
    LogoIntro::setLoadDelayForTests(0);
    app::PobiMotion::setReduced(false);
  }
  // Each call replaces the previous intro but leaves the count of reports alone. The spin lets the
  // first frame be shown before the test looks at the result.
  LogoIntro* make(bool play) {
    intro = std::make_unique<LogoIntro>([this] { ++done; }, LogoIntro::kSizeForTile, play);
    intro->show();
    spin();
    return intro.get();
  }
  pobi::FakeClock clock;
  pobi::ScopedClock scoped{clock};
  std::unique_ptr<LogoIntro> intro;
  int done = 0;
};

TEST_F(IntroFixture, PlaysOnceToItsEndAndHoldsTheLastFrame) {
  LogoIntro* l = make(true);
  // Flushing the fake clock lets the load complete, and the animation starts. The intro isn't
  // reported as over at this point, as that waits for the end of the animation.
  clock.flush();
  spin();
  ASSERT_EQ(l->phase(), LogoIntro::Phase::playing);
  EXPECT_EQ(done, 0);
  // Moving a Qt animation to its full duration finishes it, so the test needn't wait in real time.
  l->controller()->setCurrentTime(l->controller()->duration());
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::held);
  EXPECT_DOUBLE_EQ(l->progress(), 1.0);
  EXPECT_EQ(done, 1);
  // Time now passes the give-up limit. A timer still running would put the logo to rest or report
  // a second time.
  clock.advance(LogoIntro::kGiveUpMs + 1000);
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::held) << "the give-up timer ended with the load";
  EXPECT_EQ(done, 1);
}

TEST_F(IntroFixture, StillOrReducedMotionShowsTheLastFrameAndIsDoneAfterTheFirstFrame) {
  // Each round has one reason to stay still: first play is off with normal motion, then play is on
  // with reduced motion.
  for (bool reduced : {false, true}) {
    app::PobiMotion::setReduced(reduced);
    // The count runs on across calls of make, so the second round has to start from zero again.
    done = 0;
    LogoIntro* l = make(/*play=*/reduced);
    EXPECT_TRUE(l->still());
    // The report comes before the clock is flushed, so a still logo doesn't hold up the splash
    // while its asset loads. The load then brings the last frame and no second report.
    EXPECT_EQ(done, 1) << "reduced " << reduced;
    clock.flush();
    spin();
    EXPECT_EQ(l->phase(), LogoIntro::Phase::held);
    EXPECT_DOUBLE_EQ(l->progress(), 1.0);
    EXPECT_EQ(done, 1);
  }
}

TEST_F(IntroFixture, AMissingAssetShowsTheDrawnLogoInItsPlaceAtOnce) {
  // An asset that can't be opened ends in resting, where the logo is drawn by widgets, and still
  // reports once. Without that report, whatever waits for the intro would go on waiting.
  LogoIntro::setAssetForTests(QStringLiteral(":/no/such/asset.json"));
  LogoIntro* l = make(true);
  clock.flush();
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::resting);
  EXPECT_EQ(done, 1);
  auto* icon = l->findChild<QWidget*>(QStringLiteral("pobi-icon"));
  ASSERT_NE(icon, nullptr);
  // The drawn icon must stand exactly where the animation puts its own, so both are measured
  // against logoIconRect.
  const QRectF want = app::logoIconRect(LogoIntro::kSizeForTile);
  EXPECT_EQ(icon->pos(), want.topLeft().toPoint());
  EXPECT_EQ(icon->width(), 88);
}

TEST_F(IntroFixture, AnAssetLaterThanThreeSecondsIsNeverShown) {
  LogoIntro::setLoadDelayForTests(3500);
  LogoIntro* l = make(true);
  // One millisecond before the limit the logo is still loading and nothing is reported; the next
  // millisecond gives up and reports.
  clock.advance(LogoIntro::kGiveUpMs - 1);
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::loading);
  EXPECT_EQ(done, 0);
  clock.advance(1);
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::resting);
  EXPECT_EQ(done, 1);
  // With a limit of three seconds this brings the clock to 4000 ms, past the 3500 ms load. The
  // asset arriving now must neither replace the resting logo nor report again.
  clock.advance(1000);
  spin();
  EXPECT_EQ(l->phase(), LogoIntro::Phase::resting);
  EXPECT_EQ(done, 1);
}

TEST_F(IntroFixture, ARemovedLogoReportsNothing) {
  LogoIntro::setLoadDelayForTests(10'000);
  make(true);
  // The logo goes while its load is pending. The clock then passes both the load and the give-up
  // time, and neither may call back into the deleted widget or raise the count.
  intro.reset();
  clock.advance(20'000);
  spin();
  EXPECT_EQ(done, 0);
}

struct SplashFixture : ::testing::Test {
  // Whether the intro is over is remembered outside any container, so it is cleared before and
  // after each test. Otherwise the first splash to finish would make the later ones skip their
  // intro.
  SplashFixture() {
    app::IntroDone::forgetForTests();
    LogoIntro::setLoadDelayForTests(0);
  }
  // The splash uses the container and has to go first. The container is dereferenced here without
  // a check, so each test of this fixture must have made one.
  ~SplashFixture() override {
    splash.reset();
    container->dispose();
    app::IntroDone::forgetForTests();
  }
  // The override keeps its own copy of the function and calls it for each new read of the
  // provider. A coroutine lambda reaches its captures through the closure object, so that copy has
  // to stay alive while the task runs.
  void build(std::function<QCoro::Task<app::ProfileValue>()> profile) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {app::profileProvider.overrideWith([profile](pobi::Ref&) { return profile(); })}});
    splash = std::make_unique<app::SplashScreen>(*container);
    splash->resize(390, 844);
    splash->show();
    spin();
  }
  pobi::FakeClock clock;
  pobi::ScopedClock scoped{clock};
  std::unique_ptr<pobi::ProviderContainer> container;
  std::unique_ptr<app::SplashScreen> splash;
};

TEST_F(SplashFixture, WaitsForTheIntroThenSpinsOrOffersARetryWhenTheProfileFailed) {
  int reads = 0;
  // The first read fails and the second succeeds with no profile. An empty profile is still a
  // value, so it leads to the spinner and not to the failure text.
  build([&reads]() -> QCoro::Task<app::ProfileValue> {
    if (++reads == 1) throw pobi::TransportException(QStringLiteral("SocketException: Connection refused"));
    co_return std::nullopt;
  });
  // The splash stays on wait until the intro is over, whatever the profile does meanwhile. For the
  // 844-point height the column starts at (844 - 202) / 2 = 321.
  EXPECT_EQ(splash->status(), app::SplashScreen::Status::wait);
  // The column is centred for the spinner: 144 + 36 + 22 points.
  EXPECT_EQ(splash->columnTop(), (844 - 202) / 2);
  clock.flush();
  spin();
  // Ending the animation marks the intro as over, and the failed read may now show.
  splash->logo()->controller()->setCurrentTime(splash->logo()->controller()->duration());
  ASSERT_TRUE(pobitest::waitUntil([&] { return splash->status() == app::SplashScreen::Status::failure; }, 2000));
  auto* retry = splash->findChild<QWidget*>(QStringLiteral("splash-retry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(splash->findChild<app::StyledText*>(QStringLiteral("splash-failed"))->text(),
            QStringLiteral("Could not reach the server. Check your connection."));
  pobitest::settleView();
  pobitest::saveScreenshot(splash.get(), QStringLiteral("splash-failure-390x844-en"));
  // Invalidating makes the provider run its function again, which is the second of the two reads
  // counted below.
  container->invalidate(app::profileProvider);
  ASSERT_TRUE(pobitest::waitUntil([&] { return splash->status() == app::SplashScreen::Status::ring; }, 2000));
  EXPECT_EQ(reads, 2);
}

// Counts the paint events a view receives.
struct PaintCount : QObject {
  int paints = 0;
  // Returning false passes the event on, so the watched view still paints. The filter sees events
  // of the view it is installed on and not those of its children.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(SplashFixture, AFrameOfTheIntroRepaintsTheLogoAlone) {
  build([]() -> QCoro::Task<app::ProfileValue> { co_return std::nullopt; });
  clock.flush();
  spin();
  LogoIntro* logo = splash->logo();
  ASSERT_EQ(logo->phase(), LogoIntro::Phase::playing);
  // The counters are installed after the first paints, so they start from a page that is already
  // on screen.
  PaintCount page, square;
  splash->installEventFilter(&page);
  logo->installEventFilter(&square);
  // Pausing stops the animation's own ticks, which leaves the jump to the middle as the one change
  // that asks for a repaint.
  logo->controller()->pause();
  logo->controller()->setCurrentTime(logo->controller()->duration() / 2);
  spin();
  EXPECT_GE(square.paints, 1);
  EXPECT_EQ(page.paints, 0) << "the page under the logo is not painted again";
  // The held frame is the page under the logo wherever the logo is not.
  const QImage frame = splash->grab().toImage();
  // One point lies just inside the logo's corner and the other 4 points outside it. Equal colours
  // mean that the logo's square doesn't show against the page.
  const QPoint corner = logo->geometry().topLeft() + QPoint(1, 1);
  EXPECT_EQ(frame.pixelColor(corner), frame.pixelColor(logo->geometry().topLeft() - QPoint(4, 4)));
}

TEST_F(SplashFixture, ALaterSessionSkipsTheIntro) {
  // The intro is finished in a container that is then disposed, and build makes a new one. The
  // splash starting on a still logo and the spinner shows that the mark outlives the container.
  container = std::make_unique<pobi::ProviderContainer>();
  container->notifier(app::introDoneProvider).finish();
  container->dispose();
  build([]() -> QCoro::Task<app::ProfileValue> { co_return std::nullopt; });
  EXPECT_TRUE(splash->logo()->still());
  EXPECT_EQ(splash->status(), app::SplashScreen::Status::ring);
}

TEST(SplashShots, EverySizeModeAndDirection) {
  app::IntroDone::forgetForTests();
  pobi::ProviderContainer container(
      {.overrides = {app::profileProvider.overrideWith(
           [](pobi::Ref&) -> QCoro::Task<app::ProfileValue> { co_return std::nullopt; })}});
  // With the intro already over the logo stands still, so the pictures don't depend on how far an
  // animation has got.
  container.notifier(app::introDoneProvider).finish();
  const QStringList shots = pobitest::shootVariants(
      QStringLiteral("splash"), [&container](const pobitest::ShotVariant&) { return new app::SplashScreen(container); });
  EXPECT_EQ(shots.size(), 5);
  // This test has no fixture to clean up after it, so it disposes of its container and clears the
  // intro mark itself.
  container.dispose();
  app::IntroDone::forgetForTests();
}

}  // namespace
