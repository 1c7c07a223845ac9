-- A change to an organisation's table used to be checked once for every signed-in member who listens
-- to it: a transaction of its own as each of them. Where the table's row rules ask nothing of the
-- caller but their organisation, members of one organisation see the same rows, so the rows are read
-- once per organisation, as one of its members, in one statement for all of them.

-- Whether every rule that can show the table's rows is "<column> = current_org_id()" (and there is
-- one): then what a member may read of it depends on their organisation alone. Asked again on every
-- use, so a rule changed since is never read past.
create or replace function pobi_meta.realtime_org_scoped(p_table regclass) returns boolean
language sql stable set search_path = pg_catalog, public as $$
  select c.relkind in ('r', 'p') and c.relrowsecurity
     and exists (select 1 from pg_policy p where p.polrelid = c.oid and p.polcmd in ('r', '*') and p.polpermissive)
     and not exists (
       select 1 from pg_policy p
       where p.polrelid = c.oid and p.polcmd in ('r', '*')
         and coalesce(pg_get_expr(p.polqual, p.polrelid), '') !~
             '^\([a-z_][a-z0-9_]* = (current_org_id\(\)|\( SELECT current_org_id\(\) AS current_org_id\))\)$')
  from pg_class c where c.oid = p_table
$$;

-- The rows `p_sql` reads, for the members named by `p_claims` and `p_subs` (signed in, in the
-- authenticated role), read once per organisation among them. Answers one row per member with an
-- organisation: (member, rep) with the rest null, `rep` numbering the organisations in the order met;
-- then what `p_sql` answers as a member of each, called with that number as $1 and `p_params` as $2.
-- A member without an organisation sees none of these rows and gets no row at all. Stable, so the
-- members' organisations and the rows are all read from the calling statement's one snapshot.
create or replace function pobi_meta.realtime_rows_by_org(p_table regclass, p_claims text[], p_subs text[],
                                                          p_sql text, p_params text[])
returns table (member integer, rep integer, ord bigint, rec text, filters boolean[])
language plpgsql stable as $$
declare
  orgs uuid[] := '{}';
  reps integer[] := '{}';
  o uuid;
  i integer;
  j integer;
begin
  if not coalesce(pobi_meta.realtime_org_scoped(p_table), false) then
    raise exception 'the row rules of % ask more than the organisation', p_table using errcode = 'PRT01';
  end if;
  perform set_config('role', 'authenticated', true), set_config('request.jwt.claim.role', 'authenticated', true);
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
            set_config('request.jwt.claim.sub', p_subs[reps[j]], true);
    return query execute p_sql using j, p_params;
  end loop;
end $$;

revoke all on function pobi_meta.realtime_org_scoped(regclass) from public;
revoke all on function pobi_meta.realtime_rows_by_org(regclass, text[], text[], text, text[]) from public;
grant execute on function pobi_meta.realtime_org_scoped(regclass) to authenticator;
grant execute on function pobi_meta.realtime_rows_by_org(regclass, text[], text[], text, text[]) to authenticator;
