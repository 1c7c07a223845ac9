-- A gateway reads a changed row as it is when it gets to the change, which under a backlog may be as
-- a later transaction left it. To send such a row where that later transaction stands among the
-- changes, and not ahead of what came between, each announcement names its transaction ("xid") and
-- the rows read by organisation answer the transaction that wrote them ("version", the row's xmin).
-- A gateway of an earlier build goes on with realtime_rows_by_org as it was.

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
    'commit_timestamp', to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'xid', pg_current_xact_id()::xid::text);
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

-- As realtime_rows_by_org, with the version of each row read: `p_sql` answers it last.
create function pobi_meta.realtime_rows_by_org_v2(p_table regclass, p_claims text[], p_subs text[],
                                                  p_sql text, p_params text[])
returns table (member integer, rep integer, ord bigint, rec text, filters boolean[], version text)
language plpgsql stable as $$
declare
  orgs uuid[] := '{}';
  reps integer[] := '{}';
  pinned text := current_setting('pobi.call_caller', true);
  o uuid;
  i integer;
  j integer;
begin
  if not coalesce(pobi_meta.realtime_org_scoped(p_table), false) then
    raise exception 'the row rules of % ask more than the organisation', p_table using errcode = 'PRT01';
  end if;
  perform set_config('role', 'authenticated', true), set_config('request.jwt.claim.role', 'authenticated', true),
          set_config('pobi.call_caller', '', true);
  for i in 1 .. coalesce(cardinality(p_subs), 0) loop
    perform set_config('request.jwt.claims', p_claims[i], true), set_config('request.jwt.claim.sub', p_subs[i], true);
    o := public.current_org_id();
    continue when o is null;
    j := array_position(orgs, o);
    if j is null then
      orgs := orgs || o;
      reps := reps || i;
      j := cardinality(orgs);
    end if;
    member := i;
    rep := j;
    return next;
  end loop;
  member := null;
  for j in 1 .. cardinality(orgs) loop
    perform set_config('request.jwt.claims', p_claims[reps[j]], true),
            set_config('request.jwt.claim.sub', p_subs[reps[j]], true),
            set_config('pobi.call_caller', '', true);
    -- As hk_manager() answers unpinned, asked before the pin.
    perform set_config('pobi.call_caller',
                       auth.uid()::text || '|' || orgs[j]::text || '|' ||
                       case when coalesce(public.has_admin_access(orgs[j]), false) then 't' else 'f' end, true);
    return query execute p_sql using j, p_params;
  end loop;
  perform set_config('pobi.call_caller', coalesce(pinned, ''), true);
end $$;

revoke all on function pobi_meta.realtime_rows_by_org_v2(regclass, text[], text[], text, text[]) from public;
grant execute on function pobi_meta.realtime_rows_by_org_v2(regclass, text[], text[], text, text[]) to authenticator;
