-- The housekeeper's own writes on a round: ticks and statuses of checklist lines, the start and the
-- finish of a place, and the late replay of what a device queued without a network.
--
-- The server stamps who ticked, flagged, started and finished (the caller) and when; a time a device
-- sends for work done earlier is held between now minus the window a device keeps queued work and
-- now. Refusals carry the app's codes:
--   HK002  flat work off the clock (housekeepers; at the time the work was done), or a finish while
--          checklist lines are still open (everyone);
--   HK004  a second place of the same housekeeper running at once (not paused);
--   HK005  a housekeeper changing a place that is already finished, or its lines;
--   HK006  a proof pointing at a checklist line of another place.

-- How long a device keeps queued work; older times are not believed.
create or replace function pobi_meta.hk_work_window() returns interval
language sql immutable as $$ select interval '3 days' $$;

-- A device's time for work held to [now - window, now].
create or replace function pobi_meta.hk_device_time(p_at timestamptz) returns timestamptz
language sql stable as $$
  select least(greatest(coalesce(p_at, now()), now() - pobi_meta.hk_work_window()), now())
$$;

-- Whether the member was on the clock in the organisation at that moment. A few minutes either side
-- cover the gap between a punch and the first tick taken on two clocks.
create or replace function pobi_meta.hk_on_clock(p_org uuid, p_member uuid, p_at timestamptz) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1 from public.shifts s
    where s.worker_id = p_member and s.org_id = p_org
      and s.clock_in_at <= p_at + interval '5 minutes'
      and (s.status = 'active' or s.clock_out_at >= p_at - interval '5 minutes'))
$$;

-- Whether another place of the round's housekeeper runs (started, not paused), in any organisation:
-- one person cleans one flat at a time.
create or replace function pobi_meta.hk_other_place_running(p_round uuid, p_place uuid) returns boolean
language plpgsql volatile security definer set search_path = public as $$
declare
  housekeeper uuid;
begin
  select da.housekeeper_id into housekeeper from public.daily_assignments da where da.id = p_round;
  -- One check per housekeeper at a time, so two places started together cannot both pass.
  perform pg_advisory_xact_lock(hashtextextended('hk one place ' || housekeeper::text, 0));
  return exists (select 1 from public.assignment_flats af
                 join public.daily_assignments da on da.id = af.assignment_id
                 where da.housekeeper_id = housekeeper and af.id <> p_place
                   and af.progress = 'in_progress' and af.paused_at is null);
end $$;

revoke all on function pobi_meta.hk_work_window(), pobi_meta.hk_device_time(timestamptz),
  pobi_meta.hk_on_clock(uuid, uuid, timestamptz), pobi_meta.hk_other_place_running(uuid, uuid) from public;
grant execute on function pobi_meta.hk_work_window(), pobi_meta.hk_device_time(timestamptz),
  pobi_meta.hk_on_clock(uuid, uuid, timestamptz), pobi_meta.hk_other_place_running(uuid, uuid)
  to authenticated, service_role;

-- Checklist lines: the tick and the flag are stamped by the server; a housekeeper works only while
-- the place is open and while they are on the clock.
create or replace function public.hk_line_rules() returns trigger
language plpgsql as $$
declare
  place record;
  manager boolean;
  stamped_tick boolean := false;
  stamped_issue boolean := false;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if (new.status, new.ticked, new.ticked_at, new.ticked_by, new.issue_note, new.issue_at, new.issue_by)
     is not distinct from
     (old.status, old.ticked, old.ticked_at, old.ticked_by, old.issue_note, old.issue_at, old.issue_by) then
    return new;
  end if;
  manager := public.hk_manager();
  select af.progress, af.org_id into place from public.assignment_flats af where af.id = new.assignment_flat_id;
  if not manager and place.progress = 'finished' then
    raise exception 'This flat is already finished.' using errcode = 'HK005';
  end if;

  new.ticked := new.status = 'done';
  if new.status = 'done' then
    if old.status is distinct from 'done' or new.ticked_at is distinct from old.ticked_at then
      new.ticked_at := pobi_meta.hk_device_time(new.ticked_at);
      new.ticked_by := auth.uid();
      stamped_tick := true;
    else
      new.ticked_at := old.ticked_at;
      new.ticked_by := old.ticked_by;
    end if;
  else
    new.ticked_at := null;
    new.ticked_by := null;
  end if;

  if new.status = 'issue'
     and (old.status is distinct from 'issue' or new.issue_at is distinct from old.issue_at
          or new.issue_note is distinct from old.issue_note) then
    new.issue_at := pobi_meta.hk_device_time(case when new.issue_at is distinct from old.issue_at
                                                  then new.issue_at end);
    new.issue_by := auth.uid();
    stamped_issue := true;
  else
    new.issue_at := old.issue_at;
    new.issue_by := old.issue_by;
  end if;

  if not manager then
    if (stamped_tick and not pobi_meta.hk_on_clock(place.org_id, auth.uid(), new.ticked_at))
       or (stamped_issue and not pobi_meta.hk_on_clock(place.org_id, auth.uid(), new.issue_at)) then
      raise exception 'You were not clocked in at that moment. Clock in first.' using errcode = 'HK002';
    end if;
  end if;
  return new;
end $$;
create trigger hk_line_rules before update on public.assignment_checklist_items
  for each row execute function public.hk_line_rules();

