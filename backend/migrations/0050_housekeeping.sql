-- Housekeeping: flats and their option lists, checklist sets and lines, the day's rounds with their
-- places, checklist lines and proofs, guest movements per flat and day, linen sets and lines, the
-- stock places and items linen is drawn from, the count views and the linen plan.
--
-- Reads are scoped to the member's current organisation; workers see only their own rounds, managers
-- and admins see and plan every round. Organisation columns are derived by the server (from the parent
-- row, or the member's current organisation) and every id a row points at must belong to the same
-- organisation.

-- The caller manages their current organisation.
create or replace function public.hk_manager() returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce(public.has_admin_access(public.current_org_id()), false)
$$;

-- Scopes a row written through the API to the caller's organisation.
-- Arguments: where the organisation comes from ("member": the caller's current organisation, or
-- "column:table": the row the column points at), then "column:table" pairs whose rows must belong to
-- the same organisation. Parents and referenced rows are read with the caller's rights, so a row the
-- caller cannot see cannot be pointed at either. Backend functions and the service role are trusted.
create or replace function public.hk_scope_row() returns trigger
language plpgsql as $$
declare
  rec jsonb;
  before jsonb;
  org uuid;
  ref uuid;
  ref_org uuid;
  col text;
  tbl text;
  first int := 1;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  rec := to_jsonb(new);
  if tg_op = 'UPDATE' then
    before := to_jsonb(old);
    org := old.org_id;
    -- The parent is checked like any other reference when it changes.
    first := case when tg_argv[0] = 'member' then 1 else 0 end;
  elsif tg_argv[0] = 'member' then
    org := public.current_org_id();
  else
    col := split_part(tg_argv[0], ':', 1);
    tbl := split_part(tg_argv[0], ':', 2);
    execute format('select org_id from public.%I where id = $1', tbl) into org using (rec ->> col)::uuid;
  end if;
  if org is null or org is distinct from public.current_org_id() then
    raise exception 'That belongs to another organisation or is no longer there.' using errcode = '42501';
  end if;
  new.org_id := org;
  for i in first .. tg_nargs - 1 loop
    col := split_part(tg_argv[i], ':', 1);
    tbl := split_part(tg_argv[i], ':', 2);
    ref := (rec ->> col)::uuid;
    continue when ref is null;
    continue when before is not null and ref is not distinct from (before ->> col)::uuid;
    execute format('select org_id from public.%I where id = $1', tbl) into ref_org using ref;
    if ref_org is distinct from org then
      raise exception 'The % given is not one of this organisation''s.', replace(col, '_', ' ')
        using errcode = '23503';
    end if;
  end loop;
  return new;
end $$;

-- Stock places and items: the places linen is kept in and the items it is counted in.
create table public.stock_locations (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  sort_order integer not null default 0,
  active boolean not null default true,
  audience text not null default 'housekeepers' check (audience in ('housekeepers', 'handymen', 'both')),
  created_at timestamptz not null default now(),
  constraint stock_locations_org_name_key unique (org_id, name)
);
create index stock_locations_org_order_idx on public.stock_locations (org_id, sort_order, name);

create table public.stock_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  sort_order integer not null default 100,
  active boolean not null default true,
  general boolean not null default true,
  created_at timestamptz not null default now(),
  constraint stock_items_org_name_key unique (org_id, name)
);
create index stock_items_org_order_idx on public.stock_items (org_id, sort_order, name);

create table public.stock_counts (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  location_id uuid not null references public.stock_locations (id) on delete cascade,
  item_id uuid not null references public.stock_items (id) on delete cascade,
  quantity integer not null check (quantity >= 0),
  counted_at timestamptz not null default now(),
  counted_by uuid references auth.users (id) on delete set null,
  unique (location_id, item_id)
);
create index stock_counts_item_idx on public.stock_counts (item_id);

-- Checklist sets and their template lines (lines without a set are a target's default checklist).
create table public.checklist_sets (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  target text not null default 'flat',
  created_at timestamptz not null default now()
);
create index checklist_sets_org_name_idx on public.checklist_sets (org_id, name);

create table public.checklist_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  set_id uuid references public.checklist_sets (id) on delete cascade,
  label text not null check (length(trim(label)) > 0),
  sort_order integer not null default 0,
  active boolean not null default true,
  target text not null default 'flat',
  created_at timestamptz not null default now()
);
create index checklist_items_template_idx on public.checklist_items (org_id, target, set_id, sort_order);
create index checklist_items_set_idx on public.checklist_items (set_id);

