-- An admin of several organisations brings a member of one into another. The member's profile
-- stays in the organisation they work in; this one's membership carries their role and work here,
-- so the team list, the profile reads and the office's writes take active members of this
-- organisation whose profile sits elsewhere as well.

-- The organisation the actor works in when they are an active admin of it, else null.
create or replace function pobi_meta.admin_org_of(p_actor uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select p.org_id from public.profiles p
  join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.id and m.active and m.role = 'admin'
  where p.id = p_actor and p.active and p.removed_at is null
$$;
revoke all on function pobi_meta.admin_org_of(uuid) from public;

-- Active members of the actor's other organisations in which the actor is an active admin.
create or replace function pobi_meta.people_of_my_other_orgs(p_actor uuid, p_here uuid)
returns table (id uuid, username text, full_name text)
language sql stable security definer set search_path = public, pg_temp as $$
  select distinct p.id, p.username, p.full_name
  from public.org_memberships mine
  join public.org_memberships theirs on theirs.org_id = mine.org_id and theirs.active
  join public.profiles p on p.id = theirs.user_id and p.removed_at is null
  join auth.users u on u.id = p.id and u.deleted_at is null
  where mine.user_id = p_actor and mine.active and mine.role = 'admin' and mine.org_id <> p_here
    and theirs.user_id <> p_actor
$$;
revoke all on function pobi_meta.people_of_my_other_orgs(uuid, uuid) from public;

-- Whom the actor may add to the organisation they run: not yet active members of it, by name.
create or replace function pobi_meta.attachable_people(p_actor uuid)
returns table (id uuid, username text, full_name text)
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.admin_org_of(p_actor);
begin
  if org is null then
    raise exception 'Only an admin can do that.' using errcode = '42501';
  end if;
  return query
  select o.id, o.username, o.full_name from pobi_meta.people_of_my_other_orgs(p_actor, org) o
  where not exists (select 1 from public.org_memberships m where m.org_id = org and m.user_id = o.id and m.active)
  order by lower(coalesce(nullif(btrim(o.full_name), ''), o.username, '')), o.id;
end $$;
revoke all on function pobi_meta.attachable_people(uuid) from public;

-- Adds the member to the actor's organisation in the role and work given, or brings a former
-- membership back with them. Giving a role below admin to a former owner follows the owners' rule.
create or replace function pobi_meta.attach_member(p_actor uuid, p_member uuid, p_role text,
                                                   p_is_housekeeper boolean, p_is_handyman boolean)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.admin_org_of(p_actor);
  wanted text := coalesce(p_role, '');
  housekeeper boolean := coalesce(p_is_housekeeper, false) and coalesce(p_role, '') <> 'admin';
  handyman boolean := coalesce(p_is_handyman, false) and coalesce(p_role, '') <> 'admin';
  m public.org_memberships;
begin
  if org is null then
    raise exception 'Only an admin can do that.' using errcode = '42501';
  end if;
  if wanted not in ('admin', 'manager', 'worker') then
    raise exception 'Choose worker, manager or admin.' using errcode = '22023';
  end if;
  if not exists (select 1 from pobi_meta.people_of_my_other_orgs(p_actor, org) o where o.id = p_member) then
    raise exception 'That person is not in one of the organisations you run.' using errcode = '42501';
  end if;
  select * into m from public.org_memberships where org_id = org and user_id = p_member for update;
  if m.active then
    raise exception 'They are already in this organisation.' using errcode = '23505';
  end if;
  if m.id is not null and wanted <> 'admin' and not pobi_meta.may_unseat(org, p_actor, p_member) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
  if m.id is null then
    insert into public.org_memberships (org_id, user_id, role, is_housekeeper, is_handyman)
    values (org, p_member, wanted, housekeeper, handyman);
  else
    update public.org_memberships set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman,
                                      active = true
    where id = m.id;
  end if;
  if wanted <> 'admin' then
    delete from public.org_owners where org_id = org and user_id = p_member;
  end if;
  -- A member paused here while their profile stayed here works here again.
  update public.profiles
  set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman, active = true, removed_at = null,
      is_owner = exists (select 1 from public.org_owners o where o.org_id = org and o.user_id = p_member)
  where id = p_member and org_id = org;
end $$;
revoke all on function pobi_meta.attach_member(uuid, uuid, text, boolean, boolean) from public;
grant execute on function pobi_meta.admin_org_of(uuid), pobi_meta.people_of_my_other_orgs(uuid, uuid),
  pobi_meta.attachable_people(uuid), pobi_meta.attach_member(uuid, uuid, text, boolean, boolean) to service_role;

-- The caller's organisation's active members whose profile sits in another one, with their role,
-- work and ownership here. Asked once per statement by the reads below; it reads past the row rules
-- so those reads do not ask them again for every membership.
create or replace function pobi_meta.members_working_elsewhere()
returns table (user_id uuid, org_id uuid, role text, is_housekeeper boolean, is_handyman boolean, is_owner boolean)
language sql stable security definer rows 5 set search_path = public, pg_temp as $$
  select m.user_id, m.org_id, m.role, m.is_housekeeper, m.is_handyman,
         exists (select 1 from public.org_owners o where o.org_id = m.org_id and o.user_id = m.user_id)
  from public.org_memberships m
  join public.profiles p on p.id = m.user_id and p.org_id <> m.org_id
  where m.org_id = (select public.current_org_id()) and m.active
$$;
revoke all on function pobi_meta.members_working_elsewhere() from public;
grant execute on function pobi_meta.members_working_elsewhere() to authenticated;

-- Their profiles are read too. The caller's organisation is asked once per statement, not per row.
drop policy if exists profiles_read on public.profiles;
create policy profiles_read on public.profiles for select to authenticated
  using (id = (select auth.uid())
         or org_id = (select public.current_org_id())
         or id in (select e.user_id from pobi_meta.members_working_elsewhere() e));

-- The organisation's members: every profile whose current organisation is the caller's, and the
-- active members working elsewhere, with this organisation's role, work and ownership.
create or replace view public.org_people with (security_invoker = true) as
  select p.* from public.profiles p where p.org_id = (select public.current_org_id())
  union all
  select p.id, e.org_id, p.full_name, p.username, p.contact_email, e.role, e.is_housekeeper, e.is_handyman,
         e.is_owner, p.title, p.removed_at, p.other_orgs, p.timezone, p.language, p.active,
         p.hourly_rate, p.pay_basis, p.pay_cycle_type, p.pay_cycle_n, p.pay_cycle_anchor, p.day_rate,
         p.day_standard_minutes, p.under_policy, p.under_rate, p.over_policy, p.over_rate, p.net_over_under,
         p.salary, p.avatar_url, p.member_since, p.last_seen_at, p.session_count, p.app_build, p.app_patch,
         p.app_platform, p.app_opened_at, p.birthday_md, p.presence_mode, p.status_emoji, p.status_text,
         p.status_clear_at, p.notifications_paused_until, p.push_enabled, p.push_muted_categories, p.created_at,
         p.updated_at
  from pobi_meta.members_working_elsewhere() e
  join public.profiles p on p.id = e.user_id;
grant select on public.org_people to authenticated;

-- Whether the member's profile takes the organisation's writes: it sits there, or its owner is an
-- active member of it while working elsewhere.
create or replace function pobi_meta.profile_answers_to(p_org uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.profiles p where p.id = p_user and p.org_id = p_org)
      or exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = p_user and m.active)
