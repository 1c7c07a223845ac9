-- Row changes for the realtime websocket. A trigger announces only the schema, table, event and key
-- of a changed row on the channel "pobi_realtime"; the gateway reads the row again as each
-- subscriber, so the row-level policies decide who gets it. A notification carries at most 8000 bytes,
-- which is why rows never travel in it.

-- Trigger arguments: the number of key columns, the key columns, then the scope columns that a
-- deletion also announces (the row is gone by the time the gateway could read it).
create or replace function pobi_meta.realtime_announce() returns trigger
language plpgsql as $$
declare
  rec jsonb := to_jsonb(case when tg_op = 'DELETE' then old else new end);
  nkeys int := tg_argv[0]::int;
  keys jsonb := '{}';
  scope jsonb := '{}';
  body jsonb;
  payload text;
begin
  for i in 1 .. nkeys loop
    keys := keys || jsonb_build_object(tg_argv[i], rec -> tg_argv[i]);
  end loop;
  body := jsonb_build_object(
    'schema', tg_table_schema, 'table', tg_table_name, 'type', tg_op, 'key', keys,
    'commit_timestamp', to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'));
  if tg_op = 'DELETE' then
    for i in nkeys + 1 .. tg_nargs - 1 loop
      scope := scope || jsonb_build_object(tg_argv[i], rec -> tg_argv[i]);
    end loop;
    body := body || jsonb_build_object('old', keys || scope);
  end if;
  payload := body::text;
  if octet_length(payload) > 7999 then
    -- Only absurd keys get here; the write itself must not fail for it.
    raise warning 'realtime: change of %.% not announced, key too long', tg_table_schema, tg_table_name;
    return null;
  end if;
  perform pg_notify('pobi_realtime', payload);
  return null;
end $$;

-- Attaches the announcement to one table (again, when its key or columns changed). Later migrations
-- call it for every table they add, or realtime_watch_all() at their end.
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
    and a.attname in ('org_id', 'user_id', 'owner_id') and not a.attname = any (key_cols);
  select string_agg(quote_literal(v), ', ' order by o) into args
  from unnest(array[cardinality(key_cols)::text] || key_cols || scope_cols) with ordinality as t(v, o);
  execute format('create trigger realtime_announce after insert or update or delete on %s '
                 'for each row execute function pobi_meta.realtime_announce(%s)', p_table, args);
end $$;

-- Every ordinary table of the exposed schema.
create or replace function pobi_meta.realtime_watch_all() returns void
language plpgsql as $$
declare
  t regclass;
begin
  for t in
    select c.oid::regclass from pg_class c join pg_namespace n on n.oid = c.relnamespace
    where n.nspname = 'public' and c.relkind in ('r', 'p') and not c.relispartition
    order by c.relname
  loop
    perform pobi_meta.realtime_watch(t);
  end loop;
end $$;

-- Whether the caller (claims set, role unchanged) belongs to an organisation now.
create or replace function pobi_meta.realtime_in_org(p_org uuid) returns boolean
language sql stable as $$
  select coalesce(p_org = public.current_org_id() or public.org_role_of(p_org) is not null, false)
$$;

-- Whether a subscriber may learn of a deleted row, from what its deletion announced: the key and
-- the scope columns. Rows of an organisation go to its members, own rows to their owner.
create or replace function pobi_meta.realtime_sees_deleted(p_table text, p_old jsonb) returns boolean
language plpgsql stable as $$
declare
  uid text := auth.uid()::text;
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if uid is null then
    return false;
  end if;
  if p_table = 'profiles' and p_old ->> 'id' = uid then
    return true;
  end if;
  if p_old ? 'org_id' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'org_id')::uuid), false);
  end if;
  if p_table = 'organizations' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'id')::uuid), false);
  end if;
  if p_old ? 'user_id' then
    return p_old ->> 'user_id' = uid;
  end if;
  if p_old ? 'owner_id' then
    return p_old ->> 'owner_id' = uid or p_old ->> 'owner_id' = public.current_org_id()::text;
  end if;
  return false;
exception when invalid_text_representation then
  return false;
end $$;

-- Who may join a private channel: "presence:" + organisation id for the organisation's members.
create or replace function pobi_meta.realtime_may_join(p_topic text) returns boolean
language plpgsql stable as $$
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if auth.uid() is null then
    return false;
  end if;
  if p_topic ~ '^presence:[0-9a-fA-F-]{36}$' then
    return pobi_meta.realtime_in_org(substr(p_topic, 10)::uuid);
  end if;
  return false;
exception when invalid_text_representation then
  return false;
end $$;

grant execute on function pobi_meta.realtime_in_org(uuid), pobi_meta.realtime_sees_deleted(text, jsonb),
  pobi_meta.realtime_may_join(text) to authenticator;

select pobi_meta.realtime_watch_all();
