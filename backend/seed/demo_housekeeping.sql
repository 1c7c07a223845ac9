-- The demo team's housekeeping: flats and their options, a checklist, linen and stock, and today's
-- rounds. Safe to run again: what exists is kept, and only a day without rounds gets new ones.
-- Variable: org (the demo team's id).
select set_config('seed.org', :'org', false);

-- When a worker's shift of a day starts and ends: at business hours, between 07:00 and 20:00, for
-- eight hours or what is left of them before 20:00, whatever the hour the seed runs. Any other day at
-- its usual time (Hannah's Tuesdays from noon: she cannot work Tuesday mornings, demo_schedule.sql).
-- Today Harry is on the clock, in his shift of this morning (from 07:00, two hours or so before the
-- seed, at the latest from noon); once it is past one, Hugo's morning is over (08:00 to 12:30); anyone
-- else starts after the seed, from the hour after next, so nothing planned today has begun without
-- them. None when less than four hours are left. demo_schedule.sql plans with it too.
create or replace function pg_temp.demo_shift(p_org uuid, p_worker uuid, p_day date, p_usual time,
                                              out starts timestamptz, out ends timestamptz)
language plpgsql stable as $$
declare
  zone text := public.hk_org_zone(p_org);
  local timestamp := now() at time zone zone;
  who text := (select username from public.profiles where id = p_worker);
  usual time := case when who = 'hannah' and extract(isodow from p_day) = 2 then greatest(p_usual, time '12:00')
                     else p_usual end;
  s timestamp;
  e timestamp;
begin
  if p_day <> local::date then
    s := p_day + usual;
  elsif who = 'harry' then
    s := least(greatest(date_trunc('hour', local) - interval '2 hours', p_day + time '07:00'), p_day + time '12:00');
  elsif who = 'hugo' and local::time >= time '13:00' then
    s := p_day + time '08:00';
    e := p_day + time '12:30';
  else
    s := greatest(p_day + usual, date_trunc('hour', local) + interval '2 hours');
  end if;
  e := coalesce(e, least(s + interval '8 hours', p_day + time '20:00'));
  if e - s < interval '4 hours' then
    return;
  end if;
  starts := s at time zone zone;
  ends := e at time zone zone;
end $$;

-- When Harry clocked in today: his running shift's clock-in, else a few minutes before his shift of
-- today, or twenty minutes before the seed when that shift is still to come (he came in early); never
-- before the day began, nor after the seed (in the first minute of the day, as it runs).
create or replace function pg_temp.demo_harry_in(p_org uuid) returns timestamptz
language plpgsql stable as $$
declare
  zone text := public.hk_org_zone(p_org);
  today date := (now() at time zone zone)::date;
  harry uuid := (select id from public.profiles where org_id = p_org and username = 'harry');
  running timestamptz;
begin
  select s.clock_in_at into running from public.shifts s
   where s.worker_id = harry and s.status = 'active' and (s.clock_in_at at time zone zone)::date = today
   order by s.clock_in_at desc limit 1;
  return coalesce(running,
    least(greatest(least((pg_temp.demo_shift(p_org, harry, today, time '09:00')).starts - interval '6 minutes',
                         now() - interval '20 minutes'),
                   (today::timestamp at time zone zone) + interval '1 minute'),
          now()));
end $$;

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date;
  checklist_set uuid;
  store uuid;
  harbour_store uuid;
  opt record;
  i int;
  hk record;
  round_id uuid;
  place_id uuid;
  n int;
  flat_row record;
  place_progress text;
  made timestamptz;
  harry_in timestamptz;
  span interval;
  started timestamptz;
  finished timestamptz;
  done_at timestamptz;
begin
  today := (now() at time zone public.hk_org_zone(org))::date;

  -- Checklist.
  select id into checklist_set from public.checklist_sets where org_id = org and name = 'Standard clean';
  if checklist_set is null then
    insert into public.checklist_sets (org_id, name) values (org, 'Standard clean') returning id into checklist_set;
    insert into public.checklist_items (org_id, set_id, label, sort_order)
    select org, checklist_set, label, ord * 10
    from unnest(array['Strip and make the beds', 'Clean the bathroom', 'Clean the kitchen', 'Empty the bins',
                      'Dust surfaces', 'Vacuum and mop floors', 'Restock toiletries', 'Check windows are closed'])
         with ordinality as t(label, ord);
  end if;

  -- Options.
  insert into public.flat_options (org_id, kind, label, sort_order, max_minutes, clean_price)
  select org, 'type', label, ord, minutes, price
  from (values ('Studio', 0, 45, 25.00), ('One bed', 1, 60, 35.00), ('Two bed', 2, 90, 45.00))
       as v(label, ord, minutes, price)
  where not exists (select 1 from public.flat_options o where o.org_id = org and o.kind = 'type' and o.label = v.label);
  insert into public.flat_options (org_id, kind, label, sort_order)
  select org, kind, label, ord
  from (values ('number', '1', 0), ('number', '2', 1), ('area', 'Old Town', 0), ('area', 'Riverside', 1))
       as v(kind, label, ord)
  where not exists (select 1 from public.flat_options o where o.org_id = org and o.kind = v.kind and o.label = v.label);

  -- Stock and linen.
  select id into store from public.stock_locations where org_id = org and name = 'Main store';
  if store is null then
    insert into public.stock_locations (org_id, name, sort_order) values (org, 'Main store', 0) returning id into store;
    insert into public.stock_locations (org_id, name, sort_order) values (org, 'Harbour cupboard', 1)
      returning id into harbour_store;
    insert into public.stock_items (org_id, name, sort_order)
    values (org, 'Duvet cover', 10), (org, 'Sheet', 20), (org, 'Pillowcase', 30), (org, 'Bath towel', 40),
           (org, 'Hand towel', 50);
    insert into public.linen_sets (org_id, name, sort_order) values (org, 'Double bed', 0), (org, 'Towels', 1);
    insert into public.linen_set_items (org_id, set_id, item_id, quantity)
    select org, s.id, i.id, q
    from (values ('Double bed', 'Duvet cover', 1), ('Double bed', 'Sheet', 1), ('Double bed', 'Pillowcase', 2),
                 ('Towels', 'Bath towel', 2), ('Towels', 'Hand towel', 1)) as v(set_name, item_name, q)
    join public.linen_sets s on s.org_id = org and s.name = v.set_name
    join public.stock_items i on i.org_id = org and i.name = v.item_name;
    insert into public.linen_rule_lines (org_id, type_option_id, number_option_id, set_id, quantity)
    select org, t.id, nb.id, s.id, v.q
    from (values ('Studio', '1', 'Double bed', 1), ('Studio', '1', 'Towels', 1), ('One bed', '2', 'Double bed', 1),
                 ('One bed', '2', 'Towels', 2), ('Two bed', '2', 'Double bed', 2), ('Two bed', '2', 'Towels', 2))
         as v(type_label, number_label, set_name, q)
    join public.flat_options t on t.org_id = org and t.kind = 'type' and t.label = v.type_label
    join public.flat_options nb on nb.org_id = org and nb.kind = 'number' and nb.label = v.number_label
    join public.linen_sets s on s.org_id = org and s.name = v.set_name;
    insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_at)
    select org, store, i.id, 12, now() - interval '1 day' from public.stock_items i where i.org_id = org;
  end if;
  -- Every place holds the linen items; the Harbour cupboard was counted this morning by the manager
  -- and runs short of sheets for the week's cleans.
  insert into public.stock_location_items (org_id, location_id, item_id)
  select org, l.id, i.id from public.stock_locations l join public.stock_items i on i.org_id = l.org_id and i.active
  where l.org_id = org
  on conflict (location_id, item_id) do nothing;
  insert into public.stock_counts (org_id, location_id, item_id, quantity, counted_at, counted_by)
  select org, l.id, i.id, case when i.name = 'Sheet' then 2 else 8 end, now() - interval '3 hours',
         (select m.user_id from public.org_memberships m where m.org_id = org and m.role = 'manager' limit 1)
  from public.stock_locations l join public.stock_items i on i.org_id = l.org_id
  where l.org_id = org and l.name = 'Harbour cupboard'
  on conflict (location_id, item_id) do nothing;
  insert into public.flat_options (org_id, kind, label, sort_order, address, linen_location_id)
  select org, 'building', label, ord, address, harbour_store
  from (values ('Harbour House', 0, '2 Quay Street'), ('Mill Court', 1, '14 Mill Lane')) as v(label, ord, address)
  where not exists (select 1 from public.flat_options o where o.org_id = org and o.kind = 'building' and o.label = v.label);

  -- Twenty flats: eight in Harbour House, six in Mill Court, six on their own.
  if not exists (select 1 from public.flats where org_id = org) then
    for i in 1 .. 20 loop
      insert into public.flats (org_id, name, address, building, building_option_id, type_option_id,
                                number_option_id, area_option_id, checklist_set_id, linen_location_id, sort_order)
      select org,
             case when i <= 8 then 'Harbour ' || i when i <= 14 then 'Mill ' || (i - 8) else 'Loft ' || (i - 14) end,
             case when i <= 8 then '2 Quay Street, flat ' || i when i <= 14 then '14 Mill Lane, flat ' || (i - 8)
                  else (20 + i) || ' Canal Road' end,
             case when i <= 8 then 'Harbour House' when i <= 14 then 'Mill Court' end,
             (select id from public.flat_options where org_id = org and kind = 'building'
                and label = case when i <= 8 then 'Harbour House' when i <= 14 then 'Mill Court' end),
             (select id from public.flat_options where org_id = org and kind = 'type'
                and label = (array['Studio', 'One bed', 'Two bed'])[1 + i % 3]),
             (select id from public.flat_options where org_id = org and kind = 'number'
                and label = case when i % 3 = 0 then '1' else '2' end),
             (select id from public.flat_options where org_id = org and kind = 'area'
                and label = case when i <= 8 then 'Riverside' else 'Old Town' end),
             checklist_set,
             case when i > 14 then store end,
             i * 10;
    end loop;
  end if;

  -- Guest movements today.
  insert into public.flat_day_status (org_id, flat_id, work_date, status, eta)
  select org, f.id, today,
         (array['turnover', 'checkout', 'checkin', 'service', 'turnover', 'staying'])[1 + (f.sort_order / 10) % 6],
         case when (f.sort_order / 10) % 3 = 0 then time '15:00' end
  from public.flats f where f.org_id = org
  on conflict (flat_id, work_date) do nothing;
  -- A few of today's reminders, so the day list shows its tags.
  update public.flat_day_status s
  set deep_cleaning = f.sort_order in (20, 90), late_checkout = f.sort_order in (50, 130),
      early_checkin = f.sort_order = 170
  from public.flats f
  where f.id = s.flat_id and f.org_id = org and s.work_date = today and f.sort_order in (20, 50, 90, 130, 170)
    and s.deep_cleaning is null and s.late_checkout is null and s.early_checkin is null;

  -- Today's rounds, one for each housekeeper: only on a day that has none yet. The office made them
  -- the evening before. Only Harry, on the clock, has begun his: his first flat done and his second
  -- under way since his clock-in, its bathroom raised; Hannah starts her day clocked out, so hers
  -- waits for her.
  if exists (select 1 from public.daily_assignments where org_id = org and work_date = today) then
    return;
  end if;
  made := ((today - 1) + time '18:00') at time zone public.hk_org_zone(org);
  harry_in := pg_temp.demo_harry_in(org);
  span := now() - harry_in;
  n := 0;
  for hk in
    select p.id, p.full_name, p.username, row_number() over (order by p.full_name) as k
    from public.profiles p
    where p.org_id = org and p.active and p.is_housekeeper
    order by p.full_name
  loop
    insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by, created_at)
    values (org, today, hk.id, (select created_by from public.organizations where id = org), made)
    returning id into round_id;
    i := 0;
    for flat_row in
      select f.id, s.status from public.flats f
      left join public.flat_day_status s on s.flat_id = f.id and s.work_date = today
      where f.org_id = org
      order by f.sort_order
      offset (hk.k - 1) * 6 limit 6
    loop
      i := i + 1;
      place_progress := case when hk.username = 'harry' and i = 1 then 'finished'
                             when hk.username = 'harry' and i = 2 then 'in_progress' else 'not_started' end;
      started := case i when 1 then harry_in + span * 0.1 else harry_in + span * 0.6 end;
      finished := harry_in + span * 0.5;
      insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, occupancy, progress,
                                           started_at, started_by, finished_at, finished_by, finished_via,
                                           created_at)
      values (org, round_id, flat_row.id, i * 10, coalesce(flat_row.status, 'turnover'), place_progress,
              case when place_progress <> 'not_started' then started end,
              case when place_progress <> 'not_started' then hk.id end,
              case when place_progress = 'finished' then finished end,
              case when place_progress = 'finished' then hk.id end,
              case when place_progress = 'finished' then 'checklist' end, made)
      returning id into place_id;
      -- A finished flat's lines were ticked as it was finished; the flat under way has its first
      -- three lines through, the bathroom's raised.
      done_at := case when place_progress = 'finished' then finished else started + (now() - started) / 2 end;
      insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, sort_order, ticked, ticked_at,
                                                     ticked_by, status)
      select org, place_id, c.label, c.sort_order,
             place_progress = 'finished' or (place_progress = 'in_progress' and c.sort_order <= 30),
             case when place_progress = 'finished' or (place_progress = 'in_progress' and c.sort_order <= 30) then done_at end,
             case when place_progress = 'finished' or (place_progress = 'in_progress' and c.sort_order <= 30) then hk.id end,
             case when place_progress = 'finished' or (place_progress = 'in_progress' and c.sort_order <= 30) then 'done'
                  else 'pending' end
      from public.checklist_items c where c.set_id = checklist_set and c.active;
      if place_progress = 'in_progress' then
        update public.assignment_checklist_items
        set status = 'issue', ticked = false, ticked_at = null, ticked_by = null, issue_note = 'Shower drains slowly',
            issue_at = done_at, issue_by = hk.id
        where assignment_flat_id = place_id and label = 'Clean the bathroom';
      end if;
    end loop;
    n := n + 1;
  end loop;
