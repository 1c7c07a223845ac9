-- Tasks: work that managers give to members, with its steps (child rows of "tasks"), assignees,
-- places, watchers, repeating rules, comments and files, and the nudges sent about it. Every row
-- belongs to one organisation, derived on the server; the columns that name the acting member are
-- the caller, whatever the request says.

create table public.task_recurrences (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  created_by uuid not null,
  freq text not null default 'daily' check (freq in ('daily', 'weekly', 'monthly')),
  interval_n integer not null default 1 check (interval_n >= 1),
  byweekday integer[],
  at_time time not null default '09:00',
  next_run_at timestamptz not null,
  active boolean not null default true,
  template jsonb not null default '{}'::jsonb check (jsonb_typeof(template) = 'object'),
  created_at timestamptz not null default now()
);
create index task_recurrences_org_next_idx on public.task_recurrences (org_id, next_run_at);

create table public.tasks (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  title text not null check (length(btrim(title)) > 0),
  description text,
  created_by uuid not null,
  created_at timestamptz not null default now(),
  assignee_id uuid,
  parent_task_id uuid references public.tasks (id) on delete cascade,
  start_at timestamptz,
  due_at timestamptz,
  status text not null default 'open'
    check (status in ('open', 'in_progress', 'awaiting_approval', 'follow_up', 'done')),
  completed_at timestamptz,
  completed_by uuid,
  recurrence_id uuid references public.task_recurrences (id) on delete set null,
  sort_order integer not null default 0,
  permission_granted boolean not null default false,
  finished_by uuid,
  finished_at timestamptz,
  approved_by uuid,
  approved_at timestamptz,
  follow_up_note text,
  priority text not null default 'medium' check (priority in ('low', 'medium', 'high')),
  photo_required boolean not null default false,
  mandatory boolean not null default false,
  category text check (category in ('operations', 'maintenance', 'cleaning')),
  categories text[] not null default '{}'
    check (categories <@ array['operations', 'maintenance', 'cleaning']::text[]),
  archived_at timestamptz
);
-- The lists read top-level rows of one organisation by due date; steps are read by their parent.
create index tasks_org_top_due_idx on public.tasks (org_id, due_at, id) where parent_task_id is null;
create index tasks_parent_idx on public.tasks (parent_task_id, sort_order) where parent_task_id is not null;
create index tasks_org_completed_idx on public.tasks (org_id, completed_at) where parent_task_id is null;

create table public.task_assignees (
  task_id uuid not null references public.tasks (id) on delete cascade,
  profile_id uuid not null,
  org_id uuid not null references public.organizations (id) on delete cascade,
  marked_done_at timestamptz,
  created_at timestamptz not null default now(),
  primary key (task_id, profile_id)
);
create index task_assignees_profile_idx on public.task_assignees (profile_id);

