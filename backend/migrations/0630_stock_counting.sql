-- Stock counting: which items each place holds, the places' summary with their last count, and the
-- writes of the count, items and places screens.
--
-- Managers see and count every place. A worker sees a place counted by "both", a handymen's place
-- when they are a handyman, and a housekeepers' place when they are a housekeeper (or not a
-- handyman at all); they count only what they see. Item and place names stay unique within an
-- organisation: a clash is refused with ST004.

create table public.stock_location_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  location_id uuid not null references public.stock_locations (id) on delete cascade,
  item_id uuid not null references public.stock_items (id) on delete cascade,
  added_by uuid references auth.users (id) on delete set null,
  added_at timestamptz not null default now(),
  unique (location_id, item_id)
);
create index stock_location_items_item_idx on public.stock_location_items (item_id);

create trigger a_scope_org before insert or update on public.stock_location_items
  for each row execute function public.hk_scope_row('location_id:stock_locations', 'item_id:stock_items');
create trigger stock_location_items_added_by before insert or update on public.stock_location_items
  for each row execute function public.force_acting_member('added_by');

alter table public.stock_location_items enable row level security;
create policy stock_location_items_read on public.stock_location_items for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy stock_location_items_manage_insert on public.stock_location_items for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy stock_location_items_manage_update on public.stock_location_items for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy stock_location_items_manage_delete on public.stock_location_items for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.stock_location_items to authenticated;

-- Places made before the list existed hold every active item of their organisation.
insert into public.stock_location_items (org_id, location_id, item_id)
select l.org_id, l.id, i.id
from public.stock_locations l join public.stock_items i on i.org_id = l.org_id and i.active
on conflict (location_id, item_id) do nothing;

-- Whether the caller counts a place of the given audience in their current organisation.
create or replace function public.stock_place_is_mine(p_audience text) returns boolean
language sql stable security definer set search_path = public as $$
  select public.hk_manager() or p_audience = 'both' or exists (
    select 1 from public.org_memberships m
    where m.org_id = public.current_org_id() and m.user_id = auth.uid() and m.active
      and case p_audience when 'handymen' then m.is_handyman
                          else m.is_housekeeper or not m.is_handyman end)
$$;
revoke all on function public.stock_place_is_mine(text) from public;
grant execute on function public.stock_place_is_mine(text) to authenticated, service_role;

-- The places the caller counts, with when and by whom each was last counted.
create or replace view public.stock_location_summary with (security_invoker = true) as
select l.id, l.org_id, l.name, l.sort_order, l.active, l.audience,
       last.counted_at as last_counted_at, p.full_name as last_counted_by_name,
       (select count(*) from public.stock_counts c
        join public.stock_location_items li on li.location_id = c.location_id and li.item_id = c.item_id
        where c.location_id = l.id)::integer as items_counted
from public.stock_locations l
left join lateral (
  select c.counted_at, c.counted_by from public.stock_counts c
  join public.stock_location_items li on li.location_id = c.location_id and li.item_id = c.item_id
  where c.location_id = l.id order by c.counted_at desc limit 1) last on true
left join public.profiles p on p.id = last.counted_by
where public.stock_place_is_mine(l.audience);
grant select on public.stock_location_summary to authenticated;

-- A name already used by another item of the organisation (letter case and spaces aside).
create or replace function pobi_meta.stock_item_name_taken(p_org uuid, p_name text, p_except uuid)
returns boolean
language sql stable as $$
  select exists (select 1 from public.stock_items i
                 where i.org_id = p_org and i.id is distinct from p_except
                   and lower(btrim(i.name)) = lower(btrim(p_name)))
$$;

create or replace function pobi_meta.stock_manager_org() returns uuid
language plpgsql stable set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not public.hk_manager() then
    raise exception 'Only admins and managers manage stock.' using errcode = '42501';
  end if;
  return org;
end $$;

-- The place's counts in one go; each count is stamped with the caller and now.
create or replace function public.save_stock_counts_v1(p_location uuid, p_counts json) returns void
language plpgsql security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  place public.stock_locations;
  entry json;
  qty integer;
  item uuid;
begin
  select * into place from public.stock_locations where id = p_location and org_id = org and active;
  if place.id is null or not public.stock_place_is_mine(place.audience) then
    raise exception 'That storage area is not one you count.' using errcode = '42501';
  end if;
  if json_typeof(p_counts) is distinct from 'array' then
    raise exception 'The counts must be a list.' using errcode = '22023';
  end if;
  for entry in select * from json_array_elements(p_counts) loop
    item := (entry ->> 'item_id')::uuid;
    qty := (entry ->> 'quantity')::integer;
    if qty is null or qty < 0 or qty > 999999 then
      raise exception 'A count must be a whole number from 0 to 999999.' using errcode = '22023';
    end if;
    if not exists (select 1 from public.stock_location_items li join public.stock_items i on i.id = li.item_id
                   where li.location_id = p_location and li.item_id = item and i.active) then
      raise exception 'That item is not kept in this storage area.' using errcode = '22023';
    end if;
    insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_at, counted_by)
    values (org, p_location, item, qty, now(), auth.uid())
    on conflict (location_id, item_id)
      do update set quantity = excluded.quantity, counted_at = excluded.counted_at, counted_by = excluded.counted_by;
  end loop;
end $$;

-- A new item of the general list, placed after every other item.
create or replace function public.add_stock_item_v1(p_name text) returns text
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
  clean text := btrim(coalesce(p_name, ''));
  new_id uuid;
