// Each event writes its inbox row for exactly the members concerned, worded in their language, never for
// the one who did it and never past a member's own settings; the rows are their member's alone.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

#include <pqxx/pqxx>

#include <functional>
#include <set>

using nlohmann::json;

namespace notification_rules {

using pobitest::asSuperuser;
using pobitest::superuserValue;
using pobitest::TestMember;
using pobitest::TestOrg;

// Puts a fresh uuid in front of the caller's arguments, so in each statement passed here $1 is the
// new row's id and the caller's own values start at $2. The statement must list id first; the uuid
// is returned so that later steps can name the row.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = superuserValue("select gen_random_uuid()");
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  asSuperuser(sql, all);
  return id;
}

// "type:member" for every row of the organisation, sorted, with members named by their place in the org.
std::set<std::string> rowsOf(const TestOrg& org) {
  // Reads every type and user id as one comma-joined string. With no rows string_agg gives null,
  // which coalesce turns into an empty string; the loop below then never runs and the result is
  // the empty set that "tells nobody" cases compare with.
  const std::string list = superuserValue(
      "select coalesce(string_agg(n.type || ':' || n.user_id::text, ',' order by 1), '') from public.notifications n "
      "where n.org_id = $1",
      {org.id});
  // A set makes the comparison independent of the order in which rows were written. Two rows with
  // the same type and member appear in it once.
  std::set<std::string> out;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    // The last entry has no comma after it, so its end is the end of the string. The next start is
    // then size + 1, which stops the loop.
    if (end == std::string::npos) end = list.size();
    std::string row = list.substr(start, end - start);
    // Replaces the uuid by the member's index: a task_nudged row of the fourth member becomes
    // "task_nudged:m3". An id that belongs to none of org.members stays as a raw uuid, so a row
    // written for an outsider still shows up as an unexpected entry.
    for (size_t i = 0; i < org.members.size(); ++i) {
      const auto at = row.find(org.members[i].id);
      if (at != std::string::npos) row.replace(at, org.members[i].id.size(), "m" + std::to_string(i));
    }
    out.insert(row);
    start = end + 1;
  }
  return out;
}

// Removes the inbox rows of this one organisation and leaves those of other organisations in the
// same database alone.
void clearRows(const TestOrg& org) { asSuperuser("delete from public.notifications where org_id = $1", {org.id}); }

// m0 admin, m1 manager, m2 and m3 workers. Hannah (m2) has a round with one flat that is not finished.
struct Team {
  // The order of the roles fixes the numbers used in every expected set: m0 and m1 are the office,
  // m2 and m3 the workers. Reordering the list would change the meaning of all the "type:mN"
  // strings.
  TestOrg org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  std::string flat, round, place, task;
  // Returns a reference into org.members, so it is valid as long as the Team it came from.
  const TestMember& m(int i) const { return org.members[static_cast<size_t>(i)]; }

  Team() {
    flat = made("insert into public.flats (id, org_id, name) values ($1, $2, 'Rose 4')", {org.id});
    round = made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
                 "current_date, $3)",
                 {org.id, m(2).id});
    // Joins the flat to Hannah's round. This row, not the flat itself, carries progress, checks
    // and notes, and its id is what nudges and ratings refer to.
    place = made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id) values ($1, $2, $3, $4)",
                 {org.id, round, flat});
    // Made by m1, which is why the later "task done" case expects the manager to be told.
    task = made("insert into public.tasks (id, org_id, title, created_by) values ($1, $2, 'Fix the tap', $3)",
                {org.id, m(1).id});
    // The inserts above are events too: a new round, for example, writes a
    // housekeeping_day_assigned row. Clearing last lets a test start from an empty inbox.
    clearRows(org);
  }
};

