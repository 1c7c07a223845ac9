-- A flat's guest movement set for one flat (the day list's single upsert) reaches its rounds as the
-- bulk call already did: every place of that flat on that day not started yet takes the new
-- movement, so two rounds holding the flat never show two different movements. Runs as the caller,
-- so the rounds' row policies decide what it may change.
create or replace function pobi_meta.day_status_to_places() returns trigger
language plpgsql set search_path = public as $$
begin
  if new.status is not null then
    update public.assignment_flats af set occupancy = new.status
    from public.daily_assignments da
    where da.id = af.assignment_id and da.org_id = new.org_id and da.work_date = new.work_date
      and af.flat_id = new.flat_id and af.progress = 'not_started' and af.occupancy is distinct from new.status;
  end if;
  return null;
end $$;

drop trigger if exists day_status_to_places on public.flat_day_status;
create trigger day_status_to_places after insert or update of status on public.flat_day_status
  for each row execute function pobi_meta.day_status_to_places();

-- The calendar's housekeepers of a day are the members with the housekeeper flag who have places
-- that day; a manager who takes a round now and then is not one of them.
create or replace view public.assignment_day_counts with (security_invoker = true) as
select da.org_id,
       da.work_date,
       count(distinct da.housekeeper_id) filter (
         where af.id is not null
           and exists (select 1 from public.profiles p where p.id = da.housekeeper_id and p.is_housekeeper)
       )::integer as housekeepers,
       count(af.id)::integer as flats,
       count(af.id) filter (where af.progress = 'finished')::integer as finished,
       count(af.id) filter (where af.progress = 'in_progress')::integer as in_progress
from public.daily_assignments da
left join public.assignment_flats af on af.assignment_id = da.id
group by da.org_id, da.work_date;
