-- A handyman hears of his jobs changed as one row per day however many changed at once, with their
-- count, and of a reminder set on or taken off a flat where he has an open job that day (a late
-- checkout keeps him out until later).

-- As before, without the job moved or given a note: the statement trigger below tells that.
create or replace function pobi_meta.notif_job_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
  issues integer;
  notes text;
  who uuid;
begin
  if old.progress is distinct from 'finished' and new.progress = 'finished' then
    select count(*), string_agg(nullif(btrim(i.issue_note), ''), ' · ' order by i.sort_order) into issues, notes
      from public.maintenance_job_checklist_items i where i.job_id = new.id and i.status = 'issue';
    if issues > 0 then
      for who in select pobi_meta.notif_office(new.org_id) loop
        perform pobi_meta.notify(new.org_id, who, 'maintenance_job_issue',
          jsonb_build_object('issue_count', issues, 'flat_name', place, 'note', notes, 'job_id', new.id),
          'notifJobIssueTitle', '{}', concat_ws(' · ', place, notes));
      end loop;
    end if;
  end if;
  if nullif(btrim(new.worker_note), '') is not null and new.worker_note is distinct from old.worker_note then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'maintenance_job_note',
        jsonb_build_object('note', new.worker_note, 'flat_name', place, 'job_id', new.id),
        'notifJobNoteTitle', '{}', concat_ws(' · ', place, new.worker_note));
    end loop;
  end if;
  return null;
end $$;

-- The same handyman's open jobs moved to another day or place, or given another note: one row per
-- handyman and day, naming the place when one job changed and counting them when several did.
create or replace function pobi_meta.notif_jobs_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
begin
  for r in select n.org_id, n.handyman_id, n.work_date, count(*)::integer as changed,
                  (array_agg(n.id order by n.sort_order, n.id))[1] as first_job,
                  (array_agg(pobi_meta.notif_place_name(n.flat_id, n.building_option_id)
                             order by n.sort_order, n.id))[1] as first_place
             from new_jobs n join old_jobs o on o.id = n.id
            where n.handyman_id is not null and n.handyman_id is not distinct from o.handyman_id
              and n.progress <> 'finished'
              and (n.work_date, n.flat_id, n.building_option_id, n.admin_note)
                  is distinct from (o.work_date, o.flat_id, o.building_option_id, o.admin_note)
            group by n.org_id, n.handyman_id, n.work_date loop
    perform pobi_meta.notify(r.org_id, r.handyman_id, 'building_job_updated',
      jsonb_build_object('job_id', r.first_job, 'actor_name', pobi_meta.notif_name(auth.uid()),
                         'flat_name', case when r.changed = 1 then r.first_place end,
                         'work_date', r.work_date, 'count', r.changed),
      'notifJobUpdatedTitle', '{}', case when r.changed = 1 then r.first_place end);
  end loop;
  return null;
end $$;
drop trigger if exists notif_jobs_changed on public.maintenance_jobs;
create trigger notif_jobs_changed after update on public.maintenance_jobs
  referencing old table as old_jobs new table as new_jobs
  for each statement execute function pobi_meta.notif_jobs_changed();

-- A day's reminder of a flat set on or taken off reaches the handyman of each open job there that day.
create or replace function pobi_meta.notif_flat_reminder() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  flag record;
  job record;
  place text := pobi_meta.notif_place_name(new.flat_id, null);
begin
  for flag in
    select f.wire, coalesce(f.now_on, false) as now_on
      from (values ('deep_cleaning', new.deep_cleaning, case when tg_op = 'UPDATE' then old.deep_cleaning end),
                   ('maintenance', new.maintenance_flag, case when tg_op = 'UPDATE' then old.maintenance_flag end),
                   ('early_checkin', new.early_checkin, case when tg_op = 'UPDATE' then old.early_checkin end),
                   ('late_checkout', new.late_checkout, case when tg_op = 'UPDATE' then old.late_checkout end))
           as f(wire, now_on, was_on)
     where coalesce(f.now_on, false) is distinct from coalesce(f.was_on, false)
  loop
    for job in select j.id, j.handyman_id from public.maintenance_jobs j
                where j.org_id = new.org_id and j.flat_id = new.flat_id and j.work_date = new.work_date
                  and j.handyman_id is not null and j.progress <> 'finished'
                order by j.sort_order, j.id loop
      perform pobi_meta.notify(new.org_id, job.handyman_id, 'building_job_updated',
        jsonb_build_object('job_id', job.id, 'actor_name', pobi_meta.notif_name(auth.uid()), 'flat_name', place,
                           'work_date', new.work_date, 'count', 1, 'reminder', flag.wire,
                           'reminder_on', flag.now_on),
        'notifJobUpdatedTitle', '{}', place);
    end loop;
  end loop;
  return null;
end $$;
drop trigger if exists notif_flat_reminder on public.flat_day_status;
create trigger notif_flat_reminder
  after insert or update of deep_cleaning, maintenance_flag, early_checkin, late_checkout on public.flat_day_status
  for each row execute function pobi_meta.notif_flat_reminder();