// Runs one list of cases against one shared team. The inbox is emptied between cases but the other
// tables are not, so later cases build on what earlier ones did to the task, the flat and the
// shift. Moving, removing or inserting a case can change the result of those after it.
TEST(NotificationEvents, EachEventReachesExactlyItsMembers) {
  Team t;
  const TestOrg stranger = pobitest::makeOrg({"worker"});
  const auto& org = t.org;
  // Left unpublished, since published_at is not given. Later cases publish this same shift, move
  // it, swap it, confirm it and mark it missed, in that order.
  const std::string shift = made(
      "insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, title) values ($1, $2, $3, "
      "now() + interval '2 days', now() + interval '2 days 4 hours', 'Harbour')",
      {org.id, t.m(2).id});
  const std::string general = superuserValue("select id from public.chat_channels where org_id = $1 limit 1", {org.id});

  // The expected rows are compared as a whole set, so a row too many fails a case just as a
  // missing one does.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::set<std::string> rows;
  };
  const std::vector<Case> cases{
      {"the manager nudges Hannah about her unfinished flat",
       [&] {
         // Goes through the manager's own client, so the backend sees m1 as the one acting. An
         // ASSERT inside this lambda leaves only the lambda; the loop still compares the rows and
         // goes on to the next case.
         auto r = t.m(1).client().rpc("nudge_flats", {{"p_assignment_flat_ids", json::array({t.place})}});
         ASSERT_EQ(r.status, 200) << r.body;
       },
       {"flat_nudged:m2"}},
      {"a task nudge reaches its member",
       [&] {
         asSuperuser("insert into public.task_nudges (org_id, task_id, user_id, nudged_by) values ($1, $2, $3, $4)",
                     {org.id, t.task, t.m(3).id, t.m(1).id});
       },
       {"task_nudged:m3"}},
      {"a task assigned reaches its assignee only",
       [&] {
         // Makes m2 the task's assignee, which the "sent back" case after it relies on. m1, who
         // made the task, gets no row here.
         asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                     {t.task, t.m(2).id, org.id});
       },
       {"task_assigned:m2"}},
      {"a task sent back reaches its assignees",
       [&] { asSuperuser("update public.tasks set status = 'follow_up' where id = $1", {t.task}); },
       {"task_follow_up:m2"}},
      {"a task done reaches whoever made it",
       [&] { asSuperuser("update public.tasks set status = 'done' where id = $1", {t.task}); },
       {"task_completed:m1"}},
      {"a finished flat reopened by the manager goes back to its housekeeper",
       [&] {
         // The flat has to be finished before it can be reopened, and the fixture leaves it
         // unfinished. Rows from this preparation are cleared so that the set shows the reopening
         // alone.
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                     {t.place});
         clearRows(org);
         // Done with the manager's client rather than as superuser, because the case is about who
         // reopened the flat: the housekeeper is told since somebody else did it.
         auto r = t.m(1).client().patch("assignment_flats?id=eq." + t.place, {{"progress", "not_started"}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"housekeeping_day_updated:m2"}},
      {"a new round reaches its housekeeper",
       [&] {
         made("insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values ($1, $2, "
              "current_date + 1, $3)",
              {org.id, t.m(3).id});
       },
       {"housekeeping_day_assigned:m3"}},
      {"an unpublished shift tells nobody; publishing it tells its worker",
       [&] { asSuperuser("update public.planned_shifts set published_at = now() where id = $1", {shift}); },
       {"planned_shift_assigned:m2"}},
      {"a shift published after it ended tells nobody",
       [&] {
         // Marked missed already, so the backend's own timer does not mark it (and tell) during later cases.
         made("insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, published_at, missed_at) "
              "values ($1, $2, $3, now() - interval '2 days', now() - interval '47 hours', now(), now())",
              {org.id, t.m(3).id});
       },
       {}},
      {"a shift under way given to a worker tells her",
       [&] {
         // Marked missed already, as above.
         made("insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, published_at, missed_at) "
              "values ($1, $2, $3, now() - interval '1 hour', now() + interval '3 hours', now(), now())",
              {org.id, t.m(3).id});
       },
       {"planned_shift_assigned:m3"}},
      {"a published shift moved tells its worker",
       [&] {
         // Depends on the earlier case that published the shift. The start moves from two days
         // ahead to two days and one hour ahead, still before its end at two days and four hours.
         asSuperuser("update public.planned_shifts set starts_at = starts_at + interval '1 hour' where id = $1", {shift});
       },
       {"planned_shift_updated:m2"}},
      {"a swap asked reaches the office and the colleague asked",
       [&] {
         // m2 offers her shift to m3. The office and the colleague get different types for the
         // same request, and m2, who asked, gets none.
         made("insert into public.shift_swap_requests (id, org_id, shift_id, from_worker, to_worker) values ($1, $2, "
              "$3, $4, $5)",
              {org.id, shift, t.m(2).id, t.m(3).id});
       },
       {"swap_requested:m0", "swap_requested:m1", "swap_offered:m3"}},
      {"a swap answered reaches whoever asked",
       [&] {
         // Finds the request by its shift, as the case before did not keep the request's id.
         // Without that case there would be no row to update and nobody would be told.
         asSuperuser("update public.shift_swap_requests set status = 'declined' where shift_id = $1", {shift});
       },
       {"swap_decided:m2"}},
      {"time off asked reaches the office; answered, its worker",
       [&] {
         // Asking and answering happen in one case with no clearing between, so the expected set
         // holds the rows of both steps.
         const std::string off = made(
             "insert into public.worker_unavailability (id, org_id, worker_id, kind, starts_at, ends_at) values ($1, "
             "$2, $3, 'time_off', now() + interval '5 days', now() + interval '6 days')",
             {org.id, t.m(3).id});
         asSuperuser("update public.worker_unavailability set status = 'approved' where id = $1", {off});
       },
       {"time_off_requested:m0", "time_off_requested:m1", "time_off_decided:m3"}},
      {"a payment recorded reaches its worker",
       [&] {
         made("insert into public.pay_settlements (id, org_id, worker_id, amount) values ($1, $2, $3, 120)",
              {org.id, t.m(3).id});
       },
       {"pay_settled:m3"}},
      {"a chat mention reaches the one mentioned, not the rest of the chat nor its sender",
       [&] {
         // $4 is the sender m1 and $5 is m3, so the message mentions its own sender as well. The
         // expected set has m3 alone, which shows that mentioning oneself writes no row. The cast
         // on $5 gives the array its uuid type.
         made("insert into public.chat_messages (id, org_id, channel_id, sender_id, body, mentions) values ($1, $2, $3, "
              "$4, 'Can you look?', array[$5::uuid, $4])",
              {org.id, general, t.m(1).id, t.m(3).id});
       },
       {"chat_message:m3"}},
      {"an order request reaches its approver; approved, whoever asked",
       [&] {
         // Three steps share one inbox: m2 makes the request, m1 is named as approver and hears of
         // it, then m1's approval is recorded and m2 hears back. The request must come first
         // because the approver's row refers to its id.
         const std::string req =
             made("insert into public.draft_requests (id, org_id, created_by, supplier) values ($1, $2, $3, 'Linen Co')",
                  {org.id, t.m(2).id});
         asSuperuser("insert into public.draft_request_people (request_id, user_id, role) values ($1, $2, 'approver')",
                     {req, t.m(1).id});
         asSuperuser("update public.draft_request_people set approved_at = now() where request_id = $1", {req});
       },
       {"draft_request_created:m1", "draft_approved:m2"}},
      {"a watcher added hears of the task",
       [&] {
         // The task already has m2 as assignee from an earlier case; she gets no row when a
         // watcher joins.
         asSuperuser("insert into public.task_watchers (task_id, user_id, org_id) values ($1, $2, $3)",
                     {t.task, t.m(3).id, org.id});
       },
       {"task_watch_added:m3"}},
      {"a check reaches the housekeeper; her note reaches the office",
       [&] {
         // The two updates go opposite ways on the same row: the verdict and check note are for
         // the housekeeper m2, while her own worker_note is for m0 and m1.
         asSuperuser("update public.assignment_flats set check_verdict = 'remarks', check_note = 'Mirror' where id = $1",
                     {t.place});
         asSuperuser("update public.assignment_flats set worker_note = 'Tap drips' where id = $1", {t.place});
       },
       {"housekeeping_flat_checked:m2", "housekeeping_flat_note:m0", "housekeeping_flat_note:m1"}},
      {"a shift confirmed by its worker reaches the office",
       [&] {
         // Called as m2, the shift's own worker, so the rows go to the office and none to her.
         auto r = t.m(2).client().rpc("acknowledge_shift", {{"p_shift", shift}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"planned_shift_confirmed:m0", "planned_shift_confirmed:m1"}},
      {"a missed shift reaches the office and its worker",
       [&] { asSuperuser("update public.planned_shifts set missed_at = now() where id = $1", {shift}); },
       {"planned_shift_missed:m0", "planned_shift_missed:m1", "planned_shift_missed_you:m2"}},
      {"an open shift published reaches the workers; taken, the office",
       [&] {
         // No worker_id is given, which is what makes the shift open. Publishing it tells both
         // workers.
         const std::string open = made(
             "insert into public.planned_shifts (id, org_id, starts_at, ends_at, title) values ($1, $2, "
             "now() + interval '3 days', now() + interval '3 days 4 hours', 'Cover')",
             {org.id});
         asSuperuser("update public.planned_shifts set published_at = now() where id = $1", {open});
         // m3 takes the shift herself. The exact set also shows that she gets no
         // planned_shift_assigned row for a shift she claimed.
         auto r = t.m(3).client().rpc("claim_open_shift", {{"p_shift", open}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"open_shift_posted:m2", "open_shift_posted:m3", "open_shift_claimed:m0", "open_shift_claimed:m1"}},
      {"a day confirmed reaches the office",
       [&] {
         made("insert into public.day_confirmations (id, org_id, worker_id, work_date, kind) values ($1, $2, $3, "
              "current_date, 'housekeeping')",
              {org.id, t.m(2).id});
       },
       {"day_confirmed:m0", "day_confirmed:m1"}},
      {"a job given, commented by the office and finished",
       [&] {
         // The job is given to m3, m1 comments on it, then it is finished. The comment reaches m3
         // but not m0, and the finish reaches both of the office.
         const std::string job = made(
             "insert into public.maintenance_jobs (id, org_id, work_date, handyman_id, flat_id) values ($1, $2, "
             "current_date, $3, $4)",
             {org.id, t.m(3).id, t.flat});
         made("insert into public.maintenance_job_updates (id, org_id, job_id, author_id, body) values ($1, $2, $3, $4, "
              "'Bring the long ladder')",
              {org.id, job, t.m(1).id});
         asSuperuser("update public.maintenance_jobs set progress = 'finished', finished_at = now() where id = $1", {job});
       },
       {"maintenance_job_assigned:m3", "maintenance_job_update:m3", "maintenance_job_finished:m0",
        "maintenance_job_finished:m1"}},
      {"time off withdrawn before it begins reaches the office",
       [&] {
         // Inserted as already approved and eight days ahead, so the deletion below is a
         // withdrawal before it begins. The expected set has no time_off_requested or
         // time_off_decided row, so this insert itself tells nobody.
         const std::string off = made(
             "insert into public.worker_unavailability (id, org_id, worker_id, kind, starts_at, ends_at, status) values "
             "($1, $2, $3, 'time_off', now() + interval '8 days', now() + interval '9 days', 'approved')",
             {org.id, t.m(3).id});
         asSuperuser("delete from public.worker_unavailability where id = $1", {off});
       },
       {"time_off_cancelled:m0", "time_off_cancelled:m1"}},
      {"pay: a payment removed, new terms after earlier ones, a period approved",
       [&] {
         // Recording a payment writes a pay_settled row, as an earlier case expects, so it is
         // cleared before the removal being checked.
         const std::string paid =
             made("insert into public.pay_settlements (id, org_id, worker_id, amount) values ($1, $2, $3, 10)",
                  {org.id, t.m(3).id});
         clearRows(org);
         asSuperuser("delete from public.pay_settlements where id = $1", {paid});
         // These terms, from 30 days ago at 12, are the earlier ones that the terms from today at
         // 13 replace.
         made("insert into public.pay_terms (id, org_id, worker_id, effective_from, hourly_rate) values ($1, $2, $3, "
              "current_date - 30, 12)",
              {org.id, t.m(3).id});
         made("insert into public.pay_terms (id, org_id, worker_id, effective_from, hourly_rate) values ($1, $2, $3, "
              "current_date, 13)",
              {org.id, t.m(3).id});
         made("insert into public.pay_periods (id, org_id, worker_id, start_date, end_date) values ($1, $2, $3, "
              "current_date - 60, current_date - 31)",
              {org.id, t.m(3).id});
       },
       {"pay_settlement_removed:m3", "pay_terms_changed:m3", "pay_period_locked:m3"}},
      {"a found item reaches the office",
       [&] {
         // $3 is used twice: the item was found in the same flat where it was left.
         made("insert into public.lost_found_items (id, org_id, name, found_on, found_flat_id, left_kind, left_flat_id) "
              "values ($1, $2, 'Black phone', current_date, $3, 'place', $3)",
              {org.id, t.flat});
       },
       {"lost_found_logged:m0", "lost_found_logged:m1"}},
      {"a rating reaches only the worker whose flat it was",
       [&] {
         // Finishes the flat before it is rated and drops any rows that this writes.
         asSuperuser("update public.assignment_flats set progress = 'finished', finished_at = now() where id = $1",
                     {t.place});
         clearRows(org);
         // Sends m3 as worker_id although the flat lies in m2's round. The row must go to m2, so
         // the one told follows from the flat and not from the id the client sent.
         auto r = t.m(1).client().post("work_ratings", {{"org_id", org.id}, {"worker_id", t.m(3).id},
                                                        {"assignment_flat_id", t.place}, {"stars", 4}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"work_rated:m2"}},
      {"the same stars and note again tell nobody; new stars tell the worker again",
       [&] {
         // The rating from the case before already has 4 stars, so this patch changes nothing.
         auto same = t.m(1).client().patch("work_ratings?assignment_flat_id=eq." + t.place, {{"stars", 4}});
         ASSERT_LT(same.status, 300) << same.body;
         // Checked here, between the two patches, because a work_rated row from the first would
         // look the same as the one expected from the second.
         EXPECT_EQ(rowsOf(org), std::set<std::string>{});
         auto more = t.m(1).client().patch("work_ratings?assignment_flat_id=eq." + t.place, {{"stars", 5}});
         ASSERT_LT(more.status, 300) << more.body;
       },
       {"work_rated:m2"}},
      {"a post to everyone, written as the demo writes it, reaches every member but its author",
       [&] {
         // The author is given in created_by, since a superuser insert has no signed-in member.
         // That is how m1 is left out of the three who are told.
         made("insert into public.announcements (id, org_id, title, audience, created_by) values ($1, $2, 'Keys', "
              "'all', $3)",
              {org.id, t.m(1).id});
       },
       {"announcement_posted:m0", "announcement_posted:m2", "announcement_posted:m3"}},
      {"a post to the managers reaches the office only",
       [&] {
         // Posted through m0's client without naming an author. m0 belongs to the office but wrote
         // the post, so m1 is the one left to tell.
         auto r = t.m(0).client().post("announcements",
                                       {{"org_id", org.id}, {"title", "Rota"}, {"audience", "managers"}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"announcement_posted:m1"}},
      {"a post to the admins reaches the admins only",
       [&] {
         auto r = t.m(1).client().post("announcements", {{"org_id", org.id}, {"title", "Pay"}, {"audience", "admins"}});
         ASSERT_LT(r.status, 300) << r.body;
       },
       {"announcement_posted:m0"}},
      {"a post to chosen people reaches each as they are added, and nobody else",
       [&] {
         const std::string post = made(
             "insert into public.announcements (id, org_id, title, audience, created_by) values ($1, $2, 'Van', "
             "'custom', $3)",
             {org.id, t.m(1).id});
         // A post with a custom audience has no recipients at first, so writing it must tell
         // nobody; the row comes with the recipient added next.
         EXPECT_EQ(rowsOf(org), std::set<std::string>{});
         asSuperuser("insert into public.announcement_recipients (announcement_id, org_id, profile_id) values "
                     "($1, $2, $3)",
                     {post, org.id, t.m(3).id});
       },
       {"announcement_posted:m3"}},
      {"an archived post, as the demo writes old ones, tells nobody",
       [&] {
         // Covers both ways a post finds its readers: recipients added one by one, and the "all"
         // audience. With archived_at set, neither writes a row.
         const std::string post = made(
             "insert into public.announcements (id, org_id, title, audience, created_by, archived_at) values ($1, $2, "
             "'Old', 'custom', $3, now())",
             {org.id, t.m(1).id});
         asSuperuser("insert into public.announcement_recipients (announcement_id, org_id, profile_id) values "
                     "($1, $2, $3)",
                     {post, org.id, t.m(2).id});
         made("insert into public.announcements (id, org_id, title, audience, created_by, archived_at) values ($1, $2, "
              "'Older', 'all', $3, now())",
              {org.id, t.m(1).id});
       },
       {}},
      {"a task sent back reaches its assignees but the one deactivated since, and nobody of another organisation",
       [&] {
         // Uses a task of its own, since t.task is already done and has m3 as a watcher from
         // earlier cases.
         const std::string task = made(
             "insert into public.tasks (id, org_id, title, created_by) values ($1, $2, 'Paint the door', $3)",
             {org.id, t.m(1).id});
         for (int i : {2, 3})
           asSuperuser("insert into public.task_assignees (task_id, profile_id, org_id) values ($1, $2, $3)",
                       {task, t.m(i).id, org.id});
         // m3 stays in task_assignees but is no longer an active member. This outlasts the case,
         // so one that expects rows for m3 has to stand before it in the list.
         asSuperuser("update public.org_memberships set active = false where org_id = $1 and user_id = $2",
                     {org.id, t.m(3).id});
         clearRows(org);
         asSuperuser("update public.tasks set status = 'follow_up' where id = $1", {task});
         // Calls the function directly with this organisation and a member of another. A row for
         // the stranger would be counted by rowsOf and appear with a raw uuid.
         asSuperuser("select pobi_meta.notify($1, $2, 'task_follow_up', '{}', 'notifTaskUpdatedTitle')",
                     {org.id, stranger.byRole("worker").id});
       },
       {"task_follow_up:m2"}},
  };
  // Each case starts with an empty inbox, and the label is added to any failure inside it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearRows(org);
    c.act();
    EXPECT_EQ(rowsOf(org), c.rows);
  }
}

TEST(NotificationEvents, RowsAreWordedInTheMembersLanguageWithTheirData) {
  Team t;
  // The language must be set before the nudge, because the title is compared as stored in the row.
  asSuperuser("update public.profiles set language = 'ar' where id = $1", {t.m(2).id});
  auto r = t.m(1).client().rpc("nudge_flats", {{"p_assignment_flat_ids", json::array({t.place})}});
  ASSERT_EQ(r.status, 200) << r.body;
  // The expected title is built from the text table, with the manager's name in place of
  // {personName}, so the test keeps passing when the Arabic wording is edited.
  EXPECT_EQ(superuserValue("select title from public.notifications where user_id = $1", {t.m(2).id}),
            superuserValue("select replace(text, '{personName}', $1) from pobi_meta.notif_texts "
                           "where locale = 'ar' and key = 'notifTaskNudgedTitle'",
                           {t.m(1).fullName}));
  // ->> and || have equal precedence and group from the left, so the later lookups need their
  // parentheses. A missing field would make the whole joined value null and fail the comparison.
  EXPECT_EQ(superuserValue("select data ->> 'assignment_flat_id' || '|' || (data ->> 'flat_name') || '|' || "
                           "(data ->> 'actor_name') from public.notifications where user_id = $1",
                           {t.m(2).id}),
            t.place + "|Rose 4|" + t.m(1).fullName);
}

TEST(NotificationSettings, AMembersSwitchesLeaveTheirRowsOut) {
  Team t;
  const TestMember& ann = t.m(3);
  const auto nudge = [&] {
    asSuperuser("insert into public.task_nudges (org_id, task_id, user_id, nudged_by) values ($1, $2, $3, $4)",
                {t.org.id, t.task, ann.id, t.m(1).id});
  };
  const auto mention = [&] {
    // Takes a channel of the organisation within the insert itself; $4 is Ann, the one mentioned,
    // and m1 is the sender.
    made("insert into public.chat_messages (id, org_id, channel_id, sender_id, body, mentions) select $1, $2, c.id, "
         "$3, 'Hi', array[$4::uuid] from public.chat_channels c where c.org_id = $2 limit 1",
         {t.org.id, t.m(1).id, ann.id});
  };
  const auto count = [&] {
    return superuserValue("select count(*) from public.notifications where user_id = $1", {ann.id});
  };
  struct Case {
    const char* what;
    json mute;
    bool on;
    std::function<void()> act;
    const char* rows;
  };
  // The task nudge falls under "tasks", so it is held back by that category or by the main switch,
  // but not by muting other categories. A chat mention still arrives while tasks are muted.
  const std::vector<Case> cases{
      {"nothing muted", json::array(), true, nudge, "1"},
      {"the tasks muted", json::array({"tasks"}), true, nudge, "0"},
      {"another category muted", json::array({"pay", "pride"}), true, nudge, "1"},
      {"notifications off", json::array(), false, nudge, "0"},
      {"chat with no pause", json::array({"tasks"}), true, mention, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearRows(t.org);
    // Both settings are written for every case, so none inherits the one before it: after
    // "notifications off" the next case switches them on again.
    auto r = ann.client().rpc("set_push_muted_v1", {{"p_muted", c.mute}});
    ASSERT_LT(r.status, 300) << r.body;
    r = ann.client().rpc("set_push_enabled_v1", {{"p_on", c.on}});
    ASSERT_LT(r.status, 300) << r.body;
    c.act();
    EXPECT_EQ(count(), c.rows);
  }
  clearRows(t.org);
  // The ended pause is tried first and the open one second, on the same member, so the end time
  // alone makes the difference between one row and none.
  ASSERT_LT(ann.client().rpc("set_chat_pause_v1", {{"p_until", "2001-01-01T00:00:00Z"}}).status, 300);
  mention();
  EXPECT_EQ(count(), "1") << "a chat pause that ended holds nothing back";
  clearRows(t.org);
  ASSERT_LT(ann.client().rpc("set_chat_pause_v1", {{"p_until", "9999-12-31T00:00:00Z"}}).status, 300);
  mention();
  EXPECT_EQ(count(), "0") << "a chat pause holds chat mentions back";

  // One known and one unknown category in the same call. The call is refused as a whole, and the
  // stored list is still the "tasks" left by the last case above.
  const auto bad = ann.client().rpc("set_push_muted_v1", {{"p_muted", json::array({"tasks", "everything"})}});
  EXPECT_GE(bad.status, 400);
  EXPECT_EQ(superuserValue("select array_to_string(push_muted_categories, ',') from public.notification_prefs "
                           "where user_id = $1",
                           {ann.id}),
            "tasks")
      << "an unknown category changes nothing";
}

// Calls the notify function directly, so the values do not pass through the ratings table first. 9
// is cut to 5, -2 is raised to 0, and 3 stays.
TEST(NotificationSettings, StarsOfARatingStayWithinZeroToFive) {
  Team t;
  for (const auto& [given, kept] : std::vector<std::pair<std::string, std::string>>{
           {"9", "5"}, {"-2", "0"}, {"3", "3"}, {"\"4\"", "4"}, {"\"many\"", "<none>"}}) {
    SCOPED_TRACE(given);
    clearRows(t.org);
    asSuperuser("select pobi_meta.notify($1, $2, 'work_rated', jsonb_build_object('rating_id', 'r1', 'stars', $3::jsonb), "
                "'notifTaskUpdatedTitle')",
                {t.org.id, t.m(2).id, given});
    EXPECT_EQ(superuserValue("select coalesce(data ->> 'stars', '<none>') from public.notifications where user_id = $1",
                             {t.m(2).id}),
              kept);
  }
}

TEST(NotificationAccess, AMemberReadsMarksAndDeletesOnlyTheirOwnRows) {
  Team t;
  const TestMember& hannah = t.m(2);
  const TestMember& ann = t.m(3);
  for (const auto* who : {&hannah, &ann}) {
    // Two unread rows each, so that a call reaching too far would show in the other member's
    // count.
    asSuperuser("insert into public.notifications (org_id, user_id, type, title) values ($1, $2, 'task_assigned', 'x'), "
                "($1, $2, 'pay_settled', 'y')",
                {t.org.id, who->id});
  }
  const auto rowsOfAnn = [&] {
    // count(read_at) skips nulls, so "2/0" means two rows of which none is read.
    return superuserValue("select count(*) || '/' || count(read_at) from public.notifications where user_id = $1",
                          {ann.id});
  };

  auto got = hannah.client().get("notifications?select=user_id");
  ASSERT_EQ(got.status, 200);
  // The request carries no filter, yet four rows exist in the organisation; getting two shows that
  // the backend narrows the list to the caller.
  ASSERT_EQ(got.json().size(), 2u);
  for (const auto& row : got.json()) EXPECT_EQ(row["user_id"], hannah.id);
  // Asking for a colleague's rows gives an empty list rather than an error.
  EXPECT_EQ(hannah.client().get("notifications?user_id=eq." + ann.id).json().size(), 0u);

  // A bulk mark with no filter of the member's own, or aimed at another's rows, marks only theirs.
  EXPECT_LT(hannah.client().patch("notifications?read_at=is.null", {{"read_at", "2026-01-01T00:00:00Z"}}).status, 300);
  // The status is not checked here, since a patch that matches no visible row need not fail; Ann's
  // count on the next line decides.
  hannah.client().patch("notifications?user_id=eq." + ann.id, {{"read_at", "2026-01-01T00:00:00Z"}});
  EXPECT_EQ(rowsOfAnn(), "2/0");
  EXPECT_EQ(superuserValue("select count(read_at) from public.notifications where user_id = $1", {hannah.id}), "2");

  // The read mark is the only thing a member changes, and nobody writes a row from outside.
  EXPECT_GE(hannah.client().patch("notifications?id=not.is.null", {{"title", "changed"}}).status, 400);
  // Changing user_id would hand the row over to Ann, so it is refused like a change of title.
  EXPECT_GE(hannah.client().patch("notifications?id=not.is.null", {{"user_id", ann.id}}).status, 400);
  EXPECT_GE(hannah.client()
                .post("notifications", {{"org_id", t.org.id}, {"user_id", ann.id}, {"type", "pay_settled"}, {"title", "z"}})
                .status,
            400);
  // Would read "3/0" if the insert or the change of owner had got through.
  EXPECT_EQ(rowsOfAnn(), "2/0");

  // The first filter does not name a member, the second names Ann. Hannah's two rows go and Ann's
  // two stay, which the counts below confirm.
  hannah.client().del("notifications?id=neq.00000000-0000-0000-0000-000000000000");
  hannah.client().del("notifications?user_id=eq." + ann.id);
  EXPECT_EQ(superuserValue("select count(*) from public.notifications where user_id = $1", {hannah.id}), "0");
  EXPECT_EQ(rowsOfAnn(), "2/0");
}

// The live feed tells of a deleted row from its announced scope; an inbox row's id is its owner's alone,
// while a deleted row of another organisation table still goes to every member.
TEST(NotificationAccess, ADeletedRowIsToldToItsOwnerOnly) {
  Team t;
  struct Case {
    const char* what;
    const char* table;
    int who;
    bool sees;
  };
  const std::vector<Case> cases{
      {"the owner of the row", "notifications", 2, true},
      {"a colleague", "notifications", 3, false},
      {"the office", "notifications", 0, false},
      {"a task's deletion still reaches a colleague", "tasks", 3, true},
  };
  // The same old row, owned by m2, is used for every case, so the answers differ only by table and
  // by who asks. For "tasks" its user_id does not limit who is told.
  const std::string old = json{{"id", t.task}, {"org_id", t.org.id}, {"user_id", t.m(2).id}}.dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    const std::string uid = t.m(c.who).id;
    // The third argument, true, keeps these settings within the transaction. They tell the
    // function which member is asking, both as single claims and as one JSON value, while the
    // connection itself stays the superuser's.
    tx.exec_params("select set_config('request.jwt.claim.sub', $1, true), set_config('request.jwt.claim.role', "
                   "'authenticated', true), set_config('request.jwt.claims', $2, true)",
                   uid, "{\"sub\":\"" + uid + "\",\"role\":\"authenticated\"}");
    EXPECT_EQ(tx.exec_params1("select pobi_meta.realtime_sees_deleted($1, $2::jsonb)", c.table, old)[0].as<bool>(),
              c.sees);
    // Ends the transaction without keeping anything, and the claims go with it.
    tx.abort();
  }
}

TEST(NotificationAccess, TheAppOpenIsRecordedForTheCaller) {
  Team t;
  // No member id is sent, so the profile updated must come from the caller's sign-in. A null patch
  // number is accepted.
  auto r = t.m(2).client().rpc("record_app_open_v2", {{"p_build", 42}, {"p_patch", nullptr}, {"p_platform", "macos"}});
  ASSERT_LT(r.status, 300) << r.body;
  // Joined with ||, the whole value is null if the build or platform was not stored; the time is
  // checked just for being set, as its exact value is not known.
  EXPECT_EQ(superuserValue("select app_build || '/' || app_platform || '/' || (app_opened_at is not null) from "
                           "public.profiles where id = $1",
                           {t.m(2).id}),
            "42/macos/true");
  // Without a signed-in member there is no profile to record for, and the call is refused.
  EXPECT_GE(pobitest::anonClient().rpc("record_app_open_v2", {{"p_platform", "macos"}}).status, 400);
}

}  // namespace notification_rules