-- Places: the start and the finish are stamped by the server; only managers reopen; a finish needs
-- every line answered; a housekeeper starts work only on the clock and one place at a time.
create or replace function public.hk_progress_rules() returns trigger
language plpgsql as $$
declare
  manager boolean;
  starting boolean;
  finishing boolean;
  running boolean;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if (new.progress, new.started_at, new.started_by, new.finished_at, new.finished_by, new.finished_via, new.paused_at)
     is not distinct from
     (old.progress, old.started_at, old.started_by, old.finished_at, old.finished_by, old.finished_via, old.paused_at) then
    return new;
  end if;
  manager := public.hk_manager();
  if not manager and old.progress = 'finished' then
    raise exception 'This flat is already finished.' using errcode = 'HK005';
  end if;
  if not manager and old.progress = 'in_progress' and new.progress = 'not_started' then
    raise exception 'Only a manager can reopen a flat.' using errcode = '42501';
  end if;

  starting := old.progress = 'not_started' and new.progress <> 'not_started';
  finishing := old.progress <> 'finished' and new.progress = 'finished';

  if new.progress = 'not_started' then
    new.started_at := null; new.started_by := null;
  elsif starting or new.started_at is distinct from old.started_at then
    new.started_at := pobi_meta.hk_device_time(new.started_at);
    new.started_by := auth.uid();
  else
    new.started_by := old.started_by;
  end if;
  if new.progress <> 'finished' then
    new.finished_at := null; new.finished_by := null; new.finished_via := null;
  elsif finishing or new.finished_at is distinct from old.finished_at then
    new.finished_at := greatest(pobi_meta.hk_device_time(new.finished_at), new.started_at);
    new.finished_by := auth.uid();
  else
    new.finished_by := old.finished_by;
  end if;

  if finishing and exists (select 1 from public.assignment_checklist_items i
                           where i.assignment_flat_id = new.id and i.status = 'pending') then
    raise exception 'Some checklist lines are still open.' using errcode = 'HK002';
  end if;
  if not manager then
    if (starting and not pobi_meta.hk_on_clock(new.org_id, auth.uid(), new.started_at))
       or (finishing and not pobi_meta.hk_on_clock(new.org_id, auth.uid(), new.finished_at)) then
      raise exception 'You were not clocked in at that moment. Clock in first.' using errcode = 'HK002';
    end if;
  end if;

  -- Work begins here: the place starts (straight to finished too) or a pause ends.
  running := new.progress = 'in_progress' and new.paused_at is null
             and not (old.progress = 'in_progress' and old.paused_at is null);
  if (running or (starting and finishing)) and pobi_meta.hk_other_place_running(new.assignment_id, new.id) then
    raise exception 'Another flat is in progress. Finish or pause it first.' using errcode = 'HK004';
  end if;
  return new;
end $$;
create trigger hk_progress_rules before update on public.assignment_flats
  for each row execute function public.hk_progress_rules();

-- A proof of a checklist line must name a line of the same place. Runs before the organisation scope,
-- which would call a line it cannot see a missing reference.
create or replace function public.hk_proof_line() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') or new.checklist_item_id is null then
    return new;
  end if;
  if not exists (select 1 from public.assignment_checklist_items i
                 where i.id = new.checklist_item_id and i.assignment_flat_id = new.assignment_flat_id) then
    raise exception 'That checklist line is not part of this flat.' using errcode = 'HK006';
  end if;
  return new;
end $$;
create trigger a_line_of_place before insert or update on public.assignment_flat_media
  for each row execute function public.hk_proof_line();

-- A progress change the device queued without a network, sent later with how many seconds ago it was
-- made. Answers "done", "already" (the place is already there or beyond) or null (no such place for
-- the caller).
create or replace function public.flat_progress_late_v1(p_id uuid, p_progress text, p_started_ago integer,
                                                        p_finished_ago integer, p_finished_via text default null)
returns text
language plpgsql volatile set search_path = public as $$
declare
  was text;
  started timestamptz := now() - make_interval(secs => greatest(coalesce(p_started_ago, 0), 0));
  finished timestamptz := now() - make_interval(secs => greatest(coalesce(p_finished_ago, 0), 0));
begin
  select af.progress into was from public.assignment_flats af where af.id = p_id for update;
  if not found then
    return null;
  end if;
  if p_progress = 'in_progress' then
    if was <> 'not_started' then
      return 'already';
    end if;
    update public.assignment_flats set progress = 'in_progress', started_at = started where id = p_id;
  elsif p_progress = 'finished' then
    if was = 'finished' then
      return 'already';
    end if;
    update public.assignment_flats
       set progress = 'finished', finished_at = finished, finished_via = p_finished_via,
           started_at = case when was = 'not_started' then started else started_at end
     where id = p_id;
  else
    raise exception 'A queued change can only start or finish a flat.' using errcode = '22023';
  end if;
  if not found then
    return null;
  end if;
  return 'done';
end $$;
revoke all on function public.flat_progress_late_v1(uuid, text, integer, integer, text) from public;
grant execute on function public.flat_progress_late_v1(uuid, text, integer, integer, text) to authenticated;

-- The organisation the backend counts as the caller's now (none for an inactive member).
create or replace function public.auth_org_id() returns uuid
language sql stable set search_path = public as $$ select public.current_org_id() $$;
revoke all on function public.auth_org_id() from public;
grant execute on function public.auth_org_id() to authenticated;

-- The one-place check looks up a housekeeper's running places.
create index assignment_flats_running_idx on public.assignment_flats (assignment_id)
  where progress = 'in_progress' and paused_at is null;
