-- A membership paused by the office, or by the member herself, is told apart from one that ended: she
-- was removed from the organisation, or her account was closed. Both left the same inactive row, so
-- the office's reach was guessed from where her profile sits: a member added from another organisation
-- and paused here dropped out of the team list and could not be brought back, while one who was removed
-- stayed out as she should. Now the membership says it.

alter table public.org_memberships add column if not exists ended_at timestamptz;

-- Rows from before: an inactive membership counts as paused only where the guess held, in the
-- organisation her profile sits in, with her profile and her account still there.
update public.org_memberships m set ended_at = now()
 where not m.active and m.ended_at is null
   and not exists (select 1 from public.profiles p join auth.users u on u.id = p.id and u.deleted_at is null
                   where p.id = m.user_id and p.org_id = m.org_id and p.removed_at is null);

-- A membership that works again (attach, an invite, a reactivation) has not ended.
create or replace function pobi_meta.membership_working_has_not_ended() returns trigger
language plpgsql as $$
begin
  if new.active then
    new.ended_at := null;
  end if;
  return new;
end $$;
drop trigger if exists org_memberships_working_not_ended on public.org_memberships;
create trigger org_memberships_working_not_ended before insert or update on public.org_memberships
  for each row execute function pobi_meta.membership_working_has_not_ended();

-- The office acts on the organisation's people: active in it, or paused in it.
create or replace function pobi_meta.person_of(p_org uuid, p_member uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.org_memberships m
                 where m.org_id = p_org and m.user_id = p_member and (m.active or m.ended_at is null))
$$;

-- As before (0380); the membership ends.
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
  update public.org_memberships set active = false, ended_at = coalesce(ended_at, now()) where id = m.id;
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

-- The caller's organisation's members whose profile sits in another one, paused here or working, with
-- their role, work, ownership and state here, and how many other organisations they still belong to
-- (the one their profile sits in among them), which decides whether the office removes them from this
-- one or for good.
create or replace function pobi_meta.members_here_from_elsewhere()
returns table (user_id uuid, org_id uuid, role text, is_housekeeper boolean, is_handyman boolean, is_owner boolean,
               active boolean, other_orgs integer)
language sql stable security definer rows 5 set search_path = public, pg_temp as $$
  select m.user_id, m.org_id, m.role, m.is_housekeeper, m.is_handyman,
         exists (select 1 from public.org_owners o where o.org_id = m.org_id and o.user_id = m.user_id),
         m.active,
         (select count(*) from public.org_memberships o
           where o.user_id = m.user_id and o.org_id <> m.org_id and (o.active or o.ended_at is null))::integer
  from public.org_memberships m
  join public.profiles p on p.id = m.user_id and p.org_id <> m.org_id
  where m.org_id = (select public.current_org_id()) and (m.active or m.ended_at is null)
$$;
revoke all on function pobi_meta.members_here_from_elsewhere() from public;
grant execute on function pobi_meta.members_here_from_elsewhere() to authenticated;

-- Their profiles are read as those of members whose profile sits here, paused ones included.
create or replace function pobi_meta.members_working_elsewhere()
returns table (user_id uuid, org_id uuid, role text, is_housekeeper boolean, is_handyman boolean, is_owner boolean)
language sql stable security definer rows 5 set search_path = public, pg_temp as $$
  select e.user_id, e.org_id, e.role, e.is_housekeeper, e.is_handyman, e.is_owner
  from pobi_meta.members_here_from_elsewhere() e
$$;

-- As before (0852), with a paused member listed as inactive here.
create or replace view public.org_people with (security_invoker = true) as
  select p.* from public.profiles p where p.org_id = (select public.current_org_id())
  union all
  select p.id, e.org_id, p.full_name, p.username, p.contact_email, e.role, e.is_housekeeper, e.is_handyman,
         e.is_owner, p.title, p.removed_at, e.other_orgs, p.timezone, p.language, p.active and e.active,
         p.hourly_rate, p.pay_basis, p.pay_cycle_type, p.pay_cycle_n, p.pay_cycle_anchor, p.day_rate,
         p.day_standard_minutes, p.under_policy, p.under_rate, p.over_policy, p.over_rate, p.net_over_under,
         p.salary, p.avatar_url, p.member_since, p.last_seen_at, p.session_count, p.app_build, p.app_patch,
         p.app_platform, p.app_opened_at, p.birthday_md, p.presence_mode, p.status_emoji, p.status_text,
         p.status_clear_at, p.notifications_paused_until, p.push_enabled, p.push_muted_categories, p.created_at,
         p.updated_at
  from pobi_meta.members_here_from_elsewhere() e
  join public.profiles p on p.id = e.user_id;
grant select on public.org_people to authenticated;
