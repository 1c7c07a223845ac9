-- Day confirmations: a worker's "Got it" for the work planned for them on a day (a housekeeper's
-- round, a handyman's jobs). Written only through confirm_day; read by the worker for their own rows
-- and by the organisation's admins and managers for everyone's.
create table public.day_confirmations (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  work_date date not null,
  kind text not null check (kind in ('housekeeping', 'maintenance')),
  confirmed_at timestamptz not null default now(),
  confirmed_via text not null default 'tap' check (confirmed_via in ('tap')),
  constraint day_confirmations_once unique (org_id, worker_id, work_date, kind)
);
create index day_confirmations_day_idx on public.day_confirmations (org_id, work_date);
create index day_confirmations_worker_idx on public.day_confirmations (worker_id);

alter table public.day_confirmations enable row level security;
create policy day_confirmations_read on public.day_confirmations for select to authenticated
  using (org_id = (select public.current_org_id())
         and (worker_id = (select auth.uid()) or public.has_admin_access(org_id)));
grant select on public.day_confirmations to authenticated;

-- Confirms the caller's own work of that kind on that day in their current organisation. A day
-- with nothing of that kind for the caller is refused with "Nothing on that day."; confirming again
-- keeps the first time.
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
  end if;
  -- Maintenance jobs have no table yet: nobody has jobs to confirm until they do.
  if not has_work then
    raise exception 'Nothing on that day.' using errcode = 'P0001';
  end if;
  insert into public.day_confirmations (org_id, worker_id, work_date, kind, confirmed_via)
  values (org, me, p_date, p_kind, p_via)
  on conflict (org_id, worker_id, work_date, kind) do nothing;
end $$;
revoke all on function public.confirm_day(text, date, text) from public;
grant execute on function public.confirm_day(text, date, text) to authenticated;
