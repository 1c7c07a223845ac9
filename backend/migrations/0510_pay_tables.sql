-- Pay: each worker's dated pay terms, bonuses and deductions, payments, approved periods with their
-- history and balances, and the workers' requests to change a shift's clock times. Money reaches the
-- member themself and the admins only: rows of money are theirs alone, and the money columns of the
-- rows that managers also read (the hours of approved periods) are guarded column by column.

create extension if not exists btree_gist;

-- Money of a member, for rows of the caller's own organisation (the row rules hold that part).
create or replace function public.can_see_pay_here(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or public.is_org_admin(public.current_org_id())
$$;
revoke all on function public.can_see_pay_here(uuid) from public;
grant execute on function public.can_see_pay_here(uuid) to anon, authenticated, service_role;

-- Whether a member belongs to an organisation (active or not: history stays theirs).
create or replace function pobi_meta.pay_member_of(p_org uuid, p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = p_member)
$$;
revoke all on function pobi_meta.pay_member_of(uuid, uuid) from public;
grant execute on function pobi_meta.pay_member_of(uuid, uuid) to authenticated;

-- Pay terms, each in force from its date until the next row of the worker.
create table public.pay_terms (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  effective_from date not null,
  pay_basis text not null default 'hourly' check (pay_basis in ('hourly', 'per_flat', 'per_day', 'salary')),
  hourly_rate numeric(12, 2) check (hourly_rate >= 0),
  day_rate numeric(12, 2) check (day_rate >= 0),
  day_standard_minutes integer check (day_standard_minutes between 1 and 1440),
  under_policy text not null default 'ignore' check (under_policy in ('deduct', 'ignore')),
  under_rate numeric(12, 2) check (under_rate >= 0),
  over_policy text not null default 'ignore' check (over_policy in ('pay', 'ignore')),
  over_rate numeric(12, 2) check (over_rate >= 0),
  net_over_under boolean not null default false,
  salary numeric(12, 2) check (salary >= 0),
  created_by uuid default auth.uid(),
  created_at timestamptz not null default now(),
  unique (worker_id, org_id, effective_from)
);
create index pay_terms_org_idx on public.pay_terms (org_id, effective_from, id);
create trigger pay_terms_acting before insert or update on public.pay_terms
  for each row execute function public.force_acting_member('created_by');

alter table public.pay_terms enable row level security;
create policy pay_terms_read on public.pay_terms for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_pay_here(worker_id));
create policy pay_terms_write on public.pay_terms for all to authenticated
  using (org_id = public.current_org_id() and public.is_org_admin(org_id))
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id)
              and pobi_meta.pay_member_of(org_id, worker_id));
grant select, insert, update, delete on public.pay_terms to authenticated;

-- Every change of pay terms, for the history of a worker's hours and pay.
create table public.pay_terms_audit (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null,
  terms_id uuid not null,
  action text not null check (action in ('insert', 'update', 'delete')),
  changed_at timestamptz not null default clock_timestamp(),
  changed_by uuid,
  fields text[] not null default '{}',
  old jsonb,
  new jsonb
);
create index pay_terms_audit_worker_idx on public.pay_terms_audit (worker_id, changed_at desc, id desc);
alter table public.pay_terms_audit enable row level security;
create policy pay_terms_audit_read on public.pay_terms_audit for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_pay_here(worker_id));
grant select on public.pay_terms_audit to authenticated;

create or replace function pobi_meta.pay_terms_audit_write() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  o jsonb := case when tg_op <> 'INSERT' then to_jsonb(old) end;
  n jsonb := case when tg_op <> 'DELETE' then to_jsonb(new) end;
  r jsonb := coalesce(n, o);
begin
  insert into public.pay_terms_audit (org_id, worker_id, terms_id, action, changed_by, fields, old, new)
  values ((r ->> 'org_id')::uuid, (r ->> 'worker_id')::uuid, (r ->> 'id')::uuid, lower(tg_op), auth.uid(),
          (select coalesce(array_agg(k order by k), '{}')
           from (select jsonb_object_keys(coalesce(o, '{}') || coalesce(n, '{}')) as k) keys
           where k not in ('id', 'org_id', 'created_at', 'created_by')
             and coalesce(o -> k, 'null') is distinct from coalesce(n -> k, 'null')),
          o, n);
  return null;
end $$;
create trigger pay_terms_audit after insert or update or delete on public.pay_terms
  for each row execute function pobi_meta.pay_terms_audit_write();

-- Approved periods: the hours stay readable by the office, the money by the worker and the admins.
alter table public.pay_periods
  add column hourly_rate_snapshot numeric(12, 2),
  add column total_minutes integer check (total_minutes >= 0),
  add column total_pay numeric(12, 2),
  add column deductions_total numeric(12, 2) not null default 0,
  add column bonuses_total numeric(12, 2) not null default 0,
  add column net_pay numeric(12, 2),
  add column carried_in numeric(12, 2) not null default 0,
  add column paid_at_approval numeric(12, 2) not null default 0,
  add column basis_snapshot text check (basis_snapshot in ('hourly', 'per_flat', 'per_day', 'salary')),
  add column breakdown jsonb,
  add column locked_by uuid,
  add column locked_at timestamptz,
  add constraint pay_periods_no_overlap exclude using gist
    (org_id with =, worker_id with =, daterange(start_date, end_date, '[]') with &&) where (status = 'locked');
