// The scheduling repository against the local backend: what its saves, reads and decisions do with
// the rows, retried writes, and the windows of its reads.
#include "app/core/domain/scheduling/data/scheduling_repository.h"
#include "app/core/session/app_providers.h"
#include "app/features/scheduling/data/shift_backfill.h"
#include "tests/support/member_client.h"

#include <gtest/gtest.h>

namespace {

using app::SchedulingRepository;
using pobitest::refusalCode;
using pobitest::run;
using pobitest::superuserValue;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& v) { return v.toStdString(); }
// Ids are chosen before the write, so a test can send the same id twice and act out a retry.
QString newId() { return q(superuserValue("select gen_random_uuid()")); }
// Times follow the database's clock, not the test machine's. to_json yields ISO text that Instant
// can parse, and #>> '{}' takes the root value out as plain text without its quotes. Each call is
// its own query, so two calls have slightly different bases.
pobi::Instant dbNowPlus(const std::string& interval) {
  return *pobi::Instant::parse(q(superuserValue("select to_json(now() + $1::interval) #>> '{}'", {interval})));
}

// org must stay first: members are initialised in the order declared, and the clients and ids
// below are all taken from it. The index in byRole counts from zero within a role, so "worker", 1
// is the second worker.
struct Team {
  pobitest::TestOrg org = pobitest::makeOrg({"admin", "manager", "manager", "worker", "worker"});
  std::unique_ptr<pobi::BackendClient> office = pobitest::signedIn(org.byRole("manager", 0));
  std::unique_ptr<pobi::BackendClient> second = pobitest::signedIn(org.byRole("manager", 1));
  std::unique_ptr<pobi::BackendClient> ann = pobitest::signedIn(org.byRole("worker", 0));
  std::unique_ptr<pobi::BackendClient> ben = pobitest::signedIn(org.byRole("worker", 1));
  QString annId = q(org.byRole("worker", 0).id);
  QString benId = q(org.byRole("worker", 1).id);
};

TEST(SchedulingRepositoryLive, SavesWithPerPersonKindsClaimsAndTheWorkersWindow) {
  Team t;
  const SchedulingRepository office(t.office.get());
  app::ShiftContent content{.assignKind = app::ShiftAssignKind::both, .publish = true, .tasks = {"Keys", "Bins"}};
  const QStringList ids{newId(), newId(), newId()};
  // A slot takes its end before its start, unlike create further down, which takes the start
  // first. Slots pair with ids by position, so ids[1] is Ben's and ids[2] the open shift.
  const QList<app::ShiftSlot> shiftSlots{{dbNowPlus("1 day 8 hours"), dbNowPlus("1 day"), t.annId},
                                    {dbNowPlus("1 day 8 hours"), dbNowPlus("1 day"), t.benId},
                                    {dbNowPlus("2 days 8 hours"), dbNowPlus("2 days"), std::nullopt}};
  // Ann alone has an entry, so Ben and the open slot fall back to the content's kind, both.
  const QHash<QString, app::ShiftAssignKind> kinds{{t.annId, app::ShiftAssignKind::maintenance}};
  run(office.createMany(content, newId(), ids, shiftSlots, kinds));
  // The second argument is new on this call while the shift ids repeat, so it is the shift ids
  // that must keep the rows from doubling.
  run(office.createMany(content, newId(), ids, shiftSlots, kinds));  // a retry
  // The sort puts the open shift last and Ann before Ben, so the joined text has one fixed order.
  // A doubled row would lengthen it.
  EXPECT_EQ(superuserValue("select string_agg(coalesce(worker_id::text, 'open') || ':' || assign_kind, ' ' "
                           "order by worker_id is null, worker_id = $2 desc) from public.planned_shifts where org_id = $1",
                           {t.org.id, s(t.annId)}),
            s(t.annId) + ":maintenance " + s(t.benId) + ":both open:both");
  // Three shifts with two tasks each make 6; tasks written again by the retry would make 12.
  EXPECT_EQ(superuserValue("select count(*) from public.planned_shift_tasks where org_id = $1", {t.org.id}), "6");

  // Ann's window: a shift that began an hour ago and runs on, not one just past fourteen days.
  const SchedulingRepository ann(t.ann.get());
  const QString running = newId();
  const QString tooFar = newId();
  // This shift has already started, so a window that looked at the start alone would lose it; its
  // end is still three hours ahead.
  run(office.create(content, running, dbNowPlus("-1 hour"), dbNowPlus("3 hours"), t.annId));
  // The window moves forward as the test runs, so the extra minute is the time the test has to
  // reach the read before this shift would come into range.
  run(office.create(content, tooFar, dbNowPlus("14 days 1 minute"), dbNowPlus("14 days 2 hours"), t.annId));
  QStringList mine;
  for (const app::PlannedShift& p : run(ann.myUpcoming(q(t.org.id), t.annId))) mine << p.id;
  EXPECT_TRUE(mine.contains(running));
  EXPECT_TRUE(mine.contains(ids[0]));
  EXPECT_FALSE(mine.contains(tooFar));
  EXPECT_FALSE(mine.contains(ids[1])) << "Ben's";

  // Ann ticks her line; the open shift goes to whoever claims first.
  const app::PlannedShift first = run(ann.myUpcoming(q(t.org.id), t.annId)).constFirst();
  // Whichever of her shifts is listed first will do, since each was saved with the same two tasks.
  run(ann.tickTask(first.tasks.constFirst().id, true));
  EXPECT_EQ(superuserValue("select done_at is not null from public.planned_shift_tasks where id = $1",
                           {s(first.tasks.constFirst().id)}),
            "t");
  const QList<app::PlannedShift> open = run(ann.openShifts(q(t.org.id)));
  ASSERT_EQ(open.size(), 1);
  run(ann.claim(open[0].id));
  // 23505 is PostgreSQL's code for a unique violation, so the second claim is refused by a
  // constraint and not by an earlier look at the list.
  EXPECT_EQ(refusalCode([&] { run(SchedulingRepository(t.ben.get()).claim(open[0].id)); }), QString("23505"));
  EXPECT_TRUE(run(ann.openShifts(q(t.org.id))).isEmpty());
}

