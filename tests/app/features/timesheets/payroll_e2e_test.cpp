// Pay in the app against the local backend with the demo team: the owner opens the timesheets place,
// approves last week for Hannah from her timesheet and exports its payroll PDF.
#include "app/core/domain/timesheets/logic/timesheet_builder.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/timesheets/ui/admin_workers_screen.h"
#include "app/features/timesheets/ui/approve_period_sheet.h"
#include "app/features/timesheets/ui/worker_timesheet_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/shell_frame.h"
#include "platform/device/device.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/event_wait.h"

#include <QDir>
#include <QPdfDocument>

#include <gtest/gtest.h>

namespace {

// Plays one pay week through the running app and checks the result on screen, in the database and
// on disk. `sql` first clears earlier pay and writes a finished shift, so the week has something
// to approve before olivia signs in. From there `press` finds views by object name and `shown`
// finds an open sheet by its type, both looking at visible widgets alone. Backend answers arrive
// later, so steps that depend on them poll with a time limit. The order matters: the approval is
// confirmed in the app and the table before the export is pressed.
const std::string kDemoOrg = "00000000-0000-4000-8000-00000000de00";

// Commits before returning, so the app's own connections see the change. The answer is the first
// column of the first row as text; no rows or a null gives "none", which is also what a delete or
// a plain insert returns.
std::string sql(const std::string& query) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const pqxx::result r = tx.exec(query);
  tx.commit();
  return r.empty() || r[0][0].is_null() ? std::string("none") : std::string(r[0][0].c_str());
}

