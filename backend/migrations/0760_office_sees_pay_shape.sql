-- How a worker is paid and in which rhythm, without any sum: managers see it for the workers of the
-- organisation they work in, so their overview counts flats and days and finds the periods still to
-- approve. Rates, salaries and the short- and long-day rules stay the worker's and the admins'.
create or replace function public.can_see_pay_shape_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select public.can_see_pay_of(p_member)
      or exists (select 1 from public.profiles p
                 where p.id = p_member and p.role = 'worker' and p.org_id = public.current_org_id()
                   and public.has_admin_access(p.org_id))
$$;
revoke all on function public.can_see_pay_shape_of(uuid) from public;
grant execute on function public.can_see_pay_shape_of(uuid) to anon, authenticated, service_role;

update pobi_meta.column_guards set guard_function = 'can_see_pay_shape_of'
where guard_function = 'can_see_pay_of' and key_column = 'id'
  and column_name in ('pay_basis', 'pay_cycle_type', 'pay_cycle_n', 'pay_cycle_anchor');
