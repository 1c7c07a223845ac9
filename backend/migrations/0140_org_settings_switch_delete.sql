-- Organisations: who may write the settings row and which columns only an owner may change, moving
-- a member between their organisations, adding and removing owners, whether the caller may start
-- another organisation, and deleting an organisation in steps the app can always finish.

-- Settings: admins write the row of their current organisation; the map visibility of managers is
-- an owner's call. A save carries only the columns the member changed, so two admins editing
-- different settings both keep theirs.
drop policy if exists org_settings_update on public.org_settings;
create policy org_settings_update on public.org_settings for update to authenticated
  using (org_id = public.current_org_id() and public.has_admin_access(org_id))
  with check (org_id = public.current_org_id());
grant update (timezone, week_start, progress_start_mode, ping_interval_minutes, ping_retention_days,
              housekeeping_retention_days, long_shift_warn_hours, clock_in_needs_plan, clock_in_early_minutes,
              tasks_auto_archive, managers_see_managers_on_map, currency)
  on public.org_settings to authenticated;

create or replace function public.guard_org_settings_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if current_user in ('anon', 'authenticated') then
    -- Checked first so a manager touching it hears the same answer as a non-owner admin.
    if new.managers_see_managers_on_map is distinct from old.managers_see_managers_on_map
       and not public.is_org_owner(old.org_id)
    then
      raise exception 'Only an Owner can change that.' using errcode = 'OW010';
    end if;
    if not public.is_org_admin(old.org_id) then
      raise exception 'Only an admin can change the organisation''s settings.' using errcode = '42501';
    end if;
  end if;
  if new.org_id <> old.org_id then
    raise exception 'A settings row stays with its organisation.' using errcode = '42501';
  end if;
  -- Values are checked only when they change, so an odd old value never blocks another edit.
  if new.timezone is distinct from old.timezone
     and not exists (select 1 from pg_timezone_names where name = new.timezone) then
    raise exception 'Unknown time zone.' using errcode = '22023';
  end if;
  if new.long_shift_warn_hours is distinct from old.long_shift_warn_hours
     and new.long_shift_warn_hours not between 4 and 24 then
    raise exception 'Between 4 and 24 hours' using errcode = '22023';
  end if;
  if new.clock_in_early_minutes is distinct from old.clock_in_early_minutes
     and new.clock_in_early_minutes not between 0 and 180 then
    raise exception 'Between 0 and 180 minutes' using errcode = '22023';
  end if;
  if new.progress_start_mode is distinct from old.progress_start_mode
     and new.progress_start_mode not in ('manual_start', 'auto_on_open', 'auto_on_first_tick') then
    raise exception 'Unknown start mode.' using errcode = '22023';
  end if;
  new.updated_at := now();
  return new;
end $$;
drop trigger if exists org_settings_guard on public.org_settings;
create trigger org_settings_guard before update on public.org_settings
  for each row execute function public.guard_org_settings_update();

-- Moving the caller to another organisation they are an active member of.
create or replace function public.switch_org(target uuid)
returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  m public.org_memberships;
begin
  if me is null then
    raise exception 'Sign in to switch organisation.' using errcode = '42501';
  end if;
  select * into m from public.org_memberships where org_id = target and user_id = me and active;
  if m.id is null then
    raise exception 'You are not a member of that organisation.' using errcode = '42501';
  end if;
  perform pobi_meta.enter_org(target, m.role, m.is_housekeeper, m.is_handyman, null);
  return target;
end $$;
revoke all on function public.switch_org(uuid) from public;
grant execute on function public.switch_org(uuid) to authenticated;

-- Whether the caller may start another organisation: anyone without one, else an owner of theirs.
create or replace function public.can_create_organisation()
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select auth.uid() is not null
     and (public.current_org_id() is null
          or exists (select 1 from public.org_owners
                     where org_id = public.current_org_id() and user_id = auth.uid()))
$$;
revoke all on function public.can_create_organisation() from public;
grant execute on function public.can_create_organisation() to authenticated;

-- Owners: an owner adds an active admin (three at most) or removes one; the creator stays.
create or replace function public.is_org_owner(p_org uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.org_owners where org_id = p_org and user_id = auth.uid())
$$;
revoke all on function public.is_org_owner(uuid) from public;
grant execute on function public.is_org_owner(uuid) to authenticated;

drop policy if exists org_owners_insert on public.org_owners;
create policy org_owners_insert on public.org_owners for insert to authenticated
  with check (org_id = public.current_org_id() and public.is_org_owner(org_id));
drop policy if exists org_owners_delete on public.org_owners;
create policy org_owners_delete on public.org_owners for delete to authenticated
  using (org_id = public.current_org_id() and public.is_org_owner(org_id)
         and user_id is distinct from (select o.created_by from public.organizations o where o.id = org_owners.org_id));
grant insert (org_id, user_id), delete on public.org_owners to authenticated;

