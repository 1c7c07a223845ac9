-- The time clock: each organisation's settings row, clocked shifts with one running shift per
-- worker, the organisation's people, and the procedures by which the office adds, edits and removes
-- shifts. Members write their own punches straight into "shifts"; the trigger below decides what
-- such a write may touch.

-- One row per organisation. Other features read single columns of it; the settings screen writes it.
create table if not exists public.org_settings (
  org_id uuid primary key references public.organizations (id) on delete cascade,
  timezone text not null default 'Europe/London',
  week_start integer not null default 1 check (week_start between 1 and 7),
  progress_start_mode text not null default 'manual_start',
  ping_interval_minutes integer not null default 1,
  ping_retention_days integer not null default 90,
  housekeeping_retention_days integer not null default 400,
  long_shift_warn_hours integer not null default 16,
  clock_in_needs_plan boolean not null default false,
  clock_in_early_minutes integer not null default 30,
  tasks_auto_archive boolean not null default true,
  managers_see_managers_on_map boolean not null default false,
  currency text check (currency ~ '^[A-Z]{3}$'),
  updated_at timestamptz not null default now()
);

create or replace function public.org_settings_for_new_org() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  insert into public.org_settings (org_id) values (new.id) on conflict (org_id) do nothing;
  return new;
end $$;
drop trigger if exists organizations_settings_row on public.organizations;
create trigger organizations_settings_row after insert on public.organizations
  for each row execute function public.org_settings_for_new_org();
insert into public.org_settings (org_id) select id from public.organizations on conflict (org_id) do nothing;

alter table public.org_settings enable row level security;
drop policy if exists org_settings_read on public.org_settings;
create policy org_settings_read on public.org_settings for select to authenticated
  using (org_id = public.current_org_id());
grant select on public.org_settings to authenticated;

-- Clocked time.
create table public.shifts (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  clock_in_at timestamptz not null,
  clock_in_lat double precision check (clock_in_lat between -90 and 90),
  clock_in_lng double precision check (clock_in_lng between -180 and 180),
  clock_in_address text,
  clock_out_at timestamptz,
  clock_out_lat double precision check (clock_out_lat between -90 and 90),
  clock_out_lng double precision check (clock_out_lng between -180 and 180),
  clock_out_address text,
  status text not null default 'active' check (status in ('active', 'completed')),
  source text not null default 'app',
  synced_late boolean not null default false,
  note text,
  manager_note text,
  auto_clock_out_reason text,
  created_at timestamptz not null default now(),
  tz text,
  planned_shift_id uuid,
  paused_at timestamptz,
  paused_seconds integer not null default 0 check (paused_seconds >= 0),
  location_skipped boolean not null default false,
  office_changed_at timestamptz,
  -- When the server got each punch; a device's own clock is only trusted within a window of it.
  clock_in_received_at timestamptz not null default now(),
  clock_out_received_at timestamptz,
  check (status = 'completed' or clock_out_at is null),
  check (clock_out_at is null or clock_out_at >= clock_in_at)
);
create unique index shifts_one_active_per_worker on public.shifts (worker_id) where status = 'active';
create index shifts_org_clock_in_idx on public.shifts (org_id, clock_in_at);
create index shifts_worker_clock_in_idx on public.shifts (worker_id, clock_in_at);

-- The helpers below see every shift of a worker, in every organisation, which the caller's own
-- rules would hide; they answer yes or no only.
grant usage on schema pobi_meta to authenticated;

-- Whether [p_in, p_out) meets another shift of the worker (an open end runs on for ever). Two running
-- shifts where the other one began first are left to the one-running index, which names itself.
create or replace function pobi_meta.shift_overlaps(p_worker uuid, p_id uuid, p_in timestamptz,
                                                    p_out timestamptz) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1 from public.shifts s
    where s.worker_id = p_worker and s.id <> p_id
      and s.clock_in_at < coalesce(p_out, 'infinity')
      and coalesce(s.clock_out_at, case when s.status = 'active' then 'infinity'::timestamptz else s.clock_in_at end) > p_in
      and not (p_out is null and s.status = 'active' and s.clock_in_at <= p_in))
$$;

-- Whether the worker's day of p_at lies in an approved, locked pay period. Without the pay tables
-- nothing is locked.
create or replace function pobi_meta.shift_day_locked(p_org uuid, p_worker uuid, p_at timestamptz) returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  zone text;
  locked boolean;
