-- Supplies that will run short over tomorrow and the day after reach the office once a day, from the
-- morning on, worked out by the same plan the linen screen shows.

-- The plan of one organisation as its office sees it, asked for by the timer, which has no caller.
create or replace function pobi_meta.linen_plan_of(p_org uuid, p_from date, p_to date) returns json
language plpgsql volatile security definer set search_path = public as $$
declare
  office uuid := (select pobi_meta.notif_office(p_org) limit 1);
  sub text := current_setting('request.jwt.claim.sub', true);
  pinned text := current_setting('pobi.call_caller', true);
  answer json;
begin
  if office is null then
    return null;
  end if;
  perform set_config('request.jwt.claim.sub', office::text, true);
  perform set_config('pobi.call_caller', office || '|' || p_org || '|t', true);
  answer := public.linen_plan(p_from, p_to);
  perform set_config('request.jwt.claim.sub', coalesce(sub, ''), true);
  perform set_config('pobi.call_caller', coalesce(pinned, ''), true);
  return answer;
end $$;
revoke all on function pobi_meta.linen_plan_of(uuid, date, date) from public;

create or replace function pobi_meta.run_due_linen_short(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  local timestamp;
  tomorrow date;
  first_day json;
  both_days json;
  lines text;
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
    first_day := pobi_meta.linen_plan_of(org, tomorrow, tomorrow);
    continue when not pobi_meta.notif_first('linen_short:' || org || ':' || local::date);
    select string_agg(s ->> 'place' || ': ' || (select string_agg((i ->> 'item') || ' ' || (i ->> 'short'), ', ')
                                                  from json_array_elements(s -> 'items') i), '; '),
           array_agg(s ->> 'place')
      into lines, places
      from json_array_elements(both_days -> 'short') s;
    -- The first day short: tomorrow when tomorrow alone already runs out, else the day after.
    days := jsonb_build_array(to_char(case when json_array_length(coalesce(first_day -> 'short', '[]')) > 0
                                           then tomorrow else tomorrow + 1 end, 'YYYY-MM-DD'));
    for who in select pobi_meta.notif_office(org) loop
      perform pobi_meta.notify(org, who, 'linen_short',
        jsonb_build_object('short_lines', lines, 'days', days,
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
