-- A member's login is one for all her organisations, so the office of one changes it only as each
-- other organisation she works in would: the owners' rule is asked there too. An admin of another
-- organisation who is no owner there passed through the one she runs, and took her owner's login.
-- Closing the accounts of a deleted organisation's people likewise keeps one that another
-- organisation has only paused.

-- As before (1060), with the owners' rule of every other organisation she works in or owns.
create or replace function pobi_meta.sign_in_target(p_actor uuid, p_member uuid) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  org uuid;
  actor_role text;
  m public.org_memberships;
  u auth.users;
begin
  select p.org_id, om.role into org, actor_role
  from public.profiles p
  join public.org_memberships om on om.org_id = p.org_id and om.user_id = p.id and om.active
  where p.id = p_actor and p.active and p.removed_at is null and om.role in ('admin', 'manager');
  if org is null then
    raise exception 'Only an admin or a manager can do that.' using errcode = '42501';
  end if;
  select * into m from public.org_memberships where org_id = org and user_id = p_member;
  select * into u from auth.users where id = p_member and deleted_at is null;
  if m.id is null or u.id is null or not pobi_meta.person_of(org, p_member) then
    raise exception 'That person is not in this organisation.' using errcode = 'P0002';
  end if;
  if p_member = p_actor then
    raise exception 'You can''t do that to your own account here.' using errcode = '42501';
  end if;
  if actor_role <> 'admin' and m.role = 'admin' then
    raise exception 'Only an admin can edit an admin''s details.' using errcode = '42501';
  end if;
  if not pobi_meta.may_unseat(org, p_actor, p_member) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
  if coalesce(u.phone, '') <> ''
     or (u.email is not null and lower(u.email) not like '%@' || public.username_domain()) then
    raise exception 'not_your_account' using errcode = '42501';
  end if;
  if exists (select 1 from public.org_memberships elsewhere
             where elsewhere.user_id = p_member and elsewhere.org_id <> org and elsewhere.active
               and not exists (select 1 from public.org_memberships mine
                               where mine.user_id = p_actor and mine.org_id = elsewhere.org_id
                                 and mine.active and mine.role = 'admin')) then
    raise exception 'They also work in another organisation, so only they can change how they sign in.'
      using errcode = '42501';
  end if;
  -- Paused where she owns it, she is still its owner, and back there whoever holds her login holds
  -- her access.
  if exists (select 1 from public.org_owners elsewhere
             where elsewhere.user_id = p_member and elsewhere.org_id <> org
               and not pobi_meta.may_unseat(elsewhere.org_id, p_actor, p_member)) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
  return org;
end $$;
revoke all on function pobi_meta.sign_in_target(uuid, uuid) from public;
grant execute on function pobi_meta.sign_in_target(uuid, uuid) to service_role;

-- Whether the member is one of the people of an organisation other than p_org: working there, or
-- paused there as its office reads her. Such a login is not p_org's alone to close.
create or replace function pobi_meta.kept_elsewhere(p_org uuid, p_member uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.org_memberships o
                 where o.user_id = p_member and o.org_id <> p_org
                   and (o.active or pobi_meta.person_of(o.org_id, o.user_id)))
$$;
revoke all on function pobi_meta.kept_elsewhere(uuid, uuid) from public;
grant execute on function pobi_meta.kept_elsewhere(uuid, uuid) to service_role;

-- As before (1020), the accounts closed with the organisation being those kept nowhere else.
create or replace function public.delete_my_org(p_confirm_name text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.org_to_delete(p_confirm_name);
  t regclass;
  rel text;
  m record;
  other_org public.org_memberships;
begin
  for t in select * from pobi_meta.org_tables() loop
    select format('%I.%I', n.nspname, c.relname) into rel
      from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.oid = t;
    continue when rel is null;
    begin
      execute format('delete from %s where org_id = $1', rel) using org;
    exception when undefined_table then
      null;
    end;
  end loop;
  delete from storage.objects where (storage.foldername(name))[1] = org::text;

  -- Members standing in this organisation move to their oldest other one; the others lose their
  -- profile. Accounts made for staff by username go with it when nothing else holds them.
  for m in select p.id from public.profiles p where p.org_id = org loop
    select * into other_org from public.org_memberships
    where user_id = m.id and org_id <> org and active order by created_at limit 1;
    if other_org.id is not null then
      update public.profiles
         set org_id = other_org.org_id, role = other_org.role, is_housekeeper = other_org.is_housekeeper,
             is_handyman = other_org.is_handyman,
             is_owner = exists (select 1 from public.org_owners where org_id = other_org.org_id and user_id = m.id)
       where id = m.id;
    end if;
  end loop;
  delete from auth.users u
   where u.id in (select user_id from public.org_memberships where org_id = org)
     and lower(u.email) like '%@' || public.username_domain()
     and not pobi_meta.kept_elsewhere(org, u.id);
  delete from public.organizations where id = org;
end $$;
revoke all on function public.delete_my_org(text) from public;
grant execute on function public.delete_my_org(text) to authenticated;
