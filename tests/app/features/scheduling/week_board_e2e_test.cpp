// The week board in the app against the local backend with the demo team: the demo manager opens the
// schedule place and finds the seeded week on the board, worked so far, on the desktop and on a phone;
// he plans a shift for Hannah next week and publishes the week, and Hannah's own schedule shows it
// only then.
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/scheduling/ui/admin_schedule_screen.h"
#include "app/features/scheduling/ui/my_schedule_screen.h"
#include "app/features/scheduling/ui/planned_shift_sheet.h"
#include "app/root/app_runner.h"
#include "app/root/provider_scope.h"
#include "app/root/shells/shell_frame.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const std::string kDemoOrg = "00000000-0000-4000-8000-00000000de00";

std::string sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

// Presses the shown view named `key` on the device: a press target, or a sheet's button.
bool press(pobitest::DemoDevice& d, const QString& key) {
  bool pressed = false;  // once: the wait asks again after the last try
  return pobitest::waitUntil([&] {
    for (QWidget* w : d.root->findChildren<QWidget*>(key)) {
      if (pressed || !w->isVisible()) continue;
      if (auto* b = qobject_cast<app::GlassSheetButton*>(w); b && b->options().onPressed) {
        b->options().onPressed();
        pressed = true;
      } else if (auto* p = qobject_cast<app::PressFeedback*>(w)) {
        p->activate();
        pressed = true;
      }
    }
    return pressed;
  }, 20'000);
}

// The shown one of the views of a kind: a closed sheet lingers until it is deleted.
template <typename T>
T* shown(QWidget* root) {
  T* found = nullptr;
  for (T* w : root->findChildren<T*>())
    if (w->isVisible()) found = w;
  return found;
}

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
  // The days so far were worked, Harry's running shift among them: no card reads missed.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (int i = 0; i < 7; ++i)
      if (board->model().cell(i).loading) return false;
    return true;
  }, 20'000));
  int onTime = 0;
  for (int i = 0; i < 7; ++i)
    for (const app::DayCard& card : board->model().cell(i).cards)
      for (const app::ShiftCardInput& s : card.shifts) {
        EXPECT_NE(s.attendance, app::Attendance::missed)
            << s.name.toStdString() << " " << board->model().cell(i).day.toString(Qt::ISODate).toStdString();
        onTime += s.attendance == app::Attendance::onTime ? 1 : 0;
      }
  // Each plan of the week the seed clocked in for before its start reads on time; on a Monday morning
  // none may have begun yet, on any later day the days before were worked.
  const std::string week =
      "from public.planned_shifts p join public.shifts s on s.planned_shift_id = p.id "
      "where p.org_id = '" + kDemoOrg + "' and s.clock_in_at <= p.starts_at and p.starts_at >= "
      "date_trunc('week', now() at time zone public.hk_org_zone(p.org_id)) at time zone public.hk_org_zone(p.org_id)";
  const int worked = std::stoi(sql("select count(*) " + week));
  EXPECT_GE(onTime, worked);
  EXPECT_TRUE(worked > 0 || sql("select extract(isodow from now() at time zone public.hk_org_zone('" + kDemoOrg +
                                "'))::int") == "1")
      << "no day of this week before today was worked";
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("week-board-demo-1280x800-en"), QSize(1280, 800));
  // The phone form shows the selected day under the chips.
  d.root->resize(390, 844);
  auto* phoneBoard = d.find<app::AdminScheduleScreen>();
  ASSERT_NE(phoneBoard, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return phoneBoard->findChild<QWidget*>("sched-day-cards") != nullptr; }, 20'000));
  pobitest::saveScreenshot(d.root.get(), QStringLiteral("week-board-demo-390x844-en"), QSize(390, 844));
}

