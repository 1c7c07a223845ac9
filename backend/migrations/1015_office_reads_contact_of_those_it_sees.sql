-- A member's contact is read by the office of the organisation the caller works in, as far as its
-- details reach: its active admins read every member's, its active managers those of its workers and
-- managers, never an admin's. The member's role is hers here: that of her active membership, else
-- that of her profile when it sits here. Contact asked the pay guard before, so a manager saw a worker's
-- details without her address; pay stays with the admins. Still one query, as it runs for every row a
-- list of people reads.
create or replace function public.can_see_contact_of(p_member uuid) returns boolean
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
                   and (m.role = 'admin' or m.role = 'manager' and coalesce(theirs.role, p.role) <> 'admin'))
$$;