create table public.task_places (
  id uuid primary key default gen_random_uuid(),
  task_id uuid not null references public.tasks (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid,
  building_option_id uuid,
  label text,
  check ((flat_id is null) <> (building_option_id is null))
);
create index task_places_task_idx on public.task_places (task_id);

create table public.task_watchers (
  task_id uuid not null references public.tasks (id) on delete cascade,
  user_id uuid not null,
  org_id uuid not null references public.organizations (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (task_id, user_id)
);
create index task_watchers_user_idx on public.task_watchers (user_id);

create table public.task_updates (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  author_id uuid not null,
  body text not null check (length(btrim(body)) > 0),
  created_at timestamptz not null default now()
);
create index task_updates_task_idx on public.task_updates (task_id, created_at);

create table public.task_attachments (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  storage_path text not null,
  file_name text not null,
  mime_type text,
  size_bytes bigint check (size_bytes is null or size_bytes >= 0),
  uploaded_by uuid not null,
  created_at timestamptz not null default now(),
  source text not null default 'upload' check (source in ('upload', 'camera')),
  thumb_path text
);
create index task_attachments_task_idx on public.task_attachments (task_id, created_at);
create index task_attachments_path_idx on public.task_attachments (storage_path);

create table public.task_nudges (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  user_id uuid not null,
  nudged_by uuid,
  created_at timestamptz not null default now()
);
create index task_nudges_task_user_idx on public.task_nudges (task_id, user_id, created_at);

-- Whether the caller is an assignee or a watcher of a task. Definer rights: the policies of both
-- relation tables reach "tasks", whose policy comes back here.
create or replace function public.is_task_party(p_task uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.task_assignees a where a.task_id = p_task and a.profile_id = auth.uid())
      or exists (select 1 from public.task_watchers w where w.task_id = p_task and w.user_id = auth.uid())
$$;

-- Who sees a task of their current organisation: its admins and managers, its creator, its
-- assignees and its watchers; a step is seen by whoever sees its parent.
create or replace function public.can_see_task(p_task uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1
    from public.tasks t
    left join public.tasks p on p.id = t.parent_task_id
    where t.id = p_task
      and t.org_id = public.current_org_id()
      and (public.has_admin_access(t.org_id)
           or coalesce(p.created_by, t.created_by) = auth.uid()
           or coalesce(p.assignee_id, t.assignee_id) = auth.uid()
           or public.is_task_party(coalesce(p.id, t.id))))
$$;

-- The organisation of a task of the caller's current organisation (none for any other task), for
-- rows that hang off it. Definer rights: the writer may not see the task itself.
create or replace function public.task_org_of(p_task uuid) returns uuid
language sql stable security definer set search_path = public as $$
  select org_id from public.tasks where id = p_task and org_id = public.current_org_id()
$$;

-- Server-owned columns of "tasks": the organisation (the caller's current one, or the parent's for
-- a step), the creator, and who finished, approved and completed it, set when the status moves.
-- Members without admin access may only move a task they can see to "in_progress". Runs with the
-- caller's rights, so the backend's own functions (which run as their owner) keep their values.
create or replace function public.guard_task_write() returns trigger
language plpgsql set search_path = public as $$
declare
  bookkeeping constant text[] := array['status', 'completed_at', 'completed_by', 'finished_by', 'finished_at',
                                       'approved_by', 'approved_at'];
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.created_by := auth.uid();
    new.created_at := now();
    if new.parent_task_id is not null then
      new.org_id := public.task_org_of(new.parent_task_id);
    else
      new.org_id := public.current_org_id();
    end if;
    if new.org_id is null then
      raise exception 'The task has no organisation you belong to.' using errcode = '42501';
    end if;
    new.completed_at := case when new.status = 'done' then now() end;
    new.completed_by := case when new.status = 'done' then auth.uid() end;
    new.finished_by := null;
    new.finished_at := null;
    new.approved_by := null;
    new.approved_at := null;
    return new;
  end if;

  if not public.has_admin_access(old.org_id) then
    if (to_jsonb(new) - bookkeeping) is distinct from (to_jsonb(old) - bookkeeping)
       or (new.status is distinct from old.status and new.status <> 'in_progress') then
      raise exception 'Only a manager can change this task.' using errcode = '42501';
    end if;
  end if;
  new.id := old.id;
  new.org_id := old.org_id;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  new.parent_task_id := old.parent_task_id;
  new.completed_at := old.completed_at;
  new.completed_by := old.completed_by;
  new.finished_by := old.finished_by;
  new.finished_at := old.finished_at;
  new.approved_by := old.approved_by;
  new.approved_at := old.approved_at;
  if new.status is distinct from old.status then
    if new.status = 'done' then
      new.completed_at := now();
      new.completed_by := auth.uid();
      if old.status = 'awaiting_approval' then
        new.approved_by := auth.uid();
        new.approved_at := now();
      end if;
    elsif old.status = 'done' then
      new.completed_at := null;
      new.completed_by := null;
      new.approved_by := null;
      new.approved_at := null;
    end if;
    if new.status = 'awaiting_approval' then
      new.finished_by := auth.uid();
      new.finished_at := now();
    end if;
  end if;
  return new;
end $$;
create trigger tasks_guard before insert or update on public.tasks
  for each row execute function public.guard_task_write();

-- Rows that hang off a task take its organisation; they never move to another task.
create or replace function public.task_child_org() returns trigger
language plpgsql set search_path = public as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'UPDATE' and new.task_id is distinct from old.task_id then
    raise exception 'A task''s row can''t move to another task.' using errcode = '42501';
  end if;
  new.org_id := public.task_org_of(new.task_id);
  return new;
end $$;

create trigger task_assignees_org before insert or update on public.task_assignees
  for each row execute function public.task_child_org();
create trigger task_places_org before insert or update on public.task_places
  for each row execute function public.task_child_org();
create trigger task_watchers_org before insert or update on public.task_watchers
  for each row execute function public.task_child_org();
create trigger task_updates_org before insert or update on public.task_updates
  for each row execute function public.task_child_org();
create trigger task_attachments_org before insert or update on public.task_attachments
  for each row execute function public.task_child_org();
create trigger task_nudges_org before insert or update on public.task_nudges
  for each row execute function public.task_child_org();

create trigger task_updates_author before insert on public.task_updates
  for each row execute function public.force_acting_member('author_id');
create trigger task_updates_author_kept before update on public.task_updates
  for each row execute function public.keep_acting_member('author_id');
create trigger task_attachments_uploader before insert on public.task_attachments
  for each row execute function public.force_acting_member('uploaded_by');
create trigger task_attachments_uploader_kept before update on public.task_attachments
  for each row execute function public.keep_acting_member('uploaded_by');

-- A file row names objects in its own task's folder only, so no row can point at another
-- organisation's objects.
create or replace function public.guard_task_attachment_paths() returns trigger
language plpgsql as $$
declare
  folder text := new.org_id::text || '/' || new.task_id::text || '/';
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if left(new.storage_path, length(folder)) <> folder or position('/' in substr(new.storage_path, length(folder) + 1)) > 0
     or (new.thumb_path is not null and (left(new.thumb_path, length(folder)) <> folder
                                         or position('/' in substr(new.thumb_path, length(folder) + 1)) > 0)) then
    raise exception 'A task file must lie in its task''s folder.' using errcode = '42501';
  end if;
  return new;
end $$;
-- Named to run after the organisation is set ("task_attachments_org" sorts first).
create trigger task_attachments_paths before insert or update on public.task_attachments
  for each row execute function public.guard_task_attachment_paths();

create or replace function public.guard_task_recurrence_write() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.org_id := public.current_org_id();
    new.created_by := auth.uid();
    new.created_at := now();
  else
    new.org_id := old.org_id;
    new.created_by := old.created_by;
    new.created_at := old.created_at;
  end if;
  return new;
end $$;
create trigger task_recurrences_guard before insert or update on public.task_recurrences
  for each row execute function public.guard_task_recurrence_write();

-- Row access.
alter table public.tasks enable row level security;
alter table public.task_recurrences enable row level security;
alter table public.task_assignees enable row level security;
alter table public.task_places enable row level security;
alter table public.task_watchers enable row level security;
alter table public.task_updates enable row level security;
alter table public.task_attachments enable row level security;
alter table public.task_nudges enable row level security;

create policy tasks_read on public.tasks for select to authenticated
  using (org_id = public.current_org_id()
         and (public.has_admin_access(org_id)
              or created_by = auth.uid()
              or assignee_id = auth.uid()
              or public.is_task_party(coalesce(parent_task_id, id))
              or (parent_task_id is not null and public.can_see_task(parent_task_id))));
create policy tasks_manager_insert on public.tasks for insert to authenticated
  with check (org_id = public.current_org_id() and public.has_admin_access(org_id));
create policy tasks_update on public.tasks for update to authenticated
  using (org_id = public.current_org_id() and (public.has_admin_access(org_id) or public.can_see_task(id)))
  with check (org_id = public.current_org_id());
create policy tasks_delete on public.tasks for delete to authenticated
  using (org_id = public.current_org_id() and (public.has_admin_access(org_id) or created_by = auth.uid()));

create policy task_recurrences_managers on public.task_recurrences for all to authenticated
  using (org_id = public.current_org_id() and public.has_admin_access(org_id))
  with check (org_id = public.current_org_id() and public.has_admin_access(org_id));

-- Assignees, places and watchers are written by the task's managers (or the backend's own
-- functions); everyone who sees the task reads them.
do $$
declare
  t text;
begin
  foreach t in array array['task_assignees', 'task_places', 'task_watchers'] loop
    execute format('create policy %I on public.%I for select to authenticated '
                   'using (org_id = public.current_org_id() and public.can_see_task(task_id))', t || '_read', t);
    execute format('create policy %I on public.%I for all to authenticated '
                   'using (org_id = public.current_org_id() and public.has_admin_access(org_id)) '
                   'with check (org_id = public.current_org_id() and public.has_admin_access(org_id))',
                   t || '_write', t);
  end loop;
end $$;

-- Comments and files: whoever sees the task reads and adds them; files go with their uploader or
-- the task's managers.
create policy task_updates_read on public.task_updates for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_task(task_id));
create policy task_updates_insert on public.task_updates for insert to authenticated
  with check (org_id = public.current_org_id() and public.can_see_task(task_id));
create policy task_attachments_read on public.task_attachments for select to authenticated
  using (org_id = public.current_org_id() and public.can_see_task(task_id));
create policy task_attachments_insert on public.task_attachments for insert to authenticated
  with check (org_id = public.current_org_id() and public.can_see_task(task_id));
create policy task_attachments_delete on public.task_attachments for delete to authenticated
  using (org_id = public.current_org_id() and public.can_see_task(task_id)
         and (uploaded_by = auth.uid() or public.has_admin_access(org_id)));

create policy task_nudges_read on public.task_nudges for select to authenticated
  using (org_id = public.current_org_id() and (user_id = auth.uid() or public.has_admin_access(org_id)));

grant select, insert, update, delete on public.tasks, public.task_recurrences, public.task_assignees,
  public.task_places, public.task_watchers to authenticated;
grant select, insert on public.task_updates to authenticated;
grant select, insert, delete on public.task_attachments to authenticated;
grant select on public.task_nudges to authenticated;
grant execute on function public.is_task_party(uuid), public.can_see_task(uuid), public.task_org_of(uuid)
  to authenticated;