// Presses the shown view named `key`: a press target, or a sheet's button.
bool press(pobitest::DemoDevice& d, const QString& key) {
  // Lives outside the polled lambda, so once something is pressed the remaining views of the same
  // name are skipped and nothing is pressed twice.
  bool pressed = false;
  return pobitest::waitUntil([&] {
    for (QWidget* w : d.root->findChildren<QWidget*>(key)) {
      if (pressed || !w->isVisible()) continue;
      // A sheet button runs its own handler. One without a handler falls through to the last
      // branch, which presses an enabled target inside it if there is one.
      if (auto* b = qobject_cast<app::GlassSheetButton*>(w); b && b->options().onPressed) {
        b->options().onPressed();
        pressed = true;
      } else if (auto* p = qobject_cast<app::PressFeedback*>(w)) {
        p->activate();
        pressed = true;
      } else if (auto* inner = w->findChild<app::PressFeedback*>(); inner && inner->isEnabled()) {
        inner->activate();
        pressed = true;
      }
    }
    // False means try again, so a row that is still loading gets up to 20 seconds to appear.
    return pressed;
  }, 20'000);
}

template <typename T>
T* shown(QWidget* root) {
  // The last visible match wins, and null comes back when none is visible, so callers check before
  // use.
  T* found = nullptr;
  for (T* w : root->findChildren<T*>())
    if (w->isVisible()) found = w;
  return found;
}

TEST(PayrollE2e, TheOwnerApprovesLastWeekForHannahAndExportsItsPayroll) {
  const std::map<QString, pobitest::DemoMember> team = pobitest::seedDemoTeam();
  ASSERT_TRUE(team.count("olivia"));
  const std::string hannah =
      sql("select id from public.profiles where org_id = '" + kDemoOrg + "' and username = 'hannah'");
  // The seed keeps pay as it was: an earlier run's approval and shift go first.
  sql("delete from public.pay_settlements where worker_id = '" + hannah + "'");
  sql("delete from public.pay_periods where worker_id = '" + hannah + "'");
  // Last Tuesday's morning, clocked and done.
  const QDate lastMonday = app::startOfWeek(QDate::currentDate(), 1).addDays(-7);
  // On Wednesday 12 March 2025, `lastMonday` is 3 March and this becomes "2025-03-04".
  const std::string tuesday = lastMonday.addDays(1).toString(Qt::ISODate).toStdString();
  // A second run in the same week would otherwise add the same four hours again.
  sql("delete from public.shifts where worker_id = '" + hannah + "' and clock_in_at = '" + tuesday + "T08:00:00Z'");
  sql("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) values ('" + kDemoOrg + "', '" +
      hannah + "', '" + tuesday + "T08:00:00Z', '" + tuesday + "T12:00:00Z', 'completed')");

  pobitest::DemoDevice d({1280, 800}, team.at("olivia"));
  ASSERT_TRUE(d.pastTheGate());
  auto* frame = d.find<app::ShellFrame>();
  ASSERT_NE(frame, nullptr);
  frame->pick(QStringLiteral("timesheets"));
  ASSERT_NE(d.find<app::AdminWorkersScreen>(), nullptr);
  ASSERT_TRUE(press(d, QStringLiteral("worker-row-") + QString::fromStdString(hannah)));
  auto* sheet = d.find<app::WorkerTimesheetScreen>();
  ASSERT_NE(sheet, nullptr);
  // The shown week follows the organisation's today, and the same Monday is looked up as the
  // period's start_date further down.
  const QDate lastMondayOrg = app::startOfWeek(app::OrgClock::today(), 1).addDays(-7);
  sheet->setRange(lastMondayOrg, lastMondayOrg.addDays(6));

  ASSERT_TRUE(press(d, QStringLiteral("ts-approve")));
  app::ApprovePeriodSheet* approve = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    // Looked up afresh on each poll, since the sheet opens after the press. Confirming waits for
    // the owed amount and an enabled button.
    approve = shown<app::ApprovePeriodSheet>(d.root.get());
    return approve && approve->owedNow() && approve->confirmButton()->actionEnabled();
  }, 30'000));
  ASSERT_TRUE(press(d, QStringLiteral("approve-confirm")));
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (QWidget* w : d.root->findChildren<QWidget*>(QStringLiteral("locked-banner")))
      if (w->isVisible()) return true;
    return false;
  }, 30'000));
  // Paid in full at approval: the balance card shows the approval and its payment, settled ("Approved:
  // settled" while days of the seeded week after it still wait for approval).
  const auto shownText = [&](const char* key) {
    for (auto* t : sheet->findChildren<app::StyledText*>(QLatin1String(key)))
      if (t->isVisible()) return t->text();
    return QString();
  };
  // The failure text is put together after the wait ends, so it shows the labels as they last
  // stood.
  EXPECT_TRUE(pobitest::waitUntil([&] {
    const QString headline = shownText("bal-headline");
    return sheet->findChild<QWidget*>(QStringLiteral("bal-lock-row")) &&
           (headline == app::AppLocalizations::of(nullptr).balSettled() ||
            headline == app::AppLocalizations::of(nullptr).balApprovedSettled());
  }, 20'000)) << shownText("bal-headline").toStdString() << " / " << shownText("bal-nothing-owed").toStdString();
  // Checks the stored row as well as the screen; a period that was never written reads as "none"
  // and fails here.
  EXPECT_EQ(sql("select status from public.pay_periods where worker_id = '" + hannah + "' and start_date = '" +
                lastMondayOrg.toString(Qt::ISODate).toStdString() + "'"),
            "locked");

  // The one-person export of the shown week lands as a PDF with pages.
  const QString folder = *pobi::Device::instance().folders().cache() + QStringLiteral("/share");
  // Emptied before the press, so a PDF found afterwards can only come from this export.
  QDir(folder).removeRecursively();
  QWidget* exportRow = sheet->findChild<QWidget*>(QStringLiteral("ts-person-export"));
  ASSERT_NE(exportRow, nullptr);
  app::PressFeedback* exportPress = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    // Taken again on each poll, so the pointer used after the wait is the button found visible and
    // enabled last.
    exportPress = exportRow->findChild<app::PressFeedback*>(QStringLiteral("payroll-export"));
    return exportPress && exportPress->isVisible() && exportPress->isEnabled();
  }, 20'000));
  exportPress->activate();
  QString file;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    if (!pdfs.isEmpty()) file = folder + QLatin1Char('/') + pdfs.first();
    return !file.isEmpty();
  }, 60'000));
  EXPECT_TRUE(file.contains(QStringLiteral("Payroll"))) << file.toStdString();
  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
  EXPECT_GE(pdf.pageCount(), 1);
}

}  // namespace
