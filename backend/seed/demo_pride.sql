-- The demo team's pride: each housekeeper's first week and the handyman's first week, a ten-in-a-row
-- of the first housekeeper, last month's record of each member and the team's first hundred flats,
-- already earned and seen, so the profile and home show them without waiting for the timer. Made
-- once: a team with badges keeps them. Variable: org.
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

  insert into public.pride_badges (org_id, user_id, badge, earned_on, seen_at, created_at)
  select org, m.user_id, 'first_week', today - 20, now() - interval '20 days', now() - interval '20 days'
    from public.org_memberships m
   where m.org_id = org and m.active and (m.is_housekeeper or m.is_handyman);
  if first_hk is not null then
    insert into public.pride_badges (org_id, user_id, badge, month, earned_on, seen_at, created_at)
    values (org, first_hk, 'ten_in_row', null, today - 3, now() - interval '3 days', now() - interval '3 days'),
           (org, first_hk, 'five_stars_month', last_month, date_trunc('month', today)::date, null,
            now() - interval '1 day');
  end if;

  insert into public.pride_months (org_id, user_id, month, data)
  select org, m.user_id, last_month, jsonb_build_object(
           'month', last_month, 'user_id', m.user_id, 'name', p.full_name,
           'flats', case when m.is_housekeeper then 84 else 0 end, 'days', 19, 'avg', 4.8,
           'ratings', 12, 'five', 10, 'on_time', 18, 'late', 1, 'first_month', false)
    from public.org_memberships m join public.profiles p on p.id = m.user_id
   where m.org_id = org and m.active
  on conflict do nothing;

  insert into public.pride_org_milestones (org_id, milestone, reached_on)
  values (org, 'flats_100', today - 2)
  on conflict do nothing;
end $$;

-- The month before last, so last month's report has a comparison, and last month's highlights.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  last_month date := (date_trunc('month', today) - interval '1 month')::date;
  before date := (date_trunc('month', today) - interval '2 months')::date;
begin
  insert into public.pride_months (org_id, user_id, month, data)
  select org, m.user_id, before, jsonb_build_object(
           'month', before, 'user_id', m.user_id, 'name', p.full_name,
           'flats', case when m.is_housekeeper then 71 else 0 end, 'days', 17, 'avg', 4.6,
           'ratings', 9, 'five', 6, 'on_time', 14, 'late', 3, 'first_month', true)
    from public.org_memberships m join public.profiles p on p.id = m.user_id
   where m.org_id = org and m.active
  on conflict do nothing;
  update public.pride_months x set data = x.data || '{"first_month": false}'
   where x.org_id = org and x.month = last_month;

  insert into public.pride_team_highlights (org_id, month, lines)
  select org, last_month, jsonb_build_array(jsonb_build_object(
           'kind', 'most_flats', 'value', 84,
           'people', jsonb_build_array(jsonb_build_object('user_id', m.user_id, 'name', p.full_name))))
    from public.org_memberships m join public.profiles p on p.id = m.user_id
   where m.org_id = org and m.active and m.is_housekeeper
   order by p.full_name limit 1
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
      from (values ('Replace the broken kettle', 66), ('Fix the loose towel rail', 60),
                   ('Unblock the shower drain', 53), ('Replace the bathroom light bulb', 47),
                   ('Re-grout the kitchen tiles', 41), ('Fix the sticking wardrobe door', 36),
                   ('Replace the torn shower curtain', 30), ('Repair the dripping kitchen tap', 25),
                   ('Replace the cracked toilet seat', 19), ('Fix the wobbly dining chair', 14)) v(title, ago)
    returning id)
  insert into public.task_assignees (task_id, profile_id, org_id) select made.id, hugo, org from made;
  insert into public.pride_badges (org_id, user_id, badge, earned_on, seen_at, created_at)
  values (org, office, 'problem_solver_10', (now() at time zone public.hk_org_zone(org))::date - 13,
          now() - interval '13 days', now() - interval '13 days');
end $$;