begin
  if p_at is null or to_regclass('public.pay_periods') is null then
    return false;
  end if;
  select coalesce(s.timezone, 'Europe/London') into zone from public.org_settings s where s.org_id = p_org;
  execute 'select exists (select 1 from public.pay_periods where org_id = $1 and worker_id = $2 '
          'and status = ''locked'' and start_date <= $3 and end_date >= $3)'
    into locked using p_org, p_worker, (p_at at time zone coalesce(zone, 'Europe/London'))::date;
  return coalesce(locked, false);
exception when undefined_column or undefined_table or invalid_parameter_value then
  return false;
end $$;

-- Whether the worker still has an open mandatory task due today or earlier (organisation days).
-- Without the task tables there is none.
create or replace function pobi_meta.open_mandatory_tasks(p_org uuid, p_worker uuid) returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  zone text;
  found boolean;
begin
  if to_regclass('public.tasks') is null or to_regclass('public.task_assignees') is null then
    return false;
  end if;
  select coalesce(s.timezone, 'Europe/London') into zone from public.org_settings s where s.org_id = p_org;
  zone := coalesce(zone, 'Europe/London');
  execute 'select exists (select 1 from public.tasks t join public.task_assignees a on a.task_id = t.id '
          'where t.org_id = $1 and a.profile_id = $2 and a.marked_done_at is null and coalesce(t.mandatory, false) '
          'and t.parent_task_id is null and t.archived_at is null and t.due_at is not null '
          'and coalesce(t.status, ''open'') not in (''awaiting_approval'', ''done'') '
          'and (t.due_at at time zone $3)::date <= (now() at time zone $3)::date)'
    into found using p_org, p_worker, zone;
  return coalesce(found, false);
exception when undefined_column or undefined_table or invalid_parameter_value then
  return false;
end $$;

-- The published planned shift that lets a worker clock in at p_at when the organisation asks for one:
-- from its start less the early minutes up to its end. Null when none does; also when no plan is
-- needed or the planning tables are not there.
create or replace function pobi_meta.plan_for_clock_in(p_org uuid, p_worker uuid, p_at timestamptz,
                                                       out needed boolean, out plan_id uuid)
language plpgsql stable security definer set search_path = public as $$
declare
  early integer;
begin
  select coalesce(s.clock_in_needs_plan, false), coalesce(s.clock_in_early_minutes, 30)
    into needed, early from public.org_settings s where s.org_id = p_org;
  needed := coalesce(needed, false) and not public.has_admin_access(p_org)
            and to_regclass('public.planned_shifts') is not null;
  if not needed then
    return;
  end if;
  execute 'select id from public.planned_shifts where org_id = $1 and worker_id = $2 and published_at is not null '
          'and starts_at - make_interval(mins => $4) <= $3 and ends_at >= $3 order by starts_at limit 1'
    into plan_id using p_org, p_worker, p_at, coalesce(early, 30);
exception when undefined_column or undefined_table then
  needed := false;
  plan_id := null;
end $$;

-- Opens and closes the "work_pauses" row that mirrors a shift's pause.
create or replace function pobi_meta.shift_pause_rows(p_shift public.shifts, p_from timestamptz,
                                                      p_until timestamptz, p_ended_by text) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if p_until is null then
    insert into public.work_pauses (org_id, worker_id, shift_id, paused_at)
    values (p_shift.org_id, p_shift.worker_id, p_shift.id, p_from);
  else
    update public.work_pauses
       set resumed_at = greatest(p_until, paused_at),
           seconds = extract(epoch from greatest(p_until, paused_at) - paused_at),
           ended_by = p_ended_by
     where shift_id = p_shift.id and resumed_at is null;
  end if;
end $$;

revoke all on function pobi_meta.shift_overlaps(uuid, uuid, timestamptz, timestamptz),
  pobi_meta.shift_day_locked(uuid, uuid, timestamptz), pobi_meta.open_mandatory_tasks(uuid, uuid),
  pobi_meta.plan_for_clock_in(uuid, uuid, timestamptz), pobi_meta.shift_pause_rows(public.shifts, timestamptz, timestamptz, text)
  from public;
