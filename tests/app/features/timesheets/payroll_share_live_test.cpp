// A payroll export against the local backend: an admin's payroll of one worker, named after them; a
// manager's hours report of the same range, without money; nothing at all without a profile.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/widgets/timesheets/payroll_share_out.h"
#include "tests/support/member_client.h"
#include "tests/support/pdf_text.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace payroll_share_live {

using namespace app;
using pobitest::run;

// Each test here writes its shifts as superuser, seats one member with seatOf, and hands
// sharePayrollPdf period totals built by hand. The seat swaps the share step for a lambda that
// stores the bytes and file name in a Shared, so the checks read the text of that PDF. What the
// file shows beyond the totals has to come from the backend or from the seat's overrides. The
// lambda keeps a reference, so a test declares its Shared before the Seat that fills it.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Holds what the last share delivered. The count tells "nothing was shared" apart from a share
// with empty bytes.
struct Shared {
  QByteArray bytes;
  QString name;
  int times = 0;
};

// The container is given the client as a raw pointer. Members are destroyed in reverse order, so
// the client has to stay declared first to outlive the container.
struct Seat {
  std::unique_ptr<pobi::BackendClient> client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// The role comes from the argument and not from the member, so callers pass the role the member
// was made with. Without a profile the user id and the signed-in client stay in place, and only
// profileProvider is left empty.
Seat seatOf(const pobitest::TestMember& member, const std::string& orgId, const char* role, Shared& shared,
            bool withProfile = true, const QString& zone = QStringLiteral("Europe/London")) {
  Seat s;
  s.client = pobitest::signedIn(member);
  const Profile profile = Profile::fromJson(QJsonObject{
      {"id", q(member.id)}, {"org_id", q(orgId)}, {"role", role}, {"full_name", "Olivia Brown"}});
  s.container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {supabaseClientProvider.overrideWithValue(s.client.get()),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>(q(member.id))),
                    profileProvider.overrideWithValue(withProfile ? ProfileValue(profile) : ProfileValue()),
                    orgTimezoneProvider.overrideWithValue(zone),
                    payroll_share::payrollShareProvider.overrideWithValue(payroll_share::SharePdf(
                        [&shared](QWidget*, QByteArray bytes, QString name) -> QCoro::Task<void> {
                          // A second share overwrites the first, and only the count would show it.
                          shared.bytes = bytes;
                          shared.name = name;
                          ++shared.times;
                          co_return;
                        }))}});
  return s;
}

