-- Maintenance jobs: one handyman's visit to a flat or a building's shared areas on one work day,
-- with its steps, photos and videos, comments, and the organisation's step template.
--
-- Managers plan and change every job of their organisation; a handyman reads and works on his own
-- (progress, pauses, step statuses, proof photos, his note and comments). Who and when a job was
-- started, finished, paused, ticked or flagged is stamped here, never taken from the device.
--
-- Refusals: 42501 not a manager (or not the caller's job); MT001 a pause of a job that is not in
-- progress; 23503 a handyman, flat or building of another organisation.

create table public.maintenance_jobs (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  work_date date not null,
  handyman_id uuid references auth.users (id) on delete set null,
  flat_id uuid references public.flats (id) on delete cascade,
  building_option_id uuid references public.flat_options (id) on delete cascade,
  progress text not null default 'not_started' check (progress in ('not_started', 'in_progress', 'finished')),
  photo_required boolean not null default false,
  sort_order integer not null default 0,
  manual_order boolean not null default false,
  admin_note text,
  started_at timestamptz,
  started_by uuid references auth.users (id) on delete set null,
  finished_at timestamptz,
  finished_by uuid references auth.users (id) on delete set null,
  paused_at timestamptz,
  paused_seconds integer not null default 0 check (paused_seconds >= 0),
  worker_note text,
  worker_note_by uuid references auth.users (id) on delete set null,
  worker_note_at timestamptz,
  permission_granted boolean not null default false,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  assigned_by uuid references auth.users (id) on delete set null,
  assigned_at timestamptz
);
create index maintenance_jobs_day_idx on public.maintenance_jobs (org_id, work_date, sort_order);
create index maintenance_jobs_handyman_day_idx on public.maintenance_jobs (handyman_id, work_date);
create index maintenance_jobs_running_idx on public.maintenance_jobs (handyman_id)
  where progress = 'in_progress' and paused_at is null;
create index maintenance_jobs_flat_idx on public.maintenance_jobs (flat_id);
create index maintenance_jobs_building_idx on public.maintenance_jobs (building_option_id);

create table public.maintenance_job_checklist_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  job_id uuid not null references public.maintenance_jobs (id) on delete cascade,
  label text not null check (length(btrim(label)) > 0),
  sort_order integer not null default 0,
  status text not null default 'pending' check (status in ('pending', 'done', 'issue')),
  ticked boolean not null default false,
  ticked_at timestamptz,
  ticked_by uuid references auth.users (id) on delete set null,
  issue_note text,
  issue_at timestamptz,
  issue_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index maintenance_job_checklist_items_job_idx on public.maintenance_job_checklist_items (job_id, sort_order);

-- Objects live in the "maintenance-photos" bucket under "<org>/<job>/".
create table public.maintenance_job_photos (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  job_id uuid not null references public.maintenance_jobs (id) on delete cascade,
  storage_path text not null check (length(storage_path) between 1 and 1024),
  thumb_path text check (length(thumb_path) <= 1024),
  file_name text,
  mime_type text,
  size_bytes bigint check (size_bytes >= 0),
  source text not null default 'proof_asked' check (source in ('brief', 'proof_asked')),
  origin text not null default 'upload' check (origin in ('camera', 'upload')),
  checklist_item_id uuid references public.maintenance_job_checklist_items (id) on delete set null,
  uploaded_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index maintenance_job_photos_job_idx on public.maintenance_job_photos (job_id, created_at);
create index maintenance_job_photos_item_idx on public.maintenance_job_photos (checklist_item_id);
create index maintenance_job_photos_path_idx on public.maintenance_job_photos (storage_path);

create table public.maintenance_job_updates (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  job_id uuid not null references public.maintenance_jobs (id) on delete cascade,
  author_id uuid references auth.users (id) on delete set null,
  body text not null check (length(btrim(body)) between 1 and 4000),
  created_at timestamptz not null default now()
);
create index maintenance_job_updates_job_idx on public.maintenance_job_updates (job_id, created_at);

-- The organisation's step template; a removed step stays with active false.
create table public.maintenance_checklist_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  label text not null check (length(btrim(label)) > 0),
  sort_order integer not null default 0,
  active boolean not null default true,
  created_at timestamptz not null default now()
);
create index maintenance_checklist_items_org_idx on public.maintenance_checklist_items (org_id, sort_order);

-- Whose job it is, read past the row rules.
create or replace function public.mt_job_is_mine(uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.maintenance_jobs where id = $1 and handyman_id = auth.uid())
$$;
revoke all on function public.mt_job_is_mine(uuid) from public;
grant execute on function public.mt_job_is_mine(uuid) to authenticated, service_role;

-- Organisation scoping and acting members.
create trigger a_scope_org before insert or update on public.maintenance_jobs
  for each row execute function public.hk_scope_row('member', 'flat_id:flats', 'building_option_id:flat_options');
create trigger a_scope_org before insert or update on public.maintenance_job_checklist_items
  for each row execute function public.hk_scope_row('job_id:maintenance_jobs');
create trigger a_scope_org before insert or update on public.maintenance_job_photos
  for each row execute function public.hk_scope_row('job_id:maintenance_jobs',
                                                    'checklist_item_id:maintenance_job_checklist_items');
create trigger a_scope_org before insert or update on public.maintenance_job_updates
  for each row execute function public.hk_scope_row('job_id:maintenance_jobs');
create trigger a_scope_org before insert or update on public.maintenance_checklist_items
  for each row execute function public.hk_scope_row('member');
create trigger maintenance_jobs_created_by before insert on public.maintenance_jobs
  for each row execute function public.force_acting_member('created_by');
create trigger maintenance_jobs_created_by_kept before update on public.maintenance_jobs
  for each row execute function public.keep_acting_member('created_by');
create trigger maintenance_job_photos_uploaded_by before insert on public.maintenance_job_photos
  for each row execute function public.force_acting_member('uploaded_by');
create trigger maintenance_job_photos_uploaded_by_kept before update on public.maintenance_job_photos
  for each row execute function public.keep_acting_member('uploaded_by');
create trigger maintenance_job_updates_author before insert on public.maintenance_job_updates
  for each row execute function public.force_acting_member('author_id');
create trigger maintenance_job_updates_author_kept before update on public.maintenance_job_updates
  for each row execute function public.keep_acting_member('author_id');

-- A job is given to a member of its organisation, and a building job names a building.
create or replace function public.mt_guard_job() returns trigger
language plpgsql as $$
begin
  if new.flat_id is null and new.building_option_id is null then
    raise exception 'A job needs a flat or a building.' using errcode = '23514';
  end if;
  if new.flat_id is null
     and not exists (select 1 from public.flat_options o where o.id = new.building_option_id and o.kind = 'building') then
    raise exception 'A building job needs a building option.' using errcode = '23514';
  end if;
  if new.flat_id is not null then
    new.building_option_id := null;
  end if;
  if new.handyman_id is not null and (tg_op = 'INSERT' or new.handyman_id is distinct from old.handyman_id) then
    if not exists (select 1 from public.org_memberships m
                   where m.org_id = new.org_id and m.user_id = new.handyman_id and m.active) then
      raise exception 'That person is not a member of this organisation.' using errcode = '23503';
    end if;
  end if;
  return new;
end $$;
create trigger b_guard before insert or update on public.maintenance_jobs
  for each row execute function public.mt_guard_job();

-- Assignment, progress and pause stamps. Through the API the stamps follow the progress written:
-- starting stamps the start, finishing the finish (ending a running pause), marking not started
-- clears both, reopening clears the finish. A pause runs only on a job in progress.
create or replace function public.mt_stamps() returns trigger
language plpgsql as $$
begin
  if tg_op = 'INSERT' then
    if new.handyman_id is not null then
      new.assigned_by := coalesce(auth.uid(), new.assigned_by);
      new.assigned_at := coalesce(new.assigned_at, now());
    end if;
    if current_user in ('anon', 'authenticated') then
      new.progress := 'not_started';
      new.started_at := null; new.started_by := null; new.finished_at := null; new.finished_by := null;
      new.paused_at := null; new.paused_seconds := 0;
      new.worker_note := null; new.worker_note_by := null; new.worker_note_at := null;
    end if;
    return new;
  end if;
  if new.handyman_id is distinct from old.handyman_id then
    new.assigned_by := case when new.handyman_id is null then null else auth.uid() end;
    new.assigned_at := case when new.handyman_id is null then null else now() end;
  elsif current_user in ('anon', 'authenticated') then
    new.assigned_by := old.assigned_by;
    new.assigned_at := old.assigned_at;
  end if;
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  -- The note has its own procedure.
  new.worker_note := old.worker_note; new.worker_note_by := old.worker_note_by; new.worker_note_at := old.worker_note_at;
  new.started_at := old.started_at; new.started_by := old.started_by;
  new.finished_at := old.finished_at; new.finished_by := old.finished_by;
  new.paused_seconds := old.paused_seconds;
  if new.progress is distinct from old.progress then
    if new.progress = 'not_started' then
      new.started_at := null; new.started_by := null; new.finished_at := null; new.finished_by := null;
      new.paused_at := null; new.paused_seconds := 0;
      return new;
    end if;
    if old.progress = 'not_started' then
      new.started_at := now(); new.started_by := auth.uid();
    end if;
    if old.paused_at is not null then
      new.paused_seconds := old.paused_seconds + greatest(0, floor(extract(epoch from now() - old.paused_at)))::integer;
    end if;
    new.paused_at := null;
    if new.progress = 'finished' then
      new.finished_at := now(); new.finished_by := auth.uid();
    else
      new.finished_at := null; new.finished_by := null;
    end if;
    return new;
  end if;
  if old.paused_at is null and new.paused_at is not null then
    if old.progress <> 'in_progress' then
      raise exception 'Only a job in progress can be paused.' using errcode = 'MT001';
    end if;
    new.paused_at := now();
  elsif old.paused_at is not null and new.paused_at is null then
    new.paused_seconds := old.paused_seconds + greatest(0, floor(extract(epoch from now() - old.paused_at)))::integer;
  else
    new.paused_at := old.paused_at;
  end if;
  return new;
end $$;
create trigger c_stamps before insert or update on public.maintenance_jobs
  for each row execute function public.mt_stamps();

-- Who ticked or flagged a step, and when.
create or replace function public.mt_step_stamps() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  new.ticked := new.status = 'done';
  if new.status = 'done' then
    if tg_op = 'INSERT' or old.status is distinct from 'done' then
      new.ticked_at := now(); new.ticked_by := auth.uid();
    else
      new.ticked_at := old.ticked_at; new.ticked_by := old.ticked_by;
    end if;
  else
    new.ticked_at := null; new.ticked_by := null;
  end if;
  if new.status = 'issue' and (tg_op = 'INSERT' or old.status is distinct from 'issue'
                               or new.issue_note is distinct from old.issue_note) then
    new.issue_at := now(); new.issue_by := auth.uid();
  elsif tg_op = 'UPDATE' then
    new.issue_at := old.issue_at; new.issue_by := old.issue_by;
  end if;
  return new;
end $$;
create trigger c_stamps before insert or update on public.maintenance_job_checklist_items
  for each row execute function public.mt_step_stamps();

-- A photo row names objects in its own job's folder only.
create or replace function public.mt_guard_photo_paths() returns trigger
language plpgsql as $$
declare
  folder text := new.org_id::text || '/' || new.job_id::text || '/';
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if left(new.storage_path, length(folder)) <> folder or position('/' in substr(new.storage_path, length(folder) + 1)) > 0
     or (new.thumb_path is not null and (left(new.thumb_path, length(folder)) <> folder
                                         or position('/' in substr(new.thumb_path, length(folder) + 1)) > 0)) then
    raise exception 'A job photo must lie in its job''s folder.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger b_paths before insert or update on public.maintenance_job_photos
  for each row execute function public.mt_guard_photo_paths();

-- A handyman changes only the progress and pause of his own jobs and the state of their steps.
create trigger worker_columns before update on public.maintenance_jobs
  for each row execute function public.hk_guard_worker_update('progress', 'started_at', 'started_by', 'finished_at',
                                                              'finished_by', 'paused_at', 'paused_seconds');
create trigger worker_columns before update on public.maintenance_job_checklist_items
  for each row execute function public.hk_guard_worker_update('status', 'ticked', 'ticked_at', 'ticked_by',
                                                              'issue_note', 'issue_at', 'issue_by');

-- Row access.
alter table public.maintenance_jobs enable row level security;
alter table public.maintenance_job_checklist_items enable row level security;
alter table public.maintenance_job_photos enable row level security;
alter table public.maintenance_job_updates enable row level security;
alter table public.maintenance_checklist_items enable row level security;

create policy maintenance_jobs_read on public.maintenance_jobs for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or handyman_id = (select auth.uid())));
create policy maintenance_jobs_manage_insert on public.maintenance_jobs for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy maintenance_jobs_update on public.maintenance_jobs for update to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or handyman_id = (select auth.uid())))
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or handyman_id = (select auth.uid())));
create policy maintenance_jobs_manage_delete on public.maintenance_jobs for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy maintenance_job_checklist_items_read on public.maintenance_job_checklist_items for select
  to authenticated using (org_id = (select public.current_org_id())
                          and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)));
