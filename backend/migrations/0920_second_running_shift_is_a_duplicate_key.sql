-- A second running shift of a member's clock-in is refused as the one-running index refuses it:
-- code "23505" with the index's name in the message, which the app reads as the running shift it
-- already has (a clock-in that landed without its answer). The per-worker lock stays, so two
-- clock-ins at once still see each other.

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
    -- Two clock-ins of one worker at once: the later one waits for the earlier one and sees it.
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
    -- Said as the one-running index says it, which every app build reads as the shift it has.
    if pobi_meta.worker_has_running_shift(new.worker_id, new.id) then
      raise exception 'duplicate key value violates unique constraint "shifts_one_active_per_worker"'
        using errcode = '23505', constraint = 'shifts_one_active_per_worker',
              detail = format('Key (worker_id)=(%s) already exists.', new.worker_id);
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
