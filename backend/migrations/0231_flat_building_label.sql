-- A flat's building text follows its building option: the day list groups flats by that text, and
-- setting or clearing a flat's building (or renaming the building) must show there at once.

create or replace function pobi_meta.flat_building_label() returns trigger
language plpgsql set search_path = public as $$
begin
  if tg_op = 'INSERT' then
    if new.building_option_id is not null then
      select o.label into new.building from public.flat_options o where o.id = new.building_option_id;
    end if;
  elsif new.building_option_id is distinct from old.building_option_id then
    if new.building_option_id is null then
      new.building := null;
    else
      select o.label into new.building from public.flat_options o where o.id = new.building_option_id;
    end if;
  end if;
  return new;
end $$;

drop trigger if exists b_building_label on public.flats;
create trigger b_building_label before insert or update of building_option_id on public.flats
  for each row execute function pobi_meta.flat_building_label();

create or replace function pobi_meta.flat_option_relabel() returns trigger
language plpgsql set search_path = public as $$
begin
  if new.kind = 'building' and new.label is distinct from old.label then
    update public.flats set building = new.label where building_option_id = new.id;
  end if;
  return new;
end $$;

drop trigger if exists flat_option_relabel on public.flat_options;
create trigger flat_option_relabel after update of label on public.flat_options
  for each row execute function pobi_meta.flat_option_relabel();

revoke all on function pobi_meta.flat_building_label(), pobi_meta.flat_option_relabel() from public;
