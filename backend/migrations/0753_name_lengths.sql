-- Names of stock items, storage areas and shift templates are at most 80 characters, as the other
-- names of the app. They are indexed: a longer one would fail deep in the index with the database's
-- own row details, so the check comes first and says what is wrong. Only a changed name is checked,
-- so older rows still take their other changes.

create or replace function pobi_meta.name_within_limit() returns trigger
language plpgsql as $$
begin
  if (tg_op = 'INSERT' or new.name is distinct from old.name) and char_length(new.name) > 80 then
    raise exception 'A name is at most 80 characters.' using errcode = '22001';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.name_within_limit() from public;

drop trigger if exists a_name_within_limit on public.stock_items;
create trigger a_name_within_limit before insert or update of name on public.stock_items
  for each row execute function pobi_meta.name_within_limit();
drop trigger if exists a_name_within_limit on public.stock_locations;
create trigger a_name_within_limit before insert or update of name on public.stock_locations
  for each row execute function pobi_meta.name_within_limit();
drop trigger if exists a_name_within_limit on public.shift_templates;
create trigger a_name_within_limit before insert or update of name on public.shift_templates
  for each row execute function pobi_meta.name_within_limit();