-- The organisation's four option lists of flats.
create table public.flat_options (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  kind text not null check (kind in ('type', 'number', 'area', 'building')),
  label text not null,
  sort_order integer not null default 0,
  active boolean not null default true,
  address text,
  address_lat double precision check (address_lat between -90 and 90),
  address_lng double precision check (address_lng between -180 and 180),
  address_source text check (address_source in ('typed', 'coords', 'link', 'raw')),
  max_minutes integer check (max_minutes > 0),
  clean_price numeric(12, 2) check (clean_price >= 0),
  linen_location_id uuid references public.stock_locations (id) on delete set null,
  checklist_set_id uuid references public.checklist_sets (id) on delete set null,
  created_at timestamptz not null default now()
);
create index flat_options_org_kind_idx on public.flat_options (org_id, kind, sort_order);
create index flat_options_location_idx on public.flat_options (linen_location_id);
create index flat_options_set_idx on public.flat_options (checklist_set_id);

create table public.flats (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  building text,
  address text,
  address_lat double precision check (address_lat between -90 and 90),
  address_lng double precision check (address_lng between -180 and 180),
  address_source text check (address_source in ('typed', 'coords', 'link', 'raw')),
  notes text,
  type_option_id uuid references public.flat_options (id) on delete set null,
  number_option_id uuid references public.flat_options (id) on delete set null,
  area_option_id uuid references public.flat_options (id) on delete set null,
  building_option_id uuid references public.flat_options (id) on delete set null,
  linen_overridden boolean not null default false,
  sort_order integer not null default 0,
  checklist_set_id uuid references public.checklist_sets (id) on delete set null,
  linen_location_id uuid references public.stock_locations (id) on delete set null,
  active boolean not null default true,
  created_at timestamptz not null default now()
);
create index flats_org_list_idx on public.flats (org_id, active, sort_order, name);
create index flats_type_idx on public.flats (type_option_id);
create index flats_number_idx on public.flats (number_option_id);
create index flats_area_idx on public.flats (area_option_id);
create index flats_building_idx on public.flats (building_option_id);
create index flats_set_idx on public.flats (checklist_set_id);
create index flats_location_idx on public.flats (linen_location_id);

-- A flat's guest movement, arrival time and reminders on one day.
create table public.flat_day_status (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid not null references public.flats (id) on delete cascade,
  work_date date not null,
  status text check (status in ('turnover', 'checkin', 'checkout', 'empty', 'staying', 'service')),
  eta time,
  deep_cleaning boolean,
  maintenance_flag boolean,
  early_checkin boolean,
  late_checkout boolean,
  unique (flat_id, work_date)
);
create index flat_day_status_org_day_idx on public.flat_day_status (org_id, work_date);

-- Rounds: one housekeeper's places on one work day.
create table public.daily_assignments (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  work_date date not null,
  housekeeper_id uuid not null references auth.users (id) on delete cascade,
  manual_order boolean not null default false,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  constraint daily_assignments_one_round unique (org_id, work_date, housekeeper_id)
);
create index daily_assignments_housekeeper_day_idx on public.daily_assignments (housekeeper_id, work_date);

create table public.assignment_flats (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  assignment_id uuid not null references public.daily_assignments (id) on delete cascade,
  flat_id uuid references public.flats (id) on delete cascade,
  building_option_id uuid references public.flat_options (id) on delete cascade,
  sort_order integer not null default 0,
  occupancy text check (occupancy in ('turnover', 'checkin', 'checkout', 'empty', 'staying', 'service')),
  progress text not null default 'not_started' check (progress in ('not_started', 'in_progress', 'finished')),
  started_at timestamptz,
  started_by uuid references auth.users (id) on delete set null,
  finished_at timestamptz,
  finished_by uuid references auth.users (id) on delete set null,
  finished_via text check (finished_via in ('checklist', 'mark_cleaned')),
  paused_at timestamptz,
  paused_seconds integer not null default 0 check (paused_seconds >= 0),
  admin_note text,
  worker_note text,
  worker_note_by uuid references auth.users (id) on delete set null,
  worker_note_at timestamptz,
  check_verdict text check (check_verdict in ('ok', 'remarks')),
  check_note text,
  checked_by uuid references auth.users (id) on delete set null,
  checked_at timestamptz,
  check_fixed_by uuid references auth.users (id) on delete set null,
  check_fixed_at timestamptz,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  constraint assignment_flats_flat_or_building check (flat_id is not null or building_option_id is not null)
);
create index assignment_flats_round_idx on public.assignment_flats (assignment_id, sort_order);
create index assignment_flats_flat_idx on public.assignment_flats (flat_id);
create index assignment_flats_building_idx on public.assignment_flats (building_option_id);
create index assignment_flats_open_idx on public.assignment_flats (org_id, assignment_id) where progress <> 'finished';

