/*
 * Drives an offline banner with a hand-advanced clock and a fake health object. SetUp builds the
 * banner on those two, then each test sets the health state, advances the clock, and reads back
 * which strip shows and how often the probe ran. The probe reports success through the same health
 * object, so one successful run can change the state and take the strip down again. No test waits
 * for real time.
 */
#include "app/core/widgets/net/offline_banner.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"

namespace {

using app::NetworkState;

class OfflineBannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppLocalizations::setCurrent(app::lookupAppLocalizations(app::L10nLocale(QStringLiteral("en"))));
    // Counting comes first, so a probe that throws still counts. Both flags are read on each run,
    // which lets a test change the outcome between two periods.
    health.probe = [this]() -> QCoro::Task<void> {
      ++probes;
      if (probeSucceeds) health.sawSuccess();
      if (probeThrows) throw std::runtime_error("probe failed");
      co_return;
    };
    banner = std::make_unique<app::OfflineBanner>(new QWidget, nullptr, &health, &clock);
    banner->resize(390, 700);
    banner->show();
  }

  // The strip on screen, if any: its key tells which one.
  QWidget* strip() const {
    // Visibility is asked relative to the banner, so a strip that exists but is hidden counts as
    // absent.
    for (const char* key : {"poor-strip", "offline-strip"}) {
      if (auto* w = banner->findChild<QWidget*>(QString::fromLatin1(key)); w && w->isVisibleTo(banner.get())) return w;
    }
    return nullptr;
  }
  // Needs a strip on screen, because the result of strip() is used unchecked; assert that it is
  // not null first.
  QString stripText(const char* part) const {
    auto* label = strip()->findChild<QLabel*>(QString::fromLatin1(part));
    return label ? label->text() : QString();
  }

  // The banner holds plain pointers to clock and health. It is declared last so that it is
  // destroyed first, while both still exist.
  pobi::FakeClock clock;
  app::NetworkHealth health;
  int probes = 0;
  bool probeSucceeds = false;
  bool probeThrows = false;
  std::unique_ptr<app::OfflineBanner> banner;
};

TEST_F(OfflineBannerTest, StripFollowsTheState) {
  EXPECT_EQ(strip(), nullptr);
  EXPECT_FALSE(banner->isProbing());

  health.state.setValue(NetworkState::poor);
  ASSERT_NE(strip(), nullptr);
  EXPECT_EQ(strip()->objectName(), QStringLiteral("poor-strip"));
  EXPECT_EQ(stripText("network-strip-title"), QStringLiteral("Poor connection"));
  EXPECT_EQ(stripText("network-strip-body"), QStringLiteral("Some things may take longer to load"));

  health.state.setValue(NetworkState::offline);
  ASSERT_NE(strip(), nullptr);
  EXPECT_EQ(strip()->objectName(), QStringLiteral("offline-strip"));
  EXPECT_EQ(stripText("network-strip-title"), QStringLiteral("You're offline"));
  EXPECT_EQ(stripText("network-strip-body"), QStringLiteral("Check your connection"));

  health.state.setValue(NetworkState::online);
  EXPECT_EQ(strip(), nullptr);
  EXPECT_FALSE(banner->isProbing());
  // The content is still there below.
  EXPECT_TRUE(banner->content()->isVisible());
}

TEST_F(OfflineBannerTest, ProbesEveryFifteenSecondsUntilOneGetsThrough) {
  health.state.setValue(NetworkState::offline);
  // Not at once: the first probe comes one period after the outage began.
  clock.advance(app::OfflineBanner::kProbeEveryMs - 1);
  EXPECT_EQ(probes, 0);
  clock.advance(1);
  EXPECT_EQ(probes, 1);
  // Poor keeps the same timer going rather than starting a second one.
  health.state.setValue(NetworkState::poor);
  clock.advance(app::OfflineBanner::kProbeEveryMs);
  EXPECT_EQ(probes, 2);

  probeSucceeds = true;
  clock.advance(app::OfflineBanner::kProbeEveryMs);
  EXPECT_EQ(probes, 3);
  EXPECT_EQ(strip(), nullptr);
  EXPECT_FALSE(banner->isProbing());
  // Ten further periods without a new probe show that the timer stopped, not merely that the strip
  // was hidden.
  clock.advance(10 * app::OfflineBanner::kProbeEveryMs);
  EXPECT_EQ(probes, 3);
}

TEST_F(OfflineBannerTest, FailingProbeIsSwallowedAndTriedAgain) {
  probeThrows = true;
  health.state.setValue(NetworkState::offline);
  // The second probe is the real check: it runs only if the exception from the first left the
  // timer going.
  clock.advance(2 * app::OfflineBanner::kProbeEveryMs);
  EXPECT_EQ(probes, 2);
  EXPECT_NE(strip(), nullptr);
}

TEST_F(OfflineBannerTest, ResumeProbesAtOnceOnlyWhenNotOnline) {
  banner->appResumed();
  EXPECT_EQ(probes, 0);
  health.state.setValue(NetworkState::offline);
  // The clock is not advanced here, so the one probe comes from the resume call itself.
  banner->appResumed();
  EXPECT_EQ(probes, 1);
}

TEST_F(OfflineBannerTest, WithoutAProbeTheStripStillShows) {
  // Cleared after the banner was built, so both the timer and the resume path meet an empty
  // function.
  health.probe = nullptr;
  health.state.setValue(NetworkState::offline);
  clock.advance(3 * app::OfflineBanner::kProbeEveryMs);
  banner->appResumed();
  EXPECT_EQ(probes, 0);
  EXPECT_NE(strip(), nullptr);
}

TEST_F(OfflineBannerTest, GoneBannerStopsProbing) {
  health.state.setValue(NetworkState::offline);
  banner.reset();
  EXPECT_EQ(clock.pendingTimers(), 0);
  health.state.setValue(NetworkState::poor);  // no listener left to touch
  clock.advance(app::OfflineBanner::kProbeEveryMs);
  EXPECT_EQ(probes, 0);
}

}  // namespace