create policy maintenance_job_checklist_items_manage_insert on public.maintenance_job_checklist_items for insert
  to authenticated with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy maintenance_job_checklist_items_update on public.maintenance_job_checklist_items for update
  to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)))
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)));
create policy maintenance_job_checklist_items_manage_delete on public.maintenance_job_checklist_items for delete
  to authenticated using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy maintenance_job_photos_read on public.maintenance_job_photos for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)));
create policy maintenance_job_photos_insert on public.maintenance_job_photos for insert to authenticated
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or (source = 'proof_asked' and public.mt_job_is_mine(job_id))));
create policy maintenance_job_photos_delete on public.maintenance_job_photos for delete to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or uploaded_by = (select auth.uid())));

create policy maintenance_job_updates_read on public.maintenance_job_updates for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)));
create policy maintenance_job_updates_insert on public.maintenance_job_updates for insert to authenticated
  with check (org_id = (select public.current_org_id())
              and ((select public.hk_manager()) or public.mt_job_is_mine(job_id)));

create policy maintenance_checklist_items_read on public.maintenance_checklist_items for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy maintenance_checklist_items_manage_insert on public.maintenance_checklist_items for insert
  to authenticated with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy maintenance_checklist_items_manage_update on public.maintenance_checklist_items for update
  to authenticated using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));

