-- Team pride: badges, streaks, organisation milestones, month records and team highlights. Only the
-- timer writes them (pobi_meta.run_due_pride), from the work rows that exist, in each organisation's
-- zone; a unique key per earning makes a repeated round a no-op, and a member is told only when the
-- round actually wrote the row. Members read their organisation's rows; a member's month record is
-- theirs and the office's; progress counters are the caller's own. Seen marks are the caller's own.

alter table public.org_settings
  add column if not exists pride_enabled boolean not null default true,
  add column if not exists share_highlights boolean not null default false;

create table public.pride_badges (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  badge text not null check (badge ~ '^[a-z0-9_]+$'),
  month date check (month = date_trunc('month', month)::date),
  earned_on date not null,
  seen_at timestamptz,
  created_at timestamptz not null default now()
);
-- One row per earning: a badge once, a monthly badge once per month.
create unique index pride_badges_once on public.pride_badges (org_id, user_id, badge, coalesce(month, '0001-01-01'::date));
create index pride_badges_user_idx on public.pride_badges (user_id, created_at desc);

create table public.pride_streaks (
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  kind text not null check (kind ~ '^[a-z0-9_]+$'),
  current integer not null default 0,
  best integer not null default 0,
  last_on date,
  updated_at timestamptz not null default now(),
  primary key (org_id, user_id, kind)
);

create table public.pride_org_milestones (
  org_id uuid not null references public.organizations (id) on delete cascade,
  milestone text not null,
  reached_on date not null,
  created_at timestamptz not null default now(),
  primary key (org_id, milestone)
);

create table public.pride_months (
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  month date not null check (month = date_trunc('month', month)::date),
  data jsonb not null default '{}',
  created_at timestamptz not null default now(),
  primary key (org_id, user_id, month)
);

create table public.pride_team_highlights (
  org_id uuid not null references public.organizations (id) on delete cascade,
  month date not null check (month = date_trunc('month', month)::date),
  lines jsonb not null default '[]',
  created_at timestamptz not null default now(),
  primary key (org_id, month)
);

-- Birthdays already told, so a second round on the same day tells nobody again.
create table pobi_meta.pride_birthdays_told (
  org_id uuid not null,
  user_id uuid not null,
  day date not null,
  primary key (org_id, user_id, day)
);

alter table public.pride_badges enable row level security;
alter table public.pride_streaks enable row level security;
alter table public.pride_org_milestones enable row level security;
alter table public.pride_months enable row level security;
alter table public.pride_team_highlights enable row level security;
create policy pride_badges_read on public.pride_badges for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy pride_streaks_read on public.pride_streaks for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy pride_org_milestones_read on public.pride_org_milestones for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy pride_months_read on public.pride_months for select to authenticated
  using (org_id = (select public.current_org_id()) and (user_id = auth.uid() or (select public.hk_manager())));
create policy pride_team_highlights_read on public.pride_team_highlights for select to authenticated
  using (org_id = (select public.current_org_id()));
grant select on public.pride_badges, public.pride_streaks, public.pride_org_milestones, public.pride_months,
  public.pride_team_highlights to authenticated;

insert into pobi_meta.notif_texts (locale, key, text) values
  ('en', 'prideBadgeEarnedTitle', 'Badge earned'),
  ('en', 'prideMilestoneTitle', 'Team milestone reached'),
  ('en', 'prideMonthTitle', 'Your month'),
  ('en', 'notifHighlightsTitle', 'Team highlights'),
  ('en', 'prideBirthdayPushTitle', 'Birthday today: {name}')
on conflict do nothing;

-- Counters --------------------------------------------------------------------------------------------

-- A member's counters at a moment, the month ones over the month holding p_month (the organisation's
-- zone). The runs count back from the newest row to the first that broke them.
create or replace function pobi_meta.pride_counters(p_org uuid, p_user uuid, p_now timestamptz, p_month date)
returns jsonb language plpgsql stable security definer set search_path = public as $$
declare
  zone text := public.hk_org_zone(p_org);
  joined date;
  m_from timestamptz := (p_month::timestamp at time zone zone);
  m_to timestamptz := ((p_month + interval '1 month')::timestamp at time zone zone);
  r jsonb;
