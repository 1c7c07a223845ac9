-- The demo team's pride: each member's first week (a week after they joined), a ten-in-a-row of the
-- first housekeeper with the streak behind it and her badges of last month, each field worker's
-- streaks, the last two months' records of each member with figures of their own, the late
-- clock-ins they count and the shifts of the days they count, and the team's first hundred flats,
-- already earned and seen, so the profile and home show them without waiting for the timer; the
-- next round finds nothing more to give. Made once: a team with badges keeps them. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone zone)::date;
  last_month date := (date_trunc('month', today) - interval '1 month')::date;
  first_hk uuid;
begin
  if exists (select 1 from public.pride_badges where org_id = org) then
    return;
  end if;
  select m.user_id into first_hk from public.org_memberships m join public.profiles p on p.id = m.user_id
   where m.org_id = org and m.active and m.is_housekeeper order by p.full_name limit 1;

  -- The round gives the first week to every member seven days in: the office too.
  insert into public.pride_badges (org_id, user_id, badge, earned_on, seen_at, created_at)
  select org, m.user_id, 'first_week', (m.created_at at time zone zone)::date + 7, m.created_at + interval '7 days',
         m.created_at + interval '7 days'
    from public.org_memberships m
   where m.org_id = org and m.active;
  -- Her last month (below) was all fives and never late, so she has both of its badges.
  if first_hk is not null then
    insert into public.pride_badges (org_id, user_id, badge, month, earned_on, seen_at, created_at)
    values (org, first_hk, 'ten_in_row', null, today - 3, now() - interval '3 days', now() - interval '3 days'),
           (org, first_hk, 'never_late_month', last_month, date_trunc('month', today)::date, now() - interval '1 day',
            now() - interval '1 day'),
           (org, first_hk, 'five_stars_month', last_month, date_trunc('month', today)::date, null,
            now() - interval '1 day');
  end if;

  -- The late mornings of last month that the records below count: Harry's first Tuesday and Thursday,
  -- Hugo's first Wednesday, each planned and clocked in a few minutes after the start. Early in a
  -- month this week's on-time days lie in last month too, and these keep them from earning a "never
  -- late" the records deny.
  with late (username, weekday, starts, mins, title, colour, kind) as (values
    ('harry', 2, time '09:00', 12, 'Old Town rounds', 'terracotta', 'cleaning'),
    ('harry', 4, time '09:00', 7, 'Old Town rounds', 'terracotta', 'cleaning'),
    ('hugo', 3, time '10:00', 9, 'Repairs', 'slate', 'maintenance')),
  days as (
    select p.id as worker, l.mins, l.title, l.colour, l.kind,
           ((last_month + (l.weekday - extract(isodow from last_month)::int + 7) % 7) + l.starts) at time zone zone
             as starts
      from late l join public.profiles p on p.org_id = org and p.username = l.username),
  plans as (
    insert into public.planned_shifts (org_id, worker_id, starts_at, ends_at, title, colour, published_at,
                                       break_minutes, created_by, assign_kind)
    select org, d.worker, d.starts, d.starts + interval '8 hours', d.title, d.colour, d.starts - interval '3 days', 30,
           (select id from public.profiles where org_id = org and role = 'manager' order by full_name limit 1), d.kind
      from days d
    returning id, worker_id, starts_at, ends_at)
  insert into public.shifts (org_id, worker_id, planned_shift_id, clock_in_at, clock_in_received_at, clock_in_lat,
                             clock_in_lng, clock_out_at, clock_out_received_at, clock_out_lat, clock_out_lng,
                             status, tz)
  select org, p.worker_id, p.id, p.starts_at + make_interval(mins => d.mins), p.starts_at + make_interval(mins => d.mins),
         51.50420, -0.07520, p.ends_at, p.ends_at, 51.50410, -0.07530, 'completed', zone
    from plans p join days d on d.worker = p.worker_id and d.starts = p.starts_at;

  -- Streaks of the field workers. Five stars in a row: the first housekeeper's run that earned her
  -- badge goes on from yesterday; the other housekeeper's broke today with the four his flat got; the
  -- handyman's runs on from yesterday's job. On time: the week's clock-ins so far, as the round counts
  -- them.
  insert into public.pride_streaks (org_id, user_id, kind, current, best, last_on)
  select org, m.user_id, 'five_star', v.current, v.best, today - v.days_ago
    from public.org_memberships m join public.profiles p on p.id = m.user_id
    join (values ('hannah', 12, 12, 1), ('harry', 0, 6, 0), ('hugo', 4, 9, 1)) v(username, current, best, days_ago)
      on v.username = p.username
   where m.org_id = org and m.active and (m.is_housekeeper or m.is_handyman);
  insert into public.pride_streaks (org_id, user_id, kind, current, best, last_on)
  select org, m.user_id, 'on_time', c.n, greatest(c.n, v.best), today
    from public.org_memberships m join public.profiles p on p.id = m.user_id
    join (values ('hannah', 14), ('harry', 9), ('hugo', 11)) v(username, best) on v.username = p.username
    cross join lateral (select (pobi_meta.pride_counters(org, m.user_id, now(), date_trunc('month', today)::date)
                                ->> 'on_time')::int as n) c
   where m.org_id = org and m.active and m.role = 'worker' and (m.is_housekeeper or m.is_handyman);

  insert into public.pride_org_milestones (org_id, milestone, reached_on)
  values (org, 'flats_100', today - 2)
  on conflict do nothing;
