-- A person becomes a member of an organisation only as the account function's attach or an invite she
-- takes brings her in, and only the office of an organisation she belongs to acts on her account.
-- A table insert added anyone who merely shared another organisation with the caller, paused or
-- removed there, whatever the caller's own role there; a table update brought a former member back,
-- past the owners' rule; and an admin could then close her account for good, or set her password,
-- also once she had left.

-- Whether the caller may bring the member into the organisation, as attach asks: the caller is an
-- active admin of it, working there, and an active admin of another organisation in which the member
-- is an active member with a live account.
create or replace function pobi_meta.may_attach(p_member uuid, p_org uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select p_org is not null and p_org = pobi_meta.admin_org_of(auth.uid())
     and exists (select 1 from pobi_meta.people_of_my_other_orgs(auth.uid(), p_org) o where o.id = p_member)
$$;
revoke all on function pobi_meta.may_attach(uuid, uuid) from public;
grant execute on function pobi_meta.may_attach(uuid, uuid) to authenticated;

drop policy if exists org_memberships_admin_write on public.org_memberships;
create policy org_memberships_admin_write on public.org_memberships for insert to authenticated
  with check (pobi_meta.may_attach(user_id, org_id));
drop function if exists public.shares_another_org_with(uuid, uuid);

-- Role, work and access change through the procedures and the account function, which keep the
-- owners' rule and the profile in step; a membership comes back through attach or an invite.
drop policy if exists org_memberships_admin_update on public.org_memberships;

-- Whether the member is one of the organisation's people its office acts on: active in it, or paused
-- in it where her profile sits. Someone who left it, or works elsewhere and is paused here, is not.
create or replace function pobi_meta.person_of(p_org uuid, p_member uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.org_memberships m
    where m.org_id = p_org and m.user_id = p_member
      and (m.active or exists (select 1 from public.profiles p
                               where p.id = m.user_id and p.org_id = m.org_id and p.removed_at is null)))
$$;
revoke all on function pobi_meta.person_of(uuid, uuid) from public;
grant execute on function pobi_meta.person_of(uuid, uuid) to service_role;

-- As before (0440), for the organisation's people only.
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
  return org;
end $$;
revoke all on function pobi_meta.sign_in_target(uuid, uuid) from public;
grant execute on function pobi_meta.sign_in_target(uuid, uuid) to service_role;
