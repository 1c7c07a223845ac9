-- The demo team's ratings: the first finished flat of each of today's rounds and the jobs finished
-- before today, rated by the manager; the other finished flats wait to be rated. Made once: a team
-- with ratings keeps them. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  office uuid;
begin
  if exists (select 1 from public.work_ratings where org_id = org) then
    return;
  end if;
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  if office is null then
    return;
  end if;

  -- Four for Harry, whose run of fives broke with it (demo_pride.sql); five for anyone else.
  insert into public.work_ratings (org_id, worker_id, rated_by, stars, note, assignment_flat_id)
  select org, da.housekeeper_id, office, case when p.username = 'harry' then 4 else 5 end,
         case when p.username <> 'harry' then 'Spotless, thank you' end, af.id
  from public.assignment_flats af
  join public.daily_assignments da on da.id = af.assignment_id
  join public.profiles p on p.id = da.housekeeper_id
  where af.org_id = org and af.progress = 'finished'
    and af.sort_order = (select min(x.sort_order) from public.assignment_flats x
                         where x.assignment_id = af.assignment_id and x.progress = 'finished');

  insert into public.work_ratings (org_id, worker_id, rated_by, stars, note, maintenance_job_id)
  select org, j.handyman_id, office, 5, 'Quick and tidy', j.id
  from public.maintenance_jobs j
  where j.org_id = org and j.progress = 'finished' and j.handyman_id is not null
    and j.work_date < (now() at time zone public.hk_org_zone(org))::date;
end $$;

-- Hannah's run of fives that her streak and badges tell of (demo_pride.sql): two flats on each of the
-- six weekdays before today, each rated five stars by the manager that evening. The flats carry no
-- start, so the month's on-time figures and badges stay as demo_pride.sql gives them, and the notices
-- of these old ratings are gone from her bell. Made once: a Hannah rated before today keeps hers.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone zone)::date;
  office uuid;
  hannah uuid;
  day date;
  round_id uuid;
  place_id uuid;
  flat_row record;
  k int := 0;
  j int;
  rated uuid[] := '{}';
  rating uuid;
begin
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  if office is null or hannah is null or exists (
       select 1 from public.work_ratings where org_id = org and worker_id = hannah and work_date < today) then
    return;
  end if;
  for day in
    select d::date from generate_series((today - 1)::timestamp, (today - 14)::timestamp, interval '-1 day') d
     where extract(isodow from d) < 6 order by d desc limit 6
  loop
    insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by, created_at)
    values (org, day, hannah, office, ((day - 1) + time '18:00') at time zone zone)
    on conflict (org_id, work_date, housekeeper_id) do nothing;
    select id into round_id from public.daily_assignments
     where org_id = org and work_date = day and housekeeper_id = hannah;
    j := 0;
    for flat_row in
      select f.id from public.flats f where f.org_id = org order by f.sort_order offset (k % 3) * 2 limit 2
    loop
      j := j + 1;
      insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, occupancy, progress,
                                           finished_at, finished_by, finished_via, created_by, created_at)
      values (org, round_id, flat_row.id, 100 + j * 10, 'turnover', 'finished',
              (day + time '11:00' + (j - 1) * interval '150 minutes') at time zone zone, hannah, 'checklist', office,
              ((day - 1) + time '18:00') at time zone zone)
      returning id into place_id;
      insert into public.work_ratings (org_id, worker_id, rated_by, stars, note, assignment_flat_id, created_at,
                                       updated_at)
      values (org, hannah, office, 5, case when j = 1 then 'Spotless, thank you' end, place_id,
              (day + time '18:00' + j * interval '1 minute') at time zone zone,
              (day + time '18:00' + j * interval '1 minute') at time zone zone)
      returning id into rating;
      rated := rated || rating;
    end loop;
    k := k + 1;
  end loop;
  delete from public.notifications
   where org_id = org and user_id = hannah and type = 'work_rated' and (data ->> 'rating_id')::uuid = any (rated);
end $$;
