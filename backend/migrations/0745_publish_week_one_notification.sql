-- Publishing a week tells each worker once about all their shifts in it, not once per shift. The row
-- trigger stands aside while publish_planned_shifts runs; the procedure then writes one row per
-- worker, whose data (first start, last end, count) lets the app word it in the member's language,
-- dates and zone. The stored body carries no raw dates.

insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifShiftsPublishedOne', 'وردية واحدة'),
  ('ar', 'notifShiftsPublished', '{count} ورديات'),
  ('de', 'notifShiftsPublishedOne', '1 Schicht'),
  ('de', 'notifShiftsPublished', '{count} Schichten'),
  ('en', 'notifShiftsPublishedOne', '1 shift'),
  ('en', 'notifShiftsPublished', '{count} shifts'),
  ('es', 'notifShiftsPublishedOne', '1 turno'),
  ('es', 'notifShiftsPublished', '{count} turnos'),
  ('fr', 'notifShiftsPublishedOne', '1 service'),
  ('fr', 'notifShiftsPublished', '{count} services'),
  ('it', 'notifShiftsPublishedOne', '1 turno'),
  ('it', 'notifShiftsPublished', '{count} turni'),
  ('pt', 'notifShiftsPublishedOne', '1 turno'),
  ('pt', 'notifShiftsPublished', '{count} turnos')
on conflict do nothing;

-- As before, except that a shift published by publish_planned_shifts is left to the procedure.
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
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_assigned', d, 'notifPlannedShiftTitle', '{}',
      concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
  elsif (new.starts_at, new.ends_at, new.title, new.address)
        is distinct from (old.starts_at, old.ends_at, old.title, old.address) then
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_updated', d,
      'notifPlannedShiftUpdatedTitle', '{}', concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
  end if;
  return null;
end $$;

create or replace function public.publish_planned_shifts(p_from timestamptz, p_to timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.sched_office_org();
  ids uuid[];
  w record;
begin
  perform set_config('pobi.publishing_week', 'on', true);
  with done as (
    update public.planned_shifts set published_at = now()
     where org_id = org and published_at is null and starts_at >= p_from and starts_at < p_to
    returning id
  )
  select coalesce(array_agg(id), '{}') into ids from done;
  perform set_config('pobi.publishing_week', 'off', true);
  -- One row per worker for the shifts of theirs not over yet; the first shift's title when it is alone.
  for w in
    select s.worker_id, count(*)::integer as shifts, min(s.starts_at) as first_start, max(s.ends_at) as last_end,
           (array_agg(s.id order by s.starts_at, s.id))[1] as first_id,
           (array_agg(s.title order by s.starts_at, s.id))[1] as first_title
      from public.planned_shifts s
     where s.id = any (ids) and s.worker_id is not null and s.ends_at > now()
     group by s.worker_id
  loop
    perform pobi_meta.notify(org, w.worker_id, 'planned_shift_assigned',
      jsonb_build_object('planned_shift_id', w.first_id, 'starts_at', w.first_start, 'ends_at', w.last_end,
                         'shift_count', w.shifts, 'title', case when w.shifts = 1 then w.first_title end,
                         'actor_name', pobi_meta.notif_name(auth.uid())),
      'notifPlannedShiftTitle', '{}',
      concat_ws(' · ',
        pobi_meta.notif_text((select language from public.profiles where id = w.worker_id),
                             case when w.shifts = 1 then 'notifShiftsPublishedOne' else 'notifShiftsPublished' end,
                             jsonb_build_object('count', w.shifts)),
        case when w.shifts = 1 then w.first_title end));
  end loop;
  return cardinality(ids);
end $$;
