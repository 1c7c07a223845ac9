-- Approval, unlocking and payments: each one call that checks the caller and what the sheet showed,
-- and writes the period, its payment and its history line together.

-- The organisation's calendar date of an instant.
create or replace function pobi_meta.pay_org_day(p_org uuid, p_at timestamptz) returns date
language sql stable security definer set search_path = public as $$
  select (p_at at time zone coalesce((select s.timezone from public.org_settings s where s.org_id = p_org),
                                     'Europe/London'))::date
$$;
revoke all on function pobi_meta.pay_org_day(uuid, timestamptz) from public;

-- The minutes a worker clocked on shifts that began on the given days (each shift on its own zone's
-- date, the organisation's when it has none), as the timesheet counts them.
create or replace function pobi_meta.pay_worked_minutes(p_org uuid, p_worker uuid, p_start date, p_end date)
returns bigint
language sql stable security definer set search_path = public as $$
  select coalesce(sum(greatest(0, floor((extract(epoch from s.clock_out_at - s.clock_in_at) - s.paused_seconds) / 60))), 0)::bigint
  from public.shifts s
  where s.org_id = p_org and s.worker_id = p_worker and s.clock_out_at is not null
    and (case when s.tz is not null and exists (select 1 from pg_timezone_names z where z.name = s.tz)
              then (s.clock_in_at at time zone s.tz)::date
              else pobi_meta.pay_org_day(p_org, s.clock_in_at) end) between p_start and p_end
$$;
revoke all on function pobi_meta.pay_worked_minutes(uuid, uuid, date, date) from public;

-- Locks a worker's period with the pay the approving sheet showed, records the sum paid now and the
-- history line. Refused: days after today (PL005), a period that meets a locked one (PL003), a worker
-- still clocked in (PL004), hours that changed since the sheet read them (PL006), paying more than is
-- owed (PL002).
create or replace function public.approve_pay_period(
    p_worker uuid, p_start date, p_end date, p_basis text, p_rate numeric, p_total_minutes integer,
    p_gross numeric, p_deductions numeric, p_bonuses numeric, p_net numeric, p_breakdown jsonb,
    p_pay_now numeric, p_note text default null) returns public.pay_periods
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  carried numeric;
  made public.pay_periods;
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org) then
    raise exception 'Only an admin can approve pay.' using errcode = '42501';
  end if;
  if not pobi_meta.pay_member_of(org, p_worker) then
    raise exception 'That person is not in this organisation.' using errcode = '42501';
  end if;
  if p_start is null or p_end is null or p_end < p_start or p_total_minutes is null or p_total_minutes < 0
     or p_basis is null or p_basis not in ('hourly', 'per_flat', 'per_day', 'salary')
     or p_gross is null or p_deductions is null or p_bonuses is null or p_net is null
     or p_deductions < 0 or p_bonuses < 0 or p_net <> p_gross - p_deductions + p_bonuses
     or p_pay_now is null or p_pay_now < 0 or p_rate < 0
     or (p_breakdown is not null and jsonb_typeof(p_breakdown) <> 'object') then
    raise exception 'These pay figures don''t add up.' using errcode = '22023';
  end if;
  if p_end > pobi_meta.pay_org_day(org, now()) then
    raise exception 'Only days up to today can be approved.' using errcode = 'PL005';
  end if;
  -- One approval or payment of a worker at a time, so the checks below hold when the rows are written.
  perform pg_advisory_xact_lock(hashtextextended('pay:' || p_worker::text, 0));
  if exists (select 1 from public.pay_periods p where p.org_id = org and p.worker_id = p_worker and p.status = 'locked'
             and p.start_date <= p_end and p.end_date >= p_start) then
    raise exception 'These dates overlap a period that is already approved.' using errcode = 'PL003';
  end if;
  if exists (select 1 from public.shifts s where s.org_id = org and s.worker_id = p_worker
             and s.clock_out_at is null and pobi_meta.pay_org_day(org, s.clock_in_at) <= p_end) then
    raise exception 'The worker is still clocked in.' using errcode = 'PL004';
  end if;
  if pobi_meta.pay_worked_minutes(org, p_worker, p_start, p_end) <> p_total_minutes then
    raise exception 'The hours changed since this sheet was opened.' using errcode = 'PL006';
  end if;
  carried := pobi_meta.pay_owed_now(org, p_worker);
  if p_pay_now > carried + p_net then
    raise exception 'That is more than is owed.' using errcode = 'PL002';
  end if;
  insert into public.pay_periods (org_id, worker_id, start_date, end_date, status, hourly_rate_snapshot,
                                  total_minutes, total_pay, deductions_total, bonuses_total, net_pay, carried_in,
                                  paid_at_approval, basis_snapshot, breakdown, locked_by, locked_at)
  values (org, p_worker, p_start, p_end, 'locked', p_rate, p_total_minutes, p_gross, p_deductions, p_bonuses,
          p_net, carried, p_pay_now, p_basis, p_breakdown, auth.uid(), now())
  returning * into made;
  if p_pay_now > 0 then
    insert into public.pay_settlements (id, org_id, worker_id, period_id, amount, paid_by, note)
    values (gen_random_uuid(), org, p_worker, made.id, p_pay_now, auth.uid(), nullif(btrim(p_note), ''));
  end if;
  insert into public.pay_period_audit (org_id, period_id, worker_id, action, changed_by, note)
  values (org, made.id, p_worker, 'locked', auth.uid(), nullif(btrim(p_note), ''));
  return made;
