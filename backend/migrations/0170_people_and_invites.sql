-- Member administration: invite codes made and cancelled by the office, role and work changes,
-- titles, removal from an organisation, the members who sign in by username alone, and each
-- housekeeper's own per-flat prices. Every procedure checks the caller itself; the client only
-- names the member and the values.

-- Private contact details follow pay: the member themself and the organisation's admins.
create or replace function public.can_see_contact_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles p where p.id = p_member and public.is_org_admin(p.org_id))
$$;
revoke all on function public.can_see_contact_of(uuid) from public;
grant execute on function public.can_see_contact_of(uuid) to anon, authenticated, service_role;

insert into pobi_meta.column_guards (table_name, column_name, guard_function, key_column)
values ('profiles', 'contact_email', 'can_see_contact_of', 'id'),
       ('org_people', 'contact_email', 'can_see_contact_of', 'id')
on conflict do nothing;

-- How many other organisations a member is active in, besides the one their profile stands in.
create or replace function pobi_meta.count_other_orgs(p_user uuid) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  update public.profiles p
  set other_orgs = (select count(*) from public.org_memberships m
                    where m.user_id = p.id and m.active and m.org_id <> p.org_id)
  where p.id = p_user
$$;
revoke all on function pobi_meta.count_other_orgs(uuid) from public;

create or replace function pobi_meta.memberships_counted() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if tg_op in ('INSERT', 'UPDATE') then
    perform pobi_meta.count_other_orgs(new.user_id);
  end if;
  if tg_op in ('DELETE', 'UPDATE') then
    perform pobi_meta.count_other_orgs(old.user_id);
  end if;
  return null;
end $$;
drop trigger if exists org_memberships_counted on public.org_memberships;
create trigger org_memberships_counted after insert or update of active, org_id, user_id or delete
  on public.org_memberships for each row execute function pobi_meta.memberships_counted();

create or replace function pobi_meta.profile_org_counted() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform pobi_meta.count_other_orgs(new.id);
  return null;
end $$;
drop trigger if exists profiles_org_counted on public.profiles;
create trigger profiles_org_counted after insert or update of org_id on public.profiles
  for each row execute function pobi_meta.profile_org_counted();

update public.profiles p
set other_orgs = (select count(*) from public.org_memberships m
                  where m.user_id = p.id and m.active and m.org_id <> p.org_id);

-- The caller's current organisation when they may run it (admin or manager); refuses otherwise.
create or replace function pobi_meta.office_org() returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not public.has_admin_access(org) then
    raise exception 'Only an admin or a manager can do that.' using errcode = '42501';
  end if;
  return org;
end $$;
revoke all on function pobi_meta.office_org() from public;

-- A new invite of the caller's organisation. Codes are eight capitals and digits without the
-- look-alikes 0, O, 1 and I; an admin invite is for one person and lasts 48 hours, others a week.
create or replace function public.create_invite(p_role text, p_is_housekeeper boolean, p_is_handyman boolean,
                                                p_note text default null, p_max_uses integer default 1)
returns table (id uuid, code text, expires_at timestamptz)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.office_org();
  wanted text := coalesce(p_role, '');
  letters constant text := 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
  made text;
  tries integer := 0;
  uses_allowed integer := coalesce(p_max_uses, 1);
  lasts interval := interval '7 days';
begin
  if wanted not in ('admin', 'manager', 'worker') then
    raise exception 'Choose worker, manager or admin.' using errcode = '22023';
  end if;
  if wanted = 'admin' and not public.is_org_admin(org) then
    raise exception 'Only an admin can invite an admin.' using errcode = '42501';
  end if;
  if uses_allowed < 1 or uses_allowed > 25 then
    raise exception 'An invite is for 1 to 25 people.' using errcode = '22023';
  end if;
  if length(btrim(coalesce(p_note, ''))) > 60 then
    raise exception 'The note is at most 60 characters.' using errcode = '22023';
  end if;
  if wanted = 'admin' then
    uses_allowed := 1;
    lasts := interval '48 hours';
  end if;
  loop
    made := '';
    for i in 1..8 loop
      made := made || substr(letters, 1 + (get_byte(gen_random_bytes(1), 0) % length(letters)), 1);
    end loop;
    exit when not exists (select 1 from public.org_invites i where i.code = made);
    tries := tries + 1;
    if tries > 20 then
      raise exception 'Could not make a new code.' using errcode = 'P0001';
    end if;
  end loop;
  return query
  insert into public.org_invites as i (org_id, code, role, is_housekeeper, is_handyman, note, max_uses, expires_at,
                                       created_by)
  values (org, made, wanted, wanted <> 'admin' and coalesce(p_is_housekeeper, false),
          wanted <> 'admin' and coalesce(p_is_handyman, false), btrim(p_note), uses_allowed, now() + lasts, auth.uid())
  returning i.id, i.code, i.expires_at;