create table public.assignment_checklist_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  assignment_flat_id uuid not null references public.assignment_flats (id) on delete cascade,
  label text not null,
  sort_order integer not null default 0,
  ticked boolean not null default false,
  ticked_at timestamptz,
  ticked_by uuid references auth.users (id) on delete set null,
  status text not null default 'pending' check (status in ('pending', 'done', 'issue')),
  issue_note text,
  issue_at timestamptz,
  issue_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index assignment_checklist_items_flat_idx on public.assignment_checklist_items (assignment_flat_id, sort_order);

-- Photos and videos of a place in a round: the housekeeper's proofs and the manager's check photos.
-- Objects live in the "housekeeping-proofs" bucket. Ids may be made on the device.
create table public.assignment_flat_media (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  assignment_flat_id uuid not null references public.assignment_flats (id) on delete cascade,
  kind text not null default 'proof' check (kind in ('proof', 'check')),
  checklist_item_id uuid references public.assignment_checklist_items (id) on delete set null,
  storage_path text not null check (length(storage_path) between 1 and 1024),
  thumb_path text check (length(thumb_path) <= 1024),
  file_name text,
  mime_type text,
  size_bytes bigint check (size_bytes >= 0),
  source text not null default 'upload' check (source in ('upload', 'camera')),
  uploaded_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index assignment_flat_media_flat_idx on public.assignment_flat_media (assignment_flat_id, created_at);
create index assignment_flat_media_item_idx on public.assignment_flat_media (checklist_item_id);
create index assignment_flat_media_path_idx on public.assignment_flat_media (storage_path);

-- Linen: sets of stock items, and how many sets a flat, a building or a flat kind needs.
create table public.linen_sets (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  name text not null check (length(trim(name)) > 0),
  sort_order integer not null default 0,
  active boolean not null default true,
  created_at timestamptz not null default now()
);
create index linen_sets_org_order_idx on public.linen_sets (org_id, sort_order);

create table public.linen_set_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  set_id uuid not null references public.linen_sets (id) on delete cascade,
  item_id uuid not null references public.stock_items (id) on delete cascade,
  quantity integer not null check (quantity > 0)
);
create index linen_set_items_set_idx on public.linen_set_items (set_id);
create index linen_set_items_item_idx on public.linen_set_items (item_id);
create index linen_set_items_org_idx on public.linen_set_items (org_id);

create table public.flat_linen_lines (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid not null references public.flats (id) on delete cascade,
  set_id uuid not null references public.linen_sets (id) on delete cascade,
  quantity integer not null check (quantity > 0)
);
create index flat_linen_lines_flat_idx on public.flat_linen_lines (flat_id);
create index flat_linen_lines_set_idx on public.flat_linen_lines (set_id);
create index flat_linen_lines_org_idx on public.flat_linen_lines (org_id);

create table public.linen_rule_lines (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  type_option_id uuid references public.flat_options (id) on delete cascade,
  number_option_id uuid references public.flat_options (id) on delete cascade,
  set_id uuid not null references public.linen_sets (id) on delete cascade,
  quantity integer not null check (quantity > 0)
);
create index linen_rule_lines_key_idx on public.linen_rule_lines (org_id, type_option_id, number_option_id);
create index linen_rule_lines_number_idx on public.linen_rule_lines (number_option_id);
create index linen_rule_lines_set_idx on public.linen_rule_lines (set_id);

create table public.building_linen_lines (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  building_option_id uuid not null references public.flat_options (id) on delete cascade,
  set_id uuid not null references public.linen_sets (id) on delete cascade,
  quantity integer not null check (quantity > 0)
);
create index building_linen_lines_building_idx on public.building_linen_lines (building_option_id);
create index building_linen_lines_set_idx on public.building_linen_lines (set_id);
create index building_linen_lines_org_idx on public.building_linen_lines (org_id);

