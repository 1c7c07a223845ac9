-- Team pride: dates of birth with the member's show-to-team switch, today's birthdays, and the
-- organisation's milestone counters with the days in a row without a rating under five stars.
-- The year of birth stays here, read only by the member and the organisation's admins; the profile's
-- month and day (what the round and the team see) is set only while the member shows it.

create table pobi_meta.pride_birth_dates (
  user_id uuid primary key references auth.users (id) on delete cascade,
  date_of_birth date not null,
  visible boolean not null default false,
  by_admin boolean not null default false,
  updated_at timestamptz not null default now()
);

create or replace function pobi_meta.pride_birthday_json(p_user uuid) returns jsonb
language sql stable security definer set search_path = public as $$
  select coalesce(
    (select jsonb_build_object('date_of_birth', b.date_of_birth, 'visible', b.visible, 'by_admin', b.by_admin)
       from pobi_meta.pride_birth_dates b where b.user_id = p_user),
    jsonb_build_object('date_of_birth', null, 'visible', false, 'by_admin', false))
$$;
revoke all on function pobi_meta.pride_birthday_json(uuid) from public;

-- A date of birth must be a real one: not before 1940, and at least sixteen years back.
create or replace function pobi_meta.pride_check_birth_date(p_date date) returns void
language plpgsql stable as $$
begin
  if p_date is not null and (p_date < date '1940-01-01' or p_date > (current_date - interval '16 years')::date) then
    raise exception 'That date of birth is out of range.' using errcode = '22023';
  end if;
end $$;
revoke all on function pobi_meta.pride_check_birth_date(date) from public;