begin
  select (m.created_at at time zone zone)::date into joined
    from public.org_memberships m where m.org_id = p_org and m.user_id = p_user;
  with flats as (
    select af.finished_at, af.started_at, af.paused_seconds, t.max_minutes
      from public.assignment_flats af
      join public.daily_assignments da on da.id = af.assignment_id
      left join public.flats f on f.id = af.flat_id
      left join public.flat_options t on t.id = f.type_option_id
     where da.org_id = p_org and da.housekeeper_id = p_user and af.progress = 'finished'),
  rated as (
    select stars, created_at from public.work_ratings where org_id = p_org and worker_id = p_user),
  clocked as (
    select s.clock_in_at <= p.starts_at as on_time, s.clock_in_at
      from public.shifts s join public.planned_shifts p on p.id = s.planned_shift_id
     where s.org_id = p_org and s.worker_id = p_user)
  select jsonb_build_object(
    'joined', joined,
    'days_in', greatest(0, (p_now at time zone zone)::date - joined),
    'flats', (select count(*) from flats),
    'jobs', (select count(*) from public.maintenance_jobs j
              where j.org_id = p_org and j.handyman_id = p_user and j.progress = 'finished'),
    'five_star', (select count(*) from rated
                   where created_at > coalesce((select max(created_at) from rated where stars < 5), '-infinity')),
    'on_time', (select count(*) from clocked
                 where clock_in_at > coalesce((select max(clock_in_at) from clocked where not on_time), '-infinity')),
    'month_ratings', (select count(*) from rated where created_at >= m_from and created_at < m_to),
    'month_five', (select count(*) from rated where stars = 5 and created_at >= m_from and created_at < m_to),
    'month_flats_within', (select count(*) from flats where finished_at >= m_from and finished_at < m_to
      and max_minutes is not null and started_at is not null
      and extract(epoch from finished_at - started_at) - paused_seconds <= max_minutes * 60),
    'month_flats_over', (select count(*) from flats where finished_at >= m_from and finished_at < m_to
      and max_minutes is not null and started_at is not null
      and extract(epoch from finished_at - started_at) - paused_seconds > max_minutes * 60),
    'month_late', (select count(*) from clocked where not on_time and clock_in_at >= m_from and clock_in_at < m_to),
    'month_on_time', (select count(*) from clocked where on_time and clock_in_at >= m_from and clock_in_at < m_to))
  into r;
  return r;
end $$;
revoke all on function pobi_meta.pride_counters(uuid, uuid, timestamptz, date) from public;

-- Writes one badge unless it was earned already, and tells the member only when it was written now.
create or replace function pobi_meta.pride_give(p_org uuid, p_user uuid, p_badge text, p_month date, p_day date)
returns boolean language plpgsql volatile security definer set search_path = public as $$
declare
  made uuid;
begin
  insert into public.pride_badges (org_id, user_id, badge, month, earned_on)
  values (p_org, p_user, p_badge, p_month, p_day)
  on conflict do nothing returning id into made;
  if made is null then
    return false;
  end if;
  perform pobi_meta.notify(p_org, p_user, 'badge_earned', jsonb_build_object('badge', p_badge),
                           'prideBadgeEarnedTitle');
  return true;
end $$;
revoke all on function pobi_meta.pride_give(uuid, uuid, text, date, date) from public;

