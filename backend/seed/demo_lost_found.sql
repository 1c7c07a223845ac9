-- The demo team's found items: a phone Harry found in the flat he finished this morning and a charger
-- waiting in the stores, a scarf left in its flat, and a watch the owner collected. Made once: a team
-- with found items keeps them. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid;
  hannah uuid;
  main_store uuid;
  cupboard uuid;
  spot record;
begin
  if exists (select 1 from public.lost_found_items where org_id = org) then
    return;
  end if;
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  select id into main_store from public.stock_locations where org_id = org and name = 'Main store';
  select id into cupboard from public.stock_locations where org_id = org and name = 'Harbour cupboard';
  if office is null or hannah is null or main_store is null or cupboard is null then
    return;
  end if;

  -- Found as today's first flat was finished; without one, two days ago by Hannah.
  select af.finished_by as who, af.finished_at as at, f.name as flat into spot
    from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    join public.flats f on f.id = af.flat_id
   where da.org_id = org and da.work_date = today and af.progress = 'finished'
   order by af.finished_at limit 1;
  insert into public.lost_found_items (id, org_id, created_by, created_at, keep_until, category, name, description,
                                       found_flat_id, found_on, left_kind, left_location_id, left_flat_id)
  select gen_random_uuid(), org, v.who, now() - v.ago, now() - v.ago + interval '90 days', v.category, v.name,
         v.description, f.id, today - v.days, v.kind, v.store,
         case when v.kind = 'place' then f.id end
  from (values (coalesce(spot.who, hannah), coalesce(now() - spot.at, interval '2 days'), 'electronics', 'Black phone',
                'Cracked corner, blue case', coalesce(spot.flat, 'Harbour 3'), case when spot.at is null then 2 else 0 end,
                'storage', main_store),
               (hannah, interval '3 days', 'electronics', 'Phone charger', null, 'Mill 2', 3, 'storage', cupboard),
               (office, interval '55 days', 'clothes', 'Grey scarf', 'Wool, left on the coat hook', 'Harbour 5', 55,
                'place', null::uuid))
       as v(who, ago, category, name, description, flat, days, kind, store)
  join public.flats f on f.org_id = org and f.name = v.flat;

  insert into public.lost_found_items (id, org_id, created_by, created_at, keep_until, category, name, found_flat_id,
                                       found_on, left_kind, left_location_id, collected_at, collected_by,
                                       collected_by_name)
  select gen_random_uuid(), org, hannah, now() - interval '6 days', now() + interval '8 days', 'jewellery',
         'Silver watch', f.id, today - 6, 'storage', main_store, now() - interval '2 days', office,
         (select full_name from public.profiles where id = office)
  from public.flats f where f.org_id = org and f.name = 'Mill 4';
end $$;
