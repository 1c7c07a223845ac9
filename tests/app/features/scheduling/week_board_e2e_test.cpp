// The week board in the app against the local backend with the demo team: the demo manager opens the
// schedule place and finds the seeded week on the board, on the desktop and on a phone.
#include "app/core/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/shells/ui/shell_frame.h"
#include "app/root/app_runner.h"
#include "app/root/provider_scope.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int cardsOn(const app::AdminScheduleScreen& board) {
  int n = 0;
  for (int i = 0; i < 7; ++i) n += int(board.model().cell(i).cards.size());
  return n;
}

TEST(WeekBoardE2e, TheDemoManagerFindsTheSeededWeekOnTheBoard) {
  const std::map<QString, pobitest::DemoMember> team = pobitest::seedDemoTeam();
  ASSERT_TRUE(team.count("max"));
  pobitest::DemoDevice d({1280, 800}, team.at("max"));
  ASSERT_TRUE(d.pastTheGate());
  auto* frame = d.find<app::ShellFrame>();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(app::ShellScreens::has(app::ShellKind::manager, "schedule"));
  frame->pick(QStringLiteral("schedule"));
  auto* board = d.find<app::AdminScheduleScreen>();
  ASSERT_NE(board, nullptr);
  // The seed plans this week's Monday, Wednesday and Friday.
  ASSERT_TRUE(pobitest::waitUntil([&] { return cardsOn(*board) > 0; }, 20'000));
  EXPECT_NE(board->findChild<QWidget*>(QStringLiteral("sched-column-0")), nullptr);
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("week-board-demo-1280x800-en"), QSize(1280, 800));
  // The phone form shows the selected day under the chips.
  d.root->resize(390, 844);
  auto* phoneBoard = d.find<app::AdminScheduleScreen>();
  ASSERT_NE(phoneBoard, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return phoneBoard->findChild<QWidget*>("sched-day-cards") != nullptr; }, 20'000));
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("week-board-demo-390x844-en"), QSize(390, 844));
}

}  // namespace
