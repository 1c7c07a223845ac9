-- Found items: what guests left behind, where it was found, where it is kept and who collected it.
-- Every member of the organisation reads and logs them; the office edits and removes any, a worker only
-- the waiting items they logged. The names the app shows, the keep-until and the collection are the
-- backend's: the trigger fills them, and only lost_found_set_collected_v1 collects.
-- Refusals: LF001 no name or category, LF002 no place where it was found, LF003 nowhere it is kept,
-- LF004 a collection by someone who is not the office, LF005 the collection written by hand,
-- LF006 an item that is not there.

create table public.lost_found_items (
  id uuid primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  created_by uuid references auth.users (id) on delete set null,
  logged_by_name text not null default '',
  created_at timestamptz not null default now(),
  keep_until timestamptz not null default now() + interval '90 days',
  category text not null default 'other'
    check (category in ('electronics', 'clothes', 'jewellery', 'documents', 'keys', 'bags', 'toiletries', 'toys',
                        'other')),
  name text not null,
  description text,
  photo_path text,
  photo_thumb_path text,
  found_flat_id uuid references public.flats (id) on delete set null,
  found_building_option_id uuid references public.flat_options (id) on delete set null,
  found_place_name text not null default '',
  found_on date not null,
  left_kind text not null check (left_kind in ('storage', 'place', 'link')),
  left_location_id uuid references public.stock_locations (id) on delete set null,
  left_flat_id uuid references public.flats (id) on delete set null,
  left_building_option_id uuid references public.flat_options (id) on delete set null,
  left_link text,
  left_place_name text,
  collected_at timestamptz,
  collected_by uuid references auth.users (id) on delete set null,
  collected_by_name text
);
create index lost_found_items_org_created_idx on public.lost_found_items (org_id, created_at desc);

-- How long a waiting item is kept, and how long after it was collected.
create or replace function pobi_meta.lost_found_keep_waiting() returns interval
language sql immutable as $$ select interval '90 days' $$;
create or replace function pobi_meta.lost_found_keep_collected() returns interval
language sql immutable as $$ select interval '10 days' $$;

create or replace function pobi_meta.lost_found_member_name(p_user uuid) returns text
language sql stable security definer set search_path = public as $$
  select coalesce(nullif(trim(p.full_name), ''), nullif(trim(p.username), ''), '')
  from public.profiles p where p.id = p_user
$$;

-- Checks a row as the app sends it and fills the names. Places must be the organisation's own.
create or replace function pobi_meta.lost_found_fill() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  flat_name text;
  building_name text;
begin
  -- A member's writes are checked; the superuser's (the demo seed) keep what they say.
  if tg_op = 'INSERT' and auth.uid() is not null then
    new.created_at := now();
    new.keep_until := now() + pobi_meta.lost_found_keep_waiting();
    new.collected_at := null;
    new.collected_by := null;
    new.collected_by_name := null;
    new.created_by := auth.uid();
  elsif tg_op = 'UPDATE' and auth.uid() is not null and current_setting('pobi.lost_found_collecting', true) is distinct from 'on' then
    if new.collected_at is distinct from old.collected_at or new.collected_by is distinct from old.collected_by
       or new.collected_by_name is distinct from old.collected_by_name or new.keep_until is distinct from old.keep_until
       or new.created_by is distinct from old.created_by or new.created_at is distinct from old.created_at
       or new.org_id is distinct from old.org_id then
      raise exception 'Only the office can mark an item collected' using errcode = 'LF005';
    end if;
  end if;

  if tg_op = 'INSERT' then
    new.logged_by_name := coalesce(pobi_meta.lost_found_member_name(new.created_by), '');
  end if;
  new.name := trim(coalesce(new.name, ''));
  new.description := nullif(trim(coalesce(new.description, '')), '');
  if new.name = '' or new.category is null then
    raise exception 'Needed before saving' using errcode = 'LF001';
  end if;
  if new.photo_path is not null and split_part(new.photo_path, '/', 1) <> new.org_id::text
     or new.photo_thumb_path is not null and split_part(new.photo_thumb_path, '/', 1) <> new.org_id::text then
    raise exception 'A photo lies in another organisation''s folder.' using errcode = '42501';
  end if;

  select name into flat_name from public.flats where id = new.found_flat_id and org_id = new.org_id;
  select label into building_name from public.flat_options
    where id = new.found_building_option_id and org_id = new.org_id and kind = 'building';
  if new.found_flat_id is not null and flat_name is null
     or new.found_building_option_id is not null and building_name is null
     or coalesce(flat_name, building_name) is null and (tg_op = 'INSERT' or old.found_place_name = '') then
    raise exception 'Needed before saving' using errcode = 'LF002';
  end if;
  -- An edited item whose flat or building went keeps the name it was found at.
  new.found_place_name := coalesce(flat_name, building_name, old.found_place_name);

  -- Only the columns of the chosen kind are kept.
  if new.left_kind <> 'storage' then new.left_location_id := null; end if;
  if new.left_kind <> 'place' then new.left_flat_id := null; new.left_building_option_id := null; end if;
  if new.left_kind <> 'link' then new.left_link := null; end if;
  new.left_link := nullif(trim(coalesce(new.left_link, '')), '');
  new.left_place_name := case new.left_kind
    when 'storage' then (select name from public.stock_locations where id = new.left_location_id and org_id = new.org_id)
    when 'place' then coalesce(
      (select name from public.flats where id = new.left_flat_id and org_id = new.org_id),
      (select label from public.flat_options
         where id = new.left_building_option_id and org_id = new.org_id and kind = 'building'))
    else null end;
  if new.left_kind = 'link' and (new.left_link is null or new.left_link !~* '^https?://\S+')
     or new.left_kind <> 'link' and new.left_place_name is null then
    raise exception 'Needed before saving' using errcode = 'LF003';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.lost_found_fill() from public;

