-- A member's clock-in refused by the server carries a code of its own, so the app tells the reasons
-- apart without reading words or index names: "SH004" when the worker already has a running shift
-- (in any organisation), "SH005" when the organisation clocks in only on a plan and none is in reach.
-- The words stay as they were.

-- One clock-in or opening of a shift at a time per worker, so a second one sees the first.
create or replace function pobi_meta.lock_running_shift(p_worker uuid) returns void
language sql volatile as $$
  select pg_advisory_xact_lock(hashtextextended('running shift:' || p_worker::text, 0))
$$;

-- Whether the worker has a running shift other than p_id, in any organisation; yes or no only.
create or replace function pobi_meta.worker_has_running_shift(p_worker uuid, p_id uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.shifts s where s.worker_id = p_worker and s.status = 'active' and s.id <> p_id)
$$;
revoke all on function pobi_meta.lock_running_shift(uuid), pobi_meta.worker_has_running_shift(uuid, uuid) from public;
grant execute on function pobi_meta.lock_running_shift(uuid), pobi_meta.worker_has_running_shift(uuid, uuid)
  to authenticated;

-- Punches written by members themselves, as before, with the codes above and the lock.
create or replace function public.guard_shift_write() returns trigger
language plpgsql as $$
declare
  plan record;
begin
  if current_user not in ('anon', 'authenticated') then
    -- The office's procedures open shifts too: a clock-in of the same worker waits for them.
    if new.status = 'active' then
      perform pobi_meta.lock_running_shift(new.worker_id);
    end if;
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.worker_id := auth.uid();
    new.org_id := public.current_org_id();
    if new.worker_id is null or new.org_id is null then
      raise exception 'You are not an active member of an organisation.' using errcode = '42501';
    end if;
    -- Two clock-ins of one worker at once: the later one sees the earlier one and gets its code, not
    -- the one-running index.
    perform pobi_meta.lock_running_shift(new.worker_id);
    new.id := coalesce(new.id, gen_random_uuid());
    new.source := 'app';
    new.status := 'active';
    new.clock_out_at := null; new.clock_out_lat := null; new.clock_out_lng := null; new.clock_out_address := null;
    new.clock_out_received_at := null;
    new.manager_note := null; new.auto_clock_out_reason := null; new.office_changed_at := null;
    new.planned_shift_id := null; new.paused_at := null; new.paused_seconds := 0;
    new.created_at := now();
    new.clock_in_received_at := now();
    new.clock_in_at := least(greatest(coalesce(new.clock_in_at, now()), now() - pobi_meta.punch_window()), now());
    if pobi_meta.shift_day_locked(new.org_id, new.worker_id, new.clock_in_at) then
      raise exception 'That day is in an approved pay period.' using errcode = 'PL001';
    end if;
    plan := pobi_meta.plan_for_clock_in(new.org_id, new.worker_id, new.clock_in_at);
    if plan.needed and plan.plan_id is null then
      raise exception 'You have no scheduled shift right now. Ask your manager to add you to one.'
        using errcode = 'SH005';
    end if;
    new.planned_shift_id := plan.plan_id;
    if pobi_meta.shift_overlaps(new.worker_id, new.id, new.clock_in_at, null) then
      raise exception 'These hours overlap another shift.' using errcode = 'SH001';
    end if;
    if pobi_meta.worker_has_running_shift(new.worker_id, new.id) then
      raise exception 'You are already clocked in.' using errcode = 'SH004';
    end if;
    return new;
  end if;

  -- What was set at clock-in, and what the office keeps, stays as it was.
  new.id := old.id; new.org_id := old.org_id; new.worker_id := old.worker_id;
  new.clock_in_at := old.clock_in_at; new.clock_in_lat := old.clock_in_lat; new.clock_in_lng := old.clock_in_lng;
  new.clock_in_address := old.clock_in_address; new.clock_in_received_at := old.clock_in_received_at;
  new.source := old.source; new.synced_late := old.synced_late; new.created_at := old.created_at;
  new.tz := old.tz; new.planned_shift_id := old.planned_shift_id; new.paused_seconds := old.paused_seconds;
  new.location_skipped := old.location_skipped; new.manager_note := old.manager_note;
  new.office_changed_at := old.office_changed_at;

  if old.status <> 'active' then
    if (new.status, new.clock_out_at, new.clock_out_lat, new.clock_out_lng, new.clock_out_address,
        new.auto_clock_out_reason, new.paused_at)
       is distinct from
       (old.status, old.clock_out_at, old.clock_out_lat, old.clock_out_lng, old.clock_out_address,
        old.auto_clock_out_reason, old.paused_at) then
      raise exception 'This shift has already ended.' using errcode = 'SH003';
    end if;
    new.clock_out_received_at := old.clock_out_received_at;
    return new;
  end if;

  if new.status = 'completed' then
    if not public.has_admin_access(old.org_id) and pobi_meta.open_mandatory_tasks(old.org_id, old.worker_id) then
      raise exception 'Finish your mandatory task before you clock out.' using errcode = 'TK007';
    end if;
    new.clock_out_at := least(greatest(coalesce(new.clock_out_at, now()), old.clock_in_at), now());
    new.clock_out_received_at := now();
    if old.paused_at is not null then
      new.paused_seconds := old.paused_seconds
        + greatest(0, floor(extract(epoch from new.clock_out_at - old.paused_at)))::integer;
      perform pobi_meta.shift_pause_rows(old, old.paused_at, new.clock_out_at, 'clock_out');
    end if;
    new.paused_at := null;
    return new;
  end if;

  -- Still running: only the pause moves, on the server's clock.
  new.clock_out_at := null; new.clock_out_lat := null; new.clock_out_lng := null; new.clock_out_address := null;
  new.clock_out_received_at := null; new.auto_clock_out_reason := old.auto_clock_out_reason;
  if old.paused_at is null and new.paused_at is not null then
    new.paused_at := now();
    perform pobi_meta.shift_pause_rows(old, new.paused_at, null, null);
  elsif old.paused_at is not null and new.paused_at is null then
    new.paused_seconds := old.paused_seconds + greatest(0, floor(extract(epoch from now() - old.paused_at)))::integer;
    perform pobi_meta.shift_pause_rows(old, old.paused_at, now(), 'worker');
  else
    new.paused_at := old.paused_at;
  end if;
  return new;
end $$;
