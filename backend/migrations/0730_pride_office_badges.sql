-- Team pride for the office: the counters of an admin's or a manager's own work (days planned, plans
-- ready the evening before, tasks given and signed off, orders placed and deliveries received,
-- flagged flats turned into finished tasks, staff requests answered within a day), sent with the
-- member's progress and turned into badges by the timer's round, once each, for active admins and
-- managers only.

-- The round counts per member, so every count starts from the member's own column.
create index if not exists daily_assignments_created_by_idx on public.daily_assignments (created_by, org_id, work_date)
  include (created_at) where created_by is not null;
create index if not exists tasks_created_by_idx on public.tasks (created_by, org_id);
create index if not exists tasks_solved_by_idx on public.tasks (created_by, org_id)
  where attention_key is not null and status = 'done';
create index if not exists tasks_approved_by_idx on public.tasks (approved_by, org_id) where approved_by is not null;
create index if not exists draft_requests_placed_by_idx on public.draft_requests (placed_by, org_id)
  where placed_at is not null;
create index if not exists draft_requests_received_by_idx on public.draft_requests (received_by, org_id)
  where received_at is not null;
create index if not exists shift_edit_requests_decided_by_idx on public.shift_edit_requests (decided_by, org_id)
  include (status, created_at, decided_at) where decided_by is not null;
create index if not exists shift_swap_requests_decided_by_idx on public.shift_swap_requests (decided_by, org_id)
  include (status, created_at, decided_at) where decided_by is not null;
create index if not exists worker_unavailability_decided_by_idx on public.worker_unavailability (decided_by, org_id)
  include (status, created_at, decided_at) where decided_by is not null and kind = 'time_off';

-- A member's office counters, all time, from the rows that exist. A planned day is ready at the
-- member's first round of it; the ahead run counts back from the newest day to the first that was
-- not ready before 6 pm of the day before, in the organisation's zone. p_now is taken for the same
-- call shape as pride_counters: nothing here depends on the moment.
create or replace function pobi_meta.pride_office_counters(p_org uuid, p_user uuid, p_now timestamptz)
returns jsonb language plpgsql stable security definer set search_path = public as $$
declare
  zone text := public.hk_org_zone(p_org);
  r jsonb;
begin
  with days as materialized (
    select da.work_date as day, min(da.created_at) as ready
      from public.daily_assignments da
     where da.created_by = p_user and da.org_id = p_org
     group by da.work_date)
  select jsonb_build_object(
    'planned_days', (select count(*) from days),
    'ahead_run', (select count(*) from days
                   where days.day > coalesce((select max(l.day) from days l
                                               where l.ready >= ((l.day - 1) + time '18:00') at time zone zone),
                                             '-infinity'::date)),
    'tasks_given', (select count(*) from public.tasks t where t.created_by = p_user and t.org_id = p_org),
    'tasks_signed', (select count(*) from public.tasks t where t.approved_by = p_user and t.org_id = p_org),
    'orders_placed', (select count(*) from public.draft_requests d
                       where d.placed_by = p_user and d.org_id = p_org and d.placed_at is not null),
    'deliveries', (select count(*) from public.draft_requests d
                    where d.received_by = p_user and d.org_id = p_org and d.received_at is not null),
    'solved', (select count(*) from public.tasks t
                where t.created_by = p_user and t.org_id = p_org and t.attention_key is not null and t.status = 'done'),
    'quick_answers',
      (select count(*) from public.shift_edit_requests x
        where x.decided_by = p_user and x.org_id = p_org and x.status in ('approved', 'declined')
          and x.decided_at <= x.created_at + interval '24 hours')
      + (select count(*) from public.shift_swap_requests x
          where x.decided_by = p_user and x.org_id = p_org and x.status in ('approved', 'declined')
            and x.decided_at <= x.created_at + interval '24 hours')
      + (select count(*) from public.worker_unavailability x
          where x.decided_by = p_user and x.org_id = p_org and x.kind = 'time_off'
            and x.status in ('approved', 'declined') and x.decided_at <= x.created_at + interval '24 hours'))
  into r;
  return r;
end $$;
revoke all on function pobi_meta.pride_office_counters(uuid, uuid, timestamptz) from public;

-- The office's badges, lower levels first, each with the counter and the count that earns it.
create or replace function pobi_meta.pride_office_levels()
returns table (ord integer, badge text, counter text, target integer)
language sql immutable as $$
  select * from (values
    (1, 'planner_50', 'planned_days', 50), (2, 'planner_200', 'planned_days', 200),
    (3, 'planner_500', 'planned_days', 500), (4, 'ahead_of_time', 'ahead_run', 10),
    (5, 'tasks_given_50', 'tasks_given', 50), (6, 'tasks_given_200', 'tasks_given', 200),
    (7, 'tasks_signed_50', 'tasks_signed', 50), (8, 'tasks_signed_200', 'tasks_signed', 200),
    (9, 'orders_placed_10', 'orders_placed', 10), (10, 'orders_placed_50', 'orders_placed', 50),
    (11, 'delivery_checked_10', 'deliveries', 10), (12, 'delivery_checked_50', 'deliveries', 50),
    (13, 'problem_solver_10', 'solved', 10), (14, 'problem_solver_50', 'solved', 50),
    (15, 'quick_answer', 'quick_answers', 20)) v(ord, badge, counter, target)
$$;
revoke all on function pobi_meta.pride_office_levels() from public;

-- The office's badges of one organisation. A member who holds them all is passed over without
-- counting, so a long-lived team costs one look-up a member.
create or replace function pobi_meta.run_pride_office(p_org uuid, p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  today date := (p_now at time zone public.hk_org_zone(p_org))::date;
  kinds text[] := array(select l.badge from pobi_meta.pride_office_levels() l);
  mem record;
  c jsonb;
  b record;
  made integer := 0;
begin
  if not pobi_meta.pride_is_on(p_org) then
    return 0;
  end if;
  for mem in
    select m.user_id from public.org_memberships m
     where m.org_id = p_org and m.active and m.role in ('admin', 'manager')
       and (select count(*) from public.pride_badges x
             where x.org_id = p_org and x.user_id = m.user_id and x.badge = any (kinds) and x.month is null)
           < cardinality(kinds)
  loop
    c := pobi_meta.pride_office_counters(p_org, mem.user_id, p_now);
    for b in
      select l.badge from pobi_meta.pride_office_levels() l
       where (c ->> l.counter)::int >= l.target
         and not exists (select 1 from public.pride_badges x
                          where x.org_id = p_org and x.user_id = mem.user_id and x.badge = l.badge and x.month is null)
       order by l.ord
    loop
      if pobi_meta.pride_give(p_org, mem.user_id, b.badge, null, today) then
        made := made + 1;
      end if;
    end loop;
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_pride_office(uuid, timestamptz) from public;

create or replace function pobi_meta.run_due_pride(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  made integer := 0;
begin
  for org in select s.org_id from public.org_settings s loop
    made := made + pobi_meta.run_pride(org, p_now) + pobi_meta.run_pride_clean_days(org, p_now)
                 + pobi_meta.run_pride_office(org, p_now);
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_due_pride(timestamptz) from public;
grant execute on function pobi_meta.run_due_pride(timestamptz) to service_role;

create or replace function public.pride_my_progress() returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  zone text := public.hk_org_zone(org);
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  return pobi_meta.pride_counters(org, auth.uid(), now(), date_trunc('month', now() at time zone zone)::date)
    || pobi_meta.pride_office_counters(org, auth.uid(), now());
end $$;
revoke all on function public.pride_my_progress() from public;
grant execute on function public.pride_my_progress() to authenticated;