grant execute on function pobi_meta.shift_overlaps(uuid, uuid, timestamptz, timestamptz),
  pobi_meta.shift_day_locked(uuid, uuid, timestamptz), pobi_meta.open_mandatory_tasks(uuid, uuid),
  pobi_meta.plan_for_clock_in(uuid, uuid, timestamptz), pobi_meta.shift_pause_rows(public.shifts, timestamptz, timestamptz, text)
  to authenticated;

-- How far back a device's own clock is believed for a punch sent late.
create or replace function pobi_meta.punch_window() returns interval
language sql immutable as $$ select interval '7 days' $$;
grant execute on function pobi_meta.punch_window() to authenticated;

-- Punches written by members themselves. The worker, organisation and source are the server's; the
-- device's times are kept within a window of the server's clock; only the clock-out, the pause and
-- the note change afterwards, and only while the shift runs (the note also later). Writes inside
-- the office procedures below are theirs to check.
create or replace function public.guard_shift_write() returns trigger
language plpgsql as $$
declare
  plan record;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.worker_id := auth.uid();
    new.org_id := public.current_org_id();
    if new.worker_id is null or new.org_id is null then
      raise exception 'You are not an active member of an organisation.' using errcode = '42501';
    end if;
    new.id := coalesce(new.id, gen_random_uuid());
    new.source := 'app';
    new.status := 'active';
    new.clock_out_at := null; new.clock_out_lat := null; new.clock_out_lng := null; new.clock_out_address := null;
    new.clock_out_received_at := null;
    new.manager_note := null; new.auto_clock_out_reason := null; new.office_changed_at := null;
    new.planned_shift_id := null; new.paused_at := null; new.paused_seconds := 0;
    new.created_at := now();
    new.clock_in_received_at := now();
    new.clock_in_at := least(greatest(coalesce(new.clock_in_at, now()), now() - pobi_meta.punch_window()), now());
    if pobi_meta.shift_day_locked(new.org_id, new.worker_id, new.clock_in_at) then
      raise exception 'That day is in an approved pay period.' using errcode = 'PL001';
    end if;
    plan := pobi_meta.plan_for_clock_in(new.org_id, new.worker_id, new.clock_in_at);
    if plan.needed and plan.plan_id is null then
      raise exception 'You have no scheduled shift right now. Ask your manager to add you to one.';
    end if;
    new.planned_shift_id := plan.plan_id;
    if pobi_meta.shift_overlaps(new.worker_id, new.id, new.clock_in_at, null) then
      raise exception 'These hours overlap another shift.' using errcode = 'SH001';
    end if;
    return new;
  end if;

  -- What was set at clock-in, and what the office keeps, stays as it was.
  new.id := old.id; new.org_id := old.org_id; new.worker_id := old.worker_id;
  new.clock_in_at := old.clock_in_at; new.clock_in_lat := old.clock_in_lat; new.clock_in_lng := old.clock_in_lng;
  new.clock_in_address := old.clock_in_address; new.clock_in_received_at := old.clock_in_received_at;
  new.source := old.source; new.synced_late := old.synced_late; new.created_at := old.created_at;
  new.tz := old.tz; new.planned_shift_id := old.planned_shift_id; new.paused_seconds := old.paused_seconds;
  new.location_skipped := old.location_skipped; new.manager_note := old.manager_note;
  new.office_changed_at := old.office_changed_at;

  if old.status <> 'active' then
    if (new.status, new.clock_out_at, new.clock_out_lat, new.clock_out_lng, new.clock_out_address,
        new.auto_clock_out_reason, new.paused_at)
       is distinct from
       (old.status, old.clock_out_at, old.clock_out_lat, old.clock_out_lng, old.clock_out_address,
        old.auto_clock_out_reason, old.paused_at) then
      raise exception 'This shift has already ended.' using errcode = 'SH003';
    end if;
    new.clock_out_received_at := old.clock_out_received_at;
    return new;
  end if;

  if new.status = 'completed' then
    if not public.has_admin_access(old.org_id) and pobi_meta.open_mandatory_tasks(old.org_id, old.worker_id) then
      raise exception 'Finish your mandatory task before you clock out.' using errcode = 'TK007';
    end if;
    new.clock_out_at := least(greatest(coalesce(new.clock_out_at, now()), old.clock_in_at), now());
    new.clock_out_received_at := now();
    if old.paused_at is not null then
      new.paused_seconds := old.paused_seconds
        + greatest(0, floor(extract(epoch from new.clock_out_at - old.paused_at)))::integer;
      perform pobi_meta.shift_pause_rows(old, old.paused_at, new.clock_out_at, 'clock_out');
    end if;
    new.paused_at := null;
    return new;
  end if;

  -- Still running: only the pause moves, on the server's clock.
  new.clock_out_at := null; new.clock_out_lat := null; new.clock_out_lng := null; new.clock_out_address := null;
  new.clock_out_received_at := null; new.auto_clock_out_reason := old.auto_clock_out_reason;
  if old.paused_at is null and new.paused_at is not null then
    new.paused_at := now();
    perform pobi_meta.shift_pause_rows(old, new.paused_at, null, null);
  elsif old.paused_at is not null and new.paused_at is null then
    new.paused_seconds := old.paused_seconds + greatest(0, floor(extract(epoch from now() - old.paused_at)))::integer;
    perform pobi_meta.shift_pause_rows(old, old.paused_at, now(), 'worker');
  else
    new.paused_at := old.paused_at;
  end if;
  return new;