-- The caller is the housekeeper of this round / of the round holding this place. Definer rights so
-- the policies that call them do not go through the rounds' own policies once per row.
create or replace function public.hk_round_is_mine(uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.daily_assignments where id = $1 and housekeeper_id = auth.uid())
$$;

create or replace function public.hk_flat_is_mine(uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.id = $1 and da.housekeeper_id = auth.uid())
$$;

-- Organisation scoping (first of a table's triggers, by name) and acting members.
create trigger a_scope_org before insert or update on public.stock_locations
  for each row execute function public.hk_scope_row('member');
create trigger a_scope_org before insert or update on public.stock_items
  for each row execute function public.hk_scope_row('member');
create trigger a_scope_org before insert or update on public.stock_counts
  for each row execute function public.hk_scope_row('location_id:stock_locations', 'item_id:stock_items');
create trigger stock_counts_counted_by before insert or update on public.stock_counts
  for each row execute function public.force_acting_member('counted_by');
create trigger a_scope_org before insert or update on public.checklist_sets
  for each row execute function public.hk_scope_row('member');
create trigger a_scope_org before insert or update on public.checklist_items
  for each row execute function public.hk_scope_row('member', 'set_id:checklist_sets');
create trigger a_scope_org before insert or update on public.flat_options
  for each row execute function public.hk_scope_row('member', 'linen_location_id:stock_locations',
                                                    'checklist_set_id:checklist_sets');
create trigger a_scope_org before insert or update on public.flats
  for each row execute function public.hk_scope_row('member', 'type_option_id:flat_options',
    'number_option_id:flat_options', 'area_option_id:flat_options', 'building_option_id:flat_options',
    'checklist_set_id:checklist_sets', 'linen_location_id:stock_locations');
create trigger a_scope_org before insert or update on public.flat_day_status
  for each row execute function public.hk_scope_row('flat_id:flats');
create trigger a_scope_org before insert or update on public.daily_assignments
  for each row execute function public.hk_scope_row('member');
create trigger daily_assignments_created_by before insert on public.daily_assignments
  for each row execute function public.force_acting_member('created_by');
create trigger daily_assignments_created_by_kept before update on public.daily_assignments
  for each row execute function public.keep_acting_member('created_by');
create trigger a_scope_org before insert or update on public.assignment_flats
  for each row execute function public.hk_scope_row('assignment_id:daily_assignments', 'flat_id:flats',
                                                    'building_option_id:flat_options');
create trigger assignment_flats_created_by before insert on public.assignment_flats
  for each row execute function public.force_acting_member('created_by');
create trigger assignment_flats_created_by_kept before update on public.assignment_flats
  for each row execute function public.keep_acting_member('created_by');
create trigger a_scope_org before insert or update on public.assignment_checklist_items
  for each row execute function public.hk_scope_row('assignment_flat_id:assignment_flats');
create trigger a_scope_org before insert or update on public.assignment_flat_media
  for each row execute function public.hk_scope_row('assignment_flat_id:assignment_flats',
                                                    'checklist_item_id:assignment_checklist_items');
create trigger assignment_flat_media_uploaded_by before insert on public.assignment_flat_media
  for each row execute function public.force_acting_member('uploaded_by');
create trigger assignment_flat_media_uploaded_by_kept before update on public.assignment_flat_media
  for each row execute function public.keep_acting_member('uploaded_by');
create trigger a_scope_org before insert or update on public.linen_sets
  for each row execute function public.hk_scope_row('member');
create trigger a_scope_org before insert or update on public.linen_set_items
  for each row execute function public.hk_scope_row('set_id:linen_sets', 'item_id:stock_items');
create trigger a_scope_org before insert or update on public.flat_linen_lines
  for each row execute function public.hk_scope_row('flat_id:flats', 'set_id:linen_sets');
create trigger a_scope_org before insert or update on public.linen_rule_lines
  for each row execute function public.hk_scope_row('member', 'type_option_id:flat_options',
                                                    'number_option_id:flat_options', 'set_id:linen_sets');
create trigger a_scope_org before insert or update on public.building_linen_lines
  for each row execute function public.hk_scope_row('building_option_id:flat_options', 'set_id:linen_sets');

-- A round is planned for a member of the organisation, and a building entry names a building.
create or replace function public.hk_guard_round() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' or new.housekeeper_id is distinct from old.housekeeper_id then
    if not exists (select 1 from public.org_memberships m
                   where m.org_id = new.org_id and m.user_id = new.housekeeper_id and m.active) then
      raise exception 'That person is not a member of this organisation.' using errcode = '23503';
    end if;
  end if;
  return new;
end $$;
create trigger daily_assignments_guard before insert or update on public.daily_assignments
  for each row execute function public.hk_guard_round();

create or replace function public.hk_guard_place() returns trigger
language plpgsql as $$
begin
  if new.flat_id is null and new.building_option_id is not null
     and not exists (select 1 from public.flat_options o where o.id = new.building_option_id and o.kind = 'building') then
    raise exception 'A building entry needs a building option.' using errcode = '23514';
  end if;
  return new;
end $$;
create trigger assignment_flats_guard before insert or update on public.assignment_flats
  for each row execute function public.hk_guard_place();

-- A housekeeper working on their own round changes only the progress of a place and the state of
-- its lines; everything else of a round is planned by managers (or the backend's own functions).
create or replace function public.hk_guard_worker_update() returns trigger
language plpgsql as $$
declare
  before jsonb := to_jsonb(old);
  after jsonb := to_jsonb(new);
  k text;
begin
  if current_user not in ('anon', 'authenticated') or public.hk_manager() then
    return new;
  end if;
  for k in select jsonb_object_keys(after) loop
    if not (k = any (tg_argv)) and after -> k is distinct from before -> k then
      raise exception 'Only a manager can change that.' using errcode = '42501';
    end if;
  end loop;
  return new;
end $$;
create trigger worker_columns before update on public.assignment_flats
  for each row execute function public.hk_guard_worker_update('progress', 'started_at', 'started_by', 'finished_at',
                                                              'finished_by', 'finished_via');
create trigger worker_columns before update on public.assignment_checklist_items
  for each row execute function public.hk_guard_worker_update('status', 'ticked', 'ticked_at', 'ticked_by',
                                                              'issue_note', 'issue_at', 'issue_by');

-- Row access.
alter table public.stock_locations enable row level security;
alter table public.stock_items enable row level security;
alter table public.stock_counts enable row level security;
alter table public.checklist_sets enable row level security;
alter table public.checklist_items enable row level security;
alter table public.flat_options enable row level security;
alter table public.flats enable row level security;
alter table public.flat_day_status enable row level security;
alter table public.daily_assignments enable row level security;
alter table public.assignment_flats enable row level security;
alter table public.assignment_checklist_items enable row level security;
alter table public.assignment_flat_media enable row level security;
alter table public.linen_sets enable row level security;
alter table public.linen_set_items enable row level security;
alter table public.flat_linen_lines enable row level security;
alter table public.linen_rule_lines enable row level security;
alter table public.building_linen_lines enable row level security;

-- Setup tables: every member of the organisation reads them, its managers write them.
do $$
declare
  t text;
begin
  foreach t in array array['stock_locations', 'stock_items', 'checklist_sets', 'checklist_items', 'flat_options',
                           'flats', 'flat_day_status', 'linen_sets', 'linen_set_items', 'flat_linen_lines',
                           'linen_rule_lines', 'building_linen_lines']
  loop
    execute format('create policy %I on public.%I for select to authenticated '
                   'using (org_id = (select public.current_org_id()))', t || '_read', t);
    execute format('create policy %I on public.%I for insert to authenticated '
                   'with check (org_id = (select public.current_org_id()) and (select public.hk_manager()))',
                   t || '_manage_insert', t);
    execute format('create policy %I on public.%I for update to authenticated '
                   'using (org_id = (select public.current_org_id()) and (select public.hk_manager())) '
                   'with check (org_id = (select public.current_org_id()) and (select public.hk_manager()))',
                   t || '_manage_update', t);
    execute format('create policy %I on public.%I for delete to authenticated '
                   'using (org_id = (select public.current_org_id()) and (select public.hk_manager()))',
                   t || '_manage_delete', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
  end loop;
end $$;

-- Counting stock is every member's job.
create policy stock_counts_read on public.stock_counts for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy stock_counts_insert on public.stock_counts for insert to authenticated
  with check (org_id = (select public.current_org_id()));
create policy stock_counts_update on public.stock_counts for update to authenticated
  using (org_id = (select public.current_org_id())) with check (org_id = (select public.current_org_id()));
create policy stock_counts_delete on public.stock_counts for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.stock_counts to authenticated;

-- Rounds: managers plan every round; a worker reads and works on their own.
create policy daily_assignments_read on public.daily_assignments for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or housekeeper_id = (select auth.uid())));
create policy daily_assignments_manage_insert on public.daily_assignments for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy daily_assignments_manage_update on public.daily_assignments for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy daily_assignments_manage_delete on public.daily_assignments for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy assignment_flats_read on public.assignment_flats for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.hk_round_is_mine(assignment_id)));
create policy assignment_flats_manage_insert on public.assignment_flats for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy assignment_flats_update on public.assignment_flats for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.hk_round_is_mine(assignment_id)))
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or public.hk_round_is_mine(assignment_id)));
create policy assignment_flats_manage_delete on public.assignment_flats for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy assignment_checklist_items_read on public.assignment_checklist_items for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.hk_flat_is_mine(assignment_flat_id)));
create policy assignment_checklist_items_manage_insert on public.assignment_checklist_items for insert
  to authenticated with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy assignment_checklist_items_update on public.assignment_checklist_items for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.hk_flat_is_mine(assignment_flat_id)))
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or public.hk_flat_is_mine(assignment_flat_id)));
create policy assignment_checklist_items_manage_delete on public.assignment_checklist_items for delete
  to authenticated using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy assignment_flat_media_read on public.assignment_flat_media for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.hk_flat_is_mine(assignment_flat_id)));
