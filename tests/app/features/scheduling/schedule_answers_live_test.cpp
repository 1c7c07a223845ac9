// The worker's requests as the app sends them and the office answers them, against the local
// backend: a day off asked and approved, a request taken back before the answer, and a swap between
// two housekeepers that moves the shift; each is answered once.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/scheduling/ui/admin_time_off_screen.h"
#include "app/features/scheduling/ui/availability_view.h"
#include "tests/support/event_wait.h"
#include "app/features/scheduling/ui/swap_request_sheet.h"
#include "tests/support/member_client.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace answers_live {

using app::SchedulingRepository;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::superuserValue;

// The repository and the widgets take QString while the SQL helper takes and returns std::string,
// so values cross between the two through q and s.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& v) { return v.toStdString(); }
// The id is drawn from the database before the row exists, so the same value can be sent with the
// request and then used to look the row up.
QString newId() { return q(superuserValue("select gen_random_uuid()")); }
// Reads the time from the database clock, so shift times do not depend on the clock of the machine
// running the test. to_json writes the timestamp in ISO form and #>> '{}' strips the JSON quotes,
// leaving plain text for parse. The result is dereferenced at once, so the interval must be text
// Postgres accepts, such as "3 days 6 hours".
pobi::Instant dbNowPlus(const std::string& interval) {
  return *pobi::Instant::parse(q(superuserValue("select to_json(now() + $1::interval) #>> '{}'", {interval})));
}

// A new organisation for each test, with a signed-in client for the manager and for both workers.
// Members are initialised in the order they are declared, so org must stay first: the clients and
// ids below are read from it. The index in byRole tells the two workers apart, 0 for Hannah and 1
// for Harry.
struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  std::unique_ptr<pobi::BackendClient> office = pobitest::signedIn(org.byRole("manager"));
  std::unique_ptr<pobi::BackendClient> hannah = pobitest::signedIn(org.byRole("worker", 0));
  std::unique_ptr<pobi::BackendClient> harry = pobitest::signedIn(org.byRole("worker", 1));
  QString orgId = q(org.id);
  QString managerId = q(org.byRole("manager").id);
  QString hannahId = q(org.byRole("worker", 0).id);
  QString harryId = q(org.byRole("worker", 1).id);
};

TEST(ScheduleAnswersLive, AHousekeeperAsksForADayOffAndTheManagerApprovesItOnce) {
  Team t;
  const SchedulingRepository hannah(t.hannah.get());
  const SchedulingRepository office(t.office.get());
  const QDate day = QDate::currentDate().addDays(10);
  const auto [from, to] = app::wholeDaysSpan(day, day, QStringLiteral("Europe/London"));
  const QString entry = newId();
  // The end of the span is the first argument and the start comes fifth; swapping them would still
  // compile, as both have the same type.
  run(hannah.addUnavailability(to, entry, app::UnavailabilityKind::timeOff, t.orgId, from, std::nullopt,
                               std::nullopt, t.hannahId, QStringLiteral("Dentist")));
  const QList<app::Unavailability> waiting = run(office.pendingTimeOff());
  // An ASSERT, so that an empty list stops the test before waiting[0] is read.
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting[0].startsAt, from);
  EXPECT_EQ(waiting[0].endsAt, to);
  EXPECT_TRUE(run(office.decideTimeOff(entry, true, t.managerId)));
  EXPECT_FALSE(run(office.decideTimeOff(entry, true, t.managerId))) << "approving twice changes nothing";
  // A late refusal also returns false, and the status read below shows that the approval stands.
  EXPECT_FALSE(run(office.decideTimeOff(entry, false, t.managerId)));
  EXPECT_EQ(superuserValue("select status from public.worker_unavailability where id = $1", {s(entry)}), "approved");
  const QList<app::Unavailability> mine = run(hannah.myUnavailability(t.orgId, t.hannahId));
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].status, app::RequestStatus::approved);

  // Taken back while it waited: the approval finds nothing.
  const QString second = newId();
  // Adding 86400 seconds to both ends moves the span 24 hours on and keeps its length, so this
  // request does not repeat the approved one.
  run(hannah.addUnavailability(to.addSecs(86400), second, app::UnavailabilityKind::timeOff, t.orgId,
                               from.addSecs(86400), std::nullopt, std::nullopt, t.hannahId));
  run(hannah.deleteUnavailability(second));
  EXPECT_FALSE(run(office.decideTimeOff(second, true, t.managerId)));
  EXPECT_EQ(superuserValue("select count(*) from public.worker_unavailability where id = $1", {s(second)}), "0");
}