end $$;
create trigger shifts_guard before insert or update on public.shifts
  for each row execute function public.guard_shift_write();

-- A member reads their own shifts and the office reads the organisation's, both only in the
-- organisation they are working in now; members write only their own punches.
alter table public.shifts enable row level security;
create policy shifts_read on public.shifts for select to authenticated
  using (org_id = public.current_org_id() and (worker_id = auth.uid() or public.has_admin_access(org_id)));
create policy shifts_insert_own on public.shifts for insert to authenticated
  with check (worker_id = auth.uid() and org_id = public.current_org_id());
create policy shifts_update_own on public.shifts for update to authenticated
  using (worker_id = auth.uid() and org_id = public.current_org_id())
  with check (worker_id = auth.uid() and org_id = public.current_org_id());
grant select, insert, update on public.shifts to authenticated;

-- The organisation's members: every profile whose current organisation is the caller's.
create view public.org_people with (security_invoker = true) as
  select * from public.profiles where org_id = public.current_org_id();
grant select on public.org_people to authenticated;
insert into pobi_meta.column_guards (table_name, column_name, guard_function, key_column)
select 'org_people', column_name, guard_function, key_column from pobi_meta.column_guards
where table_name = 'profiles'
on conflict do nothing;

-- The office's hands on a worker's shift: admins and managers of the shift's organisation, which
-- must be the one they are working in.
create or replace function pobi_meta.office_may_change(p_org uuid, p_worker uuid) returns void
language plpgsql stable security definer set search_path = public as $$
begin
  if p_org is null or p_org is distinct from public.current_org_id() or not public.has_admin_access(p_org) then
    raise exception 'You can''t change these hours.' using errcode = '42501';
  end if;
  if not exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = p_worker)
     and not exists (select 1 from public.profiles p where p.id = p_worker and p.org_id = p_org) then
    raise exception 'That person is not in this organisation.' using errcode = '42501';
  end if;
end $$;

create or replace function pobi_meta.office_check_times(p_org uuid, p_worker uuid, p_id uuid,
                                                        p_in timestamptz, p_out timestamptz) returns void
language plpgsql stable security definer set search_path = public as $$
begin
  if p_in is null then
    raise exception 'A shift needs a clock-in time.' using errcode = '22023';
  end if;
  if p_in > now() + interval '1 minute' or p_out > now() + interval '1 minute' then
    raise exception 'Clock times can''t be in the future.' using errcode = '22023';
  end if;
  if p_out is not null and p_out < p_in then
    raise exception 'The clock-out must come after the clock-in.' using errcode = '22023';
  end if;
  if pobi_meta.shift_day_locked(p_org, p_worker, p_in) or pobi_meta.shift_day_locked(p_org, p_worker, p_out) then
    raise exception 'That day is in an approved pay period.' using errcode = 'PL001';
  end if;
  if pobi_meta.shift_overlaps(p_worker, p_id, p_in, p_out) then
    raise exception 'These hours overlap another shift.' using errcode = 'SH001';
  end if;
end $$;
revoke all on function pobi_meta.office_may_change(uuid, uuid),
  pobi_meta.office_check_times(uuid, uuid, uuid, timestamptz, timestamptz) from public;

create or replace function public.add_shift_v1(p_worker uuid, p_clock_in timestamptz, p_clock_out timestamptz,
                                               p_note text default null, p_tz text default null,
                                               p_reason text default null) returns public.shifts
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  new_id uuid := gen_random_uuid();
  added public.shifts;
