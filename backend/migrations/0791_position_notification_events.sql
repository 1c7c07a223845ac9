-- Positions the route recorder sends tell a housekeeper she is at a flat of her round, and that her
-- flats are done and she has left the last one with the shift still running. Told once per flat and
-- once per shift, however many pings land there.

-- Metres between two points on the earth's surface.
create or replace function pobi_meta.notif_metres(lat1 double precision, lng1 double precision,
                                                  lat2 double precision, lng2 double precision)
returns double precision language sql immutable as $$
  select 2 * 6371000 * asin(sqrt(power(sin(radians(lat2 - lat1) / 2), 2)
                                 + cos(radians(lat1)) * cos(radians(lat2)) * power(sin(radians(lng2 - lng1) / 2), 2)))
$$;

create or replace function pobi_meta.notif_positions() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  p record;
  af record;
  day date;
  lang text;
begin
  -- The latest ping of each shift in the batch stands for where its worker is.
  for p in select distinct on (n.shift_id) n.* from new_pings n order by n.shift_id, n.recorded_at desc loop
    continue when not exists (select 1 from public.shifts s where s.id = p.shift_id and s.status = 'active');
    day := (p.recorded_at at time zone public.hk_org_zone(p.org_id))::date;
    select language into lang from public.profiles where id = p.worker_id;
    for af in select a.id, f.name from public.assignment_flats a
                join public.daily_assignments da on da.id = a.assignment_id
                join public.flats f on f.id = a.flat_id
               where da.org_id = p.org_id and da.housekeeper_id = p.worker_id and da.work_date = day
                 and a.progress <> 'finished' and f.address_lat is not null and f.address_lng is not null
                 and pobi_meta.notif_metres(p.lat, p.lng, f.address_lat, f.address_lng) <= 100 loop
      if pobi_meta.notif_first('flat_arrived:' || af.id) then
        perform pobi_meta.notify_as_backend(p.org_id, p.worker_id, 'housekeeping_flat_arrived_you',
          jsonb_build_object('flat_name', af.name, 'assignment_flat_id', af.id),
          'notifFlatArrivedYouTitle', jsonb_build_object('flatName', af.name), af.name);
      end if;
    end loop;
    -- Every flat of the day's round finished before this position, and none of them within reach.
    if exists (select 1 from public.assignment_flats a join public.daily_assignments da on da.id = a.assignment_id
                where da.org_id = p.org_id and da.housekeeper_id = p.worker_id and da.work_date = day)
       and not exists (
         select 1 from public.assignment_flats a
           join public.daily_assignments da on da.id = a.assignment_id
           left join public.flats f on f.id = a.flat_id
          where da.org_id = p.org_id and da.housekeeper_id = p.worker_id and da.work_date = day
            and (a.progress <> 'finished' or a.finished_at > p.recorded_at
                 or (f.address_lat is not null and f.address_lng is not null
                     and pobi_meta.notif_metres(p.lat, p.lng, f.address_lat, f.address_lng) <= 150)))
       and pobi_meta.notif_first('left_last_flat:' || p.shift_id) then
      perform pobi_meta.notify_as_backend(p.org_id, p.worker_id, 'shift_left_last_flat_you', '{}',
                                          'notifShiftLongYouTitle', '{}', null);
    end if;
  end loop;
  return null;
end $$;
drop trigger if exists notif_positions on public.location_pings;
create trigger notif_positions after insert on public.location_pings
  referencing new table as new_pings for each statement execute function pobi_meta.notif_positions();