begin
  if clean = '' then
    raise exception 'Give it a name.' using errcode = '22023';
  end if;
  if pobi_meta.stock_item_name_taken(org, clean, null) then
    raise exception 'There is already an item called %.', clean using errcode = 'ST004', detail = clean;
  end if;
  insert into public.stock_items (org_id, name, sort_order, general)
  values (org, clean, coalesce((select max(sort_order) + 1 from public.stock_items where org_id = org), 100), true)
  returning stock_items.id into new_id;
  return new_id::text;
end $$;

-- A new item kept at one place only (not on the general list), linked to that place.
create or replace function public.add_stock_item_in_location(p_location uuid, p_name text) returns text
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
  clean text := btrim(coalesce(p_name, ''));
  new_id uuid;
begin
  if not exists (select 1 from public.stock_locations where stock_locations.id = p_location and org_id = org) then
    raise exception 'That storage area is not one of this organisation''s.' using errcode = '42501';
  end if;
  if clean = '' then
    raise exception 'Give it a name.' using errcode = '22023';
  end if;
  if pobi_meta.stock_item_name_taken(org, clean, null) then
    raise exception 'There is already an item called %.', clean using errcode = 'ST004', detail = clean;
  end if;
  insert into public.stock_items (org_id, name, sort_order, general)
  values (org, clean, coalesce((select max(sort_order) + 1 from public.stock_items where org_id = org), 100), false)
  returning stock_items.id into new_id;
  insert into public.stock_location_items (org_id, location_id, item_id, added_by)
  values (org, p_location, new_id, auth.uid());
  return new_id::text;
end $$;

create or replace function public.rename_stock_item_v1(p_item uuid, p_name text) returns text
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
  clean text := btrim(coalesce(p_name, ''));
begin
  if clean = '' then
    raise exception 'Give it a name.' using errcode = '22023';
  end if;
  if not exists (select 1 from public.stock_items where id = p_item and org_id = org) then
    raise exception 'That item is not one of this organisation''s.' using errcode = '42501';
  end if;
  if pobi_meta.stock_item_name_taken(org, clean, p_item) then
    raise exception 'There is already an item called %.', clean using errcode = 'ST004', detail = clean;
  end if;
  update public.stock_items set name = clean where id = p_item;
  return p_item::text;
end $$;

-- A new place after the others; with p_take_general it starts with every active general item.
create or replace function public.create_stock_location(p_name text, p_audience text, p_take_general boolean)
returns text
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
  clean text := btrim(coalesce(p_name, ''));
  new_id uuid;
begin
  if clean = '' then
    raise exception 'Give it a name.' using errcode = '22023';
  end if;
  insert into public.stock_locations (org_id, name, audience, sort_order)
  values (org, clean, coalesce(p_audience, 'housekeepers'),
          coalesce((select max(sort_order) + 1 from public.stock_locations where org_id = org), 0))
  returning stock_locations.id into new_id;
  if coalesce(p_take_general, false) then
    insert into public.stock_location_items (org_id, location_id, item_id, added_by)
    select org, new_id, i.id, auth.uid() from public.stock_items i where i.org_id = org and i.active and i.general;
  end if;
  return new_id::text;
end $$;

-- The full list of ids in their new order; an id of another organisation refuses the whole list.
create or replace function public.reorder_stock_items(p_ids uuid[]) returns void
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
begin
  if exists (select 1 from unnest(coalesce(p_ids, '{}')) as x(id)
             where not exists (select 1 from public.stock_items i where i.id = x.id and i.org_id = org)) then
    raise exception 'That belongs to another organisation or is no longer there.' using errcode = '42501';
  end if;
  update public.stock_items i set sort_order = x.n::integer
  from unnest(p_ids) with ordinality as x(id, n) where i.id = x.id;
end $$;

create or replace function public.reorder_stock_locations(p_ids uuid[]) returns void
language plpgsql security definer set search_path = public as $$
declare
  org uuid := pobi_meta.stock_manager_org();
begin
  if exists (select 1 from unnest(coalesce(p_ids, '{}')) as x(id)
             where not exists (select 1 from public.stock_locations l where l.id = x.id and l.org_id = org)) then
    raise exception 'That belongs to another organisation or is no longer there.' using errcode = '42501';
  end if;
  update public.stock_locations l set sort_order = x.n::integer
  from unnest(p_ids) with ordinality as x(id, n) where l.id = x.id;
end $$;

-- A worker writes counts only at the places they count.
drop policy stock_counts_insert on public.stock_counts;
drop policy stock_counts_update on public.stock_counts;
create policy stock_counts_insert on public.stock_counts for insert to authenticated
  with check (org_id = (select public.current_org_id())
              and exists (select 1 from public.stock_locations l
                          where l.id = location_id and public.stock_place_is_mine(l.audience)));
create policy stock_counts_update on public.stock_counts for update to authenticated
  using (org_id = (select public.current_org_id()))
  with check (org_id = (select public.current_org_id())
              and exists (select 1 from public.stock_locations l
                          where l.id = location_id and public.stock_place_is_mine(l.audience)));

do $$
declare
  f text;
begin
  foreach f in array array['save_stock_counts_v1(uuid, json)', 'add_stock_item_v1(text)',
                           'add_stock_item_in_location(uuid, text)', 'rename_stock_item_v1(uuid, text)',
                           'create_stock_location(text, text, boolean)', 'reorder_stock_items(uuid[])',
                           'reorder_stock_locations(uuid[])']
  loop
    execute format('revoke all on function public.%s from public', f);
    execute format('grant execute on function public.%s to authenticated, service_role', f);
  end loop;
end $$;
