-- An admin adds to their organisation only people they already work with in another one, as the
-- app's "add from your other organisations" offers. Anyone else joins through an invite.

-- Whether a user shares, with the caller, an organisation other than p_org. Definer rights: the
-- other organisation's memberships are not the caller's to read row by row.
create or replace function public.shares_another_org_with(p_user uuid, p_org uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1
    from public.org_memberships mine
    join public.org_memberships theirs on theirs.org_id = mine.org_id
    where mine.user_id = auth.uid() and mine.active and theirs.user_id = p_user and mine.org_id <> p_org)
$$;
revoke all on function public.shares_another_org_with(uuid, uuid) from public;
grant execute on function public.shares_another_org_with(uuid, uuid) to authenticated, service_role;

drop policy if exists org_memberships_admin_write on public.org_memberships;
create policy org_memberships_admin_write on public.org_memberships for insert to authenticated
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id)
              and public.shares_another_org_with(user_id, org_id));
