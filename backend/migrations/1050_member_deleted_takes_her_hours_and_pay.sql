-- An admin's removal of a member for good takes her hours and pay in the organisation with her: her
-- clocked shifts with their breaks, routes and change requests, her planned shifts, the history of
-- their changes, her pay terms and their history, her own per-flat prices, her bonuses and
-- deductions, her approved periods with their history and her payments. What anyone else did or is
-- paid here, and everything of hers in another organisation, stays as it is. The gateway calls this
-- in the transaction that closes her account, after her memberships went inactive, so none of these
-- deletions tells her anything.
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
  delete from public.shifts where org_id = p_org and worker_id = p_user;
  delete from public.shift_audit where org_id = p_org and worker_id = p_user;
  delete from public.planned_shifts where org_id = p_org and worker_id = p_user;
  -- The terms in force that her profile shows, where it shows them for this organisation.
  update public.profiles
     set hourly_rate = null, pay_basis = 'hourly', pay_cycle_type = null, pay_cycle_n = null, pay_cycle_anchor = null,
         day_rate = null, day_standard_minutes = null, under_policy = 'ignore', under_rate = null,
         over_policy = 'ignore', over_rate = null, net_over_under = false, salary = null
   where id = p_user and org_id = p_org;
end $$;
revoke all on function pobi_meta.forget_member_work(uuid, uuid) from public;
grant execute on function pobi_meta.forget_member_work(uuid, uuid) to service_role;
