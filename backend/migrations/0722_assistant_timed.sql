-- What the assistant sends on its own, from the backend's timer, in the organisation's time zone:
-- each member's reminders on their days, the daily briefing of an admin or manager who asked for
-- it, and the day's alerts (flats not started by the chosen hour, a flat with three or more issues).
-- Each goes out once a day; a repeated round writes and tells nothing again. The briefing is put
-- together from the day's rows here, so nothing leaves for an outside service.

-- The day each reminder last went out.
create table pobi_meta.assistant_reminder_sent (
  reminder_id uuid not null references public.assistant_reminders (id) on delete cascade,
  day date not null,
  sent_at timestamptz not null default now(),
  primary key (reminder_id, day)
);

create table public.assistant_briefing_jobs (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  day date not null,
  conversation_id uuid references public.assistant_conversations (id) on delete set null,
  created_at timestamptz not null default now(),
  constraint assistant_briefing_jobs_once unique (org_id, user_id, day)
);

create table public.assistant_alert_log (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  day date not null,
  rule text not null check (rule in ('flats_not_started', 'problem_flat')),
  assignment_flat_id uuid,
  count integer not null default 0,
  created_at timestamptz not null default now()
);
create unique index assistant_alert_log_once on public.assistant_alert_log
  (org_id, user_id, day, rule, coalesce(assignment_flat_id, '00000000-0000-0000-0000-000000000000'::uuid));

alter table public.assistant_briefing_jobs enable row level security;
alter table public.assistant_alert_log enable row level security;
create policy assistant_briefing_jobs_own on public.assistant_briefing_jobs for select to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
create policy assistant_alert_log_own on public.assistant_alert_log for select to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select on public.assistant_briefing_jobs, public.assistant_alert_log to authenticated;

insert into pobi_meta.notif_texts (locale, key, text) values
  ('en', 'assistantReminderTitle', 'Reminder'),
  ('en', 'assistantBriefingTitle', 'Your daily briefing'),
  ('en', 'assistantBriefingToday', 'Today: {finished} of {flats} flats finished, {notStarted} not started; {jobsDone} of {jobs} jobs done.'),
  ('en', 'assistantBriefingTomorrow', 'Tomorrow: {flats} flats and {jobs} jobs planned.'),
  ('en', 'assistantAlertFlatsNotStartedOne', '1 flat not started yet'),
  ('en', 'assistantAlertFlatsNotStarted', '{count} flats not started yet'),
  ('en', 'assistantAlertProblemFlat', '{flatName}: {issueCount} issues today')
on conflict do nothing;

-- One member's briefing text of a day in the organisation.
create or replace function pobi_meta.assistant_briefing_text(p_org uuid, p_day date, p_locale text) returns text
language sql stable security definer set search_path = public as $$
  with flats as (
    select count(*) filter (where da.work_date = p_day) as today,
           count(*) filter (where da.work_date = p_day and af.progress = 'finished') as finished,
           count(*) filter (where da.work_date = p_day and af.progress = 'not_started') as not_started,
           count(*) filter (where da.work_date = p_day + 1) as tomorrow
    from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where da.org_id = p_org and da.work_date in (p_day, p_day + 1)
  ), jobs as (
    select count(*) filter (where j.work_date = p_day) as today,
           count(*) filter (where j.work_date = p_day and j.progress = 'finished') as done,
           count(*) filter (where j.work_date = p_day + 1) as tomorrow
    from public.maintenance_jobs j where j.org_id = p_org and j.work_date in (p_day, p_day + 1)
  )
  select pobi_meta.notif_text(p_locale, 'assistantBriefingToday',
           jsonb_build_object('finished', f.finished, 'flats', f.today, 'notStarted', f.not_started,
                              'jobsDone', j.done, 'jobs', j.today))
         || E'\n\n' ||
         pobi_meta.notif_text(p_locale, 'assistantBriefingTomorrow',
           jsonb_build_object('flats', f.tomorrow, 'jobs', j.tomorrow))
  from flats f, jobs j
$$;
revoke all on function pobi_meta.assistant_briefing_text(uuid, date, text) from public;

