// Time-change requests against the local backend: a worker asks, the office reads the request with the
// names and the shift's times, approves, and the shift, the timesheet's read and the hours history
// follow; a refusal leaves every row as it was. The history pages back by its cursor.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/timesheets/data/hours_change.h"
#include "app/core/domain/timesheets/data/shift_edit_repository.h"
#include "app/core/domain/timesheets/data/timesheet_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/session/app_providers.h"
#include "app/features/timesheets/ui/admin_time_requests_screen.h"
#include "app/features/timesheets/ui/request_time_change_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/support/event_wait.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace shift_edits_live {

using app::ShiftEditRepository;
using app::TimesheetRepository;
using pobitest::run;
using pobitest::superuserValue;

// Takes a time-change request from asking to deciding twice: first through ShiftEditRepository
// directly, then through the worker's sheet and the office's screen. Rows are seeded and checked
// as the superuser, while requests and decisions go through clients signed in as the worker and
// the manager. Order matters in the first test: both requests are sent before the pay period is
// inserted, because the second test shows that a day inside such a period refuses new ones.
// Instants are written in UTC and the shifts carry Paris time, one hour ahead in February.
QString q(const std::string& s) { return QString::fromStdString(s); }
// The parse result is dereferenced unchecked, so the text has to be a valid instant.
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// Written and committed as the superuser.
std::string addShift(const pobitest::TestOrg& org, const pobitest::TestMember& who, const char* in, const char* out) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  // exec_params1 throws unless exactly one row comes back, so a caller that gets an id knows the
  // shift was inserted.
  const pqxx::row row = tx.exec_params1("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status, tz) "
                        "values ($1, $2, $3, $4, 'completed', 'Europe/Paris') returning id::text",
                        org.id, who.id, in, out);
  // Without the commit the insert would be rolled back with tx, and the signed-in clients, which
  // have connections of their own, would not find the shift.
  tx.commit();
  return row[0].c_str();
}