-- One organisation's round: badges, the on-time streak, milestones, the closed month's records and
-- highlights, and today's birthdays.
create or replace function pobi_meta.run_pride(p_org uuid, p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  zone text := public.hk_org_zone(p_org);
  today date := (p_now at time zone zone)::date;
  this_month date := date_trunc('month', today)::date;
  last_month date := (date_trunc('month', today) - interval '1 month')::date;
  org_name text;
  mem record;
  c jsonb;
  lm jsonb;
  worker boolean;
  made integer := 0;
  counts jsonb;
  ms record;
  top record;
begin
  if not coalesce((select s.pride_enabled from public.org_settings s where s.org_id = p_org), false) then
    return 0;
  end if;
  select o.name into org_name from public.organizations o where o.id = p_org;
  for mem in
    select m.user_id, m.role, m.is_housekeeper as h, m.is_handyman as hm, p.full_name, p.birthday_md
      from public.org_memberships m join public.profiles p on p.id = m.user_id
     where m.org_id = p_org and m.active
  loop
    c := pobi_meta.pride_counters(p_org, mem.user_id, p_now, this_month);
    worker := mem.role = 'worker';
    if (c ->> 'days_in')::int >= 7 and pobi_meta.pride_give(p_org, mem.user_id, 'first_week', null, today) then
      made := made + 1; end if;
    if (c ->> 'days_in')::int >= 365 and pobi_meta.pride_give(p_org, mem.user_id, 'one_year', null, today) then
      made := made + 1; end if;
    if mem.h then
      if (c ->> 'flats')::int >= 100 and pobi_meta.pride_give(p_org, mem.user_id, 'flats_100', null, today) then
        made := made + 1; end if;
      if (c ->> 'flats')::int >= 500 and pobi_meta.pride_give(p_org, mem.user_id, 'flats_500', null, today) then
        made := made + 1; end if;
      if (c ->> 'flats')::int >= 1000 and pobi_meta.pride_give(p_org, mem.user_id, 'flats_1000', null, today) then
        made := made + 1; end if;
    end if;
    if mem.hm and (c ->> 'jobs')::int >= 100 and pobi_meta.pride_give(p_org, mem.user_id, 'jobs_100', null, today) then
      made := made + 1; end if;
    if (mem.h or mem.hm) and (c ->> 'five_star')::int >= 10
       and pobi_meta.pride_give(p_org, mem.user_id, 'ten_in_row', null, today) then
      made := made + 1; end if;
    if (mem.h or mem.hm) and worker then
      if (c ->> 'on_time')::int >= 30 and pobi_meta.pride_give(p_org, mem.user_id, 'thirty_on_time', null, today) then
        made := made + 1; end if;
      insert into public.pride_streaks (org_id, user_id, kind, current, best, last_on)
      values (p_org, mem.user_id, 'on_time', (c ->> 'on_time')::int, (c ->> 'on_time')::int, today)
      on conflict (org_id, user_id, kind) do update
        set current = excluded.current, best = greatest(pride_streaks.best, excluded.current),
            last_on = excluded.last_on, updated_at = now()
        where pride_streaks.current <> excluded.current;
    end if;

    -- The month just closed: its badges, the member's record, and the report notice, each once.
    lm := pobi_meta.pride_counters(p_org, mem.user_id, p_now, last_month);
    if mem.h or mem.hm then
      if (lm ->> 'month_ratings')::int > 0 and (lm ->> 'month_five') = (lm ->> 'month_ratings')
         and pobi_meta.pride_give(p_org, mem.user_id, 'five_stars_month', last_month, today) then
        made := made + 1; end if;
      if worker and (lm ->> 'month_on_time')::int > 0 and (lm ->> 'month_late')::int = 0
         and pobi_meta.pride_give(p_org, mem.user_id, 'never_late_month', last_month, today) then
        made := made + 1; end if;
    end if;
    if mem.h and (lm ->> 'month_flats_within')::int > 0 and (lm ->> 'month_flats_over')::int = 0
       and pobi_meta.pride_give(p_org, mem.user_id, 'perfect_month', last_month, today) then
      made := made + 1; end if;
    insert into public.pride_months (org_id, user_id, month, data)
    select p_org, mem.user_id, last_month, jsonb_build_object(
             'month', last_month, 'user_id', mem.user_id, 'name', mem.full_name,
             'flats', (select count(*) from public.assignment_flats af
                         join public.daily_assignments da on da.id = af.assignment_id
                        where da.org_id = p_org and da.housekeeper_id = mem.user_id and af.progress = 'finished'
                          and da.work_date >= last_month and da.work_date < this_month),
             'days', (select count(distinct (s.clock_in_at at time zone zone)::date) from public.shifts s
                       where s.org_id = p_org and s.worker_id = mem.user_id
                         and s.clock_in_at >= (last_month::timestamp at time zone zone)
                         and s.clock_in_at < (this_month::timestamp at time zone zone)),
             'avg', (select round(avg(r.stars)::numeric, 1) from public.work_ratings r
                      where r.org_id = p_org and r.worker_id = mem.user_id
                        and r.created_at >= (last_month::timestamp at time zone zone)
                        and r.created_at < (this_month::timestamp at time zone zone)),
             'ratings', (lm ->> 'month_ratings')::int, 'five', (lm ->> 'month_five')::int,
             'on_time', (lm ->> 'month_on_time')::int, 'late', (lm ->> 'month_late')::int,
             'first_month', not exists (select 1 from public.pride_months x
                                         where x.org_id = p_org and x.user_id = mem.user_id and x.month < last_month))
     where exists (select 1 from public.org_memberships m
                    where m.org_id = p_org and m.user_id = mem.user_id
                      and (m.created_at at time zone zone)::date < this_month)
    on conflict do nothing
    returning data into lm;
    if found then
      perform pobi_meta.notify(p_org, mem.user_id, 'monthly_report',
        jsonb_build_object('month', last_month, 'days', lm -> 'days', 'flats', lm -> 'flats', 'avg', lm -> 'avg'),
        'prideMonthTitle');
    end if;

    -- Birthdays: 29 February falls on 28 February in other years.
    if mem.birthday_md is not null
       and (mem.birthday_md = to_char(today, 'MM-DD')
            or (mem.birthday_md = '02-29' and to_char(today, 'MM-DD') = '02-28'
                and extract(day from (date_trunc('year', today) + interval '2 months' - interval '1 day')) = 28)) then
      insert into pobi_meta.pride_birthdays_told (org_id, user_id, day) values (p_org, mem.user_id, today)
      on conflict do nothing;
      if found then
        perform pobi_meta.notify(p_org, m.user_id, 'birthday_today',
                                 jsonb_build_object('name', split_part(btrim(mem.full_name), ' ', 1), 'org', org_name),
                                 'prideBirthdayPushTitle',
                                 jsonb_build_object('name', split_part(btrim(mem.full_name), ' ', 1)))
          from public.org_memberships m
         where m.org_id = p_org and m.active and m.user_id <> mem.user_id;
      end if;
    end if;
  end loop;

  -- Organisation milestones, each reached once.
  select jsonb_build_object(
    'people', (select count(*) from public.org_memberships m where m.org_id = p_org and m.active),
    'clock_ins', (select count(*) from public.shifts s where s.org_id = p_org),
    'flats', (select count(*) from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
               where da.org_id = p_org and af.progress = 'finished'),
    'five_star', (select count(*) from public.work_ratings r where r.org_id = p_org and r.stars = 5),
    'org_days', (select today - (o.created_at at time zone zone)::date from public.organizations o where o.id = p_org))
  into counts;
  for ms in
    select * from (values ('people_10', 'people', 10), ('people_50', 'people', 50),
                          ('clock_ins_1000', 'clock_ins', 1000), ('clock_ins_10000', 'clock_ins', 10000),
                          ('flats_100', 'flats', 100), ('flats_1000', 'flats', 1000), ('flats_10000', 'flats', 10000),
                          ('five_star_100', 'five_star', 100), ('one_year', 'org_days', 365)) v(name, counter, target)
     where (counts ->> v.counter)::int >= v.target
  loop
    insert into public.pride_org_milestones (org_id, milestone, reached_on) values (p_org, ms.name, today)
    on conflict do nothing;
    if found then
      made := made + 1;
      perform pobi_meta.notify(p_org, m.user_id, 'org_milestone',
                               jsonb_build_object('milestone', ms.name, 'org', org_name, 'reached_on', today),
                               'prideMilestoneTitle')
        from public.org_memberships m where m.org_id = p_org and m.active;
    end if;
  end loop;

  -- The closed month's highlights: who finished the most flats.
  select da.housekeeper_id as user_id, p.full_name, count(*) as n into top
    from public.assignment_flats af
    join public.daily_assignments da on da.id = af.assignment_id
    join public.profiles p on p.id = da.housekeeper_id
   where da.org_id = p_org and af.progress = 'finished' and da.work_date >= last_month and da.work_date < this_month
   group by da.housekeeper_id, p.full_name
   order by count(*) desc, p.full_name limit 1;
  if top.user_id is not null then
    insert into public.pride_team_highlights (org_id, month, lines)
    values (p_org, last_month, jsonb_build_array(jsonb_build_object(
      'kind', 'most_flats', 'value', top.n,
      'people', jsonb_build_array(jsonb_build_object('user_id', top.user_id, 'name', top.full_name)))))
    on conflict do nothing;
    if found then
      perform pobi_meta.notify(p_org, m.user_id, 'team_highlights', jsonb_build_object('month', last_month),
                               'notifHighlightsTitle')
        from public.org_memberships m where m.org_id = p_org and m.active;
    end if;
  end if;
  return made;
end $$;
revoke all on function pobi_meta.run_pride(uuid, timestamptz) from public;

-- The timer's entry: every organisation with pride on.
create or replace function pobi_meta.run_due_pride(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  made integer := 0;
begin
  for org in select s.org_id from public.org_settings s loop
    made := made + pobi_meta.run_pride(org, p_now);
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_due_pride(timestamptz) from public;
grant execute on function pobi_meta.run_due_pride(timestamptz) to service_role;

-- Members' procedures -----------------------------------------------------------------------------

create or replace function public.pride_status() returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select s.pride_enabled from public.org_settings s where s.org_id = public.current_org_id()), false)
$$;