end $$;

-- The last two months' records (the month before last was everyone's first), and last month's
-- highlights. A record's days are the days of its month with a shift, as the timer counts them, and
-- its hours are added up from those shifts: each member's month holds a finished shift on as many
-- days as the figures below give, the days already worked (this week's, the late mornings above)
-- among them, the others on the member's usual days and hours, so a month with days has its hours.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  zone text := public.hk_org_zone(org);
  today date := (now() at time zone zone)::date;
  last_month date := (date_trunc('month', today) - interval '1 month')::date;
  before date := (date_trunc('month', today) - interval '2 months')::date;
  f record;
  m_from timestamptz;
  m_to timestamptz;
  worked integer;
  added integer;
begin
  -- Each member's own figures: what they did of the team's work. The owner cleans and mends nothing;
  -- the manager took a few rounds himself.
  for f in
    select m.user_id, p.username, p.full_name, v.month, v.flats, v.days, v.avg, v.ratings, v.five, v.on_time, v.late,
           (m.created_at at time zone zone)::date as joined
      from (values
        ('olivia', before, 0, 0, null::numeric, 0, 0, 0, 0), ('olivia', last_month, 0, 0, null, 0, 0, 0, 0),
        ('max', before, 9, 3, 4.0, 2, 0, 0, 0), ('max', last_month, 12, 4, 4.5, 2, 1, 0, 0),
        ('hannah', before, 64, 17, 4.7, 8, 6, 15, 2), ('hannah', last_month, 86, 20, 5.0, 11, 11, 20, 0),
        ('harry', before, 58, 16, 4.4, 7, 4, 13, 3), ('harry', last_month, 71, 18, 4.6, 9, 6, 16, 2),
        ('hugo', before, 0, 11, 4.5, 4, 3, 10, 1), ('hugo', last_month, 0, 13, 4.8, 6, 5, 12, 1))
        as v(username, month, flats, days, avg, ratings, five, on_time, late)
      join public.profiles p on p.org_id = org and p.username = v.username
      join public.org_memberships m on m.org_id = org and m.user_id = p.id and m.active
  loop
    continue when exists (select 1 from public.pride_months x
                           where x.org_id = org and x.user_id = f.user_id and x.month = f.month);
    m_from := f.month::timestamp at time zone zone;
    m_to := (f.month + interval '1 month')::timestamp at time zone zone;
    select count(distinct (s.clock_in_at at time zone zone)::date) into worked from public.shifts s
     where s.org_id = org and s.worker_id = f.user_id and s.clock_in_at >= m_from and s.clock_in_at < m_to;
    -- The days still to work: the member's usual weekdays first, the days off among them spread over
    -- the month by a hash of the day, each day after the one they joined and free of any shift or plan.
    insert into public.shifts (org_id, worker_id, clock_in_at, clock_in_received_at, clock_in_lat, clock_in_lng,
                               clock_out_at, clock_out_received_at, clock_out_lat, clock_out_lng, status, tz)
    select org, f.user_id, w.clock_in, w.clock_in, 51.50420, -0.07520, w.clock_out, w.clock_out, 51.50410, -0.07530,
           'completed', zone
      from (select ((d.day + h.starts) at time zone zone) - make_interval(mins => 2 + j.n % 9) as clock_in,
                   ((d.day + least(h.starts + h.length, time '20:00')) at time zone zone)
                     + make_interval(mins => j.n % 16 - 5) as clock_out
              from (select f.month + n as day from generate_series(0, 30) n) d
              cross join lateral (
                select case when f.username = 'hannah' and extract(isodow from d.day) = 2 then time '12:00'
                            when f.username = 'harry' and extract(isodow from d.day) = 6 then time '14:00'
                            else u.starts end as starts,
                       u.length, extract(isodow from d.day)::int = any (u.weekdays) as usual
                  from (values ('max', time '09:00', interval '4 hours', array[1, 2, 3, 4, 5]),
                               ('hannah', time '08:00', interval '8 hours', array[1, 2, 3, 4, 5]),
                               ('harry', time '09:00', interval '8 hours', array[1, 2, 3, 4, 5, 6]),
                               ('hugo', time '10:00', interval '8 hours', array[1, 3, 5]))
                       as u(username, starts, length, weekdays)
                 where u.username = f.username) h
              cross join lateral (select get_byte(decode(md5(f.username || d.day), 'hex'), 1) as n) j
             where d.day < f.month + interval '1 month' and d.day > f.joined and d.day < today
               and not exists (select 1 from public.shifts s where s.worker_id = f.user_id
                                and (s.clock_in_at at time zone zone)::date = d.day)
               and not exists (select 1 from public.planned_shifts s where s.worker_id = f.user_id
                                and (s.starts_at at time zone zone)::date = d.day)
             order by not h.usual, md5(f.username || d.day)
             limit greatest(0, f.days - worked)) w;
    get diagnostics added = row_count;
    insert into public.pride_months (org_id, user_id, month, data)
    values (org, f.user_id, f.month, jsonb_build_object(
              'month', f.month, 'user_id', f.user_id, 'name', f.full_name, 'flats', f.flats,
              'days', worked + added,
              'avg', f.avg, 'ratings', f.ratings, 'five', f.five, 'on_time', f.on_time, 'late', f.late,
              'first_month', f.month = before))
    on conflict do nothing;
  end loop;

  insert into public.pride_team_highlights (org_id, month, lines)
  select org, last_month, jsonb_build_array(jsonb_build_object(
           'kind', 'most_flats', 'value', (x.data ->> 'flats')::int,
           'people', jsonb_build_array(jsonb_build_object('user_id', x.user_id, 'name', x.data ->> 'name'))))
    from public.pride_months x
   where x.org_id = org and x.month = last_month
   order by (x.data ->> 'flats')::int desc, x.data ->> 'name'
   limit 1
  on conflict do nothing;
end $$;

-- The manager's office badges: ten flagged flats turned into jobs Hugo finished and Max signed off,
-- archived since, so his problem-solver badge is earned and the next levels (and the tasks given
-- and signed) show how far he is. Made once: a manager with the badge keeps what he has.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  office uuid;
  hugo uuid;
begin
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hugo from public.profiles where org_id = org and username = 'hugo';
  if office is null or hugo is null or exists (
       select 1 from public.pride_badges where org_id = org and user_id = office and badge = 'problem_solver_10') then
    return;
  end if;
  with made as (
    insert into public.tasks (org_id, title, created_by, created_at, assignee_id, status, finished_by, finished_at,
                              completed_at, completed_by, approved_by, approved_at, categories, attention_key,
                              archived_at)
    select org, v.title, office, now() - make_interval(days => v.ago), hugo, 'done', hugo,
           now() - make_interval(days => v.ago - 1), now() - make_interval(days => v.ago - 1), office, office,
           now() - make_interval(days => v.ago - 1), '{maintenance}', gen_random_uuid()::text,
           now() - make_interval(days => v.ago - 3)
      from (values ('Replace the broken kettle', 56), ('Fix the loose towel rail', 51),
                   ('Unblock the shower drain', 46), ('Replace the bathroom light bulb', 41),
                   ('Re-grout the kitchen tiles', 36), ('Fix the sticking wardrobe door', 31),
                   ('Replace the torn shower curtain', 26), ('Repair the dripping kitchen tap', 21),
                   ('Replace the cracked toilet seat', 17), ('Fix the wobbly dining chair', 14)) v(title, ago)
    returning id)
  insert into public.task_assignees (task_id, profile_id, org_id) select made.id, hugo, org from made;
  insert into public.pride_badges (org_id, user_id, badge, earned_on, seen_at, created_at)
  values (org, office, 'problem_solver_10', (now() at time zone public.hk_org_zone(org))::date - 13,
          now() - interval '13 days', now() - interval '13 days');
end $$;
