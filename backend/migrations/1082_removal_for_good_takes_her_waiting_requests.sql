-- A member removed for good kept her requests still waiting for the office: her time off could be
-- approved after she had gone, and the week board then counted her among the people off. They now go
-- with her, told to nobody; what the office decided stays.

-- As before (1065), with what of hers still waits.
create or replace function pobi_meta.forget_member_work(p_org uuid, p_user uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if p_org is null or p_user is null then
    raise exception 'An organisation and a member are needed.' using errcode = '22023';
  end if;
  delete from public.pay_settlements where org_id = p_org and worker_id = p_user;
  -- Her approved periods before her bonuses and deductions: while a period stands, its days are locked.
  delete from public.pay_periods where org_id = p_org and worker_id = p_user;
  delete from public.pay_deductions where org_id = p_org and worker_id = p_user;
  delete from public.pay_terms where org_id = p_org and worker_id = p_user;
  -- After the terms: their deletion writes history lines of its own.
  delete from public.pay_terms_audit where org_id = p_org and worker_id = p_user;
  delete from public.housekeeper_type_rates where org_id = p_org and user_id = p_user;
  delete from public.work_pauses w using public.shifts s
   where w.shift_id = s.id and s.org_id = p_org and s.worker_id = p_user;
  insert into public.shift_audit (org_id, shift_id, worker_id, action, changed_by, by_office, fields, old)
  select s.org_id, s.id, s.worker_id, 'delete', auth.uid(), true, pobi_meta.shift_changed_fields(to_jsonb(s), null),
         to_jsonb(s)
    from public.shifts s
   where s.org_id = p_org and s.worker_id = p_user;
  delete from public.shifts where org_id = p_org and worker_id = p_user;
  -- After the shifts: the rows their removal wrote go too.
  delete from public.shift_audit where org_id = p_org and worker_id = p_user;
  -- What of hers still waits for the office's decision goes with her, told to nobody: her time off, and
  -- the swaps offered to her (those she asked for go with her plans). What was decided stays.
  perform set_config('pobi.forgetting_member', p_user::text, true);
  delete from public.worker_unavailability where org_id = p_org and worker_id = p_user and status = 'requested';
  delete from public.shift_swap_requests where org_id = p_org and to_worker = p_user and status = 'requested';
  perform set_config('pobi.forgetting_member', '', true);
  delete from public.planned_shifts where org_id = p_org and worker_id = p_user;
  -- The terms in force that her profile shows, where it shows them for this organisation.
  update public.profiles
     set hourly_rate = null, pay_basis = 'hourly', pay_cycle_type = null, pay_cycle_n = null, pay_cycle_anchor = null,
         day_rate = null, day_standard_minutes = null, under_policy = 'ignore', under_rate = null,
         over_policy = 'ignore', over_rate = null, net_over_under = false, salary = null
   where id = p_user and org_id = p_org;
end $$;

-- As before (0652), and not for the requests of a member removed for good, which nobody withdrew.
create or replace function pobi_meta.notif_time_off_withdrawn() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  if old.status = 'declined' or old.ends_at <= now()
     or current_setting('pobi.forgetting_member', true) = old.worker_id::text then
    return null;
  end if;
  for who in select pobi_meta.notif_office(old.org_id) loop
    perform pobi_meta.notify(old.org_id, who, 'time_off_cancelled',
      jsonb_build_object('kind', old.kind, 'starts_at', old.starts_at, 'ends_at', old.ends_at, 'weekday', old.weekday,
                         'until', old.until, 'worker_name', pobi_meta.notif_name(old.worker_id)),
      'notifTimeOffCancelledTitle', '{}', pobi_meta.notif_name(old.worker_id));
  end loop;
  return null;
end $$;