create policy assignment_flat_media_insert on public.assignment_flat_media for insert to authenticated
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or (kind = 'proof' and public.hk_flat_is_mine(assignment_flat_id))));
create policy assignment_flat_media_delete on public.assignment_flat_media for delete to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or uploaded_by = (select auth.uid())));

grant select, insert, update, delete on public.daily_assignments, public.assignment_flats,
  public.assignment_checklist_items to authenticated;
grant select, insert, delete on public.assignment_flat_media to authenticated;

-- Counts per place in a round, per work day, and of flats waiting for a clean that no round holds.
-- They run with the caller's rights, so each member counts only the rows they may read.
create view public.assignment_flat_counts with (security_invoker = true) as
select af.id as assignment_flat_id,
       af.org_id,
       coalesce(c.total, 0)::integer as checklist_total,
       coalesce(c.ticked, 0)::integer as checklist_ticked,
       coalesce(c.issues, 0)::integer as checklist_issues,
       coalesce(m.proofs, 0)::integer as proof_count,
       coalesce(m.checks, 0)::integer as check_photo_count
from public.assignment_flats af
left join lateral (
  select count(*) as total, count(*) filter (where i.ticked) as ticked,
         count(*) filter (where i.status = 'issue') as issues
  from public.assignment_checklist_items i where i.assignment_flat_id = af.id) c on true
