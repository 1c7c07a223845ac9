-- A housekeeper hears of her round's finished flats opened again at once as one row for the day, with
-- their count, and of a reminder set on or taken off a flat her round still has to do that day.

-- The flats of one round opened again by one statement: one row, naming the place when one was opened
-- and counting them when several were.
drop trigger if exists notif_flat_reopened on public.assignment_flats;
drop function if exists pobi_meta.notif_flat_reopened();

create or replace function pobi_meta.notif_flats_reopened() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
begin
  for r in select da.org_id, da.housekeeper_id, da.id as assignment_id, da.work_date, count(*)::integer as reopened,
                  (array_agg(n.id order by n.sort_order, n.id))[1] as first_place,
                  (array_agg(pobi_meta.notif_place_name(n.flat_id, n.building_option_id)
                             order by n.sort_order, n.id))[1] as first_name
             from new_places n
             join old_places o on o.id = n.id
             join public.daily_assignments da on da.id = n.assignment_id
            where o.progress = 'finished' and n.progress <> 'finished'
            group by da.org_id, da.housekeeper_id, da.id, da.work_date loop
    perform pobi_meta.notify(r.org_id, r.housekeeper_id, 'housekeeping_day_updated',
      jsonb_build_object('assignment_id', r.assignment_id,
                         'assignment_flat_id', case when r.reopened = 1 then r.first_place end,
                         'flat_name', case when r.reopened = 1 then r.first_name end,
                         'work_date', r.work_date, 'actor_name', pobi_meta.notif_name(auth.uid()),
                         'count', r.reopened),
      'notifDayUpdatedTitle', '{}', case when r.reopened = 1 then r.first_name end);
  end loop;
  return null;
end $$;
drop trigger if exists notif_flats_reopened on public.assignment_flats;
create trigger notif_flats_reopened after update on public.assignment_flats
  referencing old table as old_places new table as new_places
  for each statement execute function pobi_meta.notif_flats_reopened();

-- As before for the handyman of each open job at the flat that day, and the same for each housekeeper
-- whose round that day still has the flat to do.
create or replace function pobi_meta.notif_flat_reminder() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  flag record;
  job record;
  hk record;
  place text := pobi_meta.notif_place_name(new.flat_id, null);
begin
  for flag in
    select f.wire, coalesce(f.now_on, false) as now_on
      from (values ('deep_cleaning', new.deep_cleaning, case when tg_op = 'UPDATE' then old.deep_cleaning end),
                   ('maintenance', new.maintenance_flag, case when tg_op = 'UPDATE' then old.maintenance_flag end),
                   ('early_checkin', new.early_checkin, case when tg_op = 'UPDATE' then old.early_checkin end),
                   ('late_checkout', new.late_checkout, case when tg_op = 'UPDATE' then old.late_checkout end))
           as f(wire, now_on, was_on)
     where coalesce(f.now_on, false) is distinct from coalesce(f.was_on, false)
  loop
    for job in select j.id, j.handyman_id from public.maintenance_jobs j
                where j.org_id = new.org_id and j.flat_id = new.flat_id and j.work_date = new.work_date
                  and j.handyman_id is not null and j.progress <> 'finished'
                order by j.sort_order, j.id loop
      perform pobi_meta.notify(new.org_id, job.handyman_id, 'building_job_updated',
        jsonb_build_object('job_id', job.id, 'actor_name', pobi_meta.notif_name(auth.uid()), 'flat_name', place,
                           'work_date', new.work_date, 'count', 1, 'reminder', flag.wire,
                           'reminder_on', flag.now_on),
        'notifJobUpdatedTitle', '{}', place);
    end loop;
    for hk in select distinct on (da.id) da.id, da.housekeeper_id, a.id as place_id
                   from public.assignment_flats a
                   join public.daily_assignments da on da.id = a.assignment_id
                  where da.org_id = new.org_id and da.work_date = new.work_date and a.flat_id = new.flat_id
                    and a.progress <> 'finished'
                  order by da.id, a.sort_order, a.id loop
      perform pobi_meta.notify(new.org_id, hk.housekeeper_id, 'housekeeping_day_updated',
        jsonb_build_object('assignment_id', hk.id, 'assignment_flat_id', hk.place_id,
                           'actor_name', pobi_meta.notif_name(auth.uid()), 'flat_name', place,
                           'work_date', new.work_date, 'count', 1, 'reminder', flag.wire,
                           'reminder_on', flag.now_on),
        'notifDayUpdatedTitle', '{}', place);
    end loop;
  end loop;
  return null;
end $$;
