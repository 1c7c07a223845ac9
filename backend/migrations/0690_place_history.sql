-- A place's records for the office: every clean of a flat or a building in the rounds and every
-- maintenance job there, newest first, one page at a time, with a summary on the first page.
-- Refusals come back as {"error": ...}: "admin_only" for a caller who is neither admin nor manager,
-- "gone" for a place that is not the caller's organisation's (or no longer exists).

-- Every clean and job of one place, as the history lists them.
create or replace function pobi_meta.place_visits(org uuid, p_flat uuid, p_building uuid)
returns table (kind text, id uuid, day date, progress text, person_id uuid, person text, occupancy text,
               took_minutes integer, note text, problems integer, first_problem text, needs_work boolean)
language sql stable security definer set search_path = public as $$
  select 'clean', af.id, da.work_date, af.progress,
         coalesce(af.finished_by, af.started_by, da.housekeeper_id),
         nullif(trim(p.full_name), ''),
         af.occupancy,
         case when af.progress = 'finished' and af.started_at is not null and af.finished_at is not null
              then greatest(0, floor((extract(epoch from af.finished_at - af.started_at) - af.paused_seconds) / 60))::integer end,
         null,
         (select count(*)::integer from public.assignment_checklist_items i
           where i.assignment_flat_id = af.id and i.status = 'issue'),
         (select coalesce(nullif(trim(i.issue_note), ''), i.label) from public.assignment_checklist_items i
           where i.assignment_flat_id = af.id and i.status = 'issue' order by i.sort_order, i.created_at limit 1),
         af.check_verdict = 'remarks' and af.check_fixed_at is null
  from public.assignment_flats af
  join public.daily_assignments da on da.id = af.assignment_id
  left join public.profiles p on p.id = coalesce(af.finished_by, af.started_by, da.housekeeper_id)
  where af.org_id = org
    and (case when p_flat is null then af.building_option_id = p_building and af.flat_id is null
              else af.flat_id = p_flat end)
  union all
  select 'job', j.id, j.work_date, j.progress,
         coalesce(j.finished_by, j.started_by, j.handyman_id),
         nullif(trim(p.full_name), ''),
         null,
         case when j.progress = 'finished' and j.started_at is not null and j.finished_at is not null
              then greatest(0, floor((extract(epoch from j.finished_at - j.started_at) - j.paused_seconds) / 60))::integer end,
         coalesce(nullif(trim(j.worker_note), ''), nullif(trim(j.admin_note), '')),
         (select count(*)::integer from public.maintenance_job_checklist_items i where i.job_id = j.id and i.status = 'issue'),
         (select coalesce(nullif(trim(i.issue_note), ''), i.label) from public.maintenance_job_checklist_items i
           where i.job_id = j.id and i.status = 'issue' order by i.sort_order, i.created_at limit 1),
         false
  from public.maintenance_jobs j
  left join public.profiles p on p.id = coalesce(j.finished_by, j.started_by, j.handyman_id)
  where j.org_id = org
    and (case when p_flat is null then j.building_option_id = p_building and j.flat_id is null
              else j.flat_id = p_flat end)
$$;
revoke all on function pobi_meta.place_visits(uuid, uuid, uuid) from public;

create or replace function public.place_history_v1(p_flat uuid, p_building uuid, p_kind text, p_before date,
                                                   p_before_id uuid, p_limit integer)
returns json
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  place_name text;
  is_building boolean := p_flat is null;
  page_size integer := least(greatest(coalesce(p_limit, 30), 1), 100);
  want text := case when p_kind in ('clean', 'job') then p_kind else 'all' end;
  rows json;
  more boolean;
  summary json;
begin
  if org is null or not coalesce(public.has_admin_access(org), false) then
    return json_build_object('error', 'admin_only');
  end if;
  if p_flat is not null then
    select name into place_name from public.flats where id = p_flat and org_id = org;
  elsif p_building is not null then
    select label into place_name from public.flat_options where id = p_building and org_id = org and kind = 'building';
  end if;
  if place_name is null then
    return json_build_object('error', 'gone');
  end if;

  -- Newest first; a day's visits by id, so the cursor (day, id) continues exactly after the last one.
  with page as (
    select v.* from pobi_meta.place_visits(org, p_flat, p_building) v
    where (want = 'all' or v.kind = want)
      and (p_before is null or v.day < p_before
           or v.day = p_before and p_before_id is not null and v.id::text < p_before_id::text)
    order by v.day desc, v.id::text desc
    limit page_size + 1
  ), numbered as (
    select page.*, row_number() over (order by page.day desc, page.id::text desc) as n from page
  )
  select coalesce(json_agg(json_build_object(
           'kind', n.kind, 'id', n.id, 'day', to_char(n.day, 'YYYY-MM-DD'), 'progress', n.progress,
           'person_id', n.person_id, 'person', n.person, 'occupancy', n.occupancy, 'took_minutes', n.took_minutes,
           'note', n.note, 'problems', n.problems, 'first_problem', n.first_problem, 'needs_work', n.needs_work,
           'stars', null) order by n.n) filter (where n.n <= page_size), '[]'::json),
         count(*) > page_size
    into rows, more
  from numbered n;

  if p_before is null then
    select json_build_object(
             'cleans', count(*) filter (where v.kind = 'clean'),
             'jobs', count(*) filter (where v.kind = 'job'),
             'first_day', to_char(min(v.day), 'YYYY-MM-DD'),
             'last_clean', (select json_build_object('day', to_char(l.day, 'YYYY-MM-DD'), 'person_id', l.person_id,
                                                     'person', l.person)
                            from pobi_meta.place_visits(org, p_flat, p_building) l where l.kind = 'clean' and l.progress = 'finished'
                            order by l.day desc, l.id::text desc limit 1),
             'last_job', (select json_build_object('day', to_char(l.day, 'YYYY-MM-DD'), 'person_id', l.person_id,
                                                   'person', l.person)
                          from pobi_meta.place_visits(org, p_flat, p_building) l where l.kind = 'job' and l.progress = 'finished'
                          order by l.day desc, l.id::text desc limit 1))
      into summary
    from pobi_meta.place_visits(org, p_flat, p_building) v;
  end if;

  return json_build_object('place', place_name, 'building', is_building, 'summary', summary,
                           'visits', rows, 'more', more);
end $$;
revoke all on function public.place_history_v1(uuid, uuid, text, date, uuid, integer) from public;
grant execute on function public.place_history_v1(uuid, uuid, text, date, uuid, integer) to authenticated;
