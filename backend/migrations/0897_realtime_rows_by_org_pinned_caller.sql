-- The rows of a change read by organisation ask the row rules once per row, and each ask of
-- current_org_id() was a look-up of the member's profile. While one organisation's rows are read, its
-- member's organisation and access are pinned as they were just read (the same snapshot: the function
-- is stable), so every ask answers from that; the pin is set back when the rows are read.
create or replace function pobi_meta.realtime_rows_by_org(p_table regclass, p_claims text[], p_subs text[],
                                                          p_sql text, p_params text[])
returns table (member integer, rep integer, ord bigint, rec text, filters boolean[])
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
