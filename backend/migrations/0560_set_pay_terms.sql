-- An admin sets a member's pay terms from a day on: the dated row (one of the same day is replaced),
-- the member's pay cycle and the figures in force today on their profile, and the reason on the
-- history line of the change.

alter table public.pay_terms_audit add column if not exists reason text;

-- The history line now carries the reason that set_pay_terms_v2 leaves for its own transaction.
create or replace function pobi_meta.pay_terms_audit_write() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  o jsonb := case when tg_op <> 'INSERT' then to_jsonb(old) end;
  n jsonb := case when tg_op <> 'DELETE' then to_jsonb(new) end;
  r jsonb := coalesce(n, o);
begin
  insert into public.pay_terms_audit (org_id, worker_id, terms_id, action, changed_by, fields, old, new, reason)
  values ((r ->> 'org_id')::uuid, (r ->> 'worker_id')::uuid, (r ->> 'id')::uuid, lower(tg_op), auth.uid(),
          (select coalesce(array_agg(k order by k), '{}')
           from (select jsonb_object_keys(coalesce(o, '{}') || coalesce(n, '{}')) as k) keys
           where k not in ('id', 'org_id', 'created_at', 'created_by')
             and coalesce(o -> k, 'null') is distinct from coalesce(n -> k, 'null')),
          o, n, nullif(current_setting('pobi.pay_terms_reason', true), ''));
  return null;
end $$;

create or replace function public.set_pay_terms_v2(
  p_user_id uuid, p_effective_from date, p_basis text, p_hourly_rate numeric, p_day_rate numeric,
  p_day_standard_minutes integer, p_under_policy text, p_under_rate numeric, p_over_policy text,
  p_over_rate numeric, p_net_over_under boolean, p_salary numeric, p_cycle_type text, p_cycle_n integer,
  p_cycle_anchor date, p_reason text default null)
returns void
language plpgsql security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  today date;
  now_terms public.pay_terms;
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org) then
    raise exception 'Only an admin can change pay.' using errcode = '42501';
  end if;
  if p_user_id is null or not pobi_meta.pay_member_of(org, p_user_id) then
    raise exception 'This person is not in your organisation.' using errcode = '42501';
  end if;
  if p_effective_from is null or p_cycle_anchor is null
     or coalesce(p_cycle_type, '') not in ('days', 'weeks', 'months') or coalesce(p_cycle_n, 0) < 1 then
    raise exception 'These pay terms are incomplete.' using errcode = '22023';
  end if;
  perform set_config('pobi.pay_terms_reason', coalesce(btrim(p_reason), ''), true);
  insert into public.pay_terms (org_id, worker_id, effective_from, pay_basis, hourly_rate, day_rate,
                                day_standard_minutes, under_policy, under_rate, over_policy, over_rate,
                                net_over_under, salary)
  values (org, p_user_id, p_effective_from, p_basis, p_hourly_rate, p_day_rate, p_day_standard_minutes,
          p_under_policy, p_under_rate, p_over_policy, p_over_rate, coalesce(p_net_over_under, false), p_salary)
  on conflict (worker_id, org_id, effective_from) do update
    set pay_basis = excluded.pay_basis, hourly_rate = excluded.hourly_rate, day_rate = excluded.day_rate,
        day_standard_minutes = excluded.day_standard_minutes, under_policy = excluded.under_policy,
        under_rate = excluded.under_rate, over_policy = excluded.over_policy, over_rate = excluded.over_rate,
        net_over_under = excluded.net_over_under, salary = excluded.salary;
  perform set_config('pobi.pay_terms_reason', '', true);

  -- The profile shows the terms in force today; terms that start later wait in pay_terms.
  today := pobi_meta.pay_org_day(org, now());
  select * into now_terms from public.pay_terms t
   where t.org_id = org and t.worker_id = p_user_id and t.effective_from <= today
   order by t.effective_from desc limit 1;
  update public.profiles p
     set pay_cycle_type = p_cycle_type, pay_cycle_n = p_cycle_n, pay_cycle_anchor = p_cycle_anchor
   where p.id = p_user_id and p.org_id = org;
  if now_terms.id is not null then
    update public.profiles p
       set pay_basis = now_terms.pay_basis, hourly_rate = now_terms.hourly_rate, day_rate = now_terms.day_rate,
           day_standard_minutes = now_terms.day_standard_minutes, under_policy = now_terms.under_policy,
           under_rate = now_terms.under_rate, over_policy = now_terms.over_policy,
           over_rate = now_terms.over_rate, net_over_under = now_terms.net_over_under, salary = now_terms.salary
     where p.id = p_user_id and p.org_id = org;
  end if;
end $$;
revoke all on function public.set_pay_terms_v2(uuid, date, text, numeric, numeric, integer, text, numeric, text,
                                               numeric, boolean, numeric, text, integer, date, text) from public;
grant execute on function public.set_pay_terms_v2(uuid, date, text, numeric, numeric, integer, text, numeric, text,
                                                  numeric, boolean, numeric, text, integer, date, text)
  to authenticated;
