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

-- The office's procedures keep their checks and writes; each is wrapped to mark the row as the
-- office's and to leave its trace. The inner ones are no longer callable from outside.
alter function public.add_shift_v1(uuid, timestamptz, timestamptz, text, text, text) rename to office_add_shift;
alter function public.office_add_shift(uuid, timestamptz, timestamptz, text, text, text) set schema pobi_meta;
alter function public.edit_shift_v1(uuid, uuid, timestamptz, timestamptz, text, text) rename to office_edit_shift;
alter function public.office_edit_shift(uuid, uuid, timestamptz, timestamptz, text, text) set schema pobi_meta;
alter function public.delete_shift_v1(uuid, text) rename to office_delete_shift;
alter function public.office_delete_shift(uuid, text) set schema pobi_meta;
revoke all on function pobi_meta.office_add_shift(uuid, timestamptz, timestamptz, text, text, text),
  pobi_meta.office_edit_shift(uuid, uuid, timestamptz, timestamptz, text, text),
  pobi_meta.office_delete_shift(uuid, text) from public, authenticated;

create function public.add_shift_v1(p_worker uuid, p_clock_in timestamptz, p_clock_out timestamptz,
                                    p_note text default null, p_tz text default null,
                                    p_reason text default null) returns public.shifts
language plpgsql volatile security definer set search_path = public as $$
declare
  added public.shifts;
begin
  added := pobi_meta.office_add_shift(p_worker, p_clock_in, p_clock_out, p_note, p_tz, p_reason);
  update public.shifts s set source = 'manual' where s.id = added.id returning * into added;
  perform pobi_meta.shift_audit_write('insert', null, added, p_reason);
  return added;
end $$;

create function public.edit_shift_v1(p_shift uuid, p_worker uuid, p_clock_in timestamptz,
                                     p_clock_out timestamptz, p_note text default null,
                                     p_reason text default null) returns public.shifts
language plpgsql volatile security definer set search_path = public as $$
declare
  cur public.shifts;
  changed public.shifts;
begin
  select * into cur from public.shifts s where s.id = p_shift;
  changed := pobi_meta.office_edit_shift(p_shift, p_worker, p_clock_in, p_clock_out, p_note, p_reason);
  update public.shifts s set source = 'manual' where s.id = changed.id returning * into changed;
  perform pobi_meta.shift_audit_write('update', cur, changed, p_reason);
  return changed;
end $$;

create function public.delete_shift_v1(p_shift uuid, p_reason text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  cur public.shifts;
begin
  select * into cur from public.shifts s where s.id = p_shift;
  perform pobi_meta.office_delete_shift(p_shift, p_reason);
  if cur.id is not null then
    perform pobi_meta.shift_audit_write('delete', cur, null, p_reason);
  end if;
end $$;

revoke all on function public.add_shift_v1(uuid, timestamptz, timestamptz, text, text, text),
  public.edit_shift_v1(uuid, uuid, timestamptz, timestamptz, text, text), public.delete_shift_v1(uuid, text) from public;
grant execute on function public.add_shift_v1(uuid, timestamptz, timestamptz, text, text, text),
  public.edit_shift_v1(uuid, uuid, timestamptz, timestamptz, text, text), public.delete_shift_v1(uuid, text)
  to authenticated;