grant select, insert, update, delete on public.maintenance_jobs, public.maintenance_job_checklist_items
  to authenticated;
grant select, insert, delete on public.maintenance_job_photos to authenticated;
grant select, insert on public.maintenance_job_updates to authenticated;
grant select, insert, update on public.maintenance_checklist_items to authenticated;

-- Procedures -----------------------------------------------------------------------------------------

-- Books a job with the id made on the device; sending the same id again answers the job already
-- there. Steps: the labels given, else the organisation's active template.
create or replace function public.create_job_v1(p_id uuid, p_work_date date, p_handyman uuid default null,
                                                p_flat uuid default null, p_building uuid default null,
                                                p_note text default null, p_photo_required boolean default false,
                                                p_permission boolean default false, p_checklist text[] default null)
returns uuid
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  next_sort integer;
begin
  if p_id is null or p_work_date is null then
    raise exception 'A job needs an id and a day.' using errcode = '22023';
  end if;
  if exists (select 1 from public.maintenance_jobs where id = p_id) then
    if not exists (select 1 from public.maintenance_jobs where id = p_id and org_id = org) then
      raise exception 'That belongs to another organisation or is no longer there.' using errcode = '42501';
    end if;
    return p_id;
  end if;
  select coalesce(max(sort_order), 0) + 10 into next_sort
  from public.maintenance_jobs where org_id = org and work_date = p_work_date;
  insert into public.maintenance_jobs (id, org_id, work_date, handyman_id, flat_id, building_option_id, admin_note,
                                       photo_required, permission_granted, sort_order)
  values (p_id, org, p_work_date, p_handyman, p_flat, case when p_flat is null then p_building end,
          nullif(btrim(p_note), ''), coalesce(p_photo_required, false), coalesce(p_permission, false), next_sort);
  if p_checklist is not null then
    insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order)
    select org, p_id, btrim(l.label), l.ord * 10
    from unnest(p_checklist) with ordinality as l(label, ord)
    where length(btrim(l.label)) > 0;
  else
    insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order)
    select org, p_id, t.label, t.sort_order
    from public.maintenance_checklist_items t where t.org_id = org and t.active;
  end if;
  return p_id;