TEST(SchedulingRepositoryLive, RetriedRequestsSucceedQuietlyAndADecisionIsTakenOnce) {
  Team t;
  const SchedulingRepository office(t.office.get());
  const SchedulingRepository ann(t.ann.get());
  const QString shift = newId();
  run(office.create({.publish = true}, shift, dbNowPlus("2 days"), dbNowPlus("2 days 4 hours"), t.annId));
  const QString swap = newId();
  // The swap id is made outside the loop, so the second pass repeats the same request. It must
  // neither throw nor leave a second swap waiting.
  for (int i = 0; i < 2; ++i) run(ann.requestSwap(t.annId, swap, QString("Dentist"), q(t.org.id), shift, t.benId));
  const QList<app::SwapRequest> waiting = run(office.openSwaps());
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting[0].toWorker, t.benId);
  run(office.decideSwap(swap, true, std::nullopt));
  // Deciding again is refused even with the opposite answer, and the shift stays with Ben, as the
  // next line checks.
  EXPECT_EQ(refusalCode([&] { run(office.decideSwap(swap, false, std::nullopt)); }), QString("SW001"));
  EXPECT_EQ(q(superuserValue("select worker_id from public.planned_shifts where id = $1", {s(shift)})), t.benId);

  const QString entry = newId();
  // The id is fixed but the times are worked out afresh on each pass, so the retry differs
  // slightly in content and has to be recognised by its id. The end, six days ahead, is passed
  // before the start.
  for (int i = 0; i < 2; ++i)
    run(ann.addUnavailability(dbNowPlus("6 days"), entry, app::UnavailabilityKind::timeOff, q(t.org.id),
                              dbNowPlus("5 days"), std::nullopt, std::nullopt, t.annId, QString("Wedding")));
  ASSERT_EQ(run(office.pendingTimeOff()).size(), 1);
  EXPECT_TRUE(run(office.decideTimeOff(entry, true, q(t.org.byRole("manager", 0).id))));
  // Unlike decideSwap, a late decision here does not throw: it returns false, and the first
  // manager's approval stands.
  EXPECT_FALSE(run(SchedulingRepository(t.second.get()).decideTimeOff(entry, false, q(t.org.byRole("manager", 1).id))));
  EXPECT_EQ(superuserValue("select status from public.worker_unavailability where id = $1", {s(entry)}), "approved");
  EXPECT_TRUE(run(office.pendingTimeOff()).isEmpty());
  ASSERT_EQ(run(office.decidedTimeOff()).size(), 1);
  EXPECT_EQ(run(ann.myUnavailability(q(t.org.id), t.annId)).size(), 1);

  // The day's note: a second save replaces the first.
  const QDate day(2031, 3, 4);
  run(office.upsertDailyNote(std::nullopt, day, q(t.org.id), QString("Inspection")));
  // The body comes first and the title last. The same day and organisation must lead to the same
  // note, whose title and body are both replaced.
  run(office.upsertDailyNote(QString("At ten"), day, q(t.org.id), QString("Inspection at ten")));
  const std::optional<app::DailyNote> note = run(office.dailyNote(day));
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Inspection at ten");
  EXPECT_FALSE(run(ann.dailyNote(day))) << "the office's only";
  run(office.deleteDailyNote(note->id));
  EXPECT_FALSE(run(office.dailyNote(day)));
}