create trigger lost_found_fill before insert or update on public.lost_found_items
  for each row execute function pobi_meta.lost_found_fill();

alter table public.lost_found_items enable row level security;
create policy lost_found_read on public.lost_found_items for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy lost_found_log on public.lost_found_items for insert to authenticated
  with check (org_id = (select public.current_org_id()));
create policy lost_found_edit on public.lost_found_items for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or created_by = auth.uid() and collected_at is null))
  with check (org_id = (select public.current_org_id()));
create policy lost_found_remove on public.lost_found_items for delete to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or created_by = auth.uid() and collected_at is null));
grant select, insert, update, delete on public.lost_found_items to authenticated;

-- Marks an item collected or not. Collected once: a second collection is refused and the first stands.
-- Collecting keeps the item ten more days; undoing it leaves the keep-until as it was.
create or replace function public.lost_found_set_collected_v1(p_id uuid, p_collected boolean) returns void
language plpgsql security definer set search_path = public as $$
declare
  item public.lost_found_items;
begin
  select * into item from public.lost_found_items
    where id = p_id and org_id = public.current_org_id() for update;
  if item.id is null then
    raise exception 'This item was already removed' using errcode = 'LF006';
  end if;
  if not coalesce(public.hk_manager(), false) then
    raise exception 'Only the office can mark an item collected' using errcode = 'LF004';
  end if;
  if p_collected and item.collected_at is not null then
    raise exception 'This item was already collected.' using errcode = '55000';
  end if;
  perform set_config('pobi.lost_found_collecting', 'on', true);
  if p_collected then
    update public.lost_found_items
       set collected_at = now(), collected_by = auth.uid(),
           collected_by_name = pobi_meta.lost_found_member_name(auth.uid()),
           keep_until = now() + pobi_meta.lost_found_keep_collected()
     where id = p_id;
  else
    update public.lost_found_items set collected_at = null, collected_by = null, collected_by_name = null
     where id = p_id;
  end if;
  perform set_config('pobi.lost_found_collecting', 'off', true);
end $$;
revoke all on function public.lost_found_set_collected_v1(uuid, boolean) from public;
grant execute on function public.lost_found_set_collected_v1(uuid, boolean) to authenticated;

-- The storage areas a found item may be kept in: the organisation's active stock places.
create or replace function public.lost_found_storages_v1() returns json
language sql stable security definer set search_path = public as $$
  select coalesce(json_agg(json_build_object('id', l.id, 'name', l.name) order by l.sort_order, l.name), '[]'::json)
  from public.stock_locations l
  where l.org_id = public.current_org_id() and l.active
$$;
revoke all on function public.lost_found_storages_v1() from public;
grant execute on function public.lost_found_storages_v1() to authenticated;

select pobi_meta.realtime_watch('public.lost_found_items');
