-- A member's month as the app reads it: the timer's stored record (it marks the month as closed and
-- keeps its days, flats and clock-ins) with the figures the report needs around it: minutes, jobs,
-- flats within and over their usual time, the ratings with their latest words, last month's figures
-- and the streaks. Planned minutes are the office's to see only. Highlights lines are sent with their
-- figure under "n" and each person's first name, the full name beside it. Nothing is read while pride
-- is off for the organisation.

create or replace function pobi_meta.pride_is_on(p_org uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select s.pride_enabled from public.org_settings s where s.org_id = p_org), false)
$$;
revoke all on function pobi_meta.pride_is_on(uuid) from public;

create or replace function pobi_meta.pride_within_pct(p_within int, p_over int) returns int
language sql immutable as $$
  select case when coalesce(p_within, 0) + coalesce(p_over, 0) = 0 then null
              else round(p_within * 100.0 / (p_within + p_over))::int end
$$;

-- The record of a closed month, or null when the timer wrote none.
create or replace function pobi_meta.pride_month_view(p_org uuid, p_user uuid, p_month date, p_office boolean)
returns jsonb language plpgsql stable security definer set search_path = public as $$
declare
  zone text := public.hk_org_zone(p_org);
  m date := date_trunc('month', p_month)::date;
  prev_m date := (date_trunc('month', p_month) - interval '1 month')::date;
  m_from timestamptz := (m::timestamp at time zone zone);
  m_to timestamptz := ((m + interval '1 month')::timestamp at time zone zone);
  d jsonb;
  pd jsonb;
  c jsonb;
  pc jsonb;
  planned integer;
begin
  select x.data into d from public.pride_months x where x.org_id = p_org and x.user_id = p_user and x.month = m;
  if d is null then
    return null;
  end if;
  c := pobi_meta.pride_counters(p_org, p_user, m_to, m);
  if p_office then
    select round(sum(extract(epoch from p.ends_at - p.starts_at) / 60 - p.break_minutes))::int into planned
      from public.planned_shifts p
     where p.org_id = p_org and p.worker_id = p_user and p.starts_at >= m_from and p.starts_at < m_to;
  end if;
  select x.data into pd from public.pride_months x
   where x.org_id = p_org and x.user_id = p_user and x.month = prev_m;
  if pd is not null then
    pc := pobi_meta.pride_counters(p_org, p_user, m_from, prev_m);
  end if;
  return jsonb_strip_nulls(
    (d - 'ratings' - 'avg' - 'five' - 'prev' - 'streaks' - 'planned_minutes') || jsonb_build_object(
      'month', m,
      'user_id', p_user,
      'days', coalesce((d ->> 'days')::int, 0),
      'flats', coalesce((d ->> 'flats')::int, (c ->> 'flats')::int),
      'on_time', coalesce((d ->> 'on_time')::int, (c ->> 'month_on_time')::int),
      'late', coalesce((d ->> 'late')::int, (c ->> 'month_late')::int),
      'first_month', coalesce((d ->> 'first_month')::boolean, true),
      'flats_within', (c ->> 'month_flats_within')::int,
      'flats_over', (c ->> 'month_flats_over')::int,
      'minutes', (select coalesce(round(sum(greatest(0, extract(epoch from s.clock_out_at - s.clock_in_at)
                                                       - s.paused_seconds)) / 60), 0)::int
                    from public.shifts s
                   where s.org_id = p_org and s.worker_id = p_user and s.clock_out_at is not null
                     and s.clock_in_at >= m_from and s.clock_in_at < m_to),
      'jobs', (select count(*) from public.maintenance_jobs j
                where j.org_id = p_org and j.handyman_id = p_user and j.progress = 'finished'
                  and j.finished_at >= m_from and j.finished_at < m_to),
      'ratings', jsonb_build_object(
        'count', coalesce((d ->> 'ratings')::int, (c ->> 'month_ratings')::int),
        'avg', (d -> 'avg'),
        'latest', (select coalesce(jsonb_agg(jsonb_strip_nulls(jsonb_build_object(
                            'stars', r.stars, 'date', to_char(r.created_at at time zone zone, 'YYYY-MM-DD'),
                            'note', r.note, 'by', p.full_name, 'place', r.place)) order by r.created_at desc), '[]')
                     from (select * from public.work_ratings w
                            where w.org_id = p_org and w.worker_id = p_user and w.created_at >= m_from
                              and w.created_at < m_to and btrim(coalesce(w.note, '')) <> ''
                            order by w.created_at desc limit 3) r
                     left join public.profiles p on p.id = r.rated_by)),
      'planned_minutes', planned,
      'prev', case when pd is null then null else jsonb_build_object(
                'days', coalesce((pd ->> 'days')::int, 0),
                'flats', coalesce((pd ->> 'flats')::int, 0),
                'within_pct', pobi_meta.pride_within_pct((pc ->> 'month_flats_within')::int,
                                                         (pc ->> 'month_flats_over')::int),
                'avg', (pd -> 'avg'),
                'late', coalesce((pd ->> 'late')::int, 0)) end,
      'streaks', (select coalesce(jsonb_object_agg(s.kind, jsonb_strip_nulls(jsonb_build_object(
                           'current', s.current, 'best', s.best, 'last_on', s.last_on))), '{}')
                    from public.pride_streaks s where s.org_id = p_org and s.user_id = p_user)));