TEST(SchedulingRepositoryLive, TheWeeksAbsencesHoldEveryWeeklyRuleAndOverlappingSpansOnly) {
  Team t;
  const std::string org = t.org.id;
  const std::string ann = s(t.annId);
  // weekday "" for a span.
  const auto add = [&](const char* starts, const char* ends, const char* weekday) {
    // The rows are written directly as superuser, which lets the test place absences at fixed
    // dates, including years in the past.
    const std::string id = superuserValue("select gen_random_uuid()");
    // nullif turns an empty weekday into SQL null before the cast; casting the empty text to
    // integer would fail.
    pobitest::asSuperuser("insert into public.worker_unavailability (id, org_id, worker_id, starts_at, ends_at, weekday) "
                          "values ($1, $2, $3, $4, $5, nullif($6, '')::integer)",
                          {id, org, ann, starts, ends, weekday});
    return q(id);
  };
  // 7 January 2020 is a Tuesday, weekday 2. The row's own times lie eleven years before the week
  // asked for, so a plain overlap test on them would drop the rule.
  const QString weekly = add("2020-01-07T09:00:00Z", "2020-01-07T12:00:00Z", "2");
  // Ends at the very instant the week begins. A span that merely touches the start does not
  // overlap, so it must be left out.
  const QString endsAtFrom = add("2031-01-05T09:00:00Z", "2031-01-06T00:00:00Z", "");
  const QString inside = add("2031-01-08T09:00:00Z", "2031-01-08T12:00:00Z", "");
  QStringList seen;
  for (const app::Unavailability& u : run(SchedulingRepository(t.office.get())
                                              .orgUnavailability(*pobi::Instant::parse("2031-01-06T00:00:00Z"),
                                                                 *pobi::Instant::parse("2031-01-13T00:00:00Z"))))
    seen << u.id;
  EXPECT_TRUE(seen.contains(weekly));
  EXPECT_TRUE(seen.contains(inside));
  EXPECT_FALSE(seen.contains(endsAtFrom));
}

TEST(ShiftBackfillLive, EachWorkerOfASavedShiftGetsTheFlatsAndOneFailureStopsNoOther) {
  Team t;
  const std::string org = t.org.id;
  const std::string area = s(newId());
  const std::string flat = s(newId());
  pobitest::asSuperuser("insert into public.flat_options (id, org_id, kind, label) values ($1, $2, 'area', 'Old Town')",
                        {area, org});
  pobitest::asSuperuser("insert into public.flats (id, org_id, name, sort_order, area_option_id) "
                        "values ($1, $2, 'Ash', 0, $3)",
                        {flat, org, area});
  pobitest::asSuperuser("insert into public.flat_day_status (org_id, flat_id, work_date, status) "
                        "values ($1, $2, '2031-06-02', 'turnover')",
                        {org, flat});
  // The container works through the manager's client, so the backfill runs with that person's
  // rights. The client belongs to t, which therefore has to outlive c.
  pobi::ProviderContainer c(
      pobi::ProviderContainer::Options{.overrides = {app::supabaseClientProvider.overrideWithValue(t.office.get())}});
  // The first worker is a fresh id that belongs to nobody, and Ann comes second. Her flat can be
  // assigned only if the failure before her does not end the run. The day matches the status row
  // inserted above.
  const app::SavedShiftPlaces saved{
      .areaIds = {q(area)},
      .days = {QDate(2031, 6, 2)},
      .workers = {{newId(), app::ShiftAssignKind::cleaning}, {t.annId, app::ShiftAssignKind::cleaning}},
      .managerId = q(t.org.byRole("manager", 0).id),
      .orgId = q(org)};
  // One worker unknown and one real give 1; the query after it shows that the real one received
  // her flat.
  EXPECT_EQ(run(app::backfillSavedShift(c, saved)), 1);
  EXPECT_EQ(superuserValue("select count(*) from public.assignment_flats af join public.daily_assignments da "
                           "on da.id = af.assignment_id where da.housekeeper_id = $1",
                           {s(t.annId)}),
            "1");
  app::SavedShiftPlaces nowhere = saved;
  nowhere.areaIds.clear();
  // Without areas there is nothing to hand out, and the result is 0 although the unknown worker is
  // still listed.
  EXPECT_EQ(run(app::backfillSavedShift(c, nowhere)), 0);
}

}  // namespace