left join lateral (
  select count(*) filter (where x.kind = 'proof') as proofs, count(*) filter (where x.kind = 'check') as checks
  from public.assignment_flat_media x where x.assignment_flat_id = af.id) m on true;

-- Embedding "assignment_flat_counts" under a place in a round reads its one row of counts.
create or replace function public.assignment_flat_counts(public.assignment_flats)
returns setof public.assignment_flat_counts
language sql stable rows 1 as $$
  select * from public.assignment_flat_counts where assignment_flat_id = $1.id
$$;

create view public.assignment_day_counts with (security_invoker = true) as
select da.org_id,
       da.work_date,
       count(distinct da.housekeeper_id) filter (where af.id is not null)::integer as housekeepers,
       count(af.id)::integer as flats,
       count(af.id) filter (where af.progress = 'finished')::integer as finished,
       count(af.id) filter (where af.progress = 'in_progress')::integer as in_progress
from public.daily_assignments da
left join public.assignment_flats af on af.assignment_id = da.id
group by da.org_id, da.work_date;

create view public.cleaning_waiting_day_counts with (security_invoker = true) as
select s.org_id, s.work_date, count(*)::integer as waiting
from public.flat_day_status s
join public.flats f on f.id = s.flat_id and f.active
where s.status in ('turnover', 'checkin', 'checkout', 'service')
  and not exists (
    select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.flat_id = s.flat_id and da.work_date = s.work_date)
group by s.org_id, s.work_date;

grant select on public.assignment_flat_counts, public.assignment_day_counts,
  public.cleaning_waiting_day_counts to authenticated;
