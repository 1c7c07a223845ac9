-- The deletion of a chat row names its chat: a vote taken back or a reaction removed then reaches the
-- other members of that chat on their live channel (which listens by chat), and only them.
create or replace function pobi_meta.realtime_watch(p_table regclass) returns void
language plpgsql as $$
declare
  key_cols text[];
  scope_cols text[];
  args text;
begin
  select array_agg(a.attname::text order by k.i) into key_cols
  from pg_index x
  cross join lateral unnest(x.indkey) with ordinality as k(attnum, i)
  join pg_attribute a on a.attrelid = x.indrelid and a.attnum = k.attnum
  where x.indrelid = p_table and x.indisprimary;
  execute format('drop trigger if exists realtime_announce on %s', p_table);
  if key_cols is null then
    raise notice 'realtime: % has no primary key, its changes are not announced', p_table;
    return;
  end if;
  select coalesce(array_agg(a.attname::text order by a.attnum), '{}') into scope_cols
  from pg_attribute a
  where a.attrelid = p_table and a.attnum > 0 and not a.attisdropped
    and a.attname in ('org_id', 'user_id', 'owner_id', 'channel_id') and not a.attname = any (key_cols);
  select string_agg(quote_literal(v), ', ' order by o) into args
  from unnest(array[cardinality(key_cols)::text] || key_cols || scope_cols) with ordinality as t(v, o);
  execute format('create trigger realtime_announce after insert or update or delete on %s '
                 'for each row execute function pobi_meta.realtime_announce(%s)', p_table, args);
end $$;

select pobi_meta.realtime_watch(c.oid::regclass)
from pg_class c join pg_namespace n on n.oid = c.relnamespace
where n.nspname = 'public' and c.relkind in ('r', 'p') and not c.relispartition
  and exists (select 1 from pg_attribute a where a.attrelid = c.oid and a.attname = 'channel_id' and not a.attisdropped)
  and exists (select 1 from pg_trigger g where g.tgrelid = c.oid and g.tgname = 'realtime_announce');
