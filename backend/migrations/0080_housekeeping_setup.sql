-- Housekeeping planning and setup: the procedures behind the managers' round, flat, option and
-- checklist screens, the pause of a place, worker notes, checks and nudges, and the linen lists
-- saved whole.
--
-- Everything that replaces or reorders a list is one procedure, so it lands whole or not at all.
-- The procedures run with the caller's rights where the row rules already say enough (the rules and
-- the organisation scope still apply to every row they write); the few that write what a member
-- cannot write directly (nudges, worker notes, fixed checks) check the caller themselves.
--
-- Refusals: 42501 not a manager (or not the caller's place); HK007 a manager removing a place (or
-- a round holding one) that someone is working on.

-- Managers of the caller's current organisation only.
create or replace function pobi_meta.hk_require_manager() returns uuid
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not public.hk_manager() then
    raise exception 'Only a manager can change that.' using errcode = '42501';
  end if;
  return org;
end $$;

-- Every id of the list names a row the update reached; anything else leaves the list as it was.
create or replace function pobi_meta.hk_all_reached(p_reached integer, p_ids uuid[], p_what text) returns void
language plpgsql immutable as $$
begin
  if p_reached <> coalesce(cardinality(p_ids), 0) then
    raise exception 'The % given is not one of this organisation''s.', p_what using errcode = '23503';
  end if;
end $$;

revoke all on function pobi_meta.hk_require_manager(), pobi_meta.hk_all_reached(integer, uuid[], text) from public;
grant execute on function pobi_meta.hk_require_manager(), pobi_meta.hk_all_reached(integer, uuid[], text)
  to authenticated, service_role;

-- A new place in a round with its checklist: the flat's set, else its type's, else the default
-- lines; a building entry takes the building's set, else the default lines for buildings.
create or replace function pobi_meta.hk_new_place(p_round uuid, p_flat uuid, p_building uuid, p_occupancy text,
                                                  p_sort integer, p_admin_note text default null) returns uuid
language plpgsql volatile set search_path = public as $$
declare
  v_place uuid;
  v_set uuid;
  v_target text := case when p_flat is null then 'building' else 'flat' end;
begin
  insert into public.assignment_flats (assignment_id, flat_id, building_option_id, occupancy, sort_order, admin_note)
  values (p_round, p_flat, case when p_flat is null then p_building end,
          case when p_flat is null then null else coalesce(p_occupancy, 'turnover') end, coalesce(p_sort, 0),
          nullif(btrim(p_admin_note), ''))
  returning id into v_place;
  if p_flat is not null then
    select coalesce(f.checklist_set_id, t.checklist_set_id) into v_set
    from public.flats f left join public.flat_options t on t.id = f.type_option_id
    where f.id = p_flat;
  else
    select o.checklist_set_id into v_set from public.flat_options o where o.id = p_building;
  end if;
  insert into public.assignment_checklist_items (assignment_flat_id, label, sort_order)
  select v_place, i.label, i.sort_order
  from public.checklist_items i
  where i.org_id = public.current_org_id() and i.active
    and (case when v_set is not null then i.set_id = v_set else i.set_id is null and i.target = v_target end)
  order by i.sort_order, i.created_at;
  return v_place;
end $$;

-- The round of a housekeeper on a day, made when missing.
create or replace function pobi_meta.hk_round_for(p_day date, p_housekeeper uuid) returns uuid
language plpgsql volatile set search_path = public as $$
declare
  v_round uuid;
begin
  select id into v_round from public.daily_assignments
  where org_id = public.current_org_id() and work_date = p_day and housekeeper_id = p_housekeeper;
  if v_round is null then
    insert into public.daily_assignments (work_date, housekeeper_id) values (p_day, p_housekeeper)
    on conflict on constraint daily_assignments_one_round do nothing
    returning id into v_round;
    if v_round is null then
      select id into v_round from public.daily_assignments
      where org_id = public.current_org_id() and work_date = p_day and housekeeper_id = p_housekeeper;
    end if;
  end if;
  return v_round;
end $$;

