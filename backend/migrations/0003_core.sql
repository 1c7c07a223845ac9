-- The app core's tables: organisations, member profiles and memberships, support codes, work
-- pauses, release configuration and legal acceptances, with their row access rules.

create extension if not exists pgcrypto;

create table public.organizations (
  id uuid primary key default gen_random_uuid(),
  name text not null check (length(trim(name)) > 0),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  full_name text,
  username text unique,
  contact_email text,
  role text not null default 'worker' check (role in ('admin', 'manager', 'worker')),
  is_housekeeper boolean not null default false,
  is_handyman boolean not null default false,
  is_owner boolean not null default false,
  title text,
  removed_at timestamptz,
  other_orgs integer not null default 0,
  timezone text,
  language text,
  active boolean not null default true,
  hourly_rate numeric(12, 2),
  pay_basis text not null default 'hourly' check (pay_basis in ('hourly', 'per_flat', 'per_day', 'salary')),
  pay_cycle_type text,
  pay_cycle_n integer,
  pay_cycle_anchor date,
  day_rate numeric(12, 2),
  day_standard_minutes integer,
  under_policy text not null default 'ignore' check (under_policy in ('deduct', 'ignore')),
  under_rate numeric(12, 2),
  over_policy text not null default 'ignore' check (over_policy in ('pay', 'ignore')),
  over_rate numeric(12, 2),
  net_over_under boolean not null default false,
  salary numeric(12, 2),
  avatar_url text,
  member_since timestamptz not null default now(),
  last_seen_at timestamptz,
  session_count integer not null default 0,
  app_build integer,
  app_patch integer,
  app_platform text,
  app_opened_at timestamptz,
  birthday_md text check (birthday_md ~ '^[0-1][0-9]-[0-3][0-9]$'),
  presence_mode text not null default 'auto' check (presence_mode in ('auto', 'away')),
  status_emoji text,
  status_text text,
  status_clear_at timestamptz,
  notifications_paused_until timestamptz,
  push_enabled boolean not null default true,
  push_muted_categories text[] not null default '{}',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index profiles_org_idx on public.profiles (org_id);

create table public.notification_prefs (
  user_id uuid primary key references public.profiles (id) on delete cascade,
  push_enabled boolean,
  push_muted_categories text[],
  notifications_paused_until timestamptz,
  updated_at timestamptz not null default now()
);

create table public.org_memberships (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'worker' check (role in ('admin', 'manager', 'worker')),
  active boolean not null default true,
  is_housekeeper boolean not null default false,
  is_handyman boolean not null default false,
  created_at timestamptz not null default now(),
  unique (org_id, user_id)
);
create index org_memberships_user_idx on public.org_memberships (user_id);

create table public.support_codes (
  code text primary key,
  kind text not null check (kind in ('user', 'org')),
  owner_id uuid not null,
  created_at timestamptz not null default now(),
  unique (kind, owner_id)
);

create table public.work_pauses (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid references auth.users (id) on delete set null,
  shift_id uuid,
  assignment_flat_id uuid,
  maintenance_job_id uuid,
  paused_at timestamptz not null default now(),
  resumed_at timestamptz,
  seconds numeric,
  ended_by text,
  created_at timestamptz not null default now(),
  check (resumed_at is null or resumed_at >= paused_at)
);
create index work_pauses_org_paused_idx on public.work_pauses (org_id, paused_at);

create table public.app_release_config (
  platform text primary key,
  min_supported_build integer not null default 0,
  latest_build integer not null default 0,
  store_url text not null default '',
  apk_url text,
  message text,
  updated_at timestamptz not null default now()
);
insert into public.app_release_config (platform, min_supported_build, latest_build, store_url)
values ('macos', 0, 0, 'https://example.invalid/pobi') on conflict do nothing;

create table public.policy_acceptances (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  doc text not null,
  version text not null,
  accepted_at timestamptz not null default now(),
  unique (org_id, user_id, doc, version)
);

-- The caller's current organisation, from their profile. Definer rights: the policies of
-- "profiles" call it, and it must not go through them again.
create or replace function public.current_org_id() returns uuid
language sql stable security definer set search_path = public as $$
  select org_id from public.profiles where id = auth.uid()
$$;

-- The caller's role in an organisation (active memberships only), or null.
create or replace function public.org_role_of(p_org uuid) returns text
language sql stable security definer set search_path = public as $$
  select role from public.org_memberships where org_id = p_org and user_id = auth.uid() and active
$$;

create or replace function public.is_org_admin(p_org uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce(public.org_role_of(p_org) = 'admin', false)
$$;

create or replace function public.has_admin_access(p_org uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce(public.org_role_of(p_org) in ('admin', 'manager'), false)
$$;

-- Pay figures of a member: the member themself and the admins of the member's organisation.
create or replace function public.can_see_pay_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles p where p.id = p_member and public.is_org_admin(p.org_id))
$$;

insert into pobi_meta.column_guards (table_name, column_name, guard_function, key_column)
select 'profiles', c, 'can_see_pay_of', 'id'
from unnest(array['hourly_rate', 'pay_basis', 'pay_cycle_type', 'pay_cycle_n', 'pay_cycle_anchor', 'day_rate',
                  'day_standard_minutes', 'under_policy', 'under_rate', 'over_policy', 'over_rate',
                  'net_over_under', 'salary']) as c
on conflict do nothing;

-- Members may edit their own profile, but not their role, active flag, organisation, ownership
-- or pay; admins may set those for others in their organisation, and nobody demotes or
-- deactivates themself through a table write.
create or replace function public.guard_profile_update() returns trigger
language plpgsql as $$
declare
  own boolean := new.id = auth.uid();
  admin boolean := public.is_org_admin(old.org_id);
begin
  if current_user not in ('anon', 'authenticated') then
    new.updated_at := now();
    return new;
  end if;
  if new.id <> old.id or new.org_id <> old.org_id then
    raise exception 'A member''s organisation changes only by switching organisation.' using errcode = '42501';
  end if;
  if (new.role, new.active, new.is_owner) is distinct from (old.role, old.active, old.is_owner) then
    if own or not admin then
      raise exception 'You can''t change this member''s role or access.' using errcode = '42501';
    end if;
  end if;
  if (new.hourly_rate, new.pay_basis, new.pay_cycle_type, new.pay_cycle_n, new.pay_cycle_anchor, new.day_rate,
      new.day_standard_minutes, new.under_policy, new.under_rate, new.over_policy, new.over_rate,
      new.net_over_under, new.salary)
     is distinct from
     (old.hourly_rate, old.pay_basis, old.pay_cycle_type, old.pay_cycle_n, old.pay_cycle_anchor, old.day_rate,
      old.day_standard_minutes, old.under_policy, old.under_rate, old.over_policy, old.over_rate,
      old.net_over_under, old.salary) and not admin then
    raise exception 'Only an admin can change pay.' using errcode = '42501';
  end if;
  new.updated_at := now();
  return new;
end $$;
create trigger profiles_guard before update on public.profiles
  for each row execute function public.guard_profile_update();

create or replace function public.guard_membership_write() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if new.user_id = auth.uid() and (tg_op = 'INSERT' or (new.role, new.active) is distinct from (old.role, old.active)) then
    raise exception 'You can''t change your own role or access.' using errcode = '42501';
  end if;
  if tg_op = 'UPDATE' and (new.org_id <> old.org_id or new.user_id <> old.user_id) then
    raise exception 'A membership can''t move to another organisation or member.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger org_memberships_guard before insert or update on public.org_memberships
  for each row execute function public.guard_membership_write();

create trigger organizations_created_by before insert on public.organizations
  for each row execute function public.force_acting_member('created_by');
create trigger policy_acceptances_user before insert or update on public.policy_acceptances
  for each row execute function public.force_acting_member('user_id');

-- Support codes: six characters without look-alikes, one per member and one per organisation.
create or replace function public.new_support_code() returns text
language plpgsql volatile as $$
declare
  alphabet constant text := 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
  candidate text;
begin
  loop
    candidate := '';
    for i in 1..6 loop
      candidate := candidate || substr(alphabet, 1 + get_byte(gen_random_bytes(1), 0) % length(alphabet), 1);
    end loop;
    exit when not exists (select 1 from public.support_codes where code = candidate);
  end loop;
  return candidate;
end $$;

create or replace function public.assign_support_code() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  insert into public.support_codes (code, kind, owner_id)
  values (public.new_support_code(), tg_argv[0], new.id)
  on conflict (kind, owner_id) do nothing;
  return new;
end $$;
create trigger organizations_support_code after insert on public.organizations
  for each row execute function public.assign_support_code('org');
create trigger profiles_support_code after insert on public.profiles
  for each row execute function public.assign_support_code('user');

-- Row access.
alter table public.organizations enable row level security;
alter table public.profiles enable row level security;
alter table public.notification_prefs enable row level security;
alter table public.org_memberships enable row level security;
alter table public.support_codes enable row level security;
alter table public.work_pauses enable row level security;
alter table public.app_release_config enable row level security;
alter table public.policy_acceptances enable row level security;

create policy organizations_read on public.organizations for select to authenticated
  using (id = public.current_org_id() or public.org_role_of(id) is not null);
create policy organizations_admin_update on public.organizations for update to authenticated
  using (public.is_org_admin(id)) with check (public.is_org_admin(id));

create policy profiles_read on public.profiles for select to authenticated
  using (id = auth.uid() or org_id = public.current_org_id());
create policy profiles_update on public.profiles for update to authenticated
  using (id = auth.uid() or (org_id = public.current_org_id() and public.has_admin_access(org_id)))
  with check (id = auth.uid() or (org_id = public.current_org_id() and public.has_admin_access(org_id)));

create policy notification_prefs_own on public.notification_prefs for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());

create policy org_memberships_read on public.org_memberships for select to authenticated
  using (user_id = auth.uid() or org_id = public.current_org_id());
create policy org_memberships_admin_write on public.org_memberships for insert to authenticated
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id));
create policy org_memberships_admin_update on public.org_memberships for update to authenticated
  using (org_id = public.current_org_id() and public.is_org_admin(org_id))
  with check (org_id = public.current_org_id() and public.is_org_admin(org_id));

