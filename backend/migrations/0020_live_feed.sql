-- The organisation's live change feed.
--
-- A realtime join that names a table the database does not have is refused as a whole, so the app
-- asks first which of its tables are there (and which carry "org_id", the column it filters on);
-- tables whose migration has not landed yet are left out of the join until they exist.
create or replace function public.live_tables_present(p_tables text[])
returns table (table_name text, has_org_id boolean)
language sql stable set search_path = pg_catalog, public as $$
  select c.relname::text,
         exists (select 1 from pg_attribute a
                 where a.attrelid = c.oid and a.attname = 'org_id' and a.attnum > 0 and not a.attisdropped)
  from pg_class c
  join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = 'public' and c.relkind in ('r', 'p') and not c.relispartition
    and c.relname = any (p_tables)
    and has_table_privilege(c.oid, 'select')
  order by c.relname
$$;
revoke all on function public.live_tables_present(text[]) from public;
grant execute on function public.live_tables_present(text[]) to authenticated;
