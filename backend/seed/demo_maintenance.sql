-- The demo team's maintenance: a step template, the handyman's two jobs of today (a leaking tap
-- in a flat whose guests arrive at two, a door closer in a building's shared areas), and for the
-- month calendar a job left unfinished two days ago, one finished yesterday and one booked for
-- tomorrow without a handyman.
-- Safe to run again: only a day without jobs gets new ones.
-- Variable: org (the demo team's id).
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date;
  hugo uuid;
  manager uuid;
  job_id uuid;
begin
  today := (now() at time zone public.hk_org_zone(org))::date;
  select p.id into hugo from public.profiles p where p.org_id = org and p.username = 'hugo';
  select p.id into manager from public.profiles p where p.org_id = org and p.username = 'max';
  if hugo is null then
    return;
  end if;

  if not exists (select 1 from public.maintenance_checklist_items where org_id = org) then
    insert into public.maintenance_checklist_items (org_id, label, sort_order)
    select org, label, ord * 10
    from unnest(array['Check the fault', 'Fix it', 'Test it works', 'Tidy up']) with ordinality as t(label, ord);
  end if;

  if not exists (select 1 from public.maintenance_jobs where org_id = org and work_date = today - 2) then
    insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, admin_note, sort_order,
                                         created_by, assigned_by, assigned_at)
    select org, today - 2, hugo, f.id, 'Bathroom fan is noisy', 10, manager, manager, now()
    from public.flats f where f.org_id = org and f.name = 'Harbour 2';
  end if;
  if not exists (select 1 from public.maintenance_jobs where org_id = org and work_date = today - 1) then
    insert into public.maintenance_jobs (org_id, work_date, handyman_id, building_option_id, admin_note, progress,
                                         started_at, started_by, finished_at, finished_by, sort_order, created_by,
                                         assigned_by, assigned_at)
    select org, today - 1, hugo, o.id, 'Stair light flickers', 'finished', now() - interval '26 hours', hugo,
           now() - interval '25 hours', hugo, 10, manager, manager, now()
    from public.flat_options o where o.org_id = org and o.kind = 'building' and o.label = 'Mill Court';
  end if;
  if not exists (select 1 from public.maintenance_jobs where org_id = org and work_date = today + 1) then
    insert into public.maintenance_jobs (org_id, work_date, flat_id, admin_note, sort_order, created_by)
    select org, today + 1, f.id, 'Check the smoke alarm', 10, manager
    from public.flats f where f.org_id = org and f.name = 'Harbour 2';
  end if;

  -- Guests arrive at the leaking tap's flat in the afternoon: the handyman's card shows the time.
  update public.flat_day_status s set eta = time '14:00'
  from public.flats f
  where f.id = s.flat_id and f.org_id = org and f.name = 'Harbour 2' and s.work_date = today and s.eta is null;

  if exists (select 1 from public.maintenance_jobs where org_id = org and work_date = today) then
    return;
  end if;

  insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, admin_note, permission_granted,
                                       sort_order, created_by, assigned_by, assigned_at)
  select org, today, hugo, f.id, 'Kitchen tap is leaking under the sink' || chr(10) || 'Replace the washer', true,
         10, manager, manager, now()
  from public.flats f where f.org_id = org and f.name = 'Harbour 2'
  returning id into job_id;
  if job_id is not null then
    insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order)
    select org, job_id, label, ord * 10
    from unnest(array['Turn off the water', 'Replace the washer', 'Check for drips']) with ordinality as t(label, ord);
  end if;

  job_id := null;
  insert into public.maintenance_jobs (org_id, work_date, handyman_id, building_option_id, admin_note,
                                       permission_granted, photo_required, sort_order, created_by, assigned_by,
                                       assigned_at)
  select org, today, hugo, o.id, 'Front door closes too hard — adjust the closer', true, true, 20, manager, manager, now()
  from public.flat_options o where o.org_id = org and o.kind = 'building' and o.label = 'Mill Court'
  returning id into job_id;
  if job_id is not null then
    insert into public.maintenance_job_checklist_items (org_id, job_id, label, sort_order)
    select org, job_id, label, ord * 10
    from unnest(array['Adjust the closer speed', 'Oil the hinges']) with ordinality as t(label, ord);
  end if;
end $$;