TEST(ScheduleAnswersLive, AWeeklyTimeOffLandsAsItsFirstDayAndTheOfficeSeesItsRhythm) {
  Team t;
  const QString zone = QStringLiteral("Europe/London");
  const app::Profile hannah = app::Profile::fromJson(QJsonObject{
      {"id", t.hannahId}, {"org_id", t.orgId}, {"role", "worker"}, {"full_name", "Hannah Reed"}, {"timezone", zone}});
  const app::Profile manager = app::Profile::fromJson(
      QJsonObject{{"id", t.managerId}, {"org_id", t.orgId}, {"role", "manager"}, {"timezone", zone}});
  const QDate first = QDate::currentDate().addDays(8);
  // The choice carries both a four-day range and a weekly rhythm, to show that weekly wins. If
  // first is Monday the 1st, last is Thursday the 4th and until is Monday the 29th, yet the stored
  // row must span that Monday alone, with weekday 1.
  const app::TimeOffChoice choice{.first = first, .last = first.addDays(3), .note = QStringLiteral("Choir"),
                                  .weekly = true, .until = first.addDays(28)};
  const QString entry = newId();
  run(app::sendTimeOff(SchedulingRepository(t.hannah.get()), hannah, choice, entry));
  const auto [from, to] = app::wholeDaysSpan(first, first, zone);
  // Joining the columns with || checks them all in one comparison, and a null in any of them makes
  // the whole result null, so a missing value fails too. The two ends are compared as timestamptz,
  // by instant, so the way the offset is written does not matter.
  EXPECT_EQ(superuserValue("select kind || ' ' || status || ' ' || weekday || ' ' || until || ' ' || note || ' ' || "
                           "(starts_at = $2::timestamptz) || ' ' || (ends_at = $3::timestamptz) "
                           "from public.worker_unavailability where id = $1",
                           {s(entry), s(from.toString()), s(to.toString())}),
            "time_off requested " + std::to_string(first.dayOfWeek()) + " " + s(first.addDays(28).toString(Qt::ISODate)) +
                " Choir true true");

  // The overrides give the screen the manager's profile, the names it may show and a repository on
  // the manager's own client, so it reads the row just stored with the manager's access.
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(manager)),
                    app::orgProfilesProvider.overrideWithValue(app::ProfilesById(QList<app::Profile>{hannah, manager})),
                    app::schedulingRepositoryProvider.overrideWithValue(SchedulingRepository(t.office.get()))}});
  app::AdminTimeOffScreen screen(c, entry);
  screen.resize(390, 844);
  screen.show();
  // Set inside the polling lambda and used after it. The label appears only once the entry has
  // loaded, so the lookup is repeated until it succeeds or the wait runs out.
  app::StyledText* when = nullptr;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    when = screen.findChild<app::StyledText*>(QStringLiteral("timeoff-when-") + entry);
    return when != nullptr;
  }, 10000));
  // The check stops after "Every " because the weekday depends on the date the test runs.
  EXPECT_TRUE(when->text().startsWith(QStringLiteral("Time off · Every "))) << when->text().toStdString();
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("timeoff-approve-") + entry), nullptr);
}