end $$;

-- What the manager home shows: Harry on the clock (Hannah starts her day clocked out, so whoever tries
-- her day clocks in first), one of Harry's flats from yesterday not cleaned, tomorrow's lofts short of
-- linen, and today's rounds seen (Hannah's here; Harry's when he clocked in, at the end).
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  hannah uuid;
  harry uuid;
  round_id uuid;
begin
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  select id into harry from public.profiles where org_id = org and username = 'harry';
  -- A shift left running from an earlier day ends, so today's counts show one that began today.
  update public.shifts set status = 'completed', clock_out_at = least(clock_in_at + interval '8 hours', now())
  where worker_id in (hannah, harry) and status = 'active'
    and (clock_in_at at time zone public.hk_org_zone(org))::date < today;
  if harry is not null and not exists (select 1 from public.shifts where worker_id = harry and status = 'active') then
    insert into public.shifts (org_id, worker_id, clock_in_at, clock_in_received_at, tz)
    select org, harry, t, t, public.hk_org_zone(org) from (select pg_temp.demo_harry_in(org) as t) as start;
  end if;
  if harry is not null
     and not exists (select 1 from public.daily_assignments where org_id = org and work_date = today - 1) then
    insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by)
    values (org, today - 1, harry, (select created_by from public.organizations where id = org))
    returning id into round_id;
    insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, occupancy, progress)
    select org, round_id, f.id, 10, 'turnover', 'not_started'
    from public.flats f where f.org_id = org order by f.sort_order desc limit 1;
  end if;
  -- Tomorrow's round: the six lofts, whose pillowcases outrun the main store's count, so the home
  -- shows the linen that is short and the cleaning planned for tomorrow.
  if hannah is not null
     and not exists (select 1 from public.daily_assignments where org_id = org and work_date = today + 1) then
    insert into public.daily_assignments (org_id, work_date, housekeeper_id, created_by)
    values (org, today + 1, hannah, (select created_by from public.organizations where id = org))
    returning id into round_id;
    insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order, occupancy, progress)
    select org, round_id, f.id, f.sort_order, 'turnover', 'not_started'
    from public.flats f where f.org_id = org and f.name like 'Loft %' order by f.sort_order;
  end if;
  insert into public.day_confirmations (org_id, worker_id, work_date, kind)
  select org, hannah, today, 'housekeeping'
  where hannah is not null
    and exists (select 1 from public.daily_assignments where org_id = org and work_date = today and housekeeper_id = hannah)
  on conflict (org_id, worker_id, work_date, kind) do nothing;
