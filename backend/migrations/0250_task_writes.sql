-- Task writes that touch several tables at once: creating and editing a task with its assignees,
-- places, watchers and steps, a member marking their own part, nudging assignees, and the repeating
-- rules that turn into tasks. Each runs in one transaction, so a refused step leaves nothing behind.

-- The housekeeping item a task was raised from, kept for the flat's history.
alter table public.tasks add column if not exists attention_key text;
-- The run of a repeating rule that made the task: one task per run, however often the rule is run.
alter table public.tasks add column if not exists recurrence_run_at timestamptz;
create unique index if not exists tasks_recurrence_run_idx on public.tasks (recurrence_id, recurrence_run_at)
  where recurrence_id is not null and recurrence_run_at is not null;
-- A worker's lists read the tasks they are on; the nudge rule reads the last hour per person.
create index if not exists task_assignees_task_idx on public.task_assignees (task_id);
create index if not exists task_watchers_task_idx on public.task_watchers (task_id);
create index if not exists task_nudges_user_idx on public.task_nudges (user_id, created_at);

-- The caller's current organisation when they may manage its tasks; refuses otherwise.
create or replace function pobi_meta.task_office_org() returns uuid
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not public.has_admin_access(org) then
    raise exception 'Only a manager can change tasks.' using errcode = '42501';
  end if;
  return org;
end $$;

-- Every id must be an active member of the organisation.
create or replace function pobi_meta.task_check_members(p_org uuid, p_ids uuid[], p_what text) returns void
language plpgsql stable security definer set search_path = public as $$
declare
  stranger uuid;
begin
  select i into stranger from unnest(coalesce(p_ids, '{}')) i
  where not exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = i and m.active)
  limit 1;
  if stranger is not null then
    raise exception '% is not a member of this team.', p_what using errcode = '22023';
  end if;
end $$;

-- A title, and at least one assignee, every one a member.
create or replace function pobi_meta.task_check_basics(p_org uuid, p_title text, p_assignees uuid[]) returns void
language plpgsql stable security definer set search_path = public as $$
begin
  if cardinality(coalesce(p_assignees, '{}')) = 0 then
    raise exception 'A task needs at least one assignee.' using errcode = '22023';
  end if;
  if coalesce(btrim(p_title), '') = '' then
    raise exception 'A task needs a title.' using errcode = '22023';
  end if;
  perform pobi_meta.task_check_members(p_org, p_assignees, 'An assignee');
end $$;

-- The places of a task: one object per place naming a flat or a building option of the organisation;
-- null entries are skipped.
create or replace function pobi_meta.task_write_places(p_org uuid, p_task uuid, p_places jsonb) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  place jsonb;
  flat uuid;
  building uuid;
begin
  delete from public.task_places where task_id = p_task;
  if p_places is null or jsonb_typeof(p_places) <> 'array' then
    return;
  end if;
  for place in select value from jsonb_array_elements(p_places) loop
    continue when jsonb_typeof(place) <> 'object';
    flat := nullif(place ->> 'flat_id', '')::uuid;
    building := nullif(place ->> 'building_option_id', '')::uuid;
    continue when (flat is null) = (building is null);
    if flat is not null and to_regclass('public.flats') is not null then
      if not exists (select 1 from public.flats f where f.id = flat and f.org_id = p_org) then
        raise exception 'That flat is not one of this team''s.' using errcode = '22023';
      end if;
    end if;
    if building is not null and to_regclass('public.flat_options') is not null then
      if not exists (select 1 from public.flat_options o where o.id = building and o.org_id = p_org) then
        raise exception 'That building is not one of this team''s.' using errcode = '22023';
      end if;
    end if;
    insert into public.task_places (task_id, org_id, flat_id, building_option_id)
    values (p_task, p_org, flat, building);
  end loop;
end $$;

