-- Scheduling: the office's writes of planned shifts (saved, changed, copied, published), what a
-- worker may do with them (claim an open one, acknowledge their own, tick its to-do lines, ask for a
-- swap), shift templates, the managers' daily notes, and the workers' unavailability and time off.
-- Saves a retry may repeat carry ids made on the device. "missed_at" is the backend's alone: the
-- timer marks a published shift missed when nobody clocked in for it.

-- What a planned shift's worker did about it: a clock-in linked to it, or one of theirs from two
-- hours before its start up to its end.
create or replace function pobi_meta.plan_clocked_in(p_plan public.planned_shifts) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.shifts s
                 where s.worker_id = p_plan.worker_id
                   and (s.planned_shift_id = p_plan.id
                        or s.clock_in_at between p_plan.starts_at - interval '2 hours' and p_plan.ends_at))
$$;

-- A member's write never sets missed_at; the office's direct writes keep the publish and
-- acknowledgement as the procedures left them.
create or replace function public.guard_planned_shift_write() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.missed_at := null;
    new.acknowledged_at := null;
  else
    new.missed_at := old.missed_at;
    new.acknowledged_at := old.acknowledged_at;
    new.published_at := old.published_at;
  end if;
  return new;
end $$;
create trigger c_guard_planned_shift_write before insert or update on public.planned_shifts
  for each row execute function public.guard_planned_shift_write();

-- The months of a team read by the board: the open shifts of an organisation by start, and the
-- window the timer looks at for missed starts.
create index planned_shifts_open_idx on public.planned_shifts (org_id, starts_at) where worker_id is null;
create index planned_shifts_unmarked_idx on public.planned_shifts (starts_at)
  where missed_at is null and worker_id is not null and published_at is not null;

-- To-do lines: the worker of a published shift ticks them; only done_at is theirs to change and it
-- takes the server's clock.
drop policy planned_shift_tasks_manage_update on public.planned_shift_tasks;
create policy planned_shift_tasks_update on public.planned_shift_tasks for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager())
              or exists (select 1 from public.planned_shifts s
                         where s.id = shift_id and s.worker_id = (select auth.uid()) and s.published_at is not null)))
  with check (org_id = (select public.current_org_id()));

create or replace function public.guard_shift_task_tick() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') or public.hk_manager() then
    return new;
  end if;
  if new.label is distinct from old.label or new.sort_order is distinct from old.sort_order
     or new.shift_id is distinct from old.shift_id then
    raise exception 'Only the office changes a shift''s to-do lines.' using errcode = '42501';
  end if;
  new.done_at := case when new.done_at is null then null else coalesce(old.done_at, now()) end;
  return new;
end $$;
create trigger b_guard_shift_task_tick before update on public.planned_shift_tasks
  for each row execute function public.guard_shift_task_tick();

-- Saves -------------------------------------------------------------------------------------------

-- The caller's organisation when they are of its office.
create or replace function pobi_meta.sched_office_org() returns uuid
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not public.hk_manager() then
    raise exception 'Only the office plans shifts.' using errcode = '42501';
  end if;
  return org;
end $$;

-- Writes a shift's to-do lines from labels in order: a line whose label stays keeps its tick,
-- blank labels are left out, the rest go.
create or replace function pobi_meta.sched_write_lines(p_org uuid, p_shift uuid, p_labels text[]) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  lbl text;
  n integer := 0;
  kept uuid[] := '{}';
  line uuid;
begin
  foreach lbl in array coalesce(p_labels, '{}') loop
    lbl := btrim(lbl);
    continue when coalesce(lbl, '') = '';
    line := null;
    select t.id into line from public.planned_shift_tasks t
     where t.shift_id = p_shift and t.label = lbl and t.id <> all (kept)
     order by t.sort_order, t.id limit 1;
    if line is null then
      insert into public.planned_shift_tasks (org_id, shift_id, label, sort_order)
      values (p_org, p_shift, lbl, n) returning id into line;
    else
      update public.planned_shift_tasks set sort_order = n where id = line;
    end if;
    kept := kept || line;
    n := n + 1;
  end loop;
  delete from public.planned_shift_tasks where shift_id = p_shift and id <> all (kept);
end $$;

