// The resume counter follows the application becoming active again.
#include "app/core/live/app_resumed.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(AppResumed, CountsEachReturnToTheForegroundButNotTheFirstActivationOrMereLeaving) {
  pobi::ProviderContainer c;
  std::vector<int> heard;
  pobi::Subscription sub = c.listen(app::appResumedProvider, [&heard](const int& n) { heard.push_back(n); });
  EXPECT_EQ(c.read(app::appResumedProvider), 0);

  auto report = [](Qt::ApplicationState s) { emit qApp->applicationStateChanged(s); };
  report(Qt::ApplicationActive);  // start-up, or a window already active: no return
  EXPECT_EQ(c.read(app::appResumedProvider), 0);
  report(Qt::ApplicationInactive);
  report(Qt::ApplicationActive);
  EXPECT_EQ(c.read(app::appResumedProvider), 1);
  report(Qt::ApplicationHidden);  // minimised
  report(Qt::ApplicationActive);
  report(Qt::ApplicationActive);  // activated while active: nothing
  report(Qt::ApplicationInactive);
  EXPECT_EQ(c.read(app::appResumedProvider), 2);
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));

  // A fresh container counts from 0, and the old one's listener is gone with it.
  c.dispose();
  report(Qt::ApplicationActive);
  EXPECT_EQ(heard.size(), 2u);
  pobi::ProviderContainer next;
  EXPECT_EQ(next.read(app::appResumedProvider), 0);
}

}  // namespace