create or replace function pobi_meta.task_write_watchers(p_org uuid, p_task uuid, p_watchers uuid[]) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  perform pobi_meta.task_check_members(p_org, p_watchers, 'A watcher');
  delete from public.task_watchers w where w.task_id = p_task and not (w.user_id = any (coalesce(p_watchers, '{}')));
  insert into public.task_watchers (task_id, user_id, org_id)
  select p_task, w, p_org from (select distinct unnest(coalesce(p_watchers, '{}')) w) d
  on conflict (task_id, user_id) do nothing;
end $$;

create or replace function pobi_meta.task_check_categories(p_categories text[]) returns text[]
language plpgsql immutable as $$
begin
  if exists (select 1 from unnest(coalesce(p_categories, '{}')) c
             where c is null or c not in ('operations', 'maintenance', 'cleaning')) then
    raise exception 'Unknown task category.' using errcode = '22023';
  end if;
  return coalesce(p_categories, '{}');
end $$;

-- Creates a task. The id is made on the device, so a repeated call with the same id answers the task
-- made the first time instead of a second one.
create or replace function public.create_task_v1(
  p_id uuid, p_title text, p_description text, p_assignees uuid[], p_start timestamptz, p_due timestamptz,
  p_subtasks text[], p_recurrence jsonb, p_places jsonb, p_permission boolean, p_priority text, p_photo boolean,
  p_mandatory boolean, p_categories text[], p_watchers uuid[], p_attention text default null) returns uuid
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.task_office_org();
  existing public.tasks;
  step text;
  n integer := 0;
begin
  if p_id is null then
    raise exception 'A task needs an id.' using errcode = '22023';
  end if;
  select * into existing from public.tasks t where t.id = p_id;
  if found then
    if existing.org_id = org and existing.parent_task_id is null then
      return existing.id;
    end if;
    raise exception 'That task id is taken.' using errcode = '23505';
  end if;
  perform pobi_meta.task_check_basics(org, p_title, p_assignees);

  insert into public.tasks (id, org_id, title, description, created_by, assignee_id, start_at, due_at, status,
                            permission_granted, priority, photo_required, mandatory, categories, attention_key)
  values (p_id, org, btrim(p_title), nullif(btrim(p_description), ''), auth.uid(), p_assignees[1], p_start, p_due,
          'open', coalesce(p_permission, false), coalesce(p_priority, 'medium'), coalesce(p_photo, false),
          coalesce(p_mandatory, false), pobi_meta.task_check_categories(p_categories), nullif(btrim(p_attention), ''));

  insert into public.task_assignees (task_id, profile_id, org_id)
  select p_id, a, org from (select distinct unnest(p_assignees) a) d;
  foreach step in array coalesce(p_subtasks, '{}') loop
    continue when coalesce(btrim(step), '') = '';
    insert into public.tasks (org_id, title, created_by, parent_task_id, status, sort_order)
    values (org, btrim(step), auth.uid(), p_id, 'open', n);
    n := n + 1;
  end loop;
  perform pobi_meta.task_write_places(org, p_id, p_places);
  perform pobi_meta.task_write_watchers(org, p_id, p_watchers);
  return p_id;
end $$;

-- Edits a task: its own columns, and its assignees (who stay keep their marked part), places,
-- watchers and steps (a step keeps its row and status while its id is listed; unlisted ones go).
create or replace function public.update_task_v1(
  p_id uuid, p_title text, p_description text, p_assignees uuid[], p_start timestamptz, p_due timestamptz,
  p_steps jsonb, p_places jsonb, p_permission boolean, p_priority text, p_photo boolean, p_mandatory boolean,
  p_categories text[], p_watchers uuid[]) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.task_office_org();
  step jsonb;
  step_id uuid;
  kept uuid[] := '{}';
  n integer := 0;