create or replace function public.guard_org_owner_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' and current_user in ('anon', 'authenticated') then
    perform pg_advisory_xact_lock(hashtext('org_owners:' || new.org_id::text));
    if (select count(*) from public.org_owners where org_id = new.org_id) >= 3 then
      raise exception 'Three Owners already — remove one to add another.' using errcode = 'P0001';
    end if;
    if not exists (select 1 from public.org_memberships
                   where org_id = new.org_id and user_id = new.user_id and active and role = 'admin') then
      raise exception 'Only an active admin can be an Owner.' using errcode = 'P0001';
    end if;
    new.created_at := now();
  end if;
  return new;
end $$;
drop trigger if exists org_owners_guard on public.org_owners;
create trigger org_owners_guard before insert on public.org_owners
  for each row execute function public.guard_org_owner_write();

-- The profile's owner flag follows the owners of the organisation the profile stands in.
create or replace function pobi_meta.org_owner_flag() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  row_ public.org_owners := coalesce(new, old);
begin
  update public.profiles set is_owner = (tg_op = 'INSERT')
  where id = row_.user_id and org_id = row_.org_id and is_owner is distinct from (tg_op = 'INSERT');
  return null;
end $$;
drop trigger if exists org_owners_flag on public.org_owners;
create trigger org_owners_flag after insert or delete on public.org_owners
  for each row execute function pobi_meta.org_owner_flag();

-- Deleting an organisation. Only its creator may (any owner once the creator's account is gone),
-- and only with the organisation's name typed as a confirmation. The chunks remove the rows of the
-- organisation's own tables a few hundred at a time and never touch the organisation, its members,
-- owners or settings, so whatever stops between two calls can be finished by calling again; the
-- last call removes the stored files after the rows, moves each member to another organisation of
-- theirs and removes the organisation.
create or replace function pobi_meta.org_to_delete(p_confirm_name text) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  org public.organizations;
begin
  select * into org from public.organizations where id = public.current_org_id();
  if me is null or org.id is null or not public.is_org_admin(org.id)
     or not (org.created_by = me
             or (org.created_by is null
                 and exists (select 1 from public.org_owners where org_id = org.id and user_id = me))) then
    raise exception 'Only the person who created this organisation can delete it.' using errcode = '42501';
  end if;
  if btrim(coalesce(p_confirm_name, '')) <> btrim(org.name) then
    raise exception 'The organisation name does not match.' using errcode = 'P0001',
      hint = 'name does not match';
  end if;
  return org.id;
end $$;
revoke all on function pobi_meta.org_to_delete(text) from public;

create or replace function public.can_delete_org()
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.organizations o
    where o.id = public.current_org_id() and public.is_org_admin(o.id)
      and (o.created_by = auth.uid()
           or (o.created_by is null
               and exists (select 1 from public.org_owners w where w.org_id = o.id and w.user_id = auth.uid()))))
$$;
revoke all on function public.can_delete_org() from public;
grant execute on function public.can_delete_org() to authenticated;

-- The organisation's own tables, those that others point at last.
create or replace function pobi_meta.org_tables() returns setof regclass
language sql stable set search_path = public, pg_temp as $$
  select c.oid::regclass
  from pg_class c
  join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind = 'r'
    and c.relname not in ('organizations', 'org_memberships', 'org_owners', 'org_settings', 'profiles')
    and exists (select 1 from pg_attribute a
                where a.attrelid = c.oid and a.attname = 'org_id' and a.attnum > 0 and not a.attisdropped)
  order by (select count(*) from pg_constraint f where f.confrelid = c.oid and f.contype = 'f'), c.relname
$$;
revoke all on function pobi_meta.org_tables() from public;

-- Answers how many rows went; 0 when nothing of the organisation's own tables is left to take.
create or replace function public.delete_my_org_chunk(p_confirm_name text)
returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.org_to_delete(p_confirm_name);
  t regclass;
  n integer;
  taken integer := 0;
begin
  for t in select * from pobi_meta.org_tables() loop
    exit when taken >= 2000;
    begin
      execute format('delete from %s where ctid in (select ctid from %s where org_id = $1 limit 500)', t, t)
        using org;
      get diagnostics n = row_count;
      taken := taken + n;
    exception when foreign_key_violation then
      -- Rows still pointed at from a table not cleared yet: the next call takes them.
      null;
    end;
  end loop;
  return taken;
end $$;
revoke all on function public.delete_my_org_chunk(text) from public;
grant execute on function public.delete_my_org_chunk(text) to authenticated;

create or replace function public.delete_my_org(p_confirm_name text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.org_to_delete(p_confirm_name);
  t regclass;
  m record;
  other_org public.org_memberships;
begin
  for t in select * from pobi_meta.org_tables() loop
    execute format('delete from %s where org_id = $1', t) using org;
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
     and not exists (select 1 from public.org_memberships o where o.user_id = u.id and o.org_id <> org and o.active);
  delete from public.organizations where id = org;
end $$;
revoke all on function public.delete_my_org(text) from public;
grant execute on function public.delete_my_org(text) to authenticated;