-- Plans shifts with one content, one row per worker and time ("id", "worker_id", "starts_at",
-- "ends_at", "assign_kind"). A row whose id is already saved is left alone, so a repeated save
-- makes nothing twice; an id of another organisation's row is refused.
create or replace function public.save_planned_shifts_v1(
  p_rows jsonb, p_group uuid, p_note text, p_title text, p_address text, p_address_lat double precision,
  p_address_lng double precision, p_break integer, p_colour text, p_areas uuid[], p_buildings uuid[],
  p_tasks text[], p_publish boolean) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  r jsonb;
  new_id uuid;
  owner uuid;
  made integer := 0;
begin
  if p_rows is null or jsonb_typeof(p_rows) <> 'array' then
    raise exception 'The shifts must be a list.' using errcode = '22023';
  end if;
  if jsonb_array_length(p_rows) > 2000 then
    raise exception 'That is too many shifts for one save.' using errcode = '22023';
  end if;
  for r in select value from jsonb_array_elements(p_rows) loop
    if jsonb_typeof(r) <> 'object' or jsonb_typeof(r -> 'id') <> 'string'
       or jsonb_typeof(r -> 'starts_at') <> 'string' or jsonb_typeof(r -> 'ends_at') <> 'string' then
      raise exception 'Each shift needs an id, a start and an end.' using errcode = '22023';
    end if;
    new_id := (r ->> 'id')::uuid;
    select s.org_id into owner from public.planned_shifts s where s.id = new_id;
    if owner is not null then
      if owner <> org then
        raise exception 'That shift belongs to another organisation.' using errcode = '42501';
      end if;
      continue;
    end if;
    insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, note, title, address, address_lat,
                                       address_lng, published_at, break_minutes, colour, created_by, group_id,
                                       area_option_ids, building_option_ids, assign_kind)
    values (new_id, org, nullif(r ->> 'worker_id', '')::uuid, (r ->> 'starts_at')::timestamptz,
            (r ->> 'ends_at')::timestamptz, nullif(btrim(p_note), ''), nullif(btrim(p_title), ''),
            nullif(btrim(p_address), ''), p_address_lat, p_address_lng,
            case when coalesce(p_publish, false) then now() end, coalesce(p_break, 0), p_colour, auth.uid(), p_group,
            coalesce(p_areas, '{}'), coalesce(p_buildings, '{}'), coalesce(r ->> 'assign_kind', 'cleaning'));
    perform pobi_meta.sched_write_lines(org, new_id, p_tasks);
    made := made + 1;
  end loop;
  return made;
end $$;

-- Changes one shift; never who works it. A shift moved to another time is no longer missed.
create or replace function public.update_planned_shift_v1(
  p_id uuid, p_starts timestamptz, p_ends timestamptz, p_note text, p_title text, p_address text,
  p_address_lat double precision, p_address_lng double precision, p_break integer, p_colour text, p_areas uuid[],
  p_buildings uuid[], p_assign_kind text, p_tasks text[]) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  shift public.planned_shifts;
begin
  select * into shift from public.planned_shifts where id = p_id and org_id = org for update;
  if not found then
    raise exception 'That shift is no longer there.' using errcode = 'PS001';
  end if;
  update public.planned_shifts
     set starts_at = p_starts, ends_at = p_ends, note = nullif(btrim(p_note), ''), title = nullif(btrim(p_title), ''),
         address = nullif(btrim(p_address), ''), address_lat = p_address_lat, address_lng = p_address_lng,
         break_minutes = coalesce(p_break, 0), colour = p_colour, area_option_ids = coalesce(p_areas, '{}'),
         building_option_ids = coalesce(p_buildings, '{}'), assign_kind = coalesce(p_assign_kind, 'cleaning'),
         missed_at = case when p_starts = shift.starts_at and p_ends = shift.ends_at then shift.missed_at end
   where id = p_id;
  perform pobi_meta.sched_write_lines(org, p_id, p_tasks);
end $$;

-- Copies the shifts of p_days days from p_from to the days from p_to, at the same wall time in the
-- zone, as drafts. A copy's id follows from the group and its source, so a repeated copy makes
-- nothing twice. Skipped: shifts whose worker left, or who is already planned at the new time.
create or replace function public.copy_planned_week_v1(p_from timestamptz, p_to timestamptz, p_days integer,
                                                       p_zone text, p_group uuid) returns json
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  src public.planned_shifts;
  step interval;
  copy_id uuid;
  starts timestamptz;
  ends timestamptz;
  copied integer := 0;
  skipped integer := 0;