TEST(ShiftEditsLive, AnApprovedRequestMovesTheShiftAndARefusalMovesNothing) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& manager = org.byRole("manager");
  pobitest::asSuperuser("update public.profiles set full_name = 'Hana Berg' where id = $1", {worker.id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Field' where id = $1", {manager.id});
  const std::string moved = addShift(org, worker, "2026-02-02T08:00:00Z", "2026-02-02T16:00:00Z");
  const std::string blocked = addShift(org, worker, "2026-02-03T08:00:00Z", "2026-02-03T16:00:00Z");
  auto workerClient = pobitest::signedIn(worker);
  auto managerClient = pobitest::signedIn(manager);
  const ShiftEditRepository asWorker(workerClient.get());
  const ShiftEditRepository asManager(managerClient.get());
  const QString paris = QStringLiteral("Europe/Paris");

  // The reason is padded with spaces on purpose: it must come back trimmed. The next request sends
  // only spaces, which must come back as no reason at all.
  run(asWorker.request({at("2026-02-02T07:30:00Z"), paris}, {at("2026-02-02T16:15:00Z"), paris}, q(org.id),
                       QStringLiteral("  Came in early  "), q(worker.id), q(moved)));
  run(asWorker.request({at("2026-02-03T07:00:00Z"), paris}, {at("2026-02-03T16:00:00Z"), paris}, q(org.id), "  ",
                       q(worker.id), q(blocked)));
  const QList<app::ShiftEditRequest> waiting = run(asManager.pending());
  // An assertion rather than an expectation, since the lines below index both entries.
  ASSERT_EQ(waiting.size(), 2);
  const app::ShiftEditRequest& first = waiting[0];
  EXPECT_EQ(first.shiftId, q(moved)) << "oldest first";
  EXPECT_EQ(first.requesterName, QStringLiteral("Hana Berg"));
  EXPECT_EQ(first.requestedClockInAt, at("2026-02-02T07:30:00Z")) << "the zone's offset was kept";
  // clockInAt is the shift's present time, still 08:00 while the request waits; the 07:30 asked
  // for is in requestedClockInAt.
  EXPECT_EQ(first.clockInAt, at("2026-02-02T08:00:00Z"));
  EXPECT_EQ(first.reason, QStringLiteral("Came in early"));
  EXPECT_EQ(waiting[1].reason, std::nullopt);

  // A second open request on the same shift reads as already waiting.
  std::exception_ptr again;
  // The failure is kept as an exception_ptr because humanise takes one, and a call that succeeds
  // leaves it null for the assertion below to catch.
  try {
    run(asWorker.request({at("2026-02-02T07:00:00Z"), paris}, {at("2026-02-02T16:00:00Z"), paris}, q(org.id), "",
                         q(worker.id), q(moved)));
  } catch (...) {
    again = std::current_exception();
  }
  ASSERT_TRUE(again);
  EXPECT_EQ(app::RequestTimeChangeSheet::humanise(again, app::uiTexts()), app::uiTexts().reqAlreadyWaiting());

  // The day of the second is approved meanwhile: deciding it is refused and changes nothing.
  pobitest::asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date) "
                        "values ($1, $2, '2026-02-03', '2026-02-03')",
                        {org.id, worker.id});
  // waiting[1] was asked for while 3 February was still open, so the refusal here comes from the
  // decision and not from the request.
  std::exception_ptr locked;
  try {
    run(asManager.decide(true, waiting[1].id));
  } catch (...) {
    locked = std::current_exception();
  }
  EXPECT_TRUE(app::isLockedPeriodError(locked));
  // The time is converted to UTC in the query, so the expected text does not depend on the
  // session's time zone. It must read 08:00, the original start, not the 07:00 asked for.
  EXPECT_EQ(superuserValue("select concat_ws('|', s.clock_in_at at time zone 'UTC', r.status) from public.shifts s "
                           "join public.shift_edit_requests r on r.shift_id = s.id where s.id = $1",
                           {blocked}),
            "2026-02-03 08:00:00|pending");

  // Only the request on 2 February is approved; that day lies outside the pay period inserted
  // above.
  run(asManager.decide(true, first.id));
  auto adminClient = pobitest::signedIn(org.admin());
  const TimesheetRepository hours(adminClient.get());
  // Read as the admin, a third account, so the new hours are seen by someone who neither asked nor
  // decided. The other shift starts on 3 February at 08:00 and falls outside this range.
  const QList<app::Shift> shifts =
      run(hours.shiftsInRange(at("2026-02-02T00:00:00Z"), at("2026-02-03T00:00:00Z"), q(worker.id)));
  ASSERT_EQ(shifts.size(), 1);
  EXPECT_EQ(shifts[0].clockInAt(), at("2026-02-02T07:30:00Z")) << "the timesheet reads the new hours";
  EXPECT_EQ(shifts[0].clockOutAt(), at("2026-02-02T16:15:00Z"));

  const QList<app::ShiftEditRequest> decided = run(asWorker.all());
  ASSERT_EQ(decided.size(), 2);
  // The order of all() is not relied on, so the approved request is found by its shift.
  for (const app::ShiftEditRequest& r : decided)
    if (r.shiftId == q(moved)) {
      EXPECT_EQ(r.status, app::ShiftEditStatus::approved);
      EXPECT_EQ(r.deciderName, QStringLiteral("Max Field"));
    }

  // No cursor is given, so this is the first page, narrowed to the one shift by the last argument.
  const QList<app::HoursChange> changes = run(hours.hoursChanges(q(worker.id), std::nullopt, std::nullopt, q(moved)));
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0].action, QStringLiteral("edited"));
  EXPECT_EQ(changes[0].reason, QStringLiteral("Came in early")) << "the worker's reason stays with the change";
  EXPECT_EQ(changes[0].oldIn(), at("2026-02-02T08:00:00Z"));
  EXPECT_EQ(changes[0].newIn(), at("2026-02-02T07:30:00Z"));
  EXPECT_EQ(changes[0].tz(), paris);
  // The cursor is the time and the id of the last change read. Only one change exists, so the page
  // before it is empty even without the shift filter.
  EXPECT_TRUE(run(hours.hoursChanges(q(worker.id), changes[0].changedAt, changes[0].id)).isEmpty())
      << "nothing before the only change";
}