grant execute on function public.assignment_flat_counts(public.assignment_flats) to authenticated;
revoke all on function public.hk_manager(), public.hk_round_is_mine(uuid), public.hk_flat_is_mine(uuid) from public;
grant execute on function public.hk_manager(), public.hk_round_is_mine(uuid), public.hk_flat_is_mine(uuid)
  to authenticated, service_role;

-- The organisation's time zone: its settings' zone when they keep a known one, else London's.
create or replace function public.hk_org_zone(p_org uuid) returns text
language plpgsql stable set search_path = public as $$
declare
  zone text;
begin
  if to_regclass('public.org_settings') is not null then
    execute 'select timezone from public.org_settings where org_id = $1' into zone using p_org;
  end if;
  if zone is null or not exists (select 1 from pg_timezone_names where name = zone) then
    zone := 'Europe/London';
  end if;
  return zone;
end $$;

-- The linen the planned cleans of a period need, per storage place, against the last counts.
-- Managers only ({"error": "admin_only"} otherwise); periods longer than a year are refused
-- ({"error": "range_too_long"}). A clean needs linen when its guest movement changes the beds
-- (turnover, checkout, service) or when it is a building entry; its lines are the flat's own list
-- when it has one, else the rule of its type and setup; a building's are the building's lines.
-- "needed" counts from each place's last count of the item to the last day, "needed_in_period" the
-- period alone; "short" is what the count lacks for "needed". The shortage lists counted items
-- that fall short.
create or replace function public.linen_plan(p_from date, p_to date, p_flat_ids uuid[] default '{}',
                                             p_location_ids uuid[] default '{}')
returns json
language plpgsql stable set search_path = public as $$
declare
  org uuid := public.current_org_id();
  zone text;
  earliest date;
  answer json;
