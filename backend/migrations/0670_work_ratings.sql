-- Work ratings: one to five stars and a note that an admin or manager gives to finished work: a flat
-- of a round, a maintenance job, or one assignee's share of a done task. One rating per work (per
-- task and assignee): a second one replaces the first. Who did the work, the place name and the
-- work day are the backend's: the trigger fills them from the work itself.
-- Refusals: RT001 a rater who is not the organisation's admin or manager, RT002 work that is not
-- finished, RT003 no work of the organisation, RT004 nobody to rate (a job without a handyman, a
-- task's share of someone who is not its assignee).

create table public.work_ratings (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null,
  rated_by uuid references auth.users (id) on delete set null,
  stars integer not null constraint work_ratings_stars_range check (stars between 1 and 5),
  note text constraint work_ratings_note_length check (char_length(note) <= 300),
  assignment_flat_id uuid references public.assignment_flats (id) on delete cascade,
  maintenance_job_id uuid references public.maintenance_jobs (id) on delete cascade,
  task_id uuid references public.tasks (id) on delete cascade,
  place text,
  work_date date,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create unique index work_ratings_one_per_flat on public.work_ratings (assignment_flat_id)
  where assignment_flat_id is not null;
create unique index work_ratings_one_per_job on public.work_ratings (maintenance_job_id)
  where maintenance_job_id is not null;
create unique index work_ratings_one_per_share on public.work_ratings (task_id, worker_id)
  where task_id is not null;
create index work_ratings_worker_idx on public.work_ratings (worker_id, created_at desc);
create index work_ratings_org_idx on public.work_ratings (org_id);

create or replace function pobi_meta.work_rating_fill() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  member boolean := auth.uid() is not null;
  zone text;
  found_org uuid;
  finished boolean;
  who uuid;
  where_name text;
  day date;
begin
  if tg_op = 'UPDATE' then
    -- Only the stars and the note change; the work and whose it is stay.
    new.org_id := old.org_id;
    new.worker_id := old.worker_id;
    new.assignment_flat_id := old.assignment_flat_id;
    new.maintenance_job_id := old.maintenance_job_id;
    new.task_id := old.task_id;
    new.created_at := old.created_at;
  end if;

  if member and (new.org_id is distinct from public.current_org_id()
                 or not coalesce(public.has_admin_access(new.org_id), false)) then
    raise exception 'Only the organisation''s admins and managers rate work' using errcode = 'RT001';
  end if;
  new.note := nullif(btrim(coalesce(new.note, '')), '');

  select coalesce(nullif(s.timezone, ''), 'Europe/London') into zone from public.org_settings s where s.org_id = new.org_id;
  zone := coalesce(zone, 'Europe/London');

  -- The flat wins over the job, the job over the task, as in the app's look-up.
  if new.assignment_flat_id is not null then
    select af.org_id, af.progress = 'finished', da.housekeeper_id,
           coalesce(f.name, b.label), da.work_date
      into found_org, finished, who, where_name, day
      from public.assignment_flats af
      join public.daily_assignments da on da.id = af.assignment_id
      left join public.flats f on f.id = af.flat_id
      left join public.flat_options b on b.id = af.building_option_id
     where af.id = new.assignment_flat_id;
  elsif new.maintenance_job_id is not null then
    select j.org_id, j.progress = 'finished', j.handyman_id, coalesce(f.name, b.label), j.work_date
      into found_org, finished, who, where_name, day
      from public.maintenance_jobs j
      left join public.flats f on f.id = j.flat_id
      left join public.flat_options b on b.id = j.building_option_id
     where j.id = new.maintenance_job_id;
  elsif new.task_id is not null then
    select t.org_id, t.status = 'done',
           case when new.worker_id = t.assignee_id
                  or exists (select 1 from public.task_assignees a
                              where a.task_id = t.id and a.profile_id = new.worker_id)
                then new.worker_id end,
           t.title,
           (coalesce(t.completed_at, t.finished_at, t.due_at, now()) at time zone zone)::date
      into found_org, finished, who, where_name, day
      from public.tasks t
     where t.id = new.task_id and t.parent_task_id is null;
  end if;

  if found_org is null or found_org <> new.org_id then
    raise exception 'There is no such work to rate' using errcode = 'RT003';
  end if;
  if not finished then
    raise exception 'Only finished work is rated' using errcode = 'RT002';
  end if;
  if who is null then
    raise exception 'Nobody did this work' using errcode = 'RT004';
  end if;
  -- A flat that moved to another round since keeps the worker it was rated for.
  if tg_op = 'INSERT' then
    new.worker_id := who;
  end if;
  new.place := where_name;
  new.work_date := day;

  if member then
    new.rated_by := auth.uid();
    new.updated_at := now();
    if tg_op = 'INSERT' then new.created_at := now(); end if;
  end if;

  -- A second rating of the same work replaces the first.
  if tg_op = 'INSERT' then
    delete from public.work_ratings r
     where r.assignment_flat_id = new.assignment_flat_id
        or r.maintenance_job_id = new.maintenance_job_id
        or (r.task_id = new.task_id and r.worker_id = new.worker_id);
  end if;
  return new;
end $$;
revoke all on function pobi_meta.work_rating_fill() from public;

create trigger work_rating_fill before insert or update on public.work_ratings
  for each row execute function pobi_meta.work_rating_fill();

alter table public.work_ratings enable row level security;
-- The office reads every rating of the organisation; a member reads their own.
create policy work_ratings_read on public.work_ratings for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or worker_id = auth.uid()));
create policy work_ratings_give on public.work_ratings for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy work_ratings_change on public.work_ratings for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy work_ratings_remove on public.work_ratings for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.work_ratings to authenticated;

-- Each worker's average and count per star value, over the rows the caller may read.
create view public.worker_rating_stats with (security_invoker = true) as
  select r.worker_id,
         r.org_id,
         round(avg(r.stars)::numeric, 2) as average,
         count(*)::integer as total,
         count(*) filter (where r.stars = 1)::integer as s1,
         count(*) filter (where r.stars = 2)::integer as s2,
         count(*) filter (where r.stars = 3)::integer as s3,
         count(*) filter (where r.stars = 4)::integer as s4,
         count(*) filter (where r.stars = 5)::integer as s5
    from public.work_ratings r
   group by r.worker_id, r.org_id;
grant select on public.worker_rating_stats to authenticated;

-- A housekeeper's finished flats since a day that have a usual time, and how many of them took
-- longer than it, pauses not counted. The member themself and the office may ask.
create or replace function public.worker_punctuality(p_worker uuid, p_since date)
returns table (total integer, late integer)
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or p_worker is distinct from auth.uid() and not coalesce(public.hk_manager(), false) then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  return query
    select count(*)::integer,
           count(*) filter (
             where extract(epoch from af.finished_at - af.started_at) - af.paused_seconds > t.max_minutes * 60
           )::integer
      from public.assignment_flats af
      join public.daily_assignments da on da.id = af.assignment_id
      join public.flats f on f.id = af.flat_id
      join public.flat_options t on t.id = f.type_option_id
     where da.org_id = org
       and da.housekeeper_id = p_worker
       and da.work_date >= p_since
       and af.progress = 'finished'
       and af.started_at is not null and af.finished_at is not null
       and t.max_minutes is not null;
end $$;
revoke all on function public.worker_punctuality(uuid, date) from public;
grant execute on function public.worker_punctuality(uuid, date) to authenticated;

select pobi_meta.realtime_watch('public.work_ratings');