end $$;
revoke all on function public.create_invite(text, boolean, boolean, text, integer) from public;
grant execute on function public.create_invite(text, boolean, boolean, text, integer) to authenticated;

-- Cancels an invite of the caller's organisation; an admin invite only by an admin.
create or replace function public.revoke_invite(p_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.office_org();
  inv public.org_invites;
begin
  select * into inv from public.org_invites i where i.id = p_id and i.org_id = org for update;
  if inv.id is null then
    raise exception 'That invite is not in this organisation.' using errcode = '42501';
  end if;
  if inv.role = 'admin' and not public.is_org_admin(org) then
    raise exception 'Only an admin can cancel an admin invite.' using errcode = '42501';
  end if;
  update public.org_invites set revoked_at = coalesce(revoked_at, now()) where public.org_invites.id = p_id;
end $$;
revoke all on function public.revoke_invite(uuid) from public;
grant execute on function public.revoke_invite(uuid) to authenticated;

-- The member's membership of the caller's organisation, or a refusal.
create or replace function pobi_meta.member_here(p_org uuid, p_user uuid) returns public.org_memberships
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  m public.org_memberships;
begin
  select * into m from public.org_memberships where org_id = p_org and user_id = p_user;
  if m.id is null then
    raise exception 'That person is not in this organisation.' using errcode = '42501';
  end if;
  return m;
end $$;
revoke all on function pobi_meta.member_here(uuid, uuid) from public;

-- Role, work and time zone of a member. Managers may change workers and managers, never make or
-- touch an admin; nobody changes their own access level here.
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

-- A member's title: their own, or anyone's for an admin of their organisation.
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
  update public.profiles set title = clean where id = p_user and org_id = org;
end $$;
revoke all on function public.set_member_title(uuid, text) from public;
grant execute on function public.set_member_title(uuid, text) to authenticated;

-- Takes a member out of the caller's organisation (admins only, never themself). Their history
-- stays; they lose access at once. When the organisation was the one they were working in, they
-- move to another of theirs, or stand removed when they have none.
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

-- Members of the caller's organisation whose only sign-in is a username.
create or replace function public.org_username_only() returns setof uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select p.id from public.profiles p join auth.users u on u.id = p.id
  where p.org_id = pobi_meta.office_org()
    and lower(coalesce(u.email, '')) like '%@' || public.username_domain()
    and coalesce(u.phone, '') = ''
$$;
revoke all on function public.org_username_only() from public;
grant execute on function public.org_username_only() to authenticated;

-- A housekeeper's own price for a finished flat of a type, instead of the organisation's.
create table public.housekeeper_type_rates (
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  type_option_id uuid not null references public.flat_options (id) on delete cascade,
  price numeric(12, 2) not null check (price >= 0),
  created_at timestamptz not null default now(),
  primary key (user_id, type_option_id)
);
create index housekeeper_type_rates_org_idx on public.housekeeper_type_rates (org_id);

-- A price row names a member and a flat type of the same organisation.
create or replace function pobi_meta.type_rate_fits(p_org uuid, p_user uuid, p_option uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = p_user)
     and exists (select 1 from public.flat_options o where o.id = p_option and o.org_id = p_org and o.kind = 'type')
$$;
revoke all on function pobi_meta.type_rate_fits(uuid, uuid, uuid) from public;
grant execute on function pobi_meta.type_rate_fits(uuid, uuid, uuid) to authenticated;

alter table public.housekeeper_type_rates enable row level security;
create policy housekeeper_type_rates_read on public.housekeeper_type_rates for select to authenticated
  using (org_id = public.current_org_id() and (user_id = auth.uid() or public.is_org_admin(org_id)));
create policy housekeeper_type_rates_write on public.housekeeper_type_rates for all to authenticated
  using (org_id = public.current_org_id() and public.is_org_admin(org_id))
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id)
              and pobi_meta.type_rate_fits(org_id, user_id, type_option_id));
grant select, insert, update, delete on public.housekeeper_type_rates to authenticated;
select pobi_meta.realtime_watch('public.housekeeper_type_rates');