end $$;

-- Jobs are numbered assignment rows: new rows of assign_places_v1 go after the day's others.
create or replace function public.mt_default_sort() returns trigger
language plpgsql as $$
begin
  if new.sort_order = 0 then
    select coalesce(max(sort_order), 0) + 10 into new.sort_order
    from public.maintenance_jobs where org_id = new.org_id and work_date = new.work_date;
  end if;
  return new;
end $$;
create trigger d_sort before insert on public.maintenance_jobs
  for each row execute function public.mt_default_sort();

-- The day's order fixed by hand.
create or replace function public.reorder_maintenance_jobs(job_ids uuid[]) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  n integer;
begin
  update public.maintenance_jobs j set sort_order = x.ord * 10, manual_order = true
  from unnest(coalesce(job_ids, '{}')) with ordinality as x(id, ord)
  where j.id = x.id and j.org_id = org;
  get diagnostics n = row_count;
  perform pobi_meta.hk_all_reached(n, job_ids, 'job');
end $$;

-- Hands one handyman's unfinished jobs of a day (or the unassigned ones, from null) to another.
create or replace function public.reassign_jobs(p_day date, p_from uuid, p_to uuid) returns integer
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  n integer;
begin
  update public.maintenance_jobs set handyman_id = p_to
  where org_id = org and work_date = p_day and handyman_id is not distinct from p_from and progress <> 'finished';
  get diagnostics n = row_count;
  return n;