-- The position after the last place of a round.
create or replace function pobi_meta.hk_round_end(p_round uuid) returns integer
language sql stable set search_path = public as $$
  select coalesce(max(sort_order) + 1, 0) from public.assignment_flats where assignment_id = p_round
$$;

revoke all on function pobi_meta.hk_new_place(uuid, uuid, uuid, text, integer, text),
  pobi_meta.hk_round_for(date, uuid), pobi_meta.hk_round_end(uuid) from public;
grant execute on function pobi_meta.hk_new_place(uuid, uuid, uuid, text, integer, text),
  pobi_meta.hk_round_for(date, uuid), pobi_meta.hk_round_end(uuid) to authenticated, service_role;

-- Reorders ---------------------------------------------------------------------------------------

-- Puts the rows of a list in the given order: the first at `p_first`, each next one `p_step` on.
-- Only rows of the organisation move, and only when every id names one of them. Internal: the table
-- name comes from the procedures below, never from a caller.
create or replace function pobi_meta.hk_reorder(p_table text, p_ids uuid[], p_first integer, p_step integer,
                                                p_what text) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  n integer;
begin
  execute format('update public.%I t set sort_order = ($1 + (o.pos - 1) * $2)::integer '
                 'from unnest($3) with ordinality as o(id, pos) where t.id = o.id and t.org_id = $4', p_table)
    using p_first, p_step, p_ids, org;
  get diagnostics n = row_count;
  perform pobi_meta.hk_all_reached(n, p_ids, p_what);
end $$;
revoke all on function pobi_meta.hk_reorder(text, uuid[], integer, integer, text) from public;
grant execute on function pobi_meta.hk_reorder(text, uuid[], integer, integer, text) to authenticated, service_role;

create or replace function public.reorder_flats(flat_ids uuid[]) returns void
language sql volatile set search_path = public as $$
  select pobi_meta.hk_reorder('flats', flat_ids, 10, 10, 'flat')
$$;

create or replace function public.reorder_flat_options(ids uuid[]) returns void
language sql volatile set search_path = public as $$
  select pobi_meta.hk_reorder('flat_options', ids, 0, 1, 'option')
$$;

create or replace function public.reorder_checklist_template_v1(p_ids uuid[]) returns void
language sql volatile set search_path = public as $$
  select pobi_meta.hk_reorder('checklist_items', p_ids, 0, 1, 'checklist line')
$$;

-- A round put in order by hand keeps that order.
create or replace function public.reorder_assignment_flats(flat_ids uuid[]) returns void
language plpgsql volatile set search_path = public as $$
begin
  perform pobi_meta.hk_reorder('assignment_flats', flat_ids, 0, 1, 'flat');
  update public.daily_assignments da set manual_order = true
  where da.org_id = public.current_org_id() and not da.manual_order
    and da.id in (select af.assignment_id from public.assignment_flats af where af.id = any (flat_ids));
end $$;

-- Rounds and places ------------------------------------------------------------------------------

create or replace function public.add_round_place_v1(p_assignment uuid, p_flat uuid, p_building uuid,
                                                     p_occupancy text, p_sort integer) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
begin
  if p_flat is null and p_building is null then
    raise exception 'A place needs a flat or a building.' using errcode = '22023';
  end if;
  if not exists (select 1 from public.daily_assignments where id = p_assignment and org_id = org) then
    raise exception 'That round belongs to another organisation or is no longer there.' using errcode = '23503';
  end if;
  perform pobi_meta.hk_new_place(p_assignment, p_flat, p_building, p_occupancy, p_sort);
end $$;

-- Puts the flats into each named housekeeper's round of the day (a flat already in that round stays
-- once) and gives each named handyman a job at each flat. Answers the counts added.
create or replace function public.assign_places_v1(p_day date, p_flat_ids uuid[], p_housekeepers uuid[] default '{}',
                                                   p_handymen uuid[] default '{}', p_job_note text default null)
returns json
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  who uuid;
  flat uuid;
  v_round uuid;
  added integer := 0;
  jobs integer := 0;
  n integer;