TEST(WeekBoardE2e, MaxPlansHannahsShiftNextWeekAndSheSeesItOnlyOnceThePublishedWeekReachesHer) {
  const std::map<QString, pobitest::DemoMember> team = pobitest::seedDemoTeam();
  ASSERT_TRUE(team.count("max") && team.count("hannah"));
  const QString hannah = QString::fromStdString(
      sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'hannah'"));
  const QString title = QStringLiteral("Balcony sweep ") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);

  // Hannah's schedule is open on her phone, following the organisation's schedule live.
  pobitest::DemoDevice hd({390, 844}, team.at("hannah"));
  ASSERT_TRUE(hd.pastTheGate());
  pobi::ProviderContainer& hc = hd.container();
  auto* mine = new app::MyScheduleScreen(hc, app::MyScheduleTab::schedule);
  mine->resize(390, 844);
  mine->show();
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (auto* ch : hd.client->realtime().channels())
      if (ch->name().startsWith(QStringLiteral("schedule-")) && ch->state() == pobi::RealtimeChannel::State::joined)
        return true;
    return false;
  }, 20'000));
  const auto hannahHas = [&](const QString& shiftId) { return mine->findChild<QWidget*>("my-shift-" + shiftId) != nullptr; };

  // Max plans it on next week's Saturday, as a draft, from the board.
  pobitest::DemoDevice md({1280, 800}, team.at("max"));
  ASSERT_TRUE(md.pastTheGate());
  pobi::ProviderContainer& mc = md.container();
  auto* frame = md.find<app::ShellFrame>();
  ASSERT_NE(frame, nullptr);
  frame->pick(QStringLiteral("schedule"));
  auto* board = md.find<app::AdminScheduleScreen>();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return cardsOn(*board) > 0; }, 20'000));
  ASSERT_TRUE(press(md, QStringLiteral("sched-next-week")));
  const QDate saturday = board->weekStart().addDays(5);
  ASSERT_TRUE(press(md, QStringLiteral("sched-day-5")));
  ASSERT_TRUE(pobitest::waitUntil([&] { return board->selected() == saturday; }, 20'000));
  ASSERT_TRUE(press(md, QStringLiteral("sched-plan-shift")));
  app::PlannedShiftSheet* sheet = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] { return (sheet = shown<app::PlannedShiftSheet>(md.root.get())) != nullptr; }, 20'000));
  EXPECT_EQ(sheet->starts().date(), saturday);
  const app::ProfilesById people = pobitest::run(mc.future(app::orgProfilesProvider));
  ASSERT_NE(people.find(hannah), nullptr);
  sheet->setPeople({*people.find(hannah)});
  QWidget* titleEntry = sheet->findChild<QWidget*>(QStringLiteral("sched-title"));
  ASSERT_NE(titleEntry, nullptr);
  auto* titleField = qobject_cast<QLineEdit*>(titleEntry);
  if (!titleField) titleField = titleEntry->findChild<QLineEdit*>();
  ASSERT_NE(titleField, nullptr);
  titleField->setFocus();
  QTest::keyClicks(titleField, title);
  ASSERT_TRUE(press(md, QStringLiteral("sched-save")));
  std::string id;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    id = sql("select id from public.planned_shifts where org_id = '" + kDemoOrg + "' and title = '" +
             title.toStdString() + "'");
    return id != "none";
  }, 30'000));
  const QString shiftId = QString::fromStdString(id);
  EXPECT_EQ(sql("select published_at from public.planned_shifts where id = '" + id + "'"), "none");
  EXPECT_EQ(sql("select worker_id from public.planned_shifts where id = '" + id + "'"), hannah.toStdString());
  // The draft stands on the board's Saturday.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (const app::DayCard& card : board->model().cell(5).cards)
      if (card.shifts.first().shift.id == shiftId) return true;
    return false;
  }, 20'000));

  // A draft is the office's alone: Hannah's schedule, read afresh, does not have it.
  hc.invalidate(app::myScheduleProvider);
  const QList<app::PlannedShift> before = pobitest::run(hc.future(app::myScheduleProvider));
  EXPECT_TRUE(std::none_of(before.begin(), before.end(), [&](const app::PlannedShift& s) { return s.id == shiftId; }));
  pobitest::waitUntil([] { return false; }, 500);
  EXPECT_FALSE(hannahHas(shiftId));

  // The week is published; her open schedule shows the shift without a refresh of hers.
  [[maybe_unused]] auto publishing = board->publish();
  ASSERT_TRUE(press(md, QStringLiteral("sheet-confirm-yes")));
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return sql("select published_at is not null from public.planned_shifts where id = '" + id + "'") == "t";
  }, 20'000));
  EXPECT_TRUE(pobitest::waitUntil([&] { return hannahHas(shiftId); }, 30'000));

  // The screens, with the published week: Max's board on next week and Hannah's schedule.
  pobitest::shootVariants(QStringLiteral("week-board-e2e-published"), [&](const pobitest::ShotVariant&) {
    return new app::AdminScheduleScreen(mc);
  }, [&](QWidget* w) {
    auto* b = static_cast<app::AdminScheduleScreen*>(w);
    b->shiftWeek(1);
    b->selectDay(saturday);
    pobitest::waitUntil([&] { return !b->model().cell(5).loading && !b->model().cell(5).cards.isEmpty(); }, 20'000);
    pobitest::waitUntil([] { return false; }, 500);
  });
  pobitest::shootVariants(QStringLiteral("my-schedule-e2e-published"), [&](const pobitest::ShotVariant&) {
    return new app::MyScheduleScreen(hc, app::MyScheduleTab::schedule);
  }, [](QWidget*) { pobitest::waitUntil([] { return false; }, 1500); });
  delete mine;
}

}  // namespace