end $$;

-- What the clock day shows besides Harry's running shift: once his morning is over, Hugo's finished
-- morning, entered by the office because his phone was flat, with its trace in the shift's history.
-- It comes with the planning of his day (below), so a later run of the same day, at whatever hour,
-- finds his day planned and adds nothing to the week.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid := (select created_by from public.organizations where id = org);
  hugo uuid;
  started timestamptz;
  added public.shifts;
begin
  select id into hugo from public.profiles where org_id = org and username = 'hugo';
  if hugo is null or (now() at time zone zone)::time < time '13:00'
     or exists (select 1 from public.shifts s where s.worker_id = hugo and (s.clock_in_at at time zone zone)::date = today)
     or exists (select 1 from public.planned_shifts p where p.org_id = org and p.worker_id = hugo
                and (p.starts_at at time zone zone)::date = today)
  then
    return;
  end if;
  started := (today + time '07:56') at time zone zone;
  insert into public.shifts (org_id, worker_id, clock_in_at, clock_in_received_at, clock_out_at, clock_out_received_at,
                             status, source, tz, clock_in_address, clock_out_address, office_changed_at)
  values (org, hugo, started, now(), (today + time '12:34') at time zone zone,
          now(), 'completed', 'manual', zone, '14 Harbour Street', '14 Harbour Street', now())
  returning * into added;
  insert into public.shift_audit (org_id, shift_id, worker_id, action, changed_by, fields, reason, new)
  values (org, added.id, hugo, 'insert', office,
          array['clock_in_at', 'clock_out_at', 'status', 'tz', 'worker_id'], 'Phone was flat', to_jsonb(added));
