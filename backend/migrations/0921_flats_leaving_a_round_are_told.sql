-- A housekeeper hears when flats leave her list: a place removed from her round, a day's flats
-- cleared, her round handed to somebody else or removed whole. One row per change and round, to her
-- alone, naming the flat when one left and counting them. Days already over are nobody's news.

-- The row itself; nothing when nothing left. Who is no longer a member (an account deleted with its
-- rounds) is left out by notify.
create or replace function pobi_meta.notif_places_left(p_org uuid, p_housekeeper uuid, p_round uuid, p_day date,
                                                       p_count integer, p_first_name text)
returns void language plpgsql volatile security definer set search_path = public as $$
declare
  one text := case when p_count = 1 then p_first_name end;
begin
  if coalesce(p_count, 0) < 1 or p_day < (now() at time zone public.hk_org_zone(p_org))::date then
    return;
  end if;
  perform pobi_meta.notify(p_org, p_housekeeper, 'housekeeping_day_updated',
    jsonb_build_object('assignment_id', p_round, 'work_date', p_day, 'flat_name', one,
                       'actor_name', pobi_meta.notif_name(auth.uid()), 'removed', true, 'count', p_count),
    'notifDayUpdatedTitle', '{}', one);
end $$;
revoke all on function pobi_meta.notif_places_left(uuid, uuid, uuid, date, integer, text) from public;

-- Places deleted by one statement, told per round whose row is still there (a round removed whole
-- is told by its own trigger, before its places go).
create or replace function pobi_meta.notif_places_removed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
begin
  for r in select da.org_id, da.housekeeper_id, da.id, da.work_date, count(*)::integer as n,
                  (array_agg(pobi_meta.notif_place_name(o.flat_id, o.building_option_id)
                             order by o.sort_order, o.id))[1] as first_name
             from old_places o
             join public.daily_assignments da on da.id = o.assignment_id
            group by da.org_id, da.housekeeper_id, da.id, da.work_date loop
    perform pobi_meta.notif_places_left(r.org_id, r.housekeeper_id, r.id, r.work_date, r.n, r.first_name);
  end loop;
  return null;
end $$;
drop trigger if exists notif_places_removed on public.assignment_flats;
create trigger notif_places_removed after delete on public.assignment_flats
  referencing old table as old_places
  for each statement execute function pobi_meta.notif_places_removed();

-- Places moved to another round by one statement (a round handed over): told to the round they left.
create or replace function pobi_meta.notif_places_moved() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
begin
  for r in select da.org_id, da.housekeeper_id, da.id, da.work_date, count(*)::integer as n,
                  (array_agg(pobi_meta.notif_place_name(o.flat_id, o.building_option_id)
                             order by o.sort_order, o.id))[1] as first_name
             from old_places o
             join new_places n on n.id = o.id
             join public.daily_assignments da on da.id = o.assignment_id
            where n.assignment_id <> o.assignment_id
            group by da.org_id, da.housekeeper_id, da.id, da.work_date loop
    perform pobi_meta.notif_places_left(r.org_id, r.housekeeper_id, r.id, r.work_date, r.n, r.first_name);
  end loop;
  return null;
end $$;
drop trigger if exists notif_places_moved on public.assignment_flats;
create trigger notif_places_moved after update on public.assignment_flats
  referencing old table as old_places new table as new_places
  for each statement execute function pobi_meta.notif_places_moved();

-- A round removed whole: counted before its places go with it. The guard against removing a place
-- someone is working on runs first (triggers run in name order), so a refused removal tells nobody.
create or replace function pobi_meta.notif_round_removed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  n integer;
  first_name text;
begin
  select count(*)::integer,
         (array_agg(pobi_meta.notif_place_name(a.flat_id, a.building_option_id) order by a.sort_order, a.id))[1]
    into n, first_name
    from public.assignment_flats a where a.assignment_id = old.id;
  perform pobi_meta.notif_places_left(old.org_id, old.housekeeper_id, old.id, old.work_date, n, first_name);
  return old;
end $$;
drop trigger if exists notif_round_removed on public.daily_assignments;
create trigger notif_round_removed before delete on public.daily_assignments
  for each row execute function pobi_meta.notif_round_removed();