create index pay_periods_end_idx on public.pay_periods (org_id, end_date desc, id);
insert into pobi_meta.column_guards (table_name, column_name, guard_function, key_column)
select 'pay_periods', c, 'can_see_pay_here', 'worker_id'
from unnest(array['hourly_rate_snapshot', 'total_pay', 'deductions_total', 'bonuses_total', 'net_pay', 'carried_in',
                  'paid_at_approval', 'basis_snapshot', 'breakdown']) as c
on conflict do nothing;

-- Whether a worker's day lies in a locked period.
create or replace function pobi_meta.pay_day_locked(p_org uuid, p_worker uuid, p_day date) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.pay_periods p where p.org_id = p_org and p.worker_id = p_worker
                 and p.status = 'locked' and p.start_date <= p_day and p.end_date >= p_day)
$$;
revoke all on function pobi_meta.pay_day_locked(uuid, uuid, date) from public;
grant execute on function pobi_meta.pay_day_locked(uuid, uuid, date) to authenticated;

-- The approval history of a period, written by the server when a period is approved or unlocked.
create table public.pay_period_audit (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  period_id uuid not null references public.pay_periods (id) on delete cascade,
  worker_id uuid not null,
  action text not null check (action in ('locked', 'unlocked')),
  changed_by uuid,
  changed_at timestamptz not null default clock_timestamp(),
  note text
);
create index pay_period_audit_period_idx on public.pay_period_audit (period_id, changed_at desc);
alter table public.pay_period_audit enable row level security;
create policy pay_period_audit_read on public.pay_period_audit for select to authenticated
  using (org_id = public.current_org_id() and (worker_id = auth.uid() or public.has_admin_access(org_id)));
grant select on public.pay_period_audit to authenticated;

-- Bonuses and deductions on a work date, set by admins while the date is not locked.
create table public.pay_deductions (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  work_date date not null,
  direction text not null check (direction in ('bonus', 'deduction')),
  kind text not null check (kind in ('amount', 'percent')),
  amount numeric(12, 2) check (amount >= 0),
  percent numeric(7, 2) check (percent > 0 and percent <= 100),
  reason text check (length(reason) <= 500),
  created_by uuid,
  created_at timestamptz not null default now(),
  check ((kind = 'amount' and amount is not null and percent is null)
         or (kind = 'percent' and percent is not null and amount is null))
);
create index pay_deductions_worker_idx on public.pay_deductions (worker_id, work_date, created_at, id);
create index pay_deductions_org_idx on public.pay_deductions (org_id, work_date);
create trigger pay_deductions_acting before insert on public.pay_deductions
  for each row execute function public.force_acting_member('created_by');

create or replace function pobi_meta.pay_deductions_unlocked() returns trigger
language plpgsql as $$
declare
  r public.pay_deductions := case when tg_op = 'DELETE' then old else new end;
begin
  if pobi_meta.pay_day_locked(r.org_id, r.worker_id, r.work_date) then
    raise exception 'That date is in a locked period.' using errcode = 'PL001';
  end if;
  return r;
end $$;
create trigger pay_deductions_unlocked before insert or delete on public.pay_deductions
  for each row execute function pobi_meta.pay_deductions_unlocked();

alter table public.pay_deductions enable row level security;
create policy pay_deductions_read on public.pay_deductions for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_pay_here(worker_id));
create policy pay_deductions_insert on public.pay_deductions for insert to authenticated
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id)
              and pobi_meta.pay_member_of(org_id, worker_id));
create policy pay_deductions_delete on public.pay_deductions for delete to authenticated
  using (org_id = public.current_org_id() and public.is_org_admin(org_id));
grant select, insert, delete on public.pay_deductions to authenticated;

-- Payments to a worker. Recorded through record_pay_settlement (which checks what is owed) or with an
-- approval; admins may remove one.
create table public.pay_settlements (
  id uuid primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  period_id uuid references public.pay_periods (id) on delete set null,
  amount numeric(12, 2) not null check (amount > 0),
  paid_at timestamptz not null default now(),
  paid_by uuid,
  note text check (length(note) <= 500),
  created_at timestamptz not null default now()
);
create index pay_settlements_worker_idx on public.pay_settlements (worker_id, paid_at desc, id);
create index pay_settlements_period_idx on public.pay_settlements (period_id);
create index pay_settlements_org_idx on public.pay_settlements (org_id, paid_at, id);
alter table public.pay_settlements enable row level security;
create policy pay_settlements_read on public.pay_settlements for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_pay_here(worker_id));
create policy pay_settlements_delete on public.pay_settlements for delete to authenticated
  using (org_id = public.current_org_id() and public.is_org_admin(org_id));
grant select, delete on public.pay_settlements to authenticated;