-- Everything due at p_now; answers how many messages went out.
create or replace function pobi_meta.run_due_assistant(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  zone text;
  local_now timestamp;
  today date;
  r record;
  conv uuid;
  body text;
  sent integer := 0;
  n integer;
begin
  for org in
    select x.org_id from public.assistant_reminders x where x.active
    union select p.org_id from public.assistant_prefs p where p.briefing_on or p.alerts_on
  loop
    zone := public.hk_org_zone(org);
    local_now := p_now at time zone zone;
    today := local_now::date;

    -- Reminders: on their days, once their time has come, not for a time already past when made.
    for r in
      select x.id, x.user_id, x.text from public.assistant_reminders x
      join public.org_memberships m on m.org_id = x.org_id and m.user_id = x.user_id and m.active
      where x.org_id = org and x.active and x.at_time <= local_now::time
        and (x.weekdays is null or extract(isodow from local_now)::int = any (x.weekdays))
        and x.created_at <= (today + x.at_time) at time zone zone
        and not exists (select 1 from pobi_meta.assistant_reminder_sent s where s.reminder_id = x.id and s.day = today)
    loop
      insert into pobi_meta.assistant_reminder_sent (reminder_id, day) values (r.id, today);
      perform pobi_meta.notify(org, r.user_id, 'assistant_reminder', '{}'::jsonb, 'assistantReminderTitle', '{}', r.text);
      sent := sent + 1;
    end loop;

    -- Briefings: the office only, at the chosen time, as a conversation of their own.
    for r in
      select p.user_id, pr.language from public.assistant_prefs p
      join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.user_id and m.active
                                    and m.role in ('admin', 'manager')
      left join public.profiles pr on pr.id = p.user_id
      where p.org_id = org and p.briefing_on and p.briefing_time <= local_now::time
        and not exists (select 1 from public.assistant_briefing_jobs b
                        where b.org_id = org and b.user_id = p.user_id and b.day = today)
    loop
      body := pobi_meta.assistant_briefing_text(org, today, r.language);
      insert into public.assistant_conversations (org_id, user_id, kind, title)
      values (org, r.user_id, 'briefing', pobi_meta.notif_text(r.language, 'assistantBriefingTitle'))
      returning id into conv;
      insert into public.assistant_messages (conversation_id, org_id, user_id, role, content)
      values (conv, org, r.user_id, 'assistant', body);
      insert into public.assistant_briefing_jobs (org_id, user_id, day, conversation_id)
      values (org, r.user_id, today, conv);
      perform pobi_meta.notify(org, r.user_id, 'assistant_briefing', jsonb_build_object('conversation_id', conv),
                               'assistantBriefingTitle', '{}', body);
      sent := sent + 1;
    end loop;

    -- Alerts: from the chosen hour, flats of today's rounds not started, and each flat with three
    -- or more issues today; once a day each.
    for r in
      select p.user_id from public.assistant_prefs p
      join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.user_id and m.active
                                    and m.role in ('admin', 'manager')
      where p.org_id = org and p.alerts_on and p.alert_time <= local_now::time
    loop
      select count(*) into n from public.assignment_flats af
      join public.daily_assignments da on da.id = af.assignment_id
      where da.org_id = org and da.work_date = today and af.progress = 'not_started';
      if n > 0 then
        insert into public.assistant_alert_log (org_id, user_id, day, rule, count)
        values (org, r.user_id, today, 'flats_not_started', n)
        on conflict do nothing;
        if found then
          perform pobi_meta.notify(org, r.user_id, 'assistant_alert',
                                   jsonb_build_object('count', n, 'rule', 'flats_not_started', 'work_date', today),
                                   case when n = 1 then 'assistantAlertFlatsNotStartedOne'
                                        else 'assistantAlertFlatsNotStarted' end,
                                   jsonb_build_object('count', n));
          sent := sent + 1;
        end if;
      end if;
    end loop;
    for r in
      select p.user_id, af.id as stop, coalesce(f.name, b.label, '') as flat_name, count(*)::int as issues
      from public.assistant_prefs p
      join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.user_id and m.active
                                    and m.role in ('admin', 'manager')
      join public.daily_assignments da on da.org_id = p.org_id and da.work_date = today
      join public.assignment_flats af on af.assignment_id = da.id
      join public.assignment_checklist_items ci on ci.assignment_flat_id = af.id and ci.status = 'issue'
      left join public.flats f on f.id = af.flat_id
      left join public.flat_options b on b.id = af.building_option_id
      where p.org_id = org and p.alerts_on
      group by p.user_id, af.id, f.name, b.label
      having count(*) >= 3
    loop
      insert into public.assistant_alert_log (org_id, user_id, day, rule, assignment_flat_id, count)
      values (org, r.user_id, today, 'problem_flat', r.stop, r.issues)
      on conflict do nothing;
      if found then
        perform pobi_meta.notify(org, r.user_id, 'assistant_alert',
                                 jsonb_build_object('count', r.issues, 'rule', 'problem_flat', 'flat_name', r.flat_name,
                                                    'work_date', today),
                                 'assistantAlertProblemFlat',
                                 jsonb_build_object('flatName', r.flat_name, 'issueCount', r.issues));
        sent := sent + 1;
      end if;
    end loop;
  end loop;
  return sent;
end $$;
revoke all on function pobi_meta.run_due_assistant(timestamptz) from public;
grant execute on function pobi_meta.run_due_assistant(timestamptz) to service_role;

select pobi_meta.realtime_watch('public.assistant_briefing_jobs');
select pobi_meta.realtime_watch('public.assistant_alert_log');
