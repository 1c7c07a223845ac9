// The assistant's timed round: reminders on their days, the office's briefing and alerts, each once
// a day in the organisation's zone. The round is run here at chosen moments of tomorrow. The fixture's
// own timer runs on today's clock and may brief the office for today meanwhile: those are left out.
#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

namespace assistant_timed {

using pobitest::superuserValue;
using pobitest::TestMember;

// Tomorrow in the organisation's zone at the given local time, as an instant the SQL can take.
std::string tomorrowAt(const std::string& time) {
  return "((now() at time zone 'Europe/London')::date + 1 + time '" + time + "') at time zone 'Europe/London'";
}

// Inserts a row whose id is $1 and commits; answers the id.
std::string made(const std::string& sql, const std::vector<std::string>& args) {
  const std::string id = superuserValue("select gen_random_uuid()::text");
  std::vector<std::string> all{id};
  all.insert(all.end(), args.begin(), args.end());
  pobitest::asSuperuser(sql, all);
  return id;
}

void roundAt(const std::string& time) {
  pobitest::asSuperuser("select pobi_meta.run_due_assistant(" + tomorrowAt(time) + ")");
}

const std::string kTomorrow = "((now() at time zone 'Europe/London')::date + 1)";

// Leaves out a briefing the backend's own timer gave for today.
const std::string kNotToday = " and not exists (select 1 from public.assistant_briefing_jobs x "
                              "where x.conversation_id::text = n.data ->> 'conversation_id' and x.day <> " + kTomorrow + ")";

// The member's assistant rows as "type|title|body" (alerts with their rule and count), by type and title.
std::string told(const TestMember& m) {
  return superuserValue(
      "select coalesce(string_agg(type || '|' || title || '|' || coalesce(body, '') || "
      "coalesce('|' || (data ->> 'rule') || ':' || (data ->> 'count'), ''), ' / ' order by type, title, body), '') "
      "from public.notifications n where user_id = $1 and type like 'assistant\\_%'" + kNotToday,
      {m.id});
}

TEST(AssistantTimed, RemindersBriefingsAndAlertsGoOutOnceADayToWhomTheyBelong) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  const TestMember& ada = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& wes = org.byRole("worker");
  const std::string dow = superuserValue("select extract(isodow from (now() at time zone 'Europe/London')::date + 1)::text");
  const std::string otherDay = std::to_string(std::stoi(dow) % 7 + 1);
  const auto remind = [&](const TestMember& m, const std::string& text, const std::string& at, const std::string& days,
                          bool active = true) {
    pobitest::asSuperuser("insert into public.assistant_reminders (org_id, user_id, text, at_time, weekdays, active) "
                          "values ($1, $2, $3, $4::time, nullif($5, '')::int[], $6::boolean)",
                          {org.id, m.id, text, at, days, active ? "true" : "false"});
  };
  remind(ada, "Bins out", "06:00", "");
  remind(ada, "Not tomorrow", "06:00", "{" + otherDay + "}");
  remind(ada, "Switched off", "06:00", "", false);
  remind(wes, "Water the plants", "06:00", "{" + dow + "}");
  remind(max, "Order gloves", "07:00", "");
  // Made after its time of the day had passed: it waits for the next day.
  remind(ada, "Made late", "06:00", "");
  pobitest::asSuperuser("update public.assistant_reminders set created_at = " + tomorrowAt("06:30") +
                        " where text = 'Made late' and org_id = $1", {org.id});
  const auto prefs = [&](const TestMember& m, bool briefing, bool alerts) {
    pobitest::asSuperuser("insert into public.assistant_prefs (org_id, user_id, briefing_on, briefing_time, alerts_on, "
                          "alert_time) values ($1, $2, $3::boolean, '06:00', $4::boolean, '06:00')",
                          {org.id, m.id, briefing ? "true" : "false", alerts ? "true" : "false"});
  };
  prefs(ada, true, true);
  prefs(max, false, true);
  prefs(wes, true, true);  // a worker gets neither
  pobitest::asSuperuser("update public.profiles set language = 'ar' where id = $1", {wes.id});

