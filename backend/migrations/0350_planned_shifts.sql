-- Planned shifts: who the office plans to work when, and which areas and buildings of flats the
-- shift covers, so the day's flats there go to that worker by themselves. A shift without a worker
-- is an open one; without a publish time it is a draft that only the office sees.

create table public.planned_shifts (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid references auth.users (id) on delete cascade,
  starts_at timestamptz not null,
  ends_at timestamptz not null,
  note text,
  title text,
  address text,
  address_lat double precision,
  address_lng double precision,
  missed_at timestamptz,
  published_at timestamptz,
  acknowledged_at timestamptz,
  break_minutes integer not null default 0 check (break_minutes >= 0),
  colour text,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  group_id uuid,
  area_option_ids uuid[] not null default '{}',
  building_option_ids uuid[] not null default '{}',
  assign_kind text not null default 'cleaning' check (assign_kind in ('cleaning', 'maintenance', 'both')),
  constraint planned_shifts_ends_after_start check (ends_at > starts_at)
);
-- The day reads of the office (a window of starts) and the worker's own shifts.
create index planned_shifts_org_start_idx on public.planned_shifts (org_id, starts_at, id);
create index planned_shifts_worker_start_idx on public.planned_shifts (worker_id, starts_at);
create index planned_shifts_group_idx on public.planned_shifts (group_id) where group_id is not null;

-- A shift's to-do lines.
create table public.planned_shift_tasks (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  shift_id uuid not null references public.planned_shifts (id) on delete cascade,
  label text not null check (length(trim(label)) > 0),
  sort_order integer not null default 100,
  done_at timestamptz
);
create index planned_shift_tasks_shift_idx on public.planned_shift_tasks (shift_id, sort_order);

-- The worker must be a member of the shift's organisation, and the areas and buildings its flat
-- options of those kinds.
create or replace function public.planned_shift_check() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if new.worker_id is not null and not exists (
       select 1 from public.org_memberships m
       where m.org_id = new.org_id and m.user_id = new.worker_id and m.active) then
    raise exception 'The worker named is not a member of this organisation.' using errcode = 'PS002';
  end if;
  if exists (select 1 from unnest(new.area_option_ids) x(id)
             where not exists (select 1 from public.flat_options o
                               where o.id = x.id and o.org_id = new.org_id and o.kind = 'area')) then
    raise exception 'The area given is not one of this organisation''s.' using errcode = '23503';
  end if;
  if exists (select 1 from unnest(new.building_option_ids) x(id)
             where not exists (select 1 from public.flat_options o
                               where o.id = x.id and o.org_id = new.org_id and o.kind = 'building')) then
    raise exception 'The building given is not one of this organisation''s.' using errcode = '23503';
  end if;
  return new;
end $$;
revoke all on function public.planned_shift_check() from public;

create trigger a_scope_org before insert or update on public.planned_shifts
  for each row execute function public.hk_scope_row('member');
create trigger b_planned_shift_check before insert or update on public.planned_shifts
  for each row execute function public.planned_shift_check();
create trigger planned_shifts_created_by before insert on public.planned_shifts
  for each row execute function public.force_acting_member('created_by');
create trigger planned_shifts_created_by_kept before update on public.planned_shifts
  for each row execute function public.keep_acting_member('created_by');
create trigger a_scope_org before insert or update on public.planned_shift_tasks
  for each row execute function public.hk_scope_row('shift_id:planned_shifts');

alter table public.planned_shifts enable row level security;
alter table public.planned_shift_tasks enable row level security;

-- The office sees every shift of its organisation; members see the published ones.
create policy planned_shifts_read on public.planned_shifts for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or published_at is not null));
create policy planned_shifts_manage_insert on public.planned_shifts for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy planned_shifts_manage_update on public.planned_shifts for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy planned_shifts_manage_delete on public.planned_shifts for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

-- A line is seen with its shift.
create policy planned_shift_tasks_read on public.planned_shift_tasks for select to authenticated
  using (org_id = (select public.current_org_id())
         and exists (select 1 from public.planned_shifts s where s.id = shift_id));
create policy planned_shift_tasks_manage_insert on public.planned_shift_tasks for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy planned_shift_tasks_manage_update on public.planned_shift_tasks for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy planned_shift_tasks_manage_delete on public.planned_shift_tasks for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));

grant select, insert, update, delete on public.planned_shifts, public.planned_shift_tasks to authenticated;

select pobi_meta.realtime_watch('public.planned_shifts');
select pobi_meta.realtime_watch('public.planned_shift_tasks');