end $$;

-- The handyman's note to the office (or a manager's clearing of it); an empty note clears it.
create or replace function public.set_job_worker_note(job_id uuid, note text) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  cleaned text := nullif(btrim(note), '');
  v_job public.maintenance_jobs;
begin
  select * into v_job from public.maintenance_jobs j where j.id = set_job_worker_note.job_id and j.org_id = org
  for update;
  if not found or org is null
     or not (public.hk_manager() or v_job.handyman_id = auth.uid()) then
    raise exception 'That belongs to another organisation or is no longer there.' using errcode = '42501';
  end if;
  -- Run as the owner, so the table's stamps (which keep the note for API writes) let it through.
  update public.maintenance_jobs
     set worker_note = cleaned,
         worker_note_by = case when cleaned is null then null else auth.uid() end,
         worker_note_at = case when cleaned is null then null else now() end
   where id = v_job.id;
end $$;

-- Nudges the handymen of unfinished jobs, at most once an hour per job. Jobs that are finished,
-- gone, unassigned, the caller's own or of people no longer members are not counted at all.
create or replace function public.nudge_jobs(p_job_ids uuid[]) returns json
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  j record;
  nudged integer := 0;
  skipped integer := 0;
begin
  for j in select mj.id, mj.handyman_id from public.maintenance_jobs mj
           where mj.org_id = org and mj.id = any (coalesce(p_job_ids, '{}'))
             and mj.progress <> 'finished' and mj.handyman_id is not null and mj.handyman_id <> auth.uid()
             and exists (select 1 from public.org_memberships m
                         where m.org_id = org and m.user_id = mj.handyman_id and m.active)
           for update of mj
  loop
    if exists (select 1 from public.nudges n where n.org_id = org and n.kind = 'job' and n.subject_id = j.id
               and n.created_at > now() - interval '1 hour') then
      skipped := skipped + 1;
    else
      insert into public.nudges (org_id, kind, subject_id, user_id, created_by)
      values (org, 'job', j.id, j.handyman_id, auth.uid());
      nudged := nudged + 1;
    end if;
  end loop;
  return json_build_object('nudged', nudged, 'skipped', skipped);
