-- The day list's writes over many flats at once: one status (and reminders turned on) for a set of
-- flats, and taking flats off a day. Both run as the caller, so the row policies apply as well, and
-- both are all or nothing: a flat of another organisation refuses the whole call.

create or replace function public.set_places_status_v1(p_day date, p_flat_ids uuid[], p_status text default null,
                                                       p_add_flags jsonb default '{}')
returns json
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  flags jsonb := coalesce(p_add_flags, '{}');
  n integer;
begin
  if p_day is null then
    raise exception 'A day is needed.' using errcode = '22023';
  end if;
  if p_status is not null and p_status not in ('turnover', 'checkin', 'checkout', 'empty', 'staying', 'service') then
    raise exception 'That is not a day status.' using errcode = '22023';
  end if;
  if jsonb_typeof(flags) <> 'object' or exists (
       select 1 from jsonb_each(flags) e
       where e.key not in ('deep_cleaning', 'maintenance_flag', 'early_checkin', 'late_checkout')
          or jsonb_typeof(e.value) <> 'boolean') then
    raise exception 'Reminders come as a map of the four reminder names to true or false.' using errcode = '22023';
  end if;
  if exists (select 1 from unnest(coalesce(p_flat_ids, '{}')) x(id)
             where not exists (select 1 from public.flats f where f.id = x.id and f.org_id = org)) then
    raise exception 'The flat given is not one of this organisation''s.' using errcode = '23503';
  end if;
  -- Reminders are only ever turned on here; the status is set, or cleared with null.
  insert into public.flat_day_status as s (org_id, flat_id, work_date, status, deep_cleaning, maintenance_flag,
                                           early_checkin, late_checkout)
  select org, x.id, p_day, p_status,
         coalesce((flags ->> 'deep_cleaning')::boolean, false), coalesce((flags ->> 'maintenance_flag')::boolean, false),
         coalesce((flags ->> 'early_checkin')::boolean, false), coalesce((flags ->> 'late_checkout')::boolean, false)
  from (select distinct id from unnest(coalesce(p_flat_ids, '{}')) u(id)) x
  on conflict (flat_id, work_date) do update set
    status = excluded.status,
    deep_cleaning = coalesce(s.deep_cleaning, false) or excluded.deep_cleaning,
    maintenance_flag = coalesce(s.maintenance_flag, false) or excluded.maintenance_flag,
    early_checkin = coalesce(s.early_checkin, false) or excluded.early_checkin,
    late_checkout = coalesce(s.late_checkout, false) or excluded.late_checkout;
  get diagnostics n = row_count;
  -- Places not started yet follow the flat's new guest movement.
  if p_status is not null then
    update public.assignment_flats af set occupancy = p_status
    from public.daily_assignments da
    where da.id = af.assignment_id and da.org_id = org and da.work_date = p_day
      and af.flat_id = any (p_flat_ids) and af.progress = 'not_started' and af.occupancy is distinct from p_status;
  end if;
  return json_build_object('set', n);
end $$;

-- Takes flats off a day: their places not started yet leave the rounds and their status, arrival
-- time and reminders go. A flat someone has started or finished stays as it is and is named in "kept".
create or replace function public.clear_places_v1(p_day date, p_flat_ids uuid[])
returns json
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  kept text[];
  going uuid[];
begin
  if p_day is null then
    raise exception 'A day is needed.' using errcode = '22023';
  end if;
  if exists (select 1 from unnest(coalesce(p_flat_ids, '{}')) x(id)
             where not exists (select 1 from public.flats f where f.id = x.id and f.org_id = org)) then
    raise exception 'The flat given is not one of this organisation''s.' using errcode = '23503';
  end if;
  select coalesce(array_agg(f.name order by f.sort_order, f.name), '{}') into kept
  from public.flats f
  where f.id = any (coalesce(p_flat_ids, '{}')) and exists (
    select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.flat_id = f.id and da.work_date = p_day and af.progress <> 'not_started');
  select coalesce(array_agg(distinct x.id), '{}') into going
  from unnest(coalesce(p_flat_ids, '{}')) x(id)
  where not exists (
    select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.flat_id = x.id and da.work_date = p_day and af.progress <> 'not_started');
  delete from public.assignment_flats af using public.daily_assignments da
  where da.id = af.assignment_id and da.org_id = org and da.work_date = p_day and af.flat_id = any (going);
  delete from public.flat_day_status where org_id = org and work_date = p_day and flat_id = any (going);
  return json_build_object('cleared', coalesce(cardinality(going), 0), 'kept', to_json(kept));
end $$;

revoke all on function public.set_places_status_v1(date, uuid[], text, jsonb), public.clear_places_v1(date, uuid[])
  from public;
grant execute on function public.set_places_status_v1(date, uuid[], text, jsonb), public.clear_places_v1(date, uuid[])
  to authenticated;
