-- Location pings: one row per position the route recorder took during a shift. A worker writes only
-- their own pings, into a shift of theirs and inside its hours, so a ping that waited on the device
-- lands after the clock-out with the time it was taken; the same device-made id lands once. Workers
-- read their own route, the office reads the organisation's.

create table public.location_pings (
  id bigint generated always as identity primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  shift_id uuid not null references public.shifts (id) on delete cascade,
  worker_id uuid not null references auth.users (id) on delete cascade,
  lat double precision not null check (lat between -90 and 90),
  lng double precision not null check (lng between -180 and 180),
  accuracy_m double precision check (accuracy_m >= 0 and accuracy_m < 'infinity'),
  recorded_at timestamptz not null,
  created_at timestamptz not null default now(),
  source text not null default 'pobi' check (source = 'pobi'),
  -- Made on the device when the reading was taken; a resend of the same reading is skipped.
  client_id text check (char_length(client_id) between 1 and 64)
);

-- A day of the organisation's routes (the live map) and one shift's route, read in time order.
create index location_pings_shift_time on public.location_pings (shift_id, recorded_at, id);
create index location_pings_org_arrival on public.location_pings (org_id, created_at);
create index location_pings_org_time on public.location_pings (org_id, recorded_at);
create unique index location_pings_once on public.location_pings (worker_id, client_id);

-- Runs with the caller's rights: the shift must be one the caller can read.
create or replace function pobi_meta.guard_location_ping() returns trigger
language plpgsql set search_path = public as $$
declare
  s public.shifts;
  -- How far a device's clock may stand from the shift's punches and from the server's now.
  slack constant interval := interval '5 minutes';
begin
  new.created_at := now();
  new.source := 'pobi';
  if auth.role() = 'service_role' or current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  new.worker_id := auth.uid();
  new.org_id := public.current_org_id();
  select * into s from public.shifts where id = new.shift_id;
  if not found or s.worker_id is distinct from new.worker_id or s.org_id is distinct from new.org_id then
    raise exception 'This is not your shift.' using errcode = '42501';
  end if;
  if new.recorded_at > now() + slack then
    raise exception 'This position is from the future.' using errcode = 'LP001';
  end if;
  if new.recorded_at < s.clock_in_at - slack
     or new.recorded_at > coalesce(s.clock_out_at, now()) + slack then
    raise exception 'This position was taken outside the shift.' using errcode = 'LP002';
  end if;
  if s.status = 'active' and s.paused_at is not null and new.recorded_at > s.paused_at + slack then
    raise exception 'This position was taken while the shift was paused.' using errcode = 'LP002';
  end if;
  if new.client_id is not null
     and exists (select 1 from public.location_pings p where p.worker_id = new.worker_id and p.client_id = new.client_id) then
    return null;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.guard_location_ping() from public;

create trigger location_pings_guard before insert on public.location_pings
  for each row execute function pobi_meta.guard_location_ping();

alter table public.location_pings enable row level security;
create policy location_pings_read on public.location_pings for select to authenticated
  using (org_id = (select public.current_org_id())
         and (worker_id = (select auth.uid()) or (select public.hk_manager())));
create policy location_pings_insert_own on public.location_pings for insert to authenticated
  with check (worker_id = (select auth.uid()) and org_id = (select public.current_org_id()));
grant select, insert on public.location_pings to authenticated;

-- Of the given members, those whose routes the caller may see: themselves, and every member of the
-- organisation for its office.
create or replace function public.map_people_visible(p_ids uuid[]) returns text[]
language sql stable security definer set search_path = public as $$
  select coalesce(array_agg(distinct i::text), '{}')
  from unnest(coalesce(p_ids, '{}')) as i
  where i = auth.uid()
     or (public.hk_manager()
         and exists (select 1 from public.org_memberships m
                     where m.org_id = public.current_org_id() and m.user_id = i))
$$;
revoke all on function public.map_people_visible(uuid[]) from public;
grant execute on function public.map_people_visible(uuid[]) to authenticated;

select pobi_meta.realtime_watch('public.location_pings');
