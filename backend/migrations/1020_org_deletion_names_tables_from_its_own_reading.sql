-- A table's name is read from the same catalogue reading that listed it. The regclass's own text
-- comes from the newest catalogue instead, so a table dropped between the two read as its bare oid and
-- the delete failed with a syntax error in place of being skipped.
create or replace function public.delete_my_org_chunk(p_confirm_name text)
returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.org_to_delete(p_confirm_name);
  t regclass;
  rel text;
  n integer;
  taken integer := 0;
begin
  for t in select * from pobi_meta.org_tables() loop
    exit when taken >= 2000;
    select format('%I.%I', n.nspname, c.relname) into rel
      from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.oid = t;
    continue when rel is null;
    begin
      execute format('delete from %s where ctid in (select ctid from %s where org_id = $1 limit 500)', rel, rel)
        using org;
      get diagnostics n = row_count;
      taken := taken + n;
    exception
      when foreign_key_violation then
        -- Rows still pointed at from a table not cleared yet: the next call takes them.
        null;
      when undefined_table then
        null;
    end;
  end loop;
  return taken;
end $$;
revoke all on function public.delete_my_org_chunk(text) from public;
grant execute on function public.delete_my_org_chunk(text) to authenticated;

create or replace function public.delete_my_org(p_confirm_name text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.org_to_delete(p_confirm_name);
  t regclass;
  rel text;
  m record;
  other_org public.org_memberships;
begin
  for t in select * from pobi_meta.org_tables() loop
    select format('%I.%I', n.nspname, c.relname) into rel
      from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.oid = t;
    continue when rel is null;
    begin
      execute format('delete from %s where org_id = $1', rel) using org;
    exception when undefined_table then
      null;
    end;
  end loop;
  delete from storage.objects where (storage.foldername(name))[1] = org::text;

  -- Members standing in this organisation move to their oldest other one; the others lose their
  -- profile. Accounts made for staff by username go with it when nothing else holds them.
  for m in select p.id from public.profiles p where p.org_id = org loop
    select * into other_org from public.org_memberships
    where user_id = m.id and org_id <> org and active order by created_at limit 1;
    if other_org.id is not null then
      update public.profiles
         set org_id = other_org.org_id, role = other_org.role, is_housekeeper = other_org.is_housekeeper,
             is_handyman = other_org.is_handyman,
             is_owner = exists (select 1 from public.org_owners where org_id = other_org.org_id and user_id = m.id)
       where id = m.id;
    end if;
  end loop;
  delete from auth.users u
   where u.id in (select user_id from public.org_memberships where org_id = org)
     and lower(u.email) like '%@' || public.username_domain()
     and not exists (select 1 from public.org_memberships o where o.user_id = u.id and o.org_id <> org and o.active);
  delete from public.organizations where id = org;
end $$;
revoke all on function public.delete_my_org(text) from public;
grant execute on function public.delete_my_org(text) to authenticated;
