-- The demo team's schedule: this week's published shifts around the ones the day list seeds, worked
-- up to today, an open shift to claim, next week's drafts, a template, a swap request Hannah is free
-- to take, the managers' notes, Hannah's weekly unavailable morning and Harry's time-off request.
-- Made once: a team with a template keeps what it has. Variable: org (the demo team's id).
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone public.hk_org_zone(org))::date;
  monday date;
  office uuid;
  hannah uuid;
  harry uuid;
  hugo uuid;
  plan record;
  slot record;
  open_day date;
  swap_shift uuid;
begin
  if exists (select 1 from public.shift_templates where org_id = org) then
    return;
  end if;
  monday := today - (extract(isodow from today)::integer - 1);
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  select id into harry from public.profiles where org_id = org and username = 'harry';
  select id into hugo from public.profiles where org_id = org and username = 'hugo';
  if office is null or hannah is null or harry is null or hugo is null then
    return;
  end if;

  insert into public.shift_templates (org_id, name, title, start_minutes, length_minutes, note, tasks)
  values (org, 'Morning rounds', 'Morning rounds', 480, 480, 'Keys from the office by 07:50.',
          array['Collect the keys', 'Check the linen cupboard']);

  -- This week (published) and next week (drafts): housekeepers on weekdays, Harry also on Saturday
  -- afternoons, the handyman on Monday, Wednesday and Friday. A day the day list already planned for
  -- someone stays as it is.
  for plan in
    select w.worker, w.kind, w.title, w.colour, w.starts, d.day, d.day >= monday + 7 as draft
    from (values (hannah, 'cleaning', 'Riverside rounds', 'teal', time '08:00', array[1, 2, 3, 4, 5]),
                 (harry, 'cleaning', 'Old Town rounds', 'terracotta', time '09:00', array[1, 2, 3, 4, 5]),
                 (harry, 'cleaning', 'Weekend check-ins', 'terracotta', time '14:00', array[6]),
                 (hugo, 'maintenance', 'Repairs', 'slate', time '10:00', array[1, 3, 5]))
         as w(worker, kind, title, colour, starts, weekdays)
    cross join lateral (select monday + n as day from generate_series(0, 13) n) d
    where extract(isodow from d.day)::integer = any (w.weekdays)
  loop
    continue when exists (select 1 from public.planned_shifts s where s.org_id = org and s.worker_id = plan.worker
                          and (s.starts_at at time zone zone)::date = plan.day);
    -- demo_housekeeping.sql, which runs first, tells when the day's shift starts and ends.
    select * into slot from pg_temp.demo_shift(org, plan.worker, plan.day, plan.starts);
    continue when slot.starts is null;
    insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, colour, published_at,
                                       break_minutes, created_by, assign_kind)
    values (org, plan.worker, slot.starts, slot.ends, plan.title, plan.colour,
            case when not plan.draft then now() end, 30, office, plan.kind);
  end loop;

  -- The days before today were worked: each planned worker clocked in a few minutes early at the
  -- building and out around the end, as the time clock keeps a shift of a planned day.
  insert into public.shifts (org_id, worker_id, planned_shift_id, clock_in_at, clock_in_received_at, clock_in_lat,
                             clock_in_lng, clock_out_at, clock_out_received_at, clock_out_lat, clock_out_lng,
                             status, tz)
  select org, w.worker_id, w.id, w.clock_in, w.clock_in, 51.50420, -0.07520, w.clock_out, w.clock_out, 51.50410,
         -0.07530, 'completed', zone
    from (select s.id, s.worker_id, s.starts_at - make_interval(mins => 2 + floor(random() * 9)::int) as clock_in,
                 s.ends_at + make_interval(mins => floor(random() * 16)::int - 5) as clock_out
            from public.planned_shifts s
           where s.org_id = org and s.worker_id is not null and s.published_at is not null
             and (s.starts_at at time zone zone)::date < today and not pobi_meta.plan_clocked_in(s)) w;

  -- An open shift on the coming Saturday, published, with to-do lines.
  open_day := monday + 5;
  if ((open_day + time '09:00') at time zone zone) <= now() then
    open_day := open_day + 7;
  end if;
  with open_shift as (
    insert into public.planned_shifts (org_id, starts_at, ends_at, title, note, colour, published_at, created_by)
    values (org, (open_day + time '09:00') at time zone zone, (open_day + time '13:00') at time zone zone,
            'Weekend turnovers', 'Three check-outs before noon.', 'ochre', now(), office)
    returning id)
  insert into public.planned_shift_tasks (org_id, shift_id, label, sort_order)
  select org, id, label, n from open_shift, unnest(array['Strip the beds', 'Restock the coffee']) with ordinality u(label, n);

  -- Harry asks Hannah to take one of his coming shifts, one at a time she has none of her own (his
  -- Saturday afternoon, while it is more than a day off).
  select s.id into swap_shift from public.planned_shifts s
   where s.org_id = org and s.worker_id = harry and s.published_at is not null and s.starts_at > now() + interval '1 day'
     and not exists (select 1 from public.planned_shifts h
                      where h.org_id = org and h.worker_id = hannah
                        and tstzrange(h.starts_at, h.ends_at) && tstzrange(s.starts_at, s.ends_at))
   order by s.starts_at limit 1;
  if swap_shift is not null then
    insert into public.shift_swap_requests (id, org_id, shift_id, from_worker, to_worker, note)
    values (gen_random_uuid(), org, swap_shift, harry, hannah, 'Dentist in the morning.');
  end if;

  insert into public.daily_notes (org_id, day, title, body)
  values (org, today, 'Inspection at ten', 'The council inspector visits Mill Court.'),
         (org, today + 1, 'Linen delivery', 'Forty sets arrive before noon.');

  -- Hannah cannot work Tuesday mornings (approved; her Tuesdays are planned from noon); Harry asks for
  -- two days off next week.
  insert into public.worker_unavailability (id, org_id, worker_id, kind, starts_at, ends_at, weekday, note, status,
                                            decided_by, decided_at)
  values (gen_random_uuid(), org, hannah, 'unavailable', ((monday + 1) + time '08:00') at time zone zone,
          ((monday + 1) + time '12:00') at time zone zone, 2, 'School run', 'approved', office, now()),
         (gen_random_uuid(), org, harry, 'time_off', ((monday + 10) + time '00:00') at time zone zone,
          ((monday + 12) + time '00:00') at time zone zone, null, 'Family wedding', 'requested', null, null);
end $$;