begin
  if org is null or not public.hk_manager() then
    return json_build_object('error', 'admin_only');
  end if;
  if p_from is null or p_to is null or p_to < p_from or p_to - p_from > 366 then
    return json_build_object('error', 'range_too_long');
  end if;
  zone := public.hk_org_zone(org);
  p_flat_ids := coalesce(p_flat_ids, '{}');
  p_location_ids := coalesce(p_location_ids, '{}');
  -- Cleans since the oldest count that still matters, at most a year before the period.
  select greatest(least(p_from, min((c.counted_at at time zone zone)::date)), p_from - 366) into earliest
  from public.stock_counts c where c.org_id = org;
  earliest := coalesce(earliest, p_from);

  with cleans as (
    select da.work_date as day,
           coalesce(af.flat_id, af.building_option_id) as place_id,
           af.flat_id is null as building,
           coalesce(f.name, bo.label) as name,
           case when af.flat_id is null then bo.linen_location_id
                else coalesce(f.linen_location_id, fb.linen_location_id) end as location_id,
           f.id as flat_id, f.linen_overridden, f.type_option_id, f.number_option_id,
           case when af.flat_id is null then af.building_option_id end as building_id
    from public.daily_assignments da
    join public.assignment_flats af on af.assignment_id = da.id
    left join public.flats f on f.id = af.flat_id
    left join public.flat_options bo on bo.id = af.building_option_id and af.flat_id is null
    left join public.flat_options fb on fb.id = f.building_option_id
    where da.org_id = org and da.work_date between earliest and p_to
      and (af.flat_id is null or coalesce(af.occupancy, 'turnover') in ('turnover', 'checkout', 'service'))
      and (cardinality(p_flat_ids) = 0 or coalesce(af.flat_id, af.building_option_id) = any (p_flat_ids))
  ),
  chosen as (
    select * from cleans
    where cardinality(p_location_ids) = 0 or location_id = any (p_location_ids)
  ),
  lines as (
    select c.day, c.location_id, l.set_id, l.quantity
    from chosen c join public.building_linen_lines l on l.building_option_id = c.building_id
    where c.building
    union all
    select c.day, c.location_id, l.set_id, l.quantity
    from chosen c join public.flat_linen_lines l on l.flat_id = c.flat_id
    where not c.building and c.linen_overridden
    union all
    select c.day, c.location_id, l.set_id, l.quantity
    from chosen c join public.linen_rule_lines l
      on l.org_id = org and l.type_option_id is not distinct from c.type_option_id
         and l.number_option_id is not distinct from c.number_option_id
    where not c.building and not c.linen_overridden
  ),
  needs as (
    select l.day, l.location_id, si.item_id, sum(l.quantity * si.quantity)::integer as quantity
    from lines l join public.linen_set_items si on si.set_id = l.set_id
    where l.location_id is not null
    group by l.day, l.location_id, si.item_id
  ),
  places as (
    select s.id, s.name, s.sort_order from public.stock_locations s
    where s.org_id = org and s.active
      and ((cardinality(p_location_ids) > 0 and s.id = any (p_location_ids))
           or (cardinality(p_location_ids) = 0
               and s.id in (select location_id from chosen where day between p_from and p_to)))
  ),
  place_items as (
    select p.id as location_id, i.id as item_id, i.name as item, i.sort_order,
           sc.quantity as on_hand, sc.counted_at, pr.full_name as counted_by,
           coalesce((select sum(n.quantity) from needs n where n.location_id = p.id and n.item_id = i.id
                       and n.day between p_from and p_to), 0)::integer as needed_in_period,
           case when sc.id is not null then
             coalesce((select sum(n.quantity) from needs n where n.location_id = p.id and n.item_id = i.id
                         and n.day between (sc.counted_at at time zone zone)::date and p_to), 0)::integer end as needed,
           coalesce((select sum(n.quantity) from needs n where n.location_id = p.id and n.item_id = i.id
                       and n.day = p_from), 0)::integer as needed_on_day
    from places p
    join public.stock_items i on i.org_id = org
    left join public.stock_counts sc on sc.location_id = p.id and sc.item_id = i.id
    left join public.profiles pr on pr.id = sc.counted_by
    where exists (select 1 from needs n where n.location_id = p.id and n.item_id = i.id
                    and n.day between p_from and p_to)
  ),
  planned as (
    select place_id, building, name, location_id, count(*)::integer as cleans
    from chosen where day between p_from and p_to
    group by place_id, building, name, location_id
  ),
  unplaced as (
    select distinct place_id, name, building from cleans
    where day between p_from and p_to and location_id is null
  )
  select json_build_object(
    'from', to_char(p_from, 'YYYY-MM-DD'),
    'to', to_char(p_to, 'YYYY-MM-DD'),
    'cleans', (select count(*) from chosen where day between p_from and p_to),
    'flats', coalesce((
      select json_agg(json_build_object('flat_id', pl.place_id, 'name', pl.name, 'place', s.name,
                                        'location_id', pl.location_id, 'cleans', pl.cleans,
                                        'building', pl.building) order by pl.name, pl.place_id)
      from planned pl left join public.stock_locations s on s.id = pl.location_id), '[]'::json),
    'places', coalesce((
      select json_agg(json_build_object('location_id', p.id, 'place', p.name, 'items', coalesce((
        select json_agg(json_build_object('item', pi.item, 'on_hand', pi.on_hand, 'needed', pi.needed,
                                          'short', case when pi.needed is not null
                                                        then greatest(pi.needed - pi.on_hand, 0) end,
                                          'needed_in_period', pi.needed_in_period,
                                          'counted_at', pi.counted_at, 'counted_by', pi.counted_by)
                        order by pi.sort_order, pi.item)
        from place_items pi where pi.location_id = p.id), '[]'::json)) order by p.sort_order, p.name)
      from places p), '[]'::json),
    'short', coalesce((
      select json_agg(json_build_object('location_id', p.id, 'place', p.name, 'items', (
        select json_agg(json_build_object('item', pi.item, 'on_hand', pi.on_hand, 'needed', pi.needed,
                                          'short', pi.needed - pi.on_hand, 'counted_at', pi.counted_at,
                                          'counted_by', pi.counted_by, 'needed_on_day', pi.needed_on_day)
                        order by pi.sort_order, pi.item)
        from place_items pi where pi.location_id = p.id and pi.needed > pi.on_hand))
        order by p.sort_order, p.name)
      from places p
      where exists (select 1 from place_items pi where pi.location_id = p.id and pi.needed > pi.on_hand)), '[]'::json),
    'unplaced_flats', (select count(*) from unplaced),
    'unplaced', coalesce((
      select json_agg(json_build_object('flat_id', u.place_id, 'name', u.name, 'building', u.building)
                      order by u.name, u.place_id)
      from unplaced u), '[]'::json))
  into answer;
  return answer;
end $$;
revoke all on function public.linen_plan(date, date, uuid[], uuid[]) from public;
grant execute on function public.linen_plan(date, date, uuid[], uuid[]) to authenticated, service_role;
