-- Every table created in the exposed schema announces its changes from the start, so a migration
-- that forgets realtime_watch() no longer leaves its table silent to the websocket.

-- Runs as its owner so the trigger can be attached whatever role created the table; quiet, since
-- replacing a trigger the new table cannot have yet is no news.
create or replace function pobi_meta.realtime_watch_created() returns event_trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp set client_min_messages = warning as $$
declare
  t regclass;
begin
  for t in
    select c.oid::regclass
    from pg_event_trigger_ddl_commands() d
    join pg_class c on c.oid = d.objid
    join pg_namespace n on n.oid = c.relnamespace
    where d.classid = 'pg_class'::regclass and d.object_type = 'table'
      and n.nspname = 'public' and c.relkind in ('r', 'p')
      -- A partition inherits its parent's row trigger.
      and not c.relispartition
  loop
    perform pobi_meta.realtime_watch(t);
  end loop;
end $$;

revoke all on function pobi_meta.realtime_watch_created() from public;

drop event trigger if exists realtime_watch_created;
create event trigger realtime_watch_created on ddl_command_end
  when tag in ('CREATE TABLE')
  execute function pobi_meta.realtime_watch_created();

-- Tables added since the realtime migration ran.
select pobi_meta.realtime_watch_all();