end $$;

-- Published planned shifts that cover places, so setting a status in the day list hands the flat to
-- the worker planned there: Harry in Old Town today, Hugo's jobs in Mill Court today, Hannah in
-- Riverside tomorrow. Today's clock-in of each is the one of that shift when it falls in the shift's
-- window, as a clock-in is linked: from the organisation's early minutes before its start to its end.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid := (select created_by from public.organizations where id = org);
  early int := coalesce((select clock_in_early_minutes from public.org_settings where org_id = org), 30);
  plan record;
  slot record;
  planned uuid;
begin
  for plan in
    select p.id as worker, v.day, v.kind, v.title, v.usual,
           (select array_agg(o.id) from public.flat_options o
            where o.org_id = org and o.kind = 'area' and o.label = v.area) as areas,
           (select array_agg(o.id) from public.flat_options o
            where o.org_id = org and o.kind = 'building' and o.label = v.building) as buildings
    from (values ('harry', today, 'cleaning', 'Old Town', null, 'Old Town rounds', time '09:00'),
                 ('hugo', today, 'maintenance', null, 'Mill Court', 'Mill Court repairs', time '08:00'),
                 ('hannah', today + 1, 'cleaning', 'Riverside', null, 'Riverside rounds', time '08:00'))
         as v(username, day, kind, area, building, title, usual)
    join public.profiles p on p.org_id = org and p.username = v.username
  loop
    continue when exists (select 1 from public.planned_shifts s where s.org_id = org and s.worker_id = plan.worker
                          and (s.starts_at at time zone zone)::date = plan.day);
    select * into slot from pg_temp.demo_shift(org, plan.worker, plan.day, plan.usual);
    continue when slot.starts is null;
    insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, published_at, break_minutes,
                                       created_by, area_option_ids, building_option_ids, assign_kind)
    values (org, plan.worker, slot.starts, slot.ends, plan.title, now(), 30, office,
            coalesce(plan.areas, '{}'), coalesce(plan.buildings, '{}'), plan.kind)
    returning id into planned;
    update public.shifts s set planned_shift_id = planned
     where s.org_id = org and s.worker_id = plan.worker and s.planned_shift_id is null
       and s.clock_in_at between slot.starts - make_interval(mins => early) and slot.ends;
  end loop;
