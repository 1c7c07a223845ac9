-- One name, one flat: the day builder's picker and the lists tell flats apart by name only, so an
-- organisation's flats in use never share a name (spaces around it and letter case aside). Removed
-- flats are out of every list and keep theirs.

-- The form of a name that two flats may not share.
create or replace function pobi_meta.flat_name_key(name text) returns text
language sql immutable parallel safe as $$
  select lower(btrim(name, E' \t\n\r\f\v'))
$$;
-- Evaluated by the index on every write of a flat, whoever writes it.
revoke all on function pobi_meta.flat_name_key(text) from public;
grant execute on function pobi_meta.flat_name_key(text) to authenticated, service_role;

-- Flats that already share a name keep it on the oldest; each later one becomes "Name (2)",
-- "Name (3)" and so on (the next number no flat of the organisation uses), so nothing is lost.
create or replace function pobi_meta.flats_rename_duplicates() returns integer
language plpgsql set search_path = public as $$
declare
  dup record;
  n integer;
  candidate text;
  renamed integer := 0;
begin
  for dup in
    select id, org_id, btrim(name, E' \t\n\r\f\v') as base, k
    from (select f.id, f.org_id, f.name, pobi_meta.flat_name_key(f.name) as name_key,
                 row_number() over (partition by f.org_id, pobi_meta.flat_name_key(f.name)
                                    order by f.created_at, f.id) as k
          from public.flats f where f.active) as ranked
    where k > 1
    order by org_id, name_key, k
  loop
    n := dup.k;
    loop
      candidate := dup.base || ' (' || n || ')';
      exit when not exists (select 1 from public.flats o
                            where o.org_id = dup.org_id and o.active and o.id <> dup.id
                              and pobi_meta.flat_name_key(o.name) = pobi_meta.flat_name_key(candidate));
      n := n + 1;
    end loop;
    update public.flats set name = candidate where id = dup.id;
    renamed := renamed + 1;
  end loop;
  return renamed;
end $$;
revoke all on function pobi_meta.flats_rename_duplicates() from public;

select pobi_meta.flats_rename_duplicates();

-- A clear refusal, naming the flat, before the index's plain one.
create or replace function pobi_meta.flat_name_free() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if new.active and exists (select 1 from public.flats f
                            where f.org_id = new.org_id and f.active and f.id <> new.id
                              and pobi_meta.flat_name_key(f.name) = pobi_meta.flat_name_key(new.name)) then
    raise exception 'There is already a flat called “%”.', btrim(new.name, E' \t\n\r\f\v')
      using errcode = 'HK009', detail = btrim(new.name, E' \t\n\r\f\v');
  end if;
  return new;
end $$;
revoke all on function pobi_meta.flat_name_free() from public;

drop trigger if exists c_name_free on public.flats;
create trigger c_name_free before insert or update of name, active, org_id on public.flats
  for each row execute function pobi_meta.flat_name_free();

-- Two saves at once both pass the check; the index takes only one.
create unique index flats_org_name_unique on public.flats (org_id, pobi_meta.flat_name_key(name)) where active;
