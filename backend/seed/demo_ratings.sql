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
