-- A shift given to a worker on its own is told as a published week is: the data carries its start, end
-- and count, which the app words in the member's language, dates and zone, and the stored body names
-- the count and the title in the member's language instead of an ISO date.

create or replace function pobi_meta.notif_planned_shift() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r public.planned_shifts := case when tg_op = 'DELETE' then old else new end;
  d jsonb := jsonb_build_object('planned_shift_id', r.id, 'starts_at', r.starts_at, 'title', r.title,
                                'actor_name', pobi_meta.notif_name(auth.uid()));
begin
  if tg_op = 'DELETE' then
    if old.published_at is not null and old.worker_id is not null and old.ends_at > now() then
      perform pobi_meta.notify(old.org_id, old.worker_id, 'planned_shift_removed', d - 'planned_shift_id',
                               'notifShiftRemovedTitle', '{}', old.title);
    end if;
    return null;
  end if;
  -- A shift already over is nobody's news.
  if new.published_at is null or new.worker_id is null or new.ends_at <= now() then
    return null;
  end if;
  if tg_op = 'UPDATE' and old.published_at is null and new.worker_id is not distinct from old.worker_id
     and current_setting('pobi.publishing_week', true) = 'on' then
    return null;
  end if;
  if tg_op = 'INSERT' or old.published_at is null or new.worker_id is distinct from old.worker_id then
    if tg_op = 'UPDATE' and old.published_at is not null and old.worker_id is not null
       and new.worker_id is distinct from old.worker_id then
      perform pobi_meta.notify(old.org_id, old.worker_id, 'planned_shift_removed', d - 'planned_shift_id',
                               'notifShiftRemovedTitle', '{}', old.title);
    end if;
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_assigned',
      d || jsonb_build_object('ends_at', new.ends_at, 'shift_count', 1), 'notifPlannedShiftTitle', '{}',
      concat_ws(' · ',
        pobi_meta.notif_text((select language from public.profiles where id = new.worker_id), 'notifShiftsPublishedOne'),
        new.title));
  elsif (new.starts_at, new.ends_at, new.title, new.address)
        is distinct from (old.starts_at, old.ends_at, old.title, old.address) then
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_updated', d,
      'notifPlannedShiftUpdatedTitle', '{}', concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
  end if;
  return null;
end $$;