  // Tomorrow's round: one flat finished, two not started, one of them with three issues.
  const std::string round = made(
      "insert into public.daily_assignments (id, org_id, work_date, housekeeper_id) values "
      "($1, $2, (now() at time zone 'Europe/London')::date + 1, $3)",
      {org.id, wes.id});
  std::vector<std::string> stops;
  for (const char* name : {"Rose 1", "Rose 2", "Rose 3"}) {
    const std::string flat = made("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {org.id, name});
    stops.push_back(made("insert into public.assignment_flats (id, org_id, assignment_id, flat_id, sort_order, "
                         "progress) values ($1, $2, $3, $4, $5::int, $6)",
                         {org.id, round, flat, std::to_string(stops.size()), stops.empty() ? "finished" : "not_started"}));
  }
  pobitest::asSuperuser("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, status) "
                        "select $1, $2, 'Item ' || n, 'issue' from generate_series(1, 3) n",
                        {org.id, stops[2]});

  // Before the hour only the problem flat is told; it is not a matter of the time.
  roundAt("05:59");
  for (const TestMember* m : {&ada, &max})
    EXPECT_EQ(told(*m), "assistant_alert|Rose 3: 3 issues today||problem_flat:3") << m->role;
  EXPECT_EQ(told(wes), "");

  roundAt("06:01");
  roundAt("06:02");  // again: nothing new
  const std::string today = "Today: 1 of 3 flats finished, 2 not started; 0 of 0 jobs done.\n\n"
                            "Tomorrow: 0 flats and 0 jobs planned.";
  EXPECT_EQ(told(ada), "assistant_alert|2 flats not started yet||flats_not_started:2 / "
                       "assistant_alert|Rose 3: 3 issues today||problem_flat:3 / "
                       "assistant_briefing|Your daily briefing|" + today + " / "
                       "assistant_reminder|Reminder|Bins out");
  EXPECT_EQ(told(max), "assistant_alert|2 flats not started yet||flats_not_started:2 / "
                       "assistant_alert|Rose 3: 3 issues today||problem_flat:3");
  EXPECT_EQ(told(wes), "assistant_reminder|التذكيرات|Water the plants") << "titled in the member's language";

  // The briefing is a conversation of its own that the notification opens.
  EXPECT_EQ(superuserValue("select c.kind || '|' || m.role || '|' || m.content from public.assistant_briefing_jobs b "
                           "join public.assistant_conversations c on c.id = b.conversation_id "
                           "join public.assistant_messages m on m.conversation_id = c.id where b.user_id = $1 and b.day = " +
                               kTomorrow,
                           {ada.id}),
            "briefing|assistant|" + today);
  EXPECT_EQ(superuserValue("select count(*)::text from public.notifications n join public.assistant_briefing_jobs b "
                           "on b.conversation_id::text = n.data ->> 'conversation_id' where n.user_id = $1 and b.day = " +
                               kTomorrow,
                           {ada.id}),
            "1");
  // Each member reads only their own log.
  const std::string day = superuserValue("select " + kTomorrow + "::text");
  auto seen = [&](const TestMember& m, const std::string& table) {
    auto r = m.client().get(table + "?select=user_id" + (table == "assistant_briefing_jobs" ? "&day=eq." + day : ""));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json().size();
  };
  EXPECT_EQ(seen(ada, "assistant_alert_log"), 2u);
  EXPECT_EQ(seen(wes, "assistant_alert_log"), 0u);
  EXPECT_EQ(seen(ada, "assistant_briefing_jobs"), 1u);
  EXPECT_EQ(seen(max, "assistant_briefing_jobs"), 0u);

  // Later in the day: the manager's own reminder; the late one still waits; a fourth issue tells
  // nobody again.
  pobitest::asSuperuser("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, status) "
                        "values ($1, $2, 'Item 4', 'issue')",
                        {org.id, stops[2]});
  roundAt("07:01");
  EXPECT_EQ(told(max), "assistant_alert|2 flats not started yet||flats_not_started:2 / "
                       "assistant_alert|Rose 3: 3 issues today||problem_flat:3 / "
                       "assistant_reminder|Reminder|Order gloves");
  EXPECT_EQ(superuserValue("select count(*)::text from public.notifications n where user_id = $1 and type like 'assistant\\_%'" + kNotToday,
                           {ada.id}),
            "4");

  // A member who left the organisation is told nothing, even of an everyday reminder.
  pobitest::asSuperuser("update public.assistant_reminders set weekdays = null where user_id = $1", {wes.id});
  pobitest::asSuperuser("update public.org_memberships set active = false where user_id = $1 and org_id = $2",
                        {wes.id, org.id});
  pobitest::asSuperuser("select pobi_meta.run_due_assistant(" + tomorrowAt("06:01") + " + interval '1 day')");
  EXPECT_EQ(told(wes), "assistant_reminder|التذكيرات|Water the plants");
}

}  // namespace assistant_timed
