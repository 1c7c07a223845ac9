-- Asking pg_timezone_names reads the whole zone database from disk (tens of milliseconds), and the
-- organisation's zone is asked for by most procedures, once per member in the timer's rounds. The names
-- are kept in a table; a name not in it (a zone database newer than the table) still asks the view.
create table if not exists pobi_meta.zone_names (name text primary key);
insert into pobi_meta.zone_names (name) select name from pg_timezone_names on conflict do nothing;
revoke all on pobi_meta.zone_names from public;
grant select on pobi_meta.zone_names to authenticated, service_role;

create or replace function public.hk_org_zone(p_org uuid) returns text
language plpgsql stable set search_path = public as $$
declare
  zone text;
begin
  if to_regclass('public.org_settings') is not null then
    execute 'select timezone from public.org_settings where org_id = $1' into zone using p_org;
  end if;
  if zone is null
     or not (exists (select 1 from pobi_meta.zone_names z where z.name = zone)
             or exists (select 1 from pg_timezone_names where name = zone)) then
    zone := 'Europe/London';
  end if;
  return zone;
end $$;
