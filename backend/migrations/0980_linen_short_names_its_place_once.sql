-- Supplies short at one place name it once: the place in location_name, its items in short_lines.

create or replace function pobi_meta.run_due_linen_short(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  local timestamp;
  tomorrow date;
  both_days json;
  one_day json;
  day date;
  lines text;
  items text;
  places text[];
  days jsonb;
  who uuid;
  n integer := 0;
begin
  for org in select distinct m.org_id from public.org_memberships m
              where m.active and m.role in ('admin', 'manager') loop
    local := p_now at time zone public.hk_org_zone(org);
    continue when local::time < time '07:00';
    tomorrow := local::date + 1;
    continue when exists (select 1 from pobi_meta.notif_once where key = 'linen_short:' || org || ':' || local::date);
    -- The plan is worked out once an hour until a shortage is told.
    continue when not pobi_meta.notif_first('linen_checked:' || org || ':' || to_char(local, 'YYYY-MM-DD HH24'));
    both_days := pobi_meta.linen_plan_of(org, tomorrow, tomorrow + 1);
    continue when both_days is null or json_typeof(both_days -> 'short') is distinct from 'array'
                  or json_array_length(both_days -> 'short') = 0;
    continue when not pobi_meta.notif_first('linen_short:' || org || ':' || local::date);
    select string_agg(s ->> 'place' || ': ' || (select string_agg((i ->> 'item') || ' ' || (i ->> 'short'), ', ')
                                                  from json_array_elements(s -> 'items') i), '; '),
           array_agg(s ->> 'place')
      into lines, places
      from json_array_elements(both_days -> 'short') s;
    -- One place is named once, by location_name: its lines are the items alone. The body, which a
    -- push shows by itself, keeps the place.
    items := case when cardinality(places) = 1 then
               (select string_agg((i ->> 'item') || ' ' || (i ->> 'short'), ', ')
                  from json_array_elements(both_days -> 'short' -> 0 -> 'items') i)
             else lines end;
    -- A day is short when what its cleans need, with what the days since the count took, outruns
    -- the count: the plan of that day alone says so.
    days := '[]';
    foreach day in array array[tomorrow, tomorrow + 1] loop
      one_day := pobi_meta.linen_plan_of(org, day, day);
      if json_typeof(one_day -> 'short') = 'array' and json_array_length(one_day -> 'short') > 0 then
        days := days || to_jsonb(to_char(day, 'YYYY-MM-DD'));
      end if;
    end loop;
    for who in select pobi_meta.notif_office(org) loop
      perform pobi_meta.notify(org, who, 'linen_short',
        jsonb_build_object('short_lines', items, 'days', days,
                           'location_name', case when cardinality(places) = 1 then places[1] end),
        'notifLinenShortTitle', '{}', lines);
    end loop;
    n := n + 1;
  end loop;
  -- Keys of events long past are no longer met.
  delete from pobi_meta.notif_once where at < p_now - interval '40 days';
  return n;
end $$;
revoke all on function pobi_meta.run_due_linen_short(timestamptz) from public;
grant execute on function pobi_meta.run_due_linen_short(timestamptz) to service_role;
