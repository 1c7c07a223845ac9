-- The demo team's reminder: the manager nudges Hannah about a flat of today's round she has not
-- finished, so her bell has something from the office. The other inbox rows come with the demo's own
-- events. Made once. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid;
  hannah uuid;
  place uuid;
begin
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  if office is null or hannah is null
     or exists (select 1 from public.nudges where org_id = org and kind = 'flat' and user_id = hannah) then
    return;
  end if;
  select af.id into place
  from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
  where da.org_id = org and da.housekeeper_id = hannah and da.work_date = today and af.progress <> 'finished'
  order by af.sort_order limit 1;
  if place is null then
    return;
  end if;
  insert into public.nudges (org_id, kind, subject_id, user_id, created_by) values (org, 'flat', place, hannah, office);
end $$;

-- The app tells nobody of their own doing; rows the seed's inserts made about a member's own stock
-- count or found item go.
delete from public.notifications n
 using public.profiles p
 where n.org_id = current_setting('seed.org')::uuid and p.id = n.user_id and n.data ->> 'actor_name' = p.full_name;
