-- A step added to the organisation's job template goes to the end of the list.
create or replace function public.mt_template_default_sort() returns trigger
language plpgsql as $$
begin
  if new.sort_order = 0 then
    select coalesce(max(sort_order), 0) + 10 into new.sort_order
    from public.maintenance_checklist_items where org_id = new.org_id;
  end if;
  return new;
end $$;
create trigger d_sort before insert on public.maintenance_checklist_items
  for each row execute function public.mt_template_default_sort();