begin
  perform 1 from public.tasks t where t.id = p_id and t.org_id = org and t.parent_task_id is null for update;
  if not found then
    raise exception 'That task is no longer there.' using errcode = 'P0002';
  end if;
  perform pobi_meta.task_check_basics(org, p_title, p_assignees);

  update public.tasks set
    title = btrim(p_title), description = nullif(btrim(p_description), ''), assignee_id = p_assignees[1],
    start_at = p_start, due_at = p_due, permission_granted = coalesce(p_permission, false),
    priority = coalesce(p_priority, 'medium'), photo_required = coalesce(p_photo, false),
    mandatory = coalesce(p_mandatory, false), categories = pobi_meta.task_check_categories(p_categories)
  where id = p_id;

  delete from public.task_assignees a where a.task_id = p_id and not (a.profile_id = any (p_assignees));
  insert into public.task_assignees (task_id, profile_id, org_id)
  select p_id, a, org from (select distinct unnest(p_assignees) a) d
  on conflict (task_id, profile_id) do nothing;

  if p_steps is not null and jsonb_typeof(p_steps) = 'array' then
    for step in select value from jsonb_array_elements(p_steps) loop
      continue when jsonb_typeof(step) <> 'object' or coalesce(btrim(step ->> 'title'), '') = '';
      step_id := coalesce(nullif(step ->> 'id', '')::uuid, gen_random_uuid());
      insert into public.tasks (id, org_id, title, created_by, parent_task_id, status, sort_order)
      values (step_id, org, btrim(step ->> 'title'), auth.uid(), p_id, 'open', n)
      on conflict (id) do update set title = excluded.title, sort_order = excluded.sort_order
        where public.tasks.parent_task_id = p_id;
      if not exists (select 1 from public.tasks s where s.id = step_id and s.parent_task_id = p_id) then
        raise exception 'That step belongs to another task.' using errcode = '22023';
      end if;
      kept := kept || step_id;
      n := n + 1;
    end loop;
  end if;
  delete from public.tasks s where s.parent_task_id = p_id and not (s.id = any (kept));

  perform pobi_meta.task_write_places(org, p_id, p_places);
  perform pobi_meta.task_write_watchers(org, p_id, p_watchers);
end $$;