$$;
revoke all on function pobi_meta.profile_answers_to(uuid, uuid) from public;

-- As before (0380); the zone, which the member has wherever they work, is also saved for a member
-- working elsewhere. Role and work of the profile stay those of the organisation it sits in.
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
  if p_timezone is not null and m.active then
    update public.profiles set timezone = p_timezone where id = p_user_id and org_id <> org;
  end if;
  -- An admin who is no longer one stops being an owner.
  if wanted <> 'admin' then
    delete from public.org_owners where org_id = org and user_id = p_user_id;
    update public.profiles set is_owner = false where id = p_user_id and org_id = org;
  end if;
end $$;
revoke all on function public.admin_update_member(uuid, text, boolean, boolean, text) from public;
grant execute on function public.admin_update_member(uuid, text, boolean, boolean, text) to authenticated;

-- As before (0170), for a member working elsewhere too.
create or replace function public.set_member_title(p_user uuid, p_title text) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := public.current_org_id();
  clean text := nullif(btrim(coalesce(p_title, '')), '');
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if p_user <> auth.uid() and not public.is_org_admin(org) then
    raise exception 'Only an admin can change someone else''s title.' using errcode = '42501';
  end if;
  perform pobi_meta.member_here(org, p_user);
  if length(clean) > 60 then
    raise exception 'At most 60 characters.' using errcode = '22023';
  end if;
  update public.profiles set title = clean where id = p_user and pobi_meta.profile_answers_to(org, p_user);
end $$;
revoke all on function public.set_member_title(uuid, text) from public;
grant execute on function public.set_member_title(uuid, text) to authenticated;
