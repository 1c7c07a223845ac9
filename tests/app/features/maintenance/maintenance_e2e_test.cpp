// The demo handyman's day through the app against the local backend: Hugo signs in with the
// password the seed hands out, opens his jobs tab, opens the flat job, starts it, ticks its steps
// and finishes it; his day is shot at both sizes in English and Arabic.
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/maintenance/ui/handyman_today_screen.h"
#include "app/features/maintenance/ui/maintenance_job_screen.h"
#include "app/root/app_runner.h"
#include "app/root/provider_scope.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/destination_frame.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace maintenance_e2e {

const std::string kDemoOrg = "00000000-0000-4000-8000-00000000de00";

std::string sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

using pobitest::currentPage;
using pobitest::DemoMember;
using pobitest::seedDemoTeam;
using Device = pobitest::DemoDevice;

TEST(MaintenanceE2e, TheDemoHandymanSignsInAndFinishesAJob) {
  const std::map<QString, DemoMember> team = seedDemoTeam();
  ASSERT_TRUE(team.count("hugo"));
  const std::string hugo = sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'hugo'");
  const std::string today = sql("select (now() at time zone public.hk_org_zone('" + kDemoOrg + "'))::date::text");
  const std::string jobId = sql("select j.id from public.maintenance_jobs j join public.flats f on f.id = j.flat_id "
                                "where j.handyman_id = '" + hugo + "' and j.work_date = '" + today + "' and f.name = 'Harbour 2'");
  ASSERT_NE(jobId, "none") << "the seed books Harbour 2 for Hugo today";
  // Another run of the suite may have finished it already; this one starts from the morning's state.
  sql("update public.maintenance_jobs set progress = 'not_started', started_at = null, started_by = null, "
      "finished_at = null, finished_by = null, paused_at = null, paused_seconds = 0 where handyman_id = '" + hugo +
      "' and work_date = '" + today + "'");
  sql("update public.maintenance_job_checklist_items set status = 'pending', ticked = false, ticked_at = null, "
      "ticked_by = null where job_id = '" + jobId + "'");
  // He is on the clock, as after a clock-in on his home.
  sql("insert into public.shifts (org_id, worker_id, clock_in_at) select '" + kDemoOrg + "', '" + hugo +
      "', now() - interval '1 hour' where not exists (select 1 from public.shifts where worker_id = '" + hugo +
      "' and status = 'active')");

  auto* d = new Device({390, 844}, team.at("hugo"));
  ASSERT_TRUE(pobitest::waitUntil([&] { return currentPage(d->root.get()) == "page-worker"; }, 30'000))
      << currentPage(d->root.get()).toStdString();
  ASSERT_TRUE(d->pastTheGate());
  // His tabs follow his profile: the jobs tab is there for a handyman once it has loaded.
  ASSERT_TRUE(d->openTab(QStringLiteral("jobs")));
  auto* day = d->find<app::HandymanTodayScreen>();
  ASSERT_NE(day, nullptr);
  const QString id = QString::fromStdString(jobId);
  ASSERT_TRUE(pobitest::waitUntil([&] { return day->card(id) != nullptr; }, 20'000));
  EXPECT_EQ(day->card(id)->statusText(), "Not started");

  day->open(id);
  auto* screen = d->find<app::MaintenanceJobScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->job().has_value(); }, 20'000));
  screen->start();
  ASSERT_TRUE(pobitest::waitUntil([&] { return sql("select progress from public.maintenance_jobs where id = '" + jobId + "'") ==
                                               "in_progress"; }, 20'000));
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->job() && screen->job()->progress == app::JobProgress::inProgress; }, 20'000));
  for (const app::JobChecklistItem& step : screen->job()->steps) screen->setStepStatus(step.id, app::ChecklistStatus::done);
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen->job() && screen->job()->canFinish(); }, 20'000));
  pobitest::settleView();
  pobitest::saveScreenshot(d->root.get(), QStringLiteral("maintenance-e2e-job-390x844-en"), QSize(390, 844));
  screen->finish();
  ASSERT_TRUE(pobitest::waitUntil([&] { return sql("select progress || '/' || finished_by from public.maintenance_jobs "
                                                   "where id = '" + jobId + "'") == "finished/" + hugo; }, 20'000));

  pobi::ProviderContainer& c = d->container();
  // Each shot once the day shows the job finished: a screen built from the cache may first show it
  // as it stood before the finish, until the day reads again.
  pobitest::shootVariants(QStringLiteral("handyman-day"), [&](const pobitest::ShotVariant&) {
    return new app::HandymanTodayScreen(c);
  }, [&](QWidget* w) {
    auto* today = static_cast<app::HandymanTodayScreen*>(w);
    EXPECT_TRUE(pobitest::waitUntil([&] {
      const app::MyJobCard* card = today->card(id);
      return card && card->job().progress == app::JobProgress::finished;
    }, 20'000));
    pobitest::settleView();
  });
  // As the shell shows his jobs, the job open beside the day on the desktop: nothing cut.
  pobitest::shootVariants(QStringLiteral("handyman-day-open"), [&](const pobitest::ShotVariant& v) {
    return pobitest::destinationFrame(c, v.size, app::uiTexts().workerTitleMyJobs(), new app::HandymanTodayScreen(c));
  }, [&](QWidget* frame) {
    auto* today = frame->findChild<app::HandymanTodayScreen*>();
    ASSERT_TRUE(pobitest::waitUntil([&] { return today->card(id) != nullptr; }, 20'000));
    today->open(id);
    auto* job = frame->findChild<app::MaintenanceJobScreen*>();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(pobitest::waitUntil([&] { return job->job().has_value(); }, 20'000));
    pobitest::waitUntil([] { return false; }, 1000);
  });
}

}  // namespace maintenance_e2e