TEST(ShiftEditsLive, TheWorkersSheetAsksAndTheOfficesScreenApproves) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const auto& worker = org.byRole("worker");
  const auto& manager = org.byRole("manager");
  const std::string shiftId = addShift(org, worker, "2026-02-02T08:00:00Z", "2026-02-02T16:00:00Z");
  // The second shift lies on a day that the pay period below covers, so its request has to be
  // refused when it is sent.
  const std::string lockedId = addShift(org, worker, "2026-02-04T08:00:00Z", "2026-02-04T16:00:00Z");
  pobitest::asSuperuser("insert into public.pay_periods (org_id, worker_id, start_date, end_date) "
                        "values ($1, $2, '2026-02-04', '2026-02-04')",
                        {org.id, worker.id});
  auto workerClient = pobitest::signedIn(worker);
  auto managerClient = pobitest::signedIn(manager);
  const auto profile = [&](const pobitest::TestMember& m, const char* role) {
    return app::Profile::fromJson(QJsonObject{{"id", q(m.id)}, {"org_id", q(org.id)}, {"role", role}});
  };
  // The container is given a bare pointer to the client. workerClient is declared earlier and so
  // is destroyed later, which keeps the pointer valid for the container's whole life.
  pobi::ProviderContainer asWorker(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(worker, "housekeeper"))),
                    app::supabaseClientProvider.overrideWithValue(workerClient.get())}});
  // Reads from the backend on each call, so the same helper gives the shift as it was before the
  // request and, at the end, as the approval left it.
  const auto shiftOf = [&](const std::string& id) {
    const QList<app::Shift> mine =
        run(TimesheetRepository(workerClient.get()).shiftsInRange(at("2026-02-01T00:00:00Z"), at("2026-02-06T00:00:00Z"), q(worker.id)));
    for (const app::Shift& s : mine)
      if (s.id() == q(id)) return s;
    // Throwing stops the test at once when the shift is missing, since there is no sensible empty
    // Shift to return.
    throw std::runtime_error("no such shift");
  };

  // Paris is an hour ahead: the sheet shows and sends the shift's own wall time.
  app::RequestTimeChangeSheet sheet(asWorker, shiftOf(shiftId));
  // The stored end is 16:00 UTC, which is 17:00 on a Paris clock.
  EXPECT_EQ(sheet.clockOut(), app::WallTime(2026, 2, 2, 17, 0));
  // The flag picks the clock-out. 18:30 in Paris is 17:30 UTC, the value the shift must hold after
  // approval.
  sheet.setEnd(true, app::WallTime(2026, 2, 2, 18, 30));
  sheet.setReason(QStringLiteral("Stayed for the delivery"));
  run(sheet.submit());
  EXPECT_EQ(sheet.error(), std::nullopt);

  app::RequestTimeChangeSheet refused(asWorker, shiftOf(lockedId));
  refused.setEnd(true, app::WallTime(2026, 2, 4, 18, 0));
  // submit does not throw on a refusal: the sheet catches it and offers the message through
  // error().
  run(refused.submit());
  EXPECT_EQ(refused.error(), app::uiTexts().reqPeriodLocked());
  EXPECT_EQ(superuserValue("select count(*) from public.shift_edit_requests where shift_id = $1", {lockedId}), "0");

  pobi::ProviderContainer asOffice(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(profile(manager, "manager"))),
                    app::supabaseClientProvider.overrideWithValue(managerClient.get())}});
  app::AdminTimeRequestsScreen screen(asOffice);
  screen.resize(390, 844);
  screen.show();
  const QList<app::ShiftEditRequest> waiting = run(ShiftEditRepository(managerClient.get()).pending());
  ASSERT_EQ(waiting.size(), 1);
  // The screen loads its requests after it is shown, so the button for this request is waited for
  // before the decision is made.
  ASSERT_TRUE(pobitest::waitUntil([&] {
    return screen.findChild<QWidget*>(QStringLiteral("timereq-approve-") + waiting[0].id) != nullptr;
  }, 10000));
  // The decision goes through the screen's own method, with the request read by the repository,
  // and not by a press on the button.
  run(screen.decide(waiting[0], true));
  EXPECT_EQ(shiftOf(shiftId).clockOutAt(), at("2026-02-02T17:30:00Z")) << "the shift and its timesheet follow";
  EXPECT_EQ(superuserValue("select status from public.shift_edit_requests where id = $1", {waiting[0].id.toStdString()}),
            "approved");
}

}  // namespace shift_edits_live