create or replace function public.pride_my_progress() returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  zone text := public.hk_org_zone(org);
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  -- The office's task counters are read here only: the timer's sweep has no task badges to give.
  return pobi_meta.pride_counters(org, auth.uid(), now(), date_trunc('month', now() at time zone zone)::date)
    || jsonb_build_object(
         'tasks_given', (select count(*) from public.tasks t where t.org_id = org and t.created_by = auth.uid()),
         'tasks_signed', (select count(*) from public.tasks t where t.org_id = org and t.approved_by = auth.uid()));
end $$;

-- Counters are the member's own: another member's are refused, whoever asks.
create or replace function public.pride_progress_of(p_user uuid) returns jsonb
language plpgsql stable security definer set search_path = public as $$
begin
  if auth.uid() is null or p_user is distinct from auth.uid() then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return public.pride_my_progress();
end $$;

create or replace function public.pride_badges_seen(p_ids uuid[]) returns void
language sql volatile security definer set search_path = public as $$
  update public.pride_badges set seen_at = now()
   where id = any (coalesce(p_ids, '{}')) and user_id = auth.uid() and org_id = public.current_org_id()
     and seen_at is null
$$;

create or replace function public.pride_latest_badges() returns jsonb
language sql stable security definer set search_path = public as $$
  select coalesce(jsonb_agg(to_jsonb(b) order by b.created_at), '[]')
    from (select distinct on (x.user_id) x.id, x.user_id, x.badge, x.month, x.earned_on, x.seen_at, x.created_at
            from public.pride_badges x where x.org_id = public.current_org_id()
           order by x.user_id, x.created_at desc) b
