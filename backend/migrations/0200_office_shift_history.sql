-- The office's hand on shifts leaves a trace: every shift the office adds, changes or removes gets a
-- history row with who, when, why and the row before and after. Shifts the office wrote or changed
-- carry the source "manual", which the clock day shows as edited.

create table if not exists public.shift_audit (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  shift_id uuid not null,
  worker_id uuid not null,
  action text not null check (action in ('insert', 'update', 'delete')),
  changed_at timestamptz not null default clock_timestamp(),
  changed_by uuid,
  by_office boolean not null default true,
  fields text[] not null default '{}',
  reason text,
  old jsonb,
  new jsonb
);
create index if not exists shift_audit_shift_idx on public.shift_audit (shift_id, changed_at desc);
create index if not exists shift_audit_org_idx on public.shift_audit (org_id, changed_at desc);

-- Written only by the office's procedures; read by the office of the organisation and by the worker.
alter table public.shift_audit enable row level security;
create policy shift_audit_read on public.shift_audit for select to authenticated
  using (org_id = public.current_org_id() and (worker_id = auth.uid() or public.has_admin_access(org_id)));
grant select on public.shift_audit to authenticated;

-- Approved pay periods lock the days they cover. Periods are made by approval; until that exists
-- only the database owner writes them.
create table if not exists public.pay_periods (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null,
  start_date date not null,
  end_date date not null,
  status text not null default 'locked' check (status in ('locked', 'unlocked')),
  created_at timestamptz not null default now(),
  check (end_date >= start_date)
);
create index if not exists pay_periods_worker_idx on public.pay_periods (org_id, worker_id, start_date);
alter table public.pay_periods enable row level security;
create policy pay_periods_read on public.pay_periods for select to authenticated
  using (org_id = public.current_org_id() and (worker_id = auth.uid() or public.has_admin_access(org_id)));
grant select on public.pay_periods to authenticated;

-- The shift's columns whose values differ between two versions of the row.
create or replace function pobi_meta.shift_changed_fields(p_old jsonb, p_new jsonb) returns text[]
language sql immutable as $$
  select coalesce(array_agg(k order by k), '{}')
  from (select jsonb_object_keys(coalesce(p_old, '{}') || coalesce(p_new, '{}')) as k) keys
  where k in ('worker_id', 'clock_in_at', 'clock_out_at', 'status', 'note', 'tz')
    and coalesce(p_old -> k, 'null') is distinct from coalesce(p_new -> k, 'null')
$$;

create or replace function pobi_meta.shift_audit_write(p_action text, p_old public.shifts, p_new public.shifts,
                                                       p_reason text) returns void
language plpgsql security definer set search_path = public as $$
declare
  o jsonb := case when p_old.id is not null then to_jsonb(p_old) end;
  n jsonb := case when p_new.id is not null then to_jsonb(p_new) end;
begin
  insert into public.shift_audit (org_id, shift_id, worker_id, action, changed_by, by_office, fields, reason, old, new)
  values (coalesce(p_new.org_id, p_old.org_id), coalesce(p_new.id, p_old.id), coalesce(p_new.worker_id, p_old.worker_id),
          p_action, auth.uid(), true, pobi_meta.shift_changed_fields(o, n), nullif(btrim(p_reason), ''), o, n);
end $$;
revoke all on function pobi_meta.shift_audit_write(text, public.shifts, public.shifts, text) from public;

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
          case when p_clock_out is null then 'active' else 'completed' end, 'manual', nullif(btrim(p_note), ''),
          nullif(btrim(p_tz), ''), now())
  returning * into added;
  perform pobi_meta.shift_audit_write('insert', null, added, p_reason);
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
         note = nullif(btrim(p_note), ''), source = 'manual', office_changed_at = now()
   where s.id = p_shift
  returning * into changed;
  perform pobi_meta.shift_audit_write('update', cur, changed, p_reason);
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
  perform pobi_meta.shift_audit_write('delete', cur, null, p_reason);
end $$;