begin
  if p_from is null or p_to is null or p_group is null or coalesce(p_days, 0) not between 1 and 31 then
    raise exception 'Give the week to copy from, the week to copy to and up to 31 days.' using errcode = '22023';
  end if;
  if not exists (select 1 from pg_timezone_names where name = p_zone) then
    raise exception 'That time zone is not known.' using errcode = '22023';
  end if;
  step := make_interval(days => (p_to at time zone p_zone)::date - (p_from at time zone p_zone)::date);
  for src in select * from public.planned_shifts s
             where s.org_id = org and s.starts_at >= p_from
               and s.starts_at < ((p_from at time zone p_zone) + make_interval(days => p_days)) at time zone p_zone
             order by s.starts_at, s.id
  loop
    copy_id := md5(p_group::text || src.id::text)::uuid;
    starts := ((src.starts_at at time zone p_zone) + step) at time zone p_zone;
    ends := starts + (src.ends_at - src.starts_at);
    if exists (select 1 from public.planned_shifts s where s.id = copy_id) then
      copied := copied + 1;
      continue;
    end if;
    if src.worker_id is not null and (
         not exists (select 1 from public.org_memberships m
                     where m.org_id = org and m.user_id = src.worker_id and m.active)
         or exists (select 1 from public.planned_shifts o
                    where o.worker_id = src.worker_id and o.org_id = org and o.starts_at < ends and starts < o.ends_at)) then
      skipped := skipped + 1;
      continue;
    end if;
    insert into public.planned_shifts (id, org_id, worker_id, starts_at, ends_at, note, title, address, address_lat,
                                       address_lng, break_minutes, colour, created_by, group_id, area_option_ids,
                                       building_option_ids, assign_kind)
    values (copy_id, org, src.worker_id, starts, ends, src.note, src.title, src.address, src.address_lat,
            src.address_lng, src.break_minutes, src.colour, auth.uid(), p_group, src.area_option_ids,
            src.building_option_ids, src.assign_kind);
    perform pobi_meta.sched_write_lines(org, copy_id,
                                        array(select t.label from public.planned_shift_tasks t
                                              where t.shift_id = src.id order by t.sort_order, t.id));
    copied := copied + 1;
  end loop;
  return json_build_object('copied', copied, 'skipped', skipped);
end $$;