-- Stores (or with no date removes) a date of birth and keeps the profile's shown day in step.
create or replace function pobi_meta.pride_store_birthday(p_user uuid, p_date date, p_visible boolean,
                                                         p_by_admin boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  perform pobi_meta.pride_check_birth_date(p_date);
  if p_date is null then
    delete from pobi_meta.pride_birth_dates where user_id = p_user;
    update public.profiles set birthday_md = null where id = p_user;
    return;
  end if;
  insert into pobi_meta.pride_birth_dates (user_id, date_of_birth, visible, by_admin, updated_at)
  values (p_user, p_date, coalesce(p_visible, false), p_by_admin, now())
  on conflict (user_id) do update
    set date_of_birth = excluded.date_of_birth, visible = excluded.visible, by_admin = excluded.by_admin,
        updated_at = now();
  update public.profiles
     set birthday_md = case when coalesce(p_visible, false) then to_char(p_date, 'MM-DD') end
   where id = p_user;
end $$;
revoke all on function pobi_meta.pride_store_birthday(uuid, date, boolean, boolean) from public;

create or replace function public.pride_my_birthday() returns jsonb
language plpgsql stable security definer set search_path = public as $$
begin
  if auth.uid() is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  return pobi_meta.pride_birthday_json(auth.uid());
end $$;

-- The member themself, or an admin of the organisation the member works in.
create or replace function public.pride_birthday_of(p_user uuid) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if p_user is distinct from auth.uid()
     and not (public.is_org_admin(org)
              and exists (select 1 from public.org_memberships m
                           where m.org_id = org and m.user_id = p_user and m.active)) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return pobi_meta.pride_birthday_json(p_user);
end $$;

create or replace function public.pride_set_my_birthday(p_date date, p_visible boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if auth.uid() is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  perform pobi_meta.pride_store_birthday(auth.uid(), p_date, p_date is not null and coalesce(p_visible, false), false);
end $$;

-- An admin enters a member's date: hidden until the member switches it on themself.
create or replace function public.pride_set_birthday_of(p_user uuid, p_date date) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org)
     or not exists (select 1 from public.org_memberships m
                     where m.org_id = org and m.user_id = p_user and m.active) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  perform pobi_meta.pride_store_birthday(p_user, p_date, false, true);
end $$;

-- Today's shown birthdays in the caller's organisation, by its calendar; nothing while pride is off.
create or replace function public.pride_birthdays_today() returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  today date;
begin
  if auth.uid() is null or org is null or not exists (
       select 1 from public.org_memberships m where m.org_id = org and m.user_id = auth.uid() and m.active) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  if not coalesce((select s.pride_enabled from public.org_settings s where s.org_id = org), false) then
    return '[]'::jsonb;
  end if;
  today := (now() at time zone public.hk_org_zone(org))::date;
  return (select coalesce(jsonb_agg(jsonb_build_object('user_id', p.id, 'name', coalesce(p.full_name, ''))
                                    order by p.full_name, p.id), '[]'::jsonb)
            from public.org_memberships m join public.profiles p on p.id = m.user_id
           where m.org_id = org and m.active and p.birthday_md is not null
             and (p.birthday_md = to_char(today, 'MM-DD')
                  or (p.birthday_md = '02-29' and to_char(today, 'MM-DD') = '02-28'
                      and extract(day from (date_trunc('year', today) + interval '2 months' - interval '1 day')) = 28)));
end $$;

-- The organisation's milestone counters on a day of its calendar. Clean days run from the day after
-- the latest rating under five stars (or from the first rating) up to the day before.
create or replace function pobi_meta.pride_org_counts(p_org uuid, p_today date) returns jsonb
language sql stable security definer set search_path = public as $$
  with zone as (select public.hk_org_zone(p_org) as z),
  since as (
    select coalesce(
             (select max((r.created_at at time zone zone.z)::date) + 1 from public.work_ratings r
               where r.org_id = p_org and r.stars < 5),
             (select min((r.created_at at time zone zone.z)::date) from public.work_ratings r
               where r.org_id = p_org)) as day
      from zone)
  select jsonb_build_object(
    'people', (select count(*) from public.org_memberships m where m.org_id = p_org and m.active),
    'clock_ins', (select count(*) from public.shifts s where s.org_id = p_org),
    'flats', (select count(*) from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
               where da.org_id = p_org and af.progress = 'finished'),
    'five_star', (select count(*) from public.work_ratings r where r.org_id = p_org and r.stars = 5),
    'clean_days', (select greatest(coalesce(p_today - since.day, 0), 0) from since),
    'org_days', (select p_today - (o.created_at at time zone zone.z)::date from public.organizations o, zone
                  where o.id = p_org))
$$;
revoke all on function pobi_meta.pride_org_counts(uuid, date) from public;

create or replace function public.pride_org_milestones_v1() returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not exists (
       select 1 from public.org_memberships m where m.org_id = org and m.user_id = auth.uid() and m.active) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return jsonb_build_object(
    'counts', pobi_meta.pride_org_counts(org, (now() at time zone public.hk_org_zone(org))::date),
    'reached', (select coalesce(jsonb_agg(jsonb_build_object('milestone', x.milestone, 'reached_on', x.reached_on)
                                          order by x.reached_on, x.created_at), '[]'::jsonb)
                  from public.pride_org_milestones x where x.org_id = org));
end $$;

-- The clean-day milestones, given by the timer beside the round's own.
create or replace function pobi_meta.run_pride_clean_days(p_org uuid, p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  today date := (p_now at time zone public.hk_org_zone(p_org))::date;
  days integer;
  ms record;
  made integer := 0;
begin
  if not coalesce((select s.pride_enabled from public.org_settings s where s.org_id = p_org), false) then
    return 0;
  end if;
  days := (pobi_meta.pride_org_counts(p_org, today) ->> 'clean_days')::int;
  for ms in select * from (values ('clean_30', 30), ('clean_100', 100)) v(name, target) where days >= v.target loop
    insert into public.pride_org_milestones (org_id, milestone, reached_on) values (p_org, ms.name, today)
    on conflict do nothing;
    if found then
      made := made + 1;
      perform pobi_meta.notify(p_org, m.user_id, 'org_milestone',
                               jsonb_build_object('milestone', ms.name, 'reached_on', today,
                                                  'org', (select o.name from public.organizations o where o.id = p_org)),
                               'prideMilestoneTitle')
        from public.org_memberships m where m.org_id = p_org and m.active;
    end if;
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_pride_clean_days(uuid, timestamptz) from public;

create or replace function pobi_meta.run_due_pride(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  made integer := 0;
begin
  for org in select s.org_id from public.org_settings s loop
    made := made + pobi_meta.run_pride(org, p_now) + pobi_meta.run_pride_clean_days(org, p_now);
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_due_pride(timestamptz) from public;
grant execute on function pobi_meta.run_due_pride(timestamptz) to service_role;

revoke all on function public.pride_my_birthday(), public.pride_birthday_of(uuid),
  public.pride_set_my_birthday(date, boolean), public.pride_set_birthday_of(uuid, date),
  public.pride_birthdays_today(), public.pride_org_milestones_v1() from public;
grant execute on function public.pride_my_birthday(), public.pride_birthday_of(uuid),
  public.pride_set_my_birthday(date, boolean), public.pride_set_birthday_of(uuid, date),
  public.pride_birthdays_today(), public.pride_org_milestones_v1() to authenticated;
