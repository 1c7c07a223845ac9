-- The demo team's tasks: a few open ones around today (one overdue, one waiting for approval, one
-- with steps and a watcher), one done, a comment, and a weekly repeating rule. Made once: a team that
-- has tasks keeps them. Variable: org (the demo team's id).
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text;
  today date;
  boss uuid;
  hannah uuid;
  harry uuid;
  hugo uuid;
  flat uuid;
  t uuid;
  done_at timestamptz;
begin
  if exists (select 1 from public.tasks where org_id = org) then
    return;
  end if;
  select coalesce(s.timezone, 'Europe/London') into zone from public.org_settings s where s.org_id = org;
  zone := coalesce(zone, 'Europe/London');
  today := (now() at time zone zone)::date;
  select id into boss from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  select id into harry from public.profiles where org_id = org and username = 'harry';
  select id into hugo from public.profiles where org_id = org and username = 'hugo';
  if boss is null or hannah is null or harry is null or hugo is null then
    return;
  end if;
  select id into flat from public.flats where org_id = org order by name limit 1;

  -- Overdue since yesterday afternoon, high priority, for the handyman.
  insert into public.tasks (org_id, title, description, created_by, assignee_id, due_at, priority, categories)
  values (org, 'Fix the dripping shower head', 'Guests in flat 2 said it drips all night.', boss, hugo,
          ((today - 1) + time '16:00') at time zone zone, 'high', '{maintenance}')
  returning id into t;
  insert into public.task_assignees (task_id, profile_id, org_id) values (t, hugo, org);
  if flat is not null then
    insert into public.task_places (task_id, org_id, flat_id) values (t, org, flat);
  end if;
  insert into public.task_updates (org_id, task_id, author_id, body)
  values (org, t, hugo, 'The new washer arrives in the morning.');

  -- Later today (at least three hours on, so a team seeded late in the day does not start with it
  -- overdue), with steps, for both housekeepers; the handyman watches.
  insert into public.tasks (org_id, title, created_by, assignee_id, due_at, status, categories)
  values (org, 'Restock the linen cupboard', boss, hannah,
          greatest((today + time '17:00') at time zone zone, now() + interval '3 hours'), 'in_progress', '{cleaning}')
  returning id into t;
  insert into public.task_assignees (task_id, profile_id, org_id) values (t, hannah, org), (t, harry, org);
  insert into public.task_watchers (task_id, user_id, org_id) values (t, hugo, org);
  insert into public.tasks (org_id, title, created_by, parent_task_id, status, sort_order)
  values (org, 'Count the towels', boss, t, 'done', 0), (org, 'Count the sheets', boss, t, 'open', 1),
         (org, 'Order what is short', boss, t, 'open', 2);

  -- Finished by the worker since he clocked in, waiting for the manager.
  done_at := now() - least(interval '1 hour', (now() - pg_temp.demo_harry_in(org)) / 2);
  insert into public.tasks (org_id, title, created_by, assignee_id, due_at, status, finished_by, finished_at,
                            priority, categories)
  values (org, 'Check the keys at reception', boss, harry, (today + 1 + time '10:00') at time zone zone,
          'awaiting_approval', harry, done_at, 'low', '{operations}')
  returning id into t;
  insert into public.task_assignees (task_id, profile_id, org_id, marked_done_at) values (t, harry, org, done_at);

  -- No due date.
  insert into public.tasks (org_id, title, created_by, assignee_id, categories)
  values (org, 'Order new mops', boss, hannah, '{cleaning}')
  returning id into t;
  insert into public.task_assignees (task_id, profile_id, org_id) values (t, hannah, org);

  -- Done yesterday, before its noon: on yesterday's own clock, since a day back from now is still
  -- today late on the day the clocks go back.
  done_at := ((today - 1) + time '11:40') at time zone zone;
  insert into public.tasks (org_id, title, created_by, assignee_id, due_at, status, completed_at, completed_by,
                            approved_by, approved_at, categories)
  values (org, 'Water the plants in the lobby', boss, harry, ((today - 1) + time '12:00') at time zone zone, 'done',
          done_at, boss, boss, done_at, '{operations}')
  returning id into t;
  insert into public.task_assignees (task_id, profile_id, org_id, marked_done_at) values (t, harry, org, done_at);

  -- Every Monday morning.
  insert into public.task_recurrences (org_id, created_by, freq, byweekday, at_time, next_run_at, template)
  values (org, boss, 'weekly', '{1}', '08:00',
          ((today + (8 - extract(isodow from today)::int)) + time '08:00') at time zone zone,
          jsonb_build_object('title', 'Check the boiler pressure', 'assignee_id', hugo, 'priority', 'medium',
                             'subtasks', jsonb_build_array('Read the gauge', 'Top up if below 1 bar'),
                             'categories', jsonb_build_array('maintenance'), 'due_after_minutes', 240));
end $$;