-- Publishes the drafts that start in the window; answers how many.
create or replace function public.publish_planned_shifts(p_from timestamptz, p_to timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  n integer;
begin
  update public.planned_shifts set published_at = now()
   where org_id = org and published_at is null and starts_at >= p_from and starts_at < p_to;
  get diagnostics n = row_count;
  return n;
end $$;

-- A worker takes a published open shift that has not begun. Two at once: the row lock lets one
-- through; the other finds it taken.
create or replace function public.claim_open_shift(p_shift uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  shift public.planned_shifts;
begin
  if org is null or public.org_role_of(org) is null then
    raise exception 'You are not an active member of an organisation.' using errcode = '42501';
  end if;
  select * into shift from public.planned_shifts
   where id = p_shift and org_id = org and published_at is not null for update;
  if not found then
    raise exception 'That shift is no longer there.' using errcode = 'PS001';
  end if;
  if shift.worker_id is not null then
    raise exception 'Somebody else already took this shift.' using errcode = '23505';
  end if;
  if shift.starts_at < now() then
    raise exception 'That shift has already begun.' using errcode = '22023';
  end if;
  update public.planned_shifts set worker_id = auth.uid(), acknowledged_at = now() where id = p_shift;
end $$;

-- The worker says they saw their published shift; the first time counts.
create or replace function public.acknowledge_shift(p_shift uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  update public.planned_shifts set acknowledged_at = coalesce(acknowledged_at, now())
   where id = p_shift and org_id = public.current_org_id() and worker_id = auth.uid() and published_at is not null;
  if not found then
    raise exception 'That shift is no longer there.' using errcode = 'PS001';
  end if;
end $$;

-- Nudges the workers of started published shifts they have not clocked in for, at most once an
-- hour per shift. Shifts that are open, the caller's own, of people no longer members or already
-- clocked in are not counted at all.
create or replace function public.nudge_missed_clock_ins(p_planned_shift_ids uuid[]) returns json
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  p public.planned_shifts;
  nudged integer := 0;
  skipped integer := 0;
begin
  for p in select * from public.planned_shifts s
           where s.org_id = org and s.id = any (coalesce(p_planned_shift_ids, '{}'))
             and s.published_at is not null and s.worker_id is not null and s.worker_id <> auth.uid()
             and s.starts_at <= now()
             and exists (select 1 from public.org_memberships m
                         where m.org_id = org and m.user_id = s.worker_id and m.active)
           for update of s
  loop
    continue when pobi_meta.plan_clocked_in(p);
    if exists (select 1 from public.nudges n where n.org_id = org and n.kind = 'shift' and n.subject_id = p.id
               and n.created_at > now() - interval '1 hour') then
      skipped := skipped + 1;
    else
      insert into public.nudges (org_id, kind, subject_id, user_id, created_by)
      values (org, 'shift', p.id, p.worker_id, auth.uid());
      nudged := nudged + 1;
    end if;
  end loop;
  return json_build_object('nudged', nudged, 'skipped', skipped);
end $$;

-- The timer's: published shifts whose start is 15 minutes gone with no clock-in for them. Starts
-- of any age count, so a timer that was down catches up on its first run.
create or replace function pobi_meta.mark_missed_shifts(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  n integer;
begin
  update public.planned_shifts p set missed_at = p_now
   where p.missed_at is null and p.worker_id is not null and p.published_at is not null
     and p.starts_at + interval '15 minutes' < p_now
     and not pobi_meta.plan_clocked_in(p);
  get diagnostics n = row_count;
  return n;
end $$;

-- Templates ---------------------------------------------------------------------------------------

create table public.shift_templates (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  title text,
  start_minutes integer not null check (start_minutes between 0 and 1439),
  length_minutes integer not null check (length_minutes between 1 and 1440),
  address text,
  address_lat double precision check (address_lat between -90 and 90),
  address_lng double precision check (address_lng between -180 and 180),
  note text,
  tasks text[] not null default '{}',
  created_at timestamptz not null default now()
);
create index shift_templates_org_name_idx on public.shift_templates (org_id, name);
create trigger a_scope_org before insert or update on public.shift_templates
  for each row execute function public.hk_scope_row('member');
alter table public.shift_templates enable row level security;
create policy shift_templates_office on public.shift_templates for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.shift_templates to authenticated;

-- Swap requests -----------------------------------------------------------------------------------

create table public.shift_swap_requests (
  id uuid primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  shift_id uuid not null references public.planned_shifts (id) on delete cascade,
  from_worker uuid not null references auth.users (id) on delete cascade,
  to_worker uuid references auth.users (id) on delete cascade,
  note text,
  status text not null default 'requested' check (status in ('requested', 'approved', 'declined', 'withdrawn')),
  decided_by uuid references auth.users (id) on delete set null,
  decided_at timestamptz,
  created_at timestamptz not null default now()
);
-- One waiting request per shift.
create unique index shift_swap_requests_waiting_idx on public.shift_swap_requests (shift_id)
  where status = 'requested';
create index shift_swap_requests_org_idx on public.shift_swap_requests (org_id, status, created_at);
create index shift_swap_requests_from_idx on public.shift_swap_requests (from_worker);
create index shift_swap_requests_to_idx on public.shift_swap_requests (to_worker) where to_worker is not null;

-- A member asks only about their own published shift that has not begun, from themselves, to a
-- member of the team; afterwards they may only withdraw it while it waits.
create or replace function public.guard_swap_request_write() returns trigger
language plpgsql as $$
declare
  shift public.planned_shifts;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.from_worker := auth.uid();
    new.status := 'requested';
    new.decided_by := null;
    new.decided_at := null;
    new.created_at := now();
    select * into shift from public.planned_shifts s where s.id = new.shift_id;
    if shift.id is null or shift.worker_id is distinct from auth.uid() or shift.published_at is null then
      raise exception 'You can only ask to swap a shift of your own.' using errcode = '42501';
    end if;
    if shift.starts_at < now() then
      raise exception 'That shift has already begun.' using errcode = '22023';
    end if;
    if new.to_worker is not null and (new.to_worker = auth.uid() or not exists (
         select 1 from public.org_memberships m
         where m.org_id = new.org_id and m.user_id = new.to_worker and m.active)) then
      raise exception 'The colleague named is not a member of this organisation.' using errcode = '23503';
    end if;
    new.note := nullif(btrim(new.note), '');
    return new;
  end if;
  if old.status <> 'requested' or new.status <> 'withdrawn'
     or (to_jsonb(new) - 'status') is distinct from (to_jsonb(old) - 'status') then
    raise exception 'A request can only be withdrawn while it waits.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger a_scope_org before insert or update on public.shift_swap_requests
  for each row execute function public.hk_scope_row('shift_id:planned_shifts');
create trigger b_guard_swap_request_write before insert or update on public.shift_swap_requests
  for each row execute function public.guard_swap_request_write();

alter table public.shift_swap_requests enable row level security;
-- The office sees every request; a member those they asked, those asked of them and those open to anyone.
create policy shift_swap_requests_read on public.shift_swap_requests for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or from_worker = (select auth.uid()) or to_worker = (select auth.uid())
              or to_worker is null));
create policy shift_swap_requests_insert on public.shift_swap_requests for insert to authenticated
  with check (org_id = (select public.current_org_id()) and from_worker = (select auth.uid()));
create policy shift_swap_requests_withdraw on public.shift_swap_requests for update to authenticated
  using (org_id = (select public.current_org_id()) and from_worker = (select auth.uid()))
  with check (org_id = (select public.current_org_id()) and from_worker = (select auth.uid()));
grant select, insert, update on public.shift_swap_requests to authenticated;

-- The office decides a waiting request. Approval hands the shift to the taker (the one given, else
-- the one asked) and settles the request in the one transaction.
create or replace function public.decide_swap(p_request uuid, p_approve boolean, p_to_worker uuid default null)
returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  req public.shift_swap_requests;
  taker uuid;
begin
  select * into req from public.shift_swap_requests where id = p_request and org_id = org for update;
  if not found then
    raise exception 'That request is no longer there.' using errcode = 'P0002';
  end if;
  if req.status <> 'requested' then
    raise exception 'That request was already decided.' using errcode = 'SW001';
  end if;
  if not coalesce(p_approve, false) then
    update public.shift_swap_requests set status = 'declined', decided_by = auth.uid(), decided_at = now()
     where id = req.id;
    return;
  end if;
  taker := coalesce(p_to_worker, req.to_worker);
  if taker is null then
    raise exception 'Choose who takes the shift.' using errcode = '22023';
  end if;
  if not exists (select 1 from public.org_memberships m where m.org_id = org and m.user_id = taker and m.active) then
    raise exception 'The member who would take the shift is no longer on the team.' using errcode = 'SW002';
  end if;
  update public.planned_shifts set worker_id = taker, acknowledged_at = null, missed_at = null
   where id = req.shift_id;
  update public.shift_swap_requests
     set status = 'approved', to_worker = taker, decided_by = auth.uid(), decided_at = now()
   where id = req.id;
end $$;

-- Daily notes -------------------------------------------------------------------------------------

create table public.daily_notes (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  day date not null,
  title text not null check (length(trim(title)) > 0),
  body text,
  updated_at timestamptz not null default now(),
  constraint daily_notes_org_day_key unique (org_id, day)
);
create trigger a_scope_org before insert or update on public.daily_notes
  for each row execute function public.hk_scope_row('member');
alter table public.daily_notes enable row level security;
create policy daily_notes_office on public.daily_notes for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.daily_notes to authenticated;

-- Unavailability and time off ---------------------------------------------------------------------

create table public.worker_unavailability (
  id uuid primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  kind text not null default 'unavailable' check (kind in ('time_off', 'unavailable')),
  starts_at timestamptz not null,
  ends_at timestamptz not null,
  weekday integer check (weekday between 1 and 7),
  until date,
  note text,
  status text not null default 'requested' check (status in ('requested', 'approved', 'declined')),
  decided_by uuid references auth.users (id) on delete set null,
  decided_at timestamptz,
  created_at timestamptz not null default now(),
  constraint worker_unavailability_ends_after_start check (ends_at > starts_at)
);
create index worker_unavailability_org_window_idx on public.worker_unavailability (org_id, starts_at, ends_at);
create index worker_unavailability_weekly_idx on public.worker_unavailability (org_id) where weekday is not null;
create index worker_unavailability_worker_idx on public.worker_unavailability (worker_id, starts_at);
create index worker_unavailability_waiting_idx on public.worker_unavailability (org_id, starts_at)
  where status = 'requested';

-- A member writes entries about themselves (the office about anyone of the team); a new entry waits
-- for a decision, which only the office makes, with its own name and the server's clock. A member
-- changes their entry's times and note while it waits.
create or replace function public.guard_unavailability_write() returns trigger
language plpgsql as $$
declare
  office boolean;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  office := public.hk_manager();
  if tg_op = 'INSERT' then
    new.worker_id := case when office then coalesce(new.worker_id, auth.uid()) else auth.uid() end;
    if not exists (select 1 from public.org_memberships m
                   where m.org_id = new.org_id and m.user_id = new.worker_id and m.active) then
      raise exception 'The worker named is not a member of this organisation.' using errcode = '23503';
    end if;
    new.status := 'requested';
    new.decided_by := null;
    new.decided_at := null;
    new.created_at := now();
    new.note := nullif(btrim(new.note), '');
    return new;
  end if;
  new.worker_id := old.worker_id;
  new.created_at := old.created_at;
  if new.status is distinct from old.status or new.decided_by is distinct from old.decided_by
     or new.decided_at is distinct from old.decided_at then
    if not office then
      raise exception 'Only the office decides time off.' using errcode = '42501';
    end if;
    new.decided_by := auth.uid();
    new.decided_at := now();
  elsif not office and old.status <> 'requested' then
    raise exception 'A decided entry no longer changes.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger a_scope_org before insert or update on public.worker_unavailability
  for each row execute function public.hk_scope_row('member');
create trigger b_guard_unavailability_write before insert or update on public.worker_unavailability
  for each row execute function public.guard_unavailability_write();

alter table public.worker_unavailability enable row level security;
create policy worker_unavailability_read on public.worker_unavailability for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or worker_id = (select auth.uid())));
create policy worker_unavailability_insert on public.worker_unavailability for insert to authenticated
  with check (org_id = (select public.current_org_id()));
