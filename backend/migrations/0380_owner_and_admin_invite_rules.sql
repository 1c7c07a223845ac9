-- Rules that held in the app but not in the database: admin invite codes reach admins only, an
-- owner's access is changed by owners only and the creator's by nobody, and one answer says who may
-- delete an organisation.

-- A manager who read an admin code could join a second account of theirs as admin.
drop policy if exists org_invites_read on public.org_invites;
create policy org_invites_read on public.org_invites for select to authenticated
  using (org_id = public.current_org_id() and public.has_admin_access(org_id)
         and (role <> 'admin' or public.is_org_admin(org_id)));

-- The same refusal whether or not the admin invite exists, so a manager cannot probe for one.
create or replace function public.revoke_invite(p_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.office_org();
  inv public.org_invites;
begin
  select * into inv from public.org_invites i where i.id = p_id and i.org_id = org for update;
  if inv.id is null or (inv.role = 'admin' and not public.is_org_admin(org)) then
    raise exception 'That invite is not in this organisation.' using errcode = '42501';
  end if;
  update public.org_invites set revoked_at = coalesce(revoked_at, now()) where public.org_invites.id = p_id;
end $$;
revoke all on function public.revoke_invite(uuid) from public;
grant execute on function public.revoke_invite(uuid) to authenticated;

-- Whether the caller may delete the organisation: an admin of it who created it, or an owner once
-- the creator's account is gone. Never null, so that a missing creator cannot turn a refusal into a
-- pass.
create or replace function pobi_meta.may_delete_org(p_org uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce((
    select auth.uid() is not null and public.is_org_admin(o.id)
       and case when o.created_by is null
                then exists (select 1 from public.org_owners w where w.org_id = o.id and w.user_id = auth.uid())
                else o.created_by = auth.uid() end
    from public.organizations o where o.id = p_org), false)
$$;
revoke all on function pobi_meta.may_delete_org(uuid) from public;

create or replace function public.can_delete_org()
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select pobi_meta.may_delete_org(public.current_org_id())
$$;
revoke all on function public.can_delete_org() from public;
grant execute on function public.can_delete_org() to authenticated;

create or replace function pobi_meta.org_to_delete(p_confirm_name text) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  org public.organizations;
begin
  select * into org from public.organizations where id = public.current_org_id();
  if not pobi_meta.may_delete_org(org.id) then
    raise exception 'Only the person who created this organisation can delete it.' using errcode = '42501';
  end if;
  if btrim(coalesce(p_confirm_name, '')) <> btrim(org.name) then
    raise exception 'The organisation name does not match.' using errcode = 'P0001',
      hint = 'name does not match';
  end if;
  return org.id;
end $$;
revoke all on function pobi_meta.org_to_delete(text) from public;

-- Whether the actor may take away a member's access (demote, remove, pause, delete): anyone's but
-- an owner's; an owner's only as another owner, and never the creator's, so an organisation keeps
-- an owner. Also asked by the gateway's member administration.
create or replace function pobi_meta.may_unseat(p_org uuid, p_actor uuid, p_member uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select not exists (select 1 from public.org_owners where org_id = p_org and user_id = p_member)
      or (exists (select 1 from public.org_owners where org_id = p_org and user_id = p_actor)
          and not exists (select 1 from public.organizations o where o.id = p_org and o.created_by = p_member))
$$;
revoke all on function pobi_meta.may_unseat(uuid, uuid, uuid) from public;
-- The gateway asks it as the service.
grant usage on schema pobi_meta to service_role;
grant execute on function pobi_meta.may_unseat(uuid, uuid, uuid) to service_role;

create or replace function pobi_meta.refuse_unless_may_unseat(p_org uuid, p_member uuid) returns void
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if not pobi_meta.may_unseat(p_org, auth.uid(), p_member) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
end $$;
revoke all on function pobi_meta.refuse_unless_may_unseat(uuid, uuid) from public;

-- Demoting an owner falls under the owners' rule; other changes stay as they were.
create or replace function public.admin_update_member(p_user_id uuid, p_role text, p_is_housekeeper boolean,
                                                      p_is_handyman boolean, p_timezone text default null)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.office_org();
  admin boolean := public.is_org_admin(org);
  m public.org_memberships := pobi_meta.member_here(org, p_user_id);
  wanted text := coalesce(p_role, '');
  housekeeper boolean := coalesce(p_is_housekeeper, false);
  handyman boolean := coalesce(p_is_handyman, false);
begin
  if wanted not in ('admin', 'manager', 'worker') then
    raise exception 'Choose worker, manager or admin.' using errcode = '22023';
  end if;
  if not admin and (wanted = 'admin' or m.role = 'admin') then
    raise exception 'Only an admin can edit an admin''s details.' using errcode = '42501';
  end if;
  if p_user_id = auth.uid() and wanted <> m.role then
    raise exception 'You can''t change your own access level.' using errcode = '42501';
  end if;
  if wanted <> 'admin' then
    perform pobi_meta.refuse_unless_may_unseat(org, p_user_id);
  end if;
  if p_timezone is not null and not exists (select 1 from pg_timezone_names where name = p_timezone) then
    raise exception 'Unknown time zone.' using errcode = '22023';
  end if;
  if wanted = 'admin' then
    housekeeper := false;
    handyman := false;
  end if;
  update public.org_memberships set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman
  where id = m.id;
  update public.profiles
  set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman,
      timezone = coalesce(p_timezone, timezone)
  where id = p_user_id and org_id = org;
  -- An admin who is no longer one stops being an owner.
  if wanted <> 'admin' then
    delete from public.org_owners where org_id = org and user_id = p_user_id;
    update public.profiles set is_owner = false where id = p_user_id and org_id = org;
  end if;
end $$;
revoke all on function public.admin_update_member(uuid, text, boolean, boolean, text) from public;
grant execute on function public.admin_update_member(uuid, text, boolean, boolean, text) to authenticated;

-- Removing an owner falls under the owners' rule.
create or replace function public.remove_member_from_org(p_user uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := public.current_org_id();
  m public.org_memberships;
  other public.org_memberships;
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org) then
    raise exception 'Only an admin can remove people.' using errcode = '42501';
  end if;
  if p_user = auth.uid() then
    raise exception 'You can''t remove yourself.' using errcode = '42501';
  end if;
  m := pobi_meta.member_here(org, p_user);
  perform pobi_meta.refuse_unless_may_unseat(org, p_user);
  update public.org_memberships set active = false where id = m.id;
  delete from public.org_owners where org_id = org and user_id = p_user;
  if exists (select 1 from public.profiles where id = p_user and org_id = org) then
    select * into other from public.org_memberships
    where user_id = p_user and active and org_id <> org order by created_at limit 1;
    if other.id is null then
      update public.profiles set active = false, removed_at = now(), is_owner = false where id = p_user;
    else
      update public.profiles
      set org_id = other.org_id, role = other.role, is_housekeeper = other.is_housekeeper,
          is_handyman = other.is_handyman, active = true, removed_at = null,
          is_owner = exists (select 1 from public.org_owners o where o.org_id = other.org_id and o.user_id = p_user)
      where id = p_user;
    end if;
  end if;
end $$;
revoke all on function public.remove_member_from_org(uuid) from public;
grant execute on function public.remove_member_from_org(uuid) to authenticated;