create policy support_codes_read on public.support_codes for select to authenticated
  using ((kind = 'org' and owner_id = public.current_org_id())
      or (kind = 'user' and (owner_id = auth.uid()
          or exists (select 1 from public.profiles p where p.id = owner_id and p.org_id = public.current_org_id()))));

create policy work_pauses_read on public.work_pauses for select to authenticated
  using (org_id = public.current_org_id());

create policy app_release_config_read on public.app_release_config for select to anon, authenticated
  using (true);

create policy policy_acceptances_read on public.policy_acceptances for select to authenticated
  using (user_id = auth.uid() or (org_id = public.current_org_id() and public.has_admin_access(org_id)));
create policy policy_acceptances_insert on public.policy_acceptances for insert to authenticated
  with check (user_id = auth.uid() and public.org_role_of(org_id) is not null);

grant select, update on public.organizations to authenticated;
grant select, update on public.profiles to authenticated;
grant select, insert, update, delete on public.notification_prefs to authenticated;
grant select, insert, update on public.org_memberships to authenticated;
grant select on public.support_codes to authenticated;
grant select on public.work_pauses to authenticated;
grant select on public.app_release_config to anon, authenticated;
grant select, insert, update on public.policy_acceptances to authenticated;
grant execute on function public.current_org_id(), public.org_role_of(uuid), public.is_org_admin(uuid),
  public.has_admin_access(uuid), public.can_see_pay_of(uuid) to authenticated, anon;