create policy worker_unavailability_update on public.worker_unavailability for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or worker_id = (select auth.uid())))
  with check (org_id = (select public.current_org_id()));
create policy worker_unavailability_delete on public.worker_unavailability for delete to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or worker_id = (select auth.uid())));
grant select, insert, update, delete on public.worker_unavailability to authenticated;

-- Grants and change announcements -----------------------------------------------------------------

revoke all on function pobi_meta.plan_clocked_in(public.planned_shifts), pobi_meta.sched_office_org(),
  pobi_meta.sched_write_lines(uuid, uuid, text[]), pobi_meta.mark_missed_shifts(timestamptz) from public;
revoke all on function
  public.save_planned_shifts_v1(jsonb, uuid, text, text, text, double precision, double precision, integer, text,
                                uuid[], uuid[], text[], boolean),
  public.update_planned_shift_v1(uuid, timestamptz, timestamptz, text, text, text, double precision, double precision,
                                 integer, text, uuid[], uuid[], text, text[]),
  public.copy_planned_week_v1(timestamptz, timestamptz, integer, text, uuid),
  public.publish_planned_shifts(timestamptz, timestamptz), public.claim_open_shift(uuid),
  public.acknowledge_shift(uuid), public.nudge_missed_clock_ins(uuid[]), public.decide_swap(uuid, boolean, uuid)
  from public;
grant execute on function
  public.save_planned_shifts_v1(jsonb, uuid, text, text, text, double precision, double precision, integer, text,
                                uuid[], uuid[], text[], boolean),
  public.update_planned_shift_v1(uuid, timestamptz, timestamptz, text, text, text, double precision, double precision,
                                 integer, text, uuid[], uuid[], text, text[]),
  public.copy_planned_week_v1(timestamptz, timestamptz, integer, text, uuid),
  public.publish_planned_shifts(timestamptz, timestamptz), public.claim_open_shift(uuid),
  public.acknowledge_shift(uuid), public.nudge_missed_clock_ins(uuid[]), public.decide_swap(uuid, boolean, uuid)
  to authenticated;
grant execute on function pobi_meta.mark_missed_shifts(timestamptz) to service_role;

select pobi_meta.realtime_watch('public.shift_templates');
select pobi_meta.realtime_watch('public.shift_swap_requests');
select pobi_meta.realtime_watch('public.daily_notes');
select pobi_meta.realtime_watch('public.worker_unavailability');
