-- The guards of pay and contact columns, each one query: they run once for every row a list of
-- people reads, and calling the membership helpers in turn cost most of that read. Same answers.
create or replace function public.can_see_pay_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles p
                 join public.org_memberships m on m.org_id = p.org_id and m.user_id = auth.uid() and m.active
                 where p.id = p_member and m.role = 'admin')
$$;

create or replace function public.can_see_contact_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles p
                 join public.org_memberships m on m.org_id = p.org_id and m.user_id = auth.uid() and m.active
                 where p.id = p_member and m.role = 'admin')
$$;

-- How a worker is paid (not how much): also the managers of the organisation the caller works in.
create or replace function public.can_see_pay_shape_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles p
                 join public.org_memberships m on m.org_id = p.org_id and m.user_id = auth.uid() and m.active
                 where p.id = p_member
                   and (m.role = 'admin'
                        or (m.role = 'manager' and p.role = 'worker' and p.org_id = public.current_org_id())))
$$;
