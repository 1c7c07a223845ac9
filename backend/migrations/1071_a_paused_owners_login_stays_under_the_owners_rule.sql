-- An owner whom her organisation has paused is still its owner: once back, whoever holds her login
-- holds her access there. Her login's owners' rule is asked in every organisation she owns, working
-- there or paused; an admin of another organisation took a paused owner's password.

-- As before (1070), the owners' rule asked wherever she is an owner.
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
  if exists (select 1 from public.org_owners elsewhere
             where elsewhere.user_id = p_member and elsewhere.org_id <> org
               and not pobi_meta.may_unseat(elsewhere.org_id, p_actor, p_member)) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
  return org;
end $$;
revoke all on function pobi_meta.sign_in_target(uuid, uuid) from public;
grant execute on function pobi_meta.sign_in_target(uuid, uuid) to service_role;