end $$;

-- Each flat of a round was put there by whoever made the round.
update public.assignment_flats af set created_by = da.created_by
  from public.daily_assignments da
 where da.id = af.assignment_id and af.org_id = current_setting('seed.org')::uuid and af.created_by is null;

-- Whoever works today's round on the clock opened the app to do it: they were seen when they last
-- did something, and saw their day when they clocked in. The board reads so, not "Not seen today".
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone public.hk_org_zone(org))::date;
  who record;
begin
  for who in
    select s.worker_id, min(s.clock_in_at) as clocked_in,
           greatest(max(s.clock_in_at),
                    (select max(x.at) from (select af.started_at as at from public.assignment_flats af
                                             where af.org_id = org and af.started_by = s.worker_id
                                            union all select af.finished_at from public.assignment_flats af
                                             where af.org_id = org and af.finished_by = s.worker_id
                                            union all select i.ticked_at from public.assignment_checklist_items i
                                             where i.org_id = org and i.ticked_by = s.worker_id
                                            union all select i.issue_at from public.assignment_checklist_items i
                                             where i.org_id = org and i.issue_by = s.worker_id) x
                      where x.at <= now() and (x.at at time zone zone)::date = today)) as last_seen
    from public.shifts s
    where s.org_id = org and s.status = 'active' and (s.clock_in_at at time zone zone)::date = today
    group by s.worker_id
  loop
    update public.profiles set last_seen_at = who.last_seen
     where id = who.worker_id and (last_seen_at is null or last_seen_at < who.last_seen);
    insert into public.day_confirmations (org_id, worker_id, work_date, kind, confirmed_at)
    select org, who.worker_id, today, 'housekeeping', least(who.clocked_in + interval '1 minute', now())
    where exists (select 1 from public.daily_assignments da
                  where da.org_id = org and da.work_date = today and da.housekeeper_id = who.worker_id)
    on conflict (org_id, worker_id, work_date, kind) do nothing;
  end loop;
end $$;
