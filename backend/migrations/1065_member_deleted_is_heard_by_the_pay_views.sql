-- The office's open pay views follow an office's change of a shift through the history row the change
-- leaves: the live feed reloads them on a change of shift_audit, not on one of shifts (a punch writes
-- shifts all day). An admin's removal of a member for good took her shifts without such rows, so the
-- office's other sessions went on counting a worker whose shifts the office had never edited. Her
-- shifts now go as the office's removal of a shift goes, each with its history row, and those rows go
-- with the rest of her history in the same transaction: nothing of hers stays, and their deletion is
-- what the sessions hear. Her memberships are inactive by then, so the rows tell her nothing.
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