TEST(PayrollShareLive, AdminsGetAPayrollManagersAnHoursReport) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  pobitest::asSuperuser("update public.profiles set full_name = 'Wes Park', hourly_rate = 12.50, pay_basis = 'hourly' "
                        "where id = $1",
                        {worker.id});
  // London is on UTC in January, so the shift reads 09:00 to 17:00 there: 8 hours, the 480 minutes
  // in the totals below.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) "
                        "values ($1, $2, '2026-01-06T09:00:00Z', '2026-01-06T17:00:00Z', 'completed')",
                        {org.id, worker.id});
  // The reason text exists only in this row. Finding it in the PDF shows that the export read the
  // bonus from the backend and not from the totals passed in.
  pobitest::asSuperuser("insert into public.pay_deductions (org_id, worker_id, work_date, direction, kind, amount, "
                        "reason) values ($1, $2, '2026-01-06', 'bonus', 'amount', 5.00, 'Weekend cover')",
                        {org.id, worker.id});
  const Profile wes = Profile::fromJson(QJsonObject{{"id", q(worker.id)}, {"org_id", q(org.id)},
                                                    {"full_name", "Wes Park"}, {"hourly_rate", 12.5}});
  // All three seats get these same totals, so what the manager's file leaves out is not missing
  // from the input.
  const QList<WorkerPeriodTotal> rows{WorkerPeriodTotal{wes, 480, std::nullopt, std::nullopt, std::nullopt, 10000}};
  const QDate monday(2026, 1, 5), sunday(2026, 1, 11);
  QWidget view;

  Shared byAdmin;
  Seat admin = seatOf(org.admin(), org.id, "admin", byAdmin);
  run(payroll_share::sharePayrollPdf(&view, *admin.container, rows, monday, sunday, q(worker.id)), 60'000);
  // The space in the worker's name becomes a hyphen, and the year stands once, after the last day.
  EXPECT_EQ(byAdmin.name, "Payroll-Wes-Park-5-Jan-11-Jan-2026.pdf");
  // ASSERT ends the test here, so the text checks never run on something that is not a PDF.
  ASSERT_TRUE(byAdmin.bytes.startsWith("%PDF"));
  const QString payroll = pobitest::pdfText(byAdmin.bytes);
  EXPECT_TRUE(payroll.contains("How the pay was worked out")) << payroll.toStdString();
  EXPECT_TRUE(payroll.contains("Weekend cover"));
  EXPECT_TRUE(payroll.contains(q(org.name))) << "the organisation's name heads the page";

  Shared byManager;
  Seat manager = seatOf(org.byRole("manager"), org.id, "manager", byManager);
  run(payroll_share::sharePayrollPdf(&view, *manager.container, rows, monday, sunday), 60'000);
  EXPECT_TRUE(byManager.name.startsWith("Hours-report-")) << byManager.name.toStdString();
  const QString hours = pobitest::pdfText(byManager.bytes);
  EXPECT_TRUE(hours.contains("Hours report"));
  // The bonus belongs to this range too, so both its reason and the gross column have to be held
  // back for a manager.
  EXPECT_FALSE(hours.contains("Gross"));
  EXPECT_FALSE(hours.contains("Weekend cover"));

  Shared byNobody;
  // Same member and same role as the first seat, so the refusal cannot come from missing rights.
  // The call still has to finish without reaching the share step.
  Seat nobody = seatOf(org.admin(), org.id, "admin", byNobody, false);
  run(payroll_share::sharePayrollPdf(&view, *nobody.container, rows, monday, sunday), 60'000);
  EXPECT_EQ(byNobody.times, 0);
}

// The organisation on Auckland, a shift clocked in London on Tuesday afternoon: the file shows it under
// Auckland's Wednesday with Auckland's times, and names no zone, as every time in it is Auckland's.
TEST(PayrollShareLive, AShiftClockedAwayStandsUnderTheOrganisationsDay) {
  auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& worker = org.byRole("worker");
  // Auckland is 13 hours ahead of UTC in January: 11:56 on the 6th becomes 00:56 on the 7th, and
  // 19:58 becomes 08:58. The shift lasts 8 h 2 min, the 482 in the totals.
  pobitest::asSuperuser("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, tz) "
                        "values ($1, $2, '2026-01-06T11:56:00Z', '2026-01-06T19:58:00Z', 'completed', 'Europe/London')",
                        {org.id, worker.id});
  const Profile wes = Profile::fromJson(QJsonObject{{"id", q(worker.id)}, {"org_id", q(org.id)}, {"full_name", "Wes Park"}});
  const QList<WorkerPeriodTotal> rows{WorkerPeriodTotal{wes, 482, std::nullopt, std::nullopt, std::nullopt, 10000}};
  QWidget view;
  Shared shared;
  Seat admin = seatOf(org.admin(), org.id, "admin", shared, true, QStringLiteral("Pacific/Auckland"));
  run(payroll_share::sharePayrollPdf(&view, *admin.container, rows, QDate(2026, 1, 5), QDate(2026, 1, 11), q(worker.id)),
      60'000);
  const QString text = pobitest::pdfText(shared.bytes);
  EXPECT_TRUE(text.contains("Wed 7 Jan")) << text.toStdString();
  // Tuesday would appear if the day were taken from the shift's own zone or from UTC, as both put
  // the clock-in on the 6th.
  EXPECT_FALSE(text.contains("Tue 6 Jan")) << text.toStdString();
  EXPECT_TRUE(text.contains("00:56")) << text.toStdString();
  EXPECT_TRUE(text.contains("08:58")) << text.toStdString();
  EXPECT_FALSE(text.contains("Auckland")) << text.toStdString();
  EXPECT_FALSE(text.contains("London")) << text.toStdString();
}

}  // namespace payroll_share_live