$$;

create or replace function public.pride_person_month(p_user uuid, p_month date) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null
     or (p_user is distinct from auth.uid() and not coalesce(public.hk_manager(), false)) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return (select m.data from public.pride_months m
           where m.org_id = org and m.user_id = p_user and m.month = date_trunc('month', p_month)::date);
end $$;

create or replace function public.pride_my_month(p_month date) returns jsonb
language sql stable security definer set search_path = public as $$
  select public.pride_person_month(auth.uid(), p_month)
$$;

create or replace function public.pride_org_months_v1(p_month date) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not coalesce(public.hk_manager(), false) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return (select coalesce(jsonb_agg(m.data order by m.data ->> 'name'), '[]') from public.pride_months m
           where m.org_id = org and m.month = date_trunc('month', p_month)::date);
end $$;

create or replace function public.pride_milestones_recent() returns jsonb
language sql stable security definer set search_path = public as $$
  select coalesce(jsonb_agg(jsonb_build_object('milestone', m.milestone, 'reached_on', m.reached_on)
                            order by m.reached_on desc), '[]')
    from public.pride_org_milestones m
   where m.org_id = public.current_org_id() and m.reached_on >= current_date - 7
$$;

create or replace function public.pride_highlights_v1(p_month date) returns jsonb
language sql stable security definer set search_path = public as $$
  select jsonb_build_object('month', h.month, 'lines', h.lines) from public.pride_team_highlights h
   where h.org_id = public.current_org_id() and h.month = date_trunc('month', p_month)::date
$$;

revoke all on function public.pride_status(), public.pride_my_progress(), public.pride_progress_of(uuid),
  public.pride_badges_seen(uuid[]), public.pride_latest_badges(), public.pride_person_month(uuid, date),
  public.pride_my_month(date), public.pride_org_months_v1(date), public.pride_milestones_recent(),
  public.pride_highlights_v1(date) from public;
grant execute on function public.pride_status(), public.pride_my_progress(), public.pride_progress_of(uuid),
  public.pride_badges_seen(uuid[]), public.pride_latest_badges(), public.pride_person_month(uuid, date),
  public.pride_my_month(date), public.pride_org_months_v1(date), public.pride_milestones_recent(),
  public.pride_highlights_v1(date) to authenticated;

select pobi_meta.realtime_watch('public.pride_badges');
select pobi_meta.realtime_watch('public.pride_streaks');
select pobi_meta.realtime_watch('public.pride_org_milestones');
select pobi_meta.realtime_watch('public.pride_team_highlights');