TEST(ScheduleAnswersLive, ASwapBetweenTwoHousekeepersMovesTheShiftOnceAndAWithdrawnOneIsRefused) {
  Team t;
  const SchedulingRepository hannah(t.hannah.get());
  const SchedulingRepository office(t.office.get());
  const QString shift = newId();
  run(office.create({.publish = true}, shift, dbNowPlus("3 days"), dbNowPlus("3 days 6 hours"), t.hannahId));
  const QString swap = newId();
  // The last argument names the colleague, so the manager can approve below without choosing who
  // takes the shift.
  run(hannah.requestSwap(t.hannahId, swap, std::nullopt, t.orgId, shift, t.harryId));
  run(office.decideSwap(swap, true, std::nullopt));
  EXPECT_EQ(q(superuserValue("select worker_id from public.planned_shifts where id = $1", {s(shift)})), t.harryId);
  // A second answer to a swap is refused with a code, whereas decideTimeOff returns false.
  EXPECT_EQ(refusalCode([&] { run(office.decideSwap(swap, true, std::nullopt)); }), QString("SW001"));
  // Read through Harry's own client, which shows that the moved shift reaches him and not only
  // that the column changed.
  const QList<app::PlannedShift> harrys = run(SchedulingRepository(t.harry.get()).myUpcoming(t.orgId, t.harryId));
  ASSERT_EQ(harrys.size(), 1);
  EXPECT_EQ(harrys[0].id, shift);

  const QString other = newId();
  run(office.create({.publish = true}, other, dbNowPlus("4 days"), dbNowPlus("4 days 6 hours"), t.hannahId));
  const QString withdrawn = newId();
  // With no colleague named, the request is open to anyone.
  run(hannah.requestSwap(t.hannahId, withdrawn, std::nullopt, t.orgId, other, std::nullopt));
  run(hannah.withdrawSwap(withdrawn));
  // Harry is passed as the taker because the request names nobody; that leaves the withdrawal as
  // the reason for the refusal.
  EXPECT_EQ(refusalCode([&] { run(office.decideSwap(withdrawn, true, t.harryId)); }), QString("SW001"));
  EXPECT_EQ(q(superuserValue("select worker_id from public.planned_shifts where id = $1", {s(other)})), t.hannahId);
}

TEST(ScheduleAnswersLive, TheSwapSheetSendsOneRequestToAnyoneWithoutABlankReason) {
  Team t;
  const SchedulingRepository office(t.office.get());
  const QString shift = newId();
  run(office.create({.publish = true}, shift, dbNowPlus("5 days"), dbNowPlus("5 days 6 hours"), t.hannahId));
  // constFirst needs a non-empty list. The team is new, so the shift created above is the only one
  // Hannah can have.
  const app::PlannedShift planned = run(SchedulingRepository(t.hannah.get()).myUpcoming(t.orgId, t.hannahId)).constFirst();
  const app::Profile hannah = app::Profile::fromJson(
      QJsonObject{{"id", t.hannahId}, {"org_id", t.orgId}, {"role", "worker"}, {"timezone", "Europe/London"}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {app::profileProvider.overrideWithValue(app::ProfileValue(hannah)),
                    app::schedulingRepositoryProvider.overrideWithValue(SchedulingRepository(t.hannah.get()))}});
  app::SwapRequestSheet sheet(c, planned);
  // A reason of spaces only must be stored as null, which the query below checks with note is
  // null.
  sheet.setReason(QStringLiteral("   "));
  // A second press while the first send runs finds the sheet busy.
  auto first = sheet.send();
  auto second = sheet.send();
  // Both sends are run to their end before the table is read, so a row written by the second would
  // be counted.
  run(std::move(first));
  run(std::move(second));
  // A second row would turn the leading 1 into 2, and bool_and demands that every row has neither
  // a colleague nor a note.
  EXPECT_EQ(superuserValue("select count(*) || ' ' || bool_and(to_worker is null) || ' ' || bool_and(note is null) "
                           "from public.shift_swap_requests where shift_id = $1",
                           {s(shift)}),
            "1 true true");
  // The sheet's own id must match the stored row, so the request it reports is the one that was
  // sent.
  EXPECT_EQ(q(superuserValue("select id from public.shift_swap_requests where shift_id = $1", {s(shift)})),
            sheet.requestId());
}

}  // namespace answers_live