end $$;
revoke all on function public.approve_pay_period(uuid, date, date, text, numeric, integer, numeric, numeric,
  numeric, numeric, jsonb, numeric, text) from public;
grant execute on function public.approve_pay_period(uuid, date, date, text, numeric, integer, numeric, numeric,
  numeric, numeric, jsonb, numeric, text) to authenticated;

-- Unlocks a worker's latest locked period (admins and managers) and writes its history line.
create or replace function public.unlock_pay_period(p_period uuid, p_note text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  p public.pay_periods;
begin
  select * into p from public.pay_periods where id = p_period and org_id = org;
  if auth.uid() is null or org is null or not public.has_admin_access(org) or p.id is null then
    raise exception 'You can''t unlock this period.' using errcode = '42501';
  end if;
  perform pg_advisory_xact_lock(hashtextextended('pay:' || p.worker_id::text, 0));
  select * into p from public.pay_periods where id = p_period for update;
  if p.status <> 'locked' then
    raise exception 'This period is not locked.' using errcode = '22023';
  end if;
  if exists (select 1 from public.pay_periods q where q.org_id = org and q.worker_id = p.worker_id
             and q.status = 'locked' and q.end_date > p.end_date) then
    raise exception 'Only the latest approved period can be unlocked.' using errcode = '22023';
  end if;
  update public.pay_periods set status = 'unlocked' where id = p.id;
  insert into public.pay_period_audit (org_id, period_id, worker_id, action, changed_by, note)
  values (org, p.id, p.worker_id, 'unlocked', auth.uid(), nullif(btrim(p_note), ''));
end $$;
revoke all on function public.unlock_pay_period(uuid, text) from public;
grant execute on function public.unlock_pay_period(uuid, text) to authenticated;

-- Records a payment to a worker (admins), never more than is owed (PL002). The id comes from the
-- device, so a payment sent twice is refused as a duplicate the second time.
create or replace function public.record_pay_settlement(p_id uuid, p_worker uuid, p_amount numeric,
                                                        p_note text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org) then
    raise exception 'Only an admin can record a payment.' using errcode = '42501';
  end if;
  if not pobi_meta.pay_member_of(org, p_worker) then
    raise exception 'That person is not in this organisation.' using errcode = '42501';
  end if;
  if p_id is null or p_amount is null or p_amount <= 0 or length(p_note) > 500 then
    raise exception 'Give a payment above zero.' using errcode = '22023';
  end if;
  perform pg_advisory_xact_lock(hashtextextended('pay:' || p_worker::text, 0));
  -- A payment sent again is the duplicate it is, not more than is owed.
  if exists (select 1 from public.pay_settlements where id = p_id) then
    raise exception 'This payment is already recorded.' using errcode = '23505';
  end if;
  if p_amount > pobi_meta.pay_owed_now(org, p_worker) then
    raise exception 'That is more than is owed.' using errcode = 'PL002';
  end if;
  insert into public.pay_settlements (id, org_id, worker_id, amount, paid_by, note)
  values (p_id, org, p_worker, p_amount, auth.uid(), nullif(btrim(p_note), ''));
end $$;
revoke all on function public.record_pay_settlement(uuid, uuid, numeric, text) from public;
grant execute on function public.record_pay_settlement(uuid, uuid, numeric, text) to authenticated;

-- Decides a pending time change once (admins and managers). An approval sets the shift's times through
-- the office's own edit, which refuses locked days (PL001) and overlaps (SH001) and keeps the history.
create or replace function public.decide_shift_edit_request(p_request_id uuid, p_approve boolean,
                                                            p_note text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  r public.shift_edit_requests;
  s public.shifts;
begin
  select * into r from public.shift_edit_requests where id = p_request_id and org_id = org for update;
  if auth.uid() is null or org is null or not public.has_admin_access(org) or r.id is null then
    raise exception 'You can''t decide this request.' using errcode = '42501';
  end if;
  if r.status <> 'pending' then
    raise exception 'This request was already decided.' using errcode = '22023';
  end if;
  if p_approve then
    select * into s from public.shifts where id = r.shift_id;
    perform public.edit_shift_v1(s.id, s.worker_id, r.requested_clock_in_at, r.requested_clock_out_at, s.note,
                                 coalesce(nullif(btrim(p_note), ''), r.reason));
  end if;
  update public.shift_edit_requests
  set status = case when p_approve then 'approved' else 'declined' end, decided_by = auth.uid(),
      decided_at = now(), decision_note = nullif(btrim(p_note), '')
  where id = r.id;
end $$;
revoke all on function public.decide_shift_edit_request(uuid, boolean, text) from public;
grant execute on function public.decide_shift_edit_request(uuid, boolean, text) to authenticated;

-- The days each worker clocked on since a date: the office's own reading sees everyone's, a worker
-- their own.
create or replace function public.pay_work_days_v2(p_since date, p_worker uuid default null)
returns table (worker_id uuid, work_date date)
language sql stable security definer set search_path = public as $$
  select distinct s.worker_id, pobi_meta.pay_org_day(s.org_id, s.clock_in_at)
  from public.shifts s
  where s.org_id = public.current_org_id()
    and (s.worker_id = auth.uid() or public.has_admin_access(s.org_id))
    and (p_worker is null or s.worker_id = p_worker)
    and s.clock_in_at >= (p_since - 1)::timestamptz
    and pobi_meta.pay_org_day(s.org_id, s.clock_in_at) >= p_since
  order by 1, 2
$$;
create or replace function public.pay_work_days(p_since date)
returns table (worker_id uuid, work_date date)
language sql stable security definer set search_path = public as $$
  select * from public.pay_work_days_v2(p_since, null)
$$;
revoke all on function public.pay_work_days_v2(date, uuid), public.pay_work_days(date) from public;
grant execute on function public.pay_work_days_v2(date, uuid), public.pay_work_days(date) to authenticated;

-- One page of a worker's history of shift and pay-terms changes, newest first, after a cursor. The
-- office sees the shift changes; pay-terms changes only the worker themself and the admins.
create or replace function public.hours_changes_v1(p_worker uuid, p_shift uuid default null,
                                                   p_before_at timestamptz default null,
                                                   p_before_id uuid default null, p_limit integer default 50)
returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  page jsonb;
begin
  if auth.uid() is null or org is null or not (p_worker = auth.uid() or public.has_admin_access(org)) then
    raise exception 'You can''t see these hours.' using errcode = '42501';
  end if;
  select coalesce(jsonb_agg(to_jsonb(e) order by e.changed_at desc, e.id desc), '[]') into page
  from (
    select * from (
      select 'shift' as kind, a.id, a.changed_at, a.changed_by as actor_id, a.reason,
             case a.action when 'insert' then 'created' when 'delete' then 'deleted' else 'edited' end as action,
             a.fields, a.old, a.new, a.shift_id, null::uuid as terms_id
      from public.shift_audit a
      where a.org_id = org and a.worker_id = p_worker and (p_shift is null or a.shift_id = p_shift)
      union all
      select 'pay', t.id, t.changed_at, t.changed_by, null,
             case t.action when 'insert' then 'created' when 'delete' then 'deleted' else 'edited' end,
             t.fields, t.old, t.new, null, t.terms_id
      from public.pay_terms_audit t
      where t.org_id = org and t.worker_id = p_worker and p_shift is null and public.can_see_pay_here(p_worker)
    ) all_changes
    where p_before_at is null or (changed_at, id) < (p_before_at, coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'))
    order by changed_at desc, id desc
    limit least(greatest(coalesce(p_limit, 50), 1), 200)
  ) e;
  return page;
end $$;
revoke all on function public.hours_changes_v1(uuid, uuid, timestamptz, uuid, integer) from public;
grant execute on function public.hours_changes_v1(uuid, uuid, timestamptz, uuid, integer) to authenticated;