-- An assignee marks (or takes back) their own part. When the last part is marked the task waits for
-- approval; taking a part back from a waiting task puts it back in progress.
create or replace function public.mark_task_part(p_task_id uuid, p_done boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  me uuid := auth.uid();
  cur public.tasks;
begin
  select * into cur from public.tasks t
  where t.id = p_task_id and t.org_id = public.current_org_id() and t.parent_task_id is null for update;
  if not found or not exists (select 1 from public.task_assignees a where a.task_id = p_task_id and a.profile_id = me) then
    raise exception 'That task is no longer there.' using errcode = 'P0002';
  end if;
  if cur.status = 'done' or cur.archived_at is not null then
    raise exception 'That task is already closed.' using errcode = '22023';
  end if;
  update public.task_assignees set marked_done_at = case when p_done then coalesce(marked_done_at, now()) end
  where task_id = p_task_id and profile_id = me;

  if p_done then
    if not exists (select 1 from public.task_assignees a where a.task_id = p_task_id and a.marked_done_at is null) then
      update public.tasks set status = 'awaiting_approval', finished_by = me, finished_at = now()
      where id = p_task_id;
    elsif cur.status = 'open' then
      update public.tasks set status = 'in_progress' where id = p_task_id;
    end if;
  elsif cur.status = 'awaiting_approval' then
    update public.tasks set status = 'in_progress', finished_by = null, finished_at = null where id = p_task_id;
  end if;
end $$;

-- Reminds the assignees of the given tasks who have not marked their part, at most once an hour per
-- person and task. The caller, members who left and finished or archived tasks are left out.
create or replace function public.nudge_tasks(p_task_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.task_office_org();
  nudged integer := 0;
  skipped integer := 0;
  r record;
begin
  for r in
    select distinct t.id as task_id, a.profile_id
    from public.tasks t
    join public.task_assignees a on a.task_id = t.id
    join public.org_memberships m on m.org_id = t.org_id and m.user_id = a.profile_id and m.active
    where t.id = any (coalesce(p_task_ids, '{}')) and t.org_id = org and t.parent_task_id is null
      and t.status <> 'done' and t.archived_at is null and a.marked_done_at is null and a.profile_id <> auth.uid()
  loop
    if exists (select 1 from public.task_nudges n where n.task_id = r.task_id and n.user_id = r.profile_id
               and n.created_at > now() - interval '1 hour') then
      skipped := skipped + 1;
    else
      insert into public.task_nudges (org_id, task_id, user_id, nudged_by) values (org, r.task_id, r.profile_id, auth.uid());
      nudged := nudged + 1;
    end if;
  end loop;
  return jsonb_build_object('nudged', nudged, 'skipped', skipped);
end $$;

-- The run after p_after of a repeating rule, at its wall time in the zone. Daily and monthly rules step
-- by their interval; weekly rules with weekdays take the next listed weekday (a new week after the
-- interval), without weekdays the same weekday each interval weeks. A month too short for the day
-- takes its last day.
create or replace function pobi_meta.task_rule_next_run(p_rule public.task_recurrences, p_after timestamptz, p_zone text)
returns timestamptz
language plpgsql stable as $$
declare
  local_after timestamp := p_after at time zone p_zone;
  day date := local_after::date;
  anchor_day integer := extract(day from (p_rule.next_run_at at time zone p_zone))::integer;
  step integer := greatest(p_rule.interval_n, 1);
  days integer[] := array(select distinct d from unnest(coalesce(p_rule.byweekday, '{}')) d where d between 1 and 7 order by d);
  candidate timestamp;
  month_start date;
  i integer;
begin
  if p_rule.freq = 'monthly' then
    month_start := date_trunc('month', day)::date;
    for i in 0 .. 1200 loop
      candidate := (month_start + make_interval(months => i * step))::date
                   + (least(anchor_day, extract(day from (date_trunc('month', month_start + make_interval(months => i * step))
                                                          + interval '1 month - 1 day'))::integer) - 1)
                   + p_rule.at_time;
      if (candidate at time zone p_zone) > p_after then
        return candidate at time zone p_zone;
      end if;
    end loop;
  elsif p_rule.freq = 'weekly' and cardinality(days) > 0 then
    for i in 0 .. 7 loop
      candidate := (day + i) + p_rule.at_time;
      if extract(isodow from candidate)::integer = any (days) and (candidate at time zone p_zone) > p_after then
        -- Past the week's last listed day, the next listed week is `interval` weeks on.
        if step > 1 and extract(isodow from candidate) <= extract(isodow from local_after) and i > 0 then
          candidate := candidate + make_interval(days => 7 * (step - 1));
        end if;
        return candidate at time zone p_zone;
      end if;
    end loop;
  else
    for i in 0 .. 400 loop
      candidate := (day + i * (case when p_rule.freq = 'weekly' then 7 else 1 end) * step) + p_rule.at_time;
      if (candidate at time zone p_zone) > p_after then
        return candidate at time zone p_zone;
      end if;
    end loop;
  end if;
  return ((day + 1) + p_rule.at_time) at time zone p_zone;
end $$;

-- Makes the tasks of every active rule of the organisation whose run has come, one task per run, and
-- moves each rule to its next run. Runs missed while nobody ran this are not made up: the rule makes
-- the task of its oldest run it missed and goes on after now. Safe to run at the same time from
-- several callers: the rule rows are locked and a run's task is unique.
create or replace function pobi_meta.run_task_recurrences(p_org uuid, p_now timestamptz default now()) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  zone text;
  rule public.task_recurrences;
  tmpl jsonb;
  new_id uuid;
  assignee uuid;
  made integer := 0;
  step text;
  n integer;
  due_after integer;
  next_at timestamptz;
begin
  select coalesce(s.timezone, 'Europe/London') into zone from public.org_settings s where s.org_id = p_org;
  zone := coalesce(zone, 'Europe/London');
  for rule in
    select * from public.task_recurrences r
    where r.org_id = p_org and r.active and r.next_run_at <= p_now
    order by r.next_run_at
    for update skip locked
  loop
    tmpl := rule.template;
    assignee := nullif(tmpl ->> 'assignee_id', '')::uuid;
    if coalesce(btrim(tmpl ->> 'title'), '') <> '' then
      new_id := gen_random_uuid();
      due_after := case when jsonb_typeof(tmpl -> 'due_after_minutes') = 'number'
                        then (tmpl ->> 'due_after_minutes')::numeric::integer end;
      insert into public.tasks (id, org_id, title, description, created_by, assignee_id, due_at, status, priority,
                                photo_required, mandatory, categories, recurrence_id, recurrence_run_at)
      values (new_id, rule.org_id, btrim(tmpl ->> 'title'), nullif(btrim(tmpl ->> 'description'), ''), rule.created_by,
              assignee, case when due_after is not null then rule.next_run_at + make_interval(mins => due_after) end,
              'open',
              case when tmpl ->> 'priority' in ('low', 'medium', 'high') then tmpl ->> 'priority' else 'medium' end,
              coalesce((tmpl ->> 'photo_required')::boolean, false), coalesce((tmpl ->> 'mandatory')::boolean, false),
              coalesce(array(select c from jsonb_array_elements_text(
                               case when jsonb_typeof(tmpl -> 'categories') = 'array' then tmpl -> 'categories' else '[]' end) c
                             where c in ('operations', 'maintenance', 'cleaning')), '{}'),
              rule.id, rule.next_run_at)
      on conflict (recurrence_id, recurrence_run_at) where recurrence_id is not null and recurrence_run_at is not null
      do nothing;
      if found then
        made := made + 1;
        if assignee is not null and exists (select 1 from public.org_memberships m
                                            where m.org_id = rule.org_id and m.user_id = assignee and m.active) then
          insert into public.task_assignees (task_id, profile_id, org_id) values (new_id, assignee, rule.org_id);
        end if;
        n := 0;
        if jsonb_typeof(tmpl -> 'subtasks') = 'array' then
          for step in select value from jsonb_array_elements_text(tmpl -> 'subtasks') loop
            continue when coalesce(btrim(step), '') = '';
            insert into public.tasks (org_id, title, created_by, parent_task_id, status, sort_order)
            values (rule.org_id, btrim(step), rule.created_by, new_id, 'open', n);
            n := n + 1;
          end loop;
        end if;
      end if;
    end if;
    next_at := pobi_meta.task_rule_next_run(rule, greatest(p_now, rule.next_run_at), zone);
    update public.task_recurrences set next_run_at = next_at where id = rule.id;
  end loop;
  return made;
end $$;

-- Any member may bring their organisation's repeating tasks up to date; it makes only what is due.
create or replace function public.run_task_recurrences() returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or public.org_role_of(org) is null then
    return 0;
  end if;
  return pobi_meta.run_task_recurrences(org, now());
end $$;

revoke all on function pobi_meta.task_office_org(), pobi_meta.task_check_members(uuid, uuid[], text),
  pobi_meta.task_check_basics(uuid, text, uuid[]),
  pobi_meta.task_write_places(uuid, uuid, jsonb), pobi_meta.task_write_watchers(uuid, uuid, uuid[]),
  pobi_meta.run_task_recurrences(uuid, timestamptz) from public;
revoke all on function public.create_task_v1(uuid, text, text, uuid[], timestamptz, timestamptz, text[], jsonb, jsonb,
  boolean, text, boolean, boolean, text[], uuid[], text), public.update_task_v1(uuid, text, text, uuid[], timestamptz,
  timestamptz, jsonb, jsonb, boolean, text, boolean, boolean, text[], uuid[]), public.mark_task_part(uuid, boolean),
  public.nudge_tasks(uuid[]), public.run_task_recurrences() from public;
grant execute on function public.create_task_v1(uuid, text, text, uuid[], timestamptz, timestamptz, text[], jsonb, jsonb,
  boolean, text, boolean, boolean, text[], uuid[], text), public.update_task_v1(uuid, text, text, uuid[], timestamptz,
  timestamptz, jsonb, jsonb, boolean, text, boolean, boolean, text[], uuid[]), public.mark_task_part(uuid, boolean),
  public.nudge_tasks(uuid[]), public.run_task_recurrences() to authenticated;

-- The new columns travel with the row's change announcements.
select pobi_meta.realtime_watch('public.tasks');
