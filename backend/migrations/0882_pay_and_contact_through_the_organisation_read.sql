-- A member's pay and contact are read through the organisation the caller works in: its active
-- admins see them for its members, those whose profile sits there and those added from another
-- organisation alike; its managers see how its workers are paid. The guards asked about the
-- organisation of the member's profile instead, so a member added from elsewhere kept her pay and
-- contact from this organisation's admins, and an admin of her own organisation read them through any
-- other. The guards are still one query each, as they run for every row a list of people reads;
-- contact asks the pay guard.

create or replace function public.can_see_pay_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles me
                 join public.org_memberships m on m.org_id = me.org_id and m.user_id = me.id and m.active
                 where me.id = auth.uid() and me.active and me.removed_at is null and m.role = 'admin'
                   and (exists (select 1 from public.profiles p where p.id = p_member and p.org_id = me.org_id)
                        or exists (select 1 from public.org_memberships theirs
                                   where theirs.org_id = me.org_id and theirs.user_id = p_member and theirs.active)))
$$;

-- Contact is seen by those who see pay.
create or replace function public.can_see_contact_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select public.can_see_pay_of(p_member)
$$;

-- The member's role here: that of her active membership, else that of her profile when it sits here.
create or replace function public.can_see_pay_shape_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles me
                 join public.org_memberships m on m.org_id = me.org_id and m.user_id = me.id and m.active
                 left join public.org_memberships theirs
                   on theirs.org_id = me.org_id and theirs.user_id = p_member and theirs.active
                 left join public.profiles p on p.id = p_member and p.org_id = me.org_id
                 where me.id = auth.uid() and me.active and me.removed_at is null
                   and (theirs.user_id is not null or p.id is not null)
                   and (m.role = 'admin' or m.role = 'manager' and coalesce(theirs.role, p.role) = 'worker'))
$$;