end $$;

create or replace function public.reorder_maintenance_template_v1(p_ids uuid[]) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  n integer;
begin
  update public.maintenance_checklist_items t set sort_order = x.ord * 10
  from unnest(coalesce(p_ids, '{}')) with ordinality as x(id, ord)
  where t.id = x.id and t.org_id = org;
  get diagnostics n = row_count;
  perform pobi_meta.hk_all_reached(n, p_ids, 'step');
end $$;

-- A handyman confirms his day of jobs as a housekeeper confirms her round.
create or replace function public.confirm_day(p_kind text, p_date date, p_via text default 'tap') returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  me uuid := auth.uid();
  org uuid := public.current_org_id();
  has_work boolean := false;
begin
  if me is null or org is null then
    raise exception 'Not a member of an organisation.' using errcode = '42501';
  end if;
  if p_kind is null or p_kind not in ('housekeeping', 'maintenance') then
    raise exception 'Unknown kind of work.' using errcode = '22023';
  end if;
  if p_date is null then
    raise exception 'A day is needed.' using errcode = '22023';
  end if;
  if p_via is distinct from 'tap' then
    raise exception 'Unknown way of confirming.' using errcode = '22023';
  end if;
  if p_kind = 'housekeeping' then
    select exists (
      select 1 from public.daily_assignments a
      join public.assignment_flats f on f.assignment_id = a.id
      where a.org_id = org and a.work_date = p_date and a.housekeeper_id = me
    ) into has_work;
  else
    select exists (
      select 1 from public.maintenance_jobs j where j.org_id = org and j.work_date = p_date and j.handyman_id = me
    ) into has_work;
  end if;
  if not has_work then
    raise exception 'Nothing on that day.' using errcode = 'P0001';
  end if;
  insert into public.day_confirmations (org_id, worker_id, work_date, kind, confirmed_via)
  values (org, me, p_date, p_kind, p_via)
  on conflict (org_id, worker_id, work_date, kind) do nothing;
end $$;

revoke all on function public.create_job_v1(uuid, date, uuid, uuid, uuid, text, boolean, boolean, text[]),
  public.reorder_maintenance_jobs(uuid[]), public.reassign_jobs(date, uuid, uuid),
  public.set_job_worker_note(uuid, text), public.nudge_jobs(uuid[]),
  public.reorder_maintenance_template_v1(uuid[]) from public;
grant execute on function public.create_job_v1(uuid, date, uuid, uuid, uuid, text, boolean, boolean, text[]),
  public.reorder_maintenance_jobs(uuid[]), public.reassign_jobs(date, uuid, uuid),
  public.set_job_worker_note(uuid, text), public.nudge_jobs(uuid[]),
  public.reorder_maintenance_template_v1(uuid[]) to authenticated;