end $$;
revoke all on function pobi_meta.pride_month_view(uuid, uuid, date, boolean) from public;

create or replace function public.pride_person_month(p_user uuid, p_month date) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  office boolean := coalesce(public.hk_manager(), false);
begin
  if auth.uid() is null or org is null or (p_user is distinct from auth.uid() and not office) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  if p_month is null or not pobi_meta.pride_is_on(org) then
    return null;
  end if;
  return pobi_meta.pride_month_view(org, p_user, p_month, office);
end $$;

create or replace function public.pride_org_months_v1(p_month date) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not coalesce(public.hk_manager(), false) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  if p_month is null or not pobi_meta.pride_is_on(org) then
    return '[]';
  end if;
  return (select coalesce(jsonb_agg(pobi_meta.pride_month_view(org, m.user_id, m.month, true)
                                    order by m.data ->> 'name', m.user_id), '[]')
            from public.pride_months m
           where m.org_id = org and m.month = date_trunc('month', p_month)::date);
end $$;

-- Highlight lines in the form the app reads: the figure under "n", a person's first name with the
-- full name beside it.
create or replace function pobi_meta.pride_highlight_lines(p_lines jsonb) returns jsonb
language sql immutable as $$
  select coalesce(jsonb_agg(
           (l - 'value' - 'people')
           || case when l ? 'n' or not l ? 'value' then '{}'::jsonb else jsonb_build_object('n', l -> 'value') end
           || jsonb_build_object('people', coalesce((
                select jsonb_agg(case when jsonb_typeof(p -> 'name') = 'string' and not p ? 'full'
                                      then p || jsonb_build_object(
                                             'name', split_part(regexp_replace(btrim(p ->> 'name'), '\s+', ' ', 'g'), ' ', 1),
                                             'full', btrim(p ->> 'name'))
                                      else p end order by o)
                  from jsonb_array_elements(case when jsonb_typeof(l -> 'people') = 'array' then l -> 'people'
                                                 else '[]' end) with ordinality as e(p, o)), '[]'))
           order by i), '[]')
    from jsonb_array_elements(case when jsonb_typeof(p_lines) = 'array' then p_lines else '[]' end)
         with ordinality as x(l, i)
   where jsonb_typeof(l) = 'object'
$$;

-- The most flats of a month so far, for a month the timer has not closed yet.
create or replace function pobi_meta.pride_running_highlights(p_org uuid, p_month date) returns jsonb
language sql stable security definer set search_path = public as $$
  select case when t.user_id is null then '[]'::jsonb else jsonb_build_array(jsonb_build_object(
           'kind', 'most_flats', 'value', t.n,
           'people', jsonb_build_array(jsonb_build_object('user_id', t.user_id, 'name', t.full_name)))) end
    from (select null) one
    left join lateral (
      select da.housekeeper_id as user_id, p.full_name, count(*) as n
        from public.assignment_flats af
        join public.daily_assignments da on da.id = af.assignment_id
        join public.profiles p on p.id = da.housekeeper_id
       where da.org_id = p_org and af.progress = 'finished'
         and da.work_date >= p_month and da.work_date < (p_month + interval '1 month')::date
       group by da.housekeeper_id, p.full_name
       order by count(*) desc, p.full_name limit 1) t on true
$$;
revoke all on function pobi_meta.pride_running_highlights(uuid, date) from public;

create or replace function public.pride_highlights_v1(p_month date) returns jsonb
language sql stable security definer set search_path = public as $$
  select jsonb_build_object('month', h.month, 'lines', pobi_meta.pride_highlight_lines(h.lines))
    from public.pride_team_highlights h
   where h.org_id = public.current_org_id() and h.month = date_trunc('month', p_month)::date
     and pobi_meta.pride_is_on(h.org_id)
$$;

-- The homes' highlights on a day of the organisation: the month just closed in its first eight days,
-- the running month from its 28th on; nothing in between.
create or replace function pobi_meta.pride_highlights_home_on(p_org uuid, p_today date) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  m date;
  stored jsonb;
  lines jsonb;
begin
  if p_org is null or not pobi_meta.pride_is_on(p_org) then
    return null;
  end if;
  if extract(day from p_today) <= 8 then
    m := (date_trunc('month', p_today) - interval '1 month')::date;
  elsif extract(day from p_today) >= 28 then
    m := date_trunc('month', p_today)::date;
  else
    return null;
  end if;
  select h.lines into stored from public.pride_team_highlights h where h.org_id = p_org and h.month = m;
  lines := pobi_meta.pride_highlight_lines(coalesce(stored, case when m = date_trunc('month', p_today)::date
                                                                 then pobi_meta.pride_running_highlights(p_org, m) end));
  if jsonb_array_length(lines) = 0 then
    return null;
  end if;
  return jsonb_build_object('month', m, 'lines', lines);
end $$;
revoke all on function pobi_meta.pride_highlights_home_on(uuid, date) from public;

create or replace function public.pride_highlights_home() returns jsonb
language sql stable security definer set search_path = public as $$
  select pobi_meta.pride_highlights_home_on(public.current_org_id(),
           (now() at time zone public.hk_org_zone(public.current_org_id()))::date)
$$;

revoke all on function public.pride_highlights_home() from public;
grant execute on function public.pride_highlights_home() to authenticated;

select pobi_meta.realtime_watch('public.pride_months');