begin
  if p_day is null then
    raise exception 'A day is needed.' using errcode = '22023';
  end if;
  if exists (select 1 from unnest(coalesce(p_flat_ids, '{}')) x(id)
             where not exists (select 1 from public.flats f where f.id = x.id and f.org_id = org)) then
    raise exception 'The flat given is not one of this organisation''s.' using errcode = '23503';
  end if;
  foreach who in array coalesce(p_housekeepers, '{}') loop
    v_round := pobi_meta.hk_round_for(p_day, who);
    foreach flat in array coalesce(p_flat_ids, '{}') loop
      continue when exists (select 1 from public.assignment_flats where assignment_id = v_round and flat_id = flat);
      perform pobi_meta.hk_new_place(v_round, flat, null,
        (select s.status from public.flat_day_status s where s.flat_id = flat and s.work_date = p_day),
        pobi_meta.hk_round_end(v_round));
      added := added + 1;
    end loop;
  end loop;
  if coalesce(cardinality(p_handymen), 0) > 0 and coalesce(cardinality(p_flat_ids), 0) > 0 then
    -- Jobs live in the maintenance tables; without them a handyman cannot be given work.
    if to_regclass('public.maintenance_jobs') is null then
      raise exception 'Maintenance jobs are not available here.' using errcode = '0A000';
    end if;
    foreach who in array p_handymen loop
      if not exists (select 1 from public.org_memberships m where m.org_id = org and m.user_id = who and m.active) then
        raise exception 'That person is not a member of this organisation.' using errcode = '23503';
      end if;
      execute 'insert into public.maintenance_jobs (org_id, work_date, handyman_id, flat_id, admin_note) '
              'select $1, $2, $3, x.id, nullif(btrim($4), '''') from unnest($5::uuid[]) x(id)'
        using org, p_day, who, p_job_note, p_flat_ids;
      get diagnostics n = row_count;
      jobs := jobs + n;
    end loop;
  end if;
  return json_build_object('flats', added, 'jobs', jobs);
end $$;

-- Hands a round's places to another housekeeper's round of the same day. Started places stay unless
-- asked to move too (with their ticks and photos, which belong to the place).
create or replace function public.reassign_day_v2(p_assignment uuid, p_to uuid, p_started boolean default false)
returns json
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  source public.daily_assignments;
  target uuid;
  kept integer := 0;
  moved integer := 0;
  start_at integer;
begin
  select * into source from public.daily_assignments where id = p_assignment and org_id = org for update;
  if not found then
    raise exception 'That round belongs to another organisation or is no longer there.' using errcode = '23503';
  end if;
  if source.housekeeper_id = p_to then
    return json_build_object('kept', 0, 'moved', 0);
  end if;
  target := pobi_meta.hk_round_for(source.work_date, p_to);
  start_at := pobi_meta.hk_round_end(target);
  select count(*) into kept from public.assignment_flats
  where assignment_id = p_assignment and progress <> 'not_started' and not coalesce(p_started, false);
  with going as (
    select af.id, row_number() over (order by af.sort_order, af.created_at) - 1 as pos
    from public.assignment_flats af
    where af.assignment_id = p_assignment and (coalesce(p_started, false) or af.progress = 'not_started'))
  update public.assignment_flats af set assignment_id = target, sort_order = start_at + g.pos::integer
  from going g where af.id = g.id;
  get diagnostics moved = row_count;
  return json_build_object('kept', kept, 'moved', moved);
end $$;

-- Copies one day's rounds onto another: the housekeepers, places, order, occupancy and notes, with
-- nothing done. A place already planned on the target day is counted in "already"; places of people
-- who are no longer members are "left_out".
create or replace function public.duplicate_day_v1(p_from date, p_to date) returns json
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  r record;
  p record;
  target uuid;
  already integer := 0;
  copied integer := 0;
  left_out integer := 0;
begin
  if p_from is null or p_to is null or p_from = p_to then
    raise exception 'Two different days are needed.' using errcode = '22023';
  end if;
  for r in select da.id, da.housekeeper_id,
                  exists (select 1 from public.org_memberships m
                          where m.org_id = org and m.user_id = da.housekeeper_id and m.active) as member
           from public.daily_assignments da where da.org_id = org and da.work_date = p_from order by da.created_at
  loop
    if not r.member then
      left_out := left_out + (select count(*) from public.assignment_flats where assignment_id = r.id);
      continue;
    end if;
    target := null;
    for p in select * from public.assignment_flats where assignment_id = r.id order by sort_order, created_at loop
      if exists (select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
                 where da.org_id = org and da.work_date = p_to
                   and (af.flat_id = p.flat_id or (p.flat_id is null and af.flat_id is null
                                                   and af.building_option_id = p.building_option_id))) then
        already := already + 1;
        continue;
      end if;
      if target is null then
        target := pobi_meta.hk_round_for(p_to, r.housekeeper_id);
      end if;
      perform pobi_meta.hk_new_place(target, p.flat_id, p.building_option_id, p.occupancy,
                                     pobi_meta.hk_round_end(target), p.admin_note);
      copied := copied + 1;
    end loop;
  end loop;
  return json_build_object('already', already, 'copied', copied, 'left_out', left_out);
end $$;

-- A manager removing a place someone is working on (or the round holding it) is refused.
create or replace function public.hk_guard_place_removal() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return old;
  end if;
  -- Each table's own columns only: a round has no progress of its own.
  if tg_table_name = 'assignment_flats' then
    if old.progress = 'in_progress' then
      raise exception 'Someone is working on this flat right now.' using errcode = 'HK007';
    end if;
  elsif exists (select 1 from public.assignment_flats af where af.assignment_id = old.id and af.progress = 'in_progress') then
    raise exception 'Someone is working on this flat right now.' using errcode = 'HK007';
  end if;
  return old;
end $$;
create trigger hk_in_progress_kept before delete on public.assignment_flats
  for each row execute function public.hk_guard_place_removal();
create trigger hk_in_progress_kept before delete on public.daily_assignments
  for each row execute function public.hk_guard_place_removal();

-- Pauses: the server's clock says when a pause began, and a resume adds the pause to the place's
-- paused seconds. Nobody writes the paused seconds directly.
create or replace function public.hk_pause_clock() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  new.paused_seconds := old.paused_seconds;
  if old.paused_at is null and new.paused_at is not null then
    new.paused_at := now();
  elsif old.paused_at is not null and new.paused_at is null then
    new.paused_seconds := old.paused_seconds + greatest(0, floor(extract(epoch from now() - old.paused_at)))::integer;
  elsif old.paused_at is not null then
    new.paused_at := old.paused_at;
  end if;
  return new;
end $$;
create trigger hk_pause_clock before update on public.assignment_flats
  for each row execute function public.hk_pause_clock();

-- A housekeeper also pauses and resumes their own places.
drop trigger worker_columns on public.assignment_flats;
create trigger worker_columns before update on public.assignment_flats
  for each row execute function public.hk_guard_worker_update('progress', 'started_at', 'started_by', 'finished_at',
                                                              'finished_by', 'finished_via', 'paused_at',
                                                              'paused_seconds');

-- Checks, notes and nudges --------------------------------------------------------------------------

-- A manager's verdict on cleaned places; answers how many places it reached. A new check clears an
-- earlier fix.
create or replace function public.check_flats_v1(p_ids uuid[], p_verdict text, p_note text default null)
returns integer
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  n integer;
begin
  if p_verdict is null or p_verdict not in ('ok', 'remarks') then
    raise exception 'A check is ok or has remarks.' using errcode = '22023';
  end if;
  update public.assignment_flats
     set check_verdict = p_verdict, check_note = nullif(btrim(p_note), ''), checked_by = auth.uid(),
         checked_at = now(), check_fixed_by = null, check_fixed_at = null
   where org_id = org and id = any (coalesce(p_ids, '{}'));
  get diagnostics n = row_count;
  return n;
end $$;

-- The remarks of a check were seen to, by a manager or the place's housekeeper.
create or replace function public.fix_flat_check_v1(p_id uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if org is null or not exists (select 1 from public.assignment_flats where id = p_id and org_id = org)
     or not (public.hk_manager() or public.hk_flat_is_mine(p_id)) then
    raise exception 'That flat belongs to another organisation or is not yours.' using errcode = '42501';
  end if;
  update public.assignment_flats
     set check_fixed_by = auth.uid(), check_fixed_at = now()
   where id = p_id and check_verdict = 'remarks' and check_fixed_at is null;
end $$;

-- The housekeeper's (or a manager's) note on a place; an empty note clears it.
create or replace function public.set_flat_worker_note(af_id uuid, note text) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  cleaned text := nullif(btrim(note), '');
begin
  if org is null or not exists (select 1 from public.assignment_flats where id = af_id and org_id = org)
     or not (public.hk_manager() or public.hk_flat_is_mine(af_id)) then
    raise exception 'That flat belongs to another organisation or is not yours.' using errcode = '42501';
  end if;
  if length(cleaned) > 2000 then
    raise exception 'That note is too long.' using errcode = '22001';
  end if;
  update public.assignment_flats
     set worker_note = cleaned,
         worker_note_by = case when cleaned is null then null else auth.uid() end,
         worker_note_at = case when cleaned is null then null else now() end
   where id = af_id;
end $$;

-- Reminders a manager sent about work left undone; written by the nudge procedures only.
create table public.nudges (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  kind text not null check (kind in ('flat', 'job', 'shift')),
  subject_id uuid not null,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index nudges_subject_idx on public.nudges (org_id, kind, subject_id, created_at);
create index nudges_user_idx on public.nudges (user_id);
alter table public.nudges enable row level security;
create policy nudges_read on public.nudges for select to authenticated
  using (org_id = (select public.current_org_id())
         and ((select public.hk_manager()) or user_id = (select auth.uid())));
grant select on public.nudges to authenticated;

-- Nudges the housekeepers of unfinished places, at most once an hour per place. Places that are
-- finished, gone, the caller's own or of people no longer members are not counted at all.
create or replace function public.nudge_flats(p_assignment_flat_ids uuid[]) returns json
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  p record;
  nudged integer := 0;
  skipped integer := 0;
begin
  for p in select af.id, da.housekeeper_id
           from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
           where af.org_id = org and af.id = any (coalesce(p_assignment_flat_ids, '{}'))
             and af.progress <> 'finished' and da.housekeeper_id <> auth.uid()
             and exists (select 1 from public.org_memberships m
                         where m.org_id = org and m.user_id = da.housekeeper_id and m.active)
           for update of af
  loop
    if exists (select 1 from public.nudges n where n.org_id = org and n.kind = 'flat' and n.subject_id = p.id
               and n.created_at > now() - interval '1 hour') then
      skipped := skipped + 1;
    else
      insert into public.nudges (org_id, kind, subject_id, user_id, created_by)
      values (org, 'flat', p.id, p.housekeeper_id, auth.uid());
      nudged := nudged + 1;
    end if;
  end loop;
  return json_build_object('nudged', nudged, 'skipped', skipped);
end $$;

-- Linen lists saved whole -------------------------------------------------------------------------

-- [{"set_id": ..., "quantity": ...}] as rows; a malformed list is refused before anything changes.
create or replace function pobi_meta.hk_linen_lines(p_lines jsonb)
returns table (set_id uuid, quantity integer)
language plpgsql immutable as $$
begin
  if p_lines is null then
    return;
  end if;
  if jsonb_typeof(p_lines) <> 'array' then
    raise exception 'Linen lines come as a list.' using errcode = '22023';
  end if;
  return query select (l ->> 'set_id')::uuid, (l ->> 'quantity')::integer from jsonb_array_elements(p_lines) l;
end $$;
revoke all on function pobi_meta.hk_linen_lines(jsonb) from public;
grant execute on function pobi_meta.hk_linen_lines(jsonb) to authenticated, service_role;

create or replace function public.set_flat_linen_v1(p_flat uuid, p_lines jsonb, p_overridden boolean) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
begin
  update public.flats set linen_overridden = coalesce(p_overridden, false) where id = p_flat and org_id = org;
  if not found then
    raise exception 'The flat given is not one of this organisation''s.' using errcode = '23503';
  end if;
  delete from public.flat_linen_lines where flat_id = p_flat;
  insert into public.flat_linen_lines (flat_id, set_id, quantity)
  select p_flat, l.set_id, l.quantity from pobi_meta.hk_linen_lines(p_lines) l;
end $$;

create or replace function public.set_building_linen_v1(p_building uuid, p_lines jsonb) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
begin
  if not exists (select 1 from public.flat_options where id = p_building and org_id = org and kind = 'building') then
    raise exception 'The building given is not one of this organisation''s.' using errcode = '23503';
  end if;
  delete from public.building_linen_lines where building_option_id = p_building;
  insert into public.building_linen_lines (building_option_id, set_id, quantity)
  select p_building, l.set_id, l.quantity from pobi_meta.hk_linen_lines(p_lines) l;
end $$;

create or replace function public.set_linen_rule_v1(p_type uuid, p_number uuid, p_lines jsonb) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
begin
  delete from public.linen_rule_lines
  where org_id = org and type_option_id is not distinct from p_type and number_option_id is not distinct from p_number;
  insert into public.linen_rule_lines (type_option_id, number_option_id, set_id, quantity)
  select p_type, p_number, l.set_id, l.quantity from pobi_meta.hk_linen_lines(p_lines) l;
end $$;

create or replace function public.set_linen_set_items_v1(p_set uuid, p_items jsonb) returns void
language plpgsql volatile set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
begin
  if not exists (select 1 from public.linen_sets where id = p_set and org_id = org) then
    raise exception 'The linen set given is not one of this organisation''s.' using errcode = '23503';
  end if;
  if p_items is not null and jsonb_typeof(p_items) <> 'array' then
    raise exception 'Set contents come as a list.' using errcode = '22023';
  end if;
  delete from public.linen_set_items where set_id = p_set;
  insert into public.linen_set_items (set_id, item_id, quantity)
  select p_set, (i ->> 'item_id')::uuid, (i ->> 'quantity')::integer
  from jsonb_array_elements(coalesce(p_items, '[]'::jsonb)) i;
end $$;

revoke all on function public.reorder_flats(uuid[]), public.reorder_flat_options(uuid[]),
  public.reorder_checklist_template_v1(uuid[]), public.reorder_assignment_flats(uuid[]),
  public.add_round_place_v1(uuid, uuid, uuid, text, integer),
  public.assign_places_v1(date, uuid[], uuid[], uuid[], text), public.reassign_day_v2(uuid, uuid, boolean),
  public.duplicate_day_v1(date, date), public.check_flats_v1(uuid[], text, text), public.fix_flat_check_v1(uuid),
  public.set_flat_worker_note(uuid, text), public.nudge_flats(uuid[]),
  public.set_flat_linen_v1(uuid, jsonb, boolean), public.set_building_linen_v1(uuid, jsonb),
  public.set_linen_rule_v1(uuid, uuid, jsonb), public.set_linen_set_items_v1(uuid, jsonb),
  public.hk_guard_place_removal(), public.hk_pause_clock() from public;
grant execute on function public.reorder_flats(uuid[]), public.reorder_flat_options(uuid[]),
  public.reorder_checklist_template_v1(uuid[]), public.reorder_assignment_flats(uuid[]),
  public.add_round_place_v1(uuid, uuid, uuid, text, integer),
  public.assign_places_v1(date, uuid[], uuid[], uuid[], text), public.reassign_day_v2(uuid, uuid, boolean),
  public.duplicate_day_v1(date, date), public.check_flats_v1(uuid[], text, text), public.fix_flat_check_v1(uuid),
  public.set_flat_worker_note(uuid, text), public.nudge_flats(uuid[]),
  public.set_flat_linen_v1(uuid, jsonb, boolean), public.set_building_linen_v1(uuid, jsonb),
  public.set_linen_rule_v1(uuid, uuid, jsonb), public.set_linen_set_items_v1(uuid, jsonb) to authenticated;