begin
  perform pobi_meta.office_may_change(org, p_worker);
  perform pobi_meta.office_check_times(org, p_worker, new_id, p_clock_in, p_clock_out);
  insert into public.shifts (id, org_id, worker_id, clock_in_at, clock_out_at, clock_out_received_at, status,
                             source, note, tz, office_changed_at)
  values (new_id, org, p_worker, p_clock_in, p_clock_out, case when p_clock_out is not null then now() end,
          case when p_clock_out is null then 'active' else 'completed' end, 'office', nullif(btrim(p_note), ''),
          nullif(btrim(p_tz), ''), now())
  returning * into added;
  return added;
end $$;

create or replace function public.edit_shift_v1(p_shift uuid, p_worker uuid, p_clock_in timestamptz,
                                                p_clock_out timestamptz, p_note text default null,
                                                p_reason text default null) returns public.shifts
language plpgsql volatile security definer set search_path = public as $$
declare
  cur public.shifts;
  changed public.shifts;
begin
  select * into cur from public.shifts s where s.id = p_shift for update;
  if not found then
    raise exception 'That shift is no longer there.' using errcode = 'P0002';
  end if;
  perform pobi_meta.office_may_change(cur.org_id, cur.worker_id);
  perform pobi_meta.office_may_change(cur.org_id, p_worker);
  -- Hours already paid for stay as they were.
  if pobi_meta.shift_day_locked(cur.org_id, cur.worker_id, cur.clock_in_at) then
    raise exception 'That day is in an approved pay period.' using errcode = 'PL001';
  end if;
  perform pobi_meta.office_check_times(cur.org_id, p_worker, p_shift, p_clock_in, p_clock_out);
  if cur.paused_at is not null and p_clock_out is not null then
    perform pobi_meta.shift_pause_rows(cur, cur.paused_at, p_clock_out, 'office');
  end if;
  update public.shifts s
     set worker_id = p_worker, clock_in_at = p_clock_in, clock_out_at = p_clock_out,
         status = case when p_clock_out is null then 'active' else 'completed' end,
         clock_out_received_at = case when p_clock_out is not null then coalesce(s.clock_out_received_at, now()) end,
         paused_seconds = case when cur.paused_at is not null and p_clock_out is not null
                               then s.paused_seconds + greatest(0, floor(extract(epoch from p_clock_out - cur.paused_at)))::integer
                               else s.paused_seconds end,
         paused_at = case when p_clock_out is null then s.paused_at end,
         note = nullif(btrim(p_note), ''), office_changed_at = now()
   where s.id = p_shift
  returning * into changed;
  return changed;
end $$;

create or replace function public.delete_shift_v1(p_shift uuid, p_reason text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  cur public.shifts;
begin
  select * into cur from public.shifts s where s.id = p_shift for update;
  if not found then
    return;
  end if;
  perform pobi_meta.office_may_change(cur.org_id, cur.worker_id);
  if pobi_meta.shift_day_locked(cur.org_id, cur.worker_id, cur.clock_in_at) then
    raise exception 'That day is in an approved pay period.' using errcode = 'PL001';
  end if;
  delete from public.work_pauses w where w.shift_id = p_shift;
  delete from public.shifts s where s.id = p_shift;
end $$;

-- The caller's running shift in an organisation other than the one they are working in now.
create or replace function public.my_active_shift_elsewhere()
returns table (org_id uuid, org_name text, clock_in_at timestamptz)
language sql stable security definer set search_path = public as $$
  select s.org_id, o.name, s.clock_in_at
  from public.shifts s join public.organizations o on o.id = s.org_id
  where s.worker_id = auth.uid() and s.status = 'active'
    and s.org_id is distinct from public.current_org_id()
  order by s.clock_in_at
$$;

revoke all on function public.add_shift_v1(uuid, timestamptz, timestamptz, text, text, text),
  public.edit_shift_v1(uuid, uuid, timestamptz, timestamptz, text, text), public.delete_shift_v1(uuid, text),
  public.my_active_shift_elsewhere() from public;
grant execute on function public.add_shift_v1(uuid, timestamptz, timestamptz, text, text, text),
  public.edit_shift_v1(uuid, uuid, timestamptz, timestamptz, text, text), public.delete_shift_v1(uuid, text),
  public.my_active_shift_elsewhere() to authenticated;