-- What each locked period owes, has been paid against it and still owes.
create view public.pay_period_balances with (security_invoker = true) as
  select p.id as period_id, p.org_id, p.worker_id, p.start_date, p.end_date,
         coalesce(p.net_pay, 0) as owed,
         coalesce(s.paid, 0) as paid,
         coalesce(p.net_pay, 0) - coalesce(s.paid, 0) as remaining
  from public.pay_periods p
  left join lateral (select sum(x.amount) as paid from public.pay_settlements x where x.period_id = p.id) s on true
  where p.status = 'locked' and p.org_id = public.current_org_id() and public.can_see_pay_here(p.worker_id);
grant select on public.pay_period_balances to authenticated;

-- A worker's running totals: the net pay of every locked period against every payment.
create view public.worker_pay_balances with (security_invoker = true) as
  select w.worker_id, w.org_id,
         coalesce((select sum(p.net_pay) from public.pay_periods p
                   where p.org_id = w.org_id and p.worker_id = w.worker_id and p.status = 'locked'), 0) as owed,
         coalesce((select sum(x.amount) from public.pay_settlements x
                   where x.org_id = w.org_id and x.worker_id = w.worker_id), 0) as paid
  from (select org_id, worker_id from public.pay_periods where status = 'locked'
        union
        select org_id, worker_id from public.pay_settlements) w
  where w.org_id = public.current_org_id() and public.can_see_pay_here(w.worker_id);
grant select on public.worker_pay_balances to authenticated;

-- The views' money, and the period column they read it from, follow the periods' guard.
insert into pobi_meta.column_guards (table_name, column_name, guard_function, key_column)
select v, c, 'can_see_pay_here', 'worker_id'
from unnest(array['pay_period_balances', 'worker_pay_balances']) as v,
     unnest(array['owed', 'paid', 'remaining', 'net_pay']) as c
on conflict do nothing;

-- What a worker is owed now in an organisation, for the server's own checks.
create or replace function pobi_meta.pay_owed_now(p_org uuid, p_worker uuid) returns numeric
language sql stable security definer set search_path = public as $$
  select coalesce((select sum(p.net_pay) from public.pay_periods p
                   where p.org_id = p_org and p.worker_id = p_worker and p.status = 'locked'), 0)
       - coalesce((select sum(x.amount) from public.pay_settlements x
                   where x.org_id = p_org and x.worker_id = p_worker), 0)
$$;
revoke all on function pobi_meta.pay_owed_now(uuid, uuid) from public;

-- A worker's request to change a shift's clock times, decided once by the office.
create table public.shift_edit_requests (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  shift_id uuid not null references public.shifts (id) on delete cascade,
  requested_by uuid not null,
  requested_clock_in_at timestamptz not null,
  requested_clock_out_at timestamptz not null,
  reason text check (length(reason) <= 500),
  status text not null default 'pending' check (status in ('pending', 'approved', 'declined')),
  created_at timestamptz not null default now(),
  decided_by uuid,
  decided_at timestamptz,
  decision_note text,
  constraint shift_edit_requests_requested_by_fkey foreign key (requested_by)
    references public.profiles (id) on delete cascade,
  constraint shift_edit_requests_decided_by_fkey foreign key (decided_by)
    references public.profiles (id) on delete set null,
  check (requested_clock_out_at > requested_clock_in_at)
);
create index shift_edit_requests_org_idx on public.shift_edit_requests (org_id, status, created_at);
create unique index shift_edit_requests_one_open on public.shift_edit_requests (shift_id) where status = 'pending';

-- A new request is the worker's own, on their own shift of the organisation, pending and undecided.
create or replace function pobi_meta.shift_edit_request_new() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if not exists (select 1 from public.shifts s where s.id = new.shift_id and s.org_id = new.org_id
                 and s.worker_id = auth.uid()) then
    raise exception 'You can ask to change only your own shifts.' using errcode = '42501';
  end if;
  new.requested_by := auth.uid();
  new.status := 'pending';
  new.created_at := now();
  new.decided_by := null;
  new.decided_at := null;
  new.decision_note := null;
  return new;
end $$;
create trigger shift_edit_requests_new before insert on public.shift_edit_requests
  for each row execute function pobi_meta.shift_edit_request_new();

alter table public.shift_edit_requests enable row level security;
create policy shift_edit_requests_read on public.shift_edit_requests for select to authenticated
  using (org_id = public.current_org_id() and (requested_by = auth.uid() or public.has_admin_access(org_id)));
create policy shift_edit_requests_insert on public.shift_edit_requests for insert to authenticated
  with check (org_id = public.current_org_id() and requested_by = auth.uid());
grant select, insert on public.shift_edit_requests to authenticated;

select pobi_meta.realtime_watch('public.pay_terms');
select pobi_meta.realtime_watch('public.pay_terms_audit');
select pobi_meta.realtime_watch('public.pay_periods');
select pobi_meta.realtime_watch('public.pay_period_audit');
select pobi_meta.realtime_watch('public.pay_deductions');
select pobi_meta.realtime_watch('public.pay_settlements');
select pobi_meta.realtime_watch('public.shift_edit_requests');
