-- Task writes answer what they were sent. A task the caller cannot reach (unknown, of another
-- organisation, or not theirs to mark) is a client's mistake: 404 (the gateway turns "PTnnn" into
-- status nnn), not a server failure. Places and steps of the wrong JSON type were dropped in silence,
-- leaving a task without its places or an edit that removed every step; now they are refused.

-- The places of a task: a list of objects, each naming a flat or a building option of the
-- organisation; null entries are skipped.
create or replace function pobi_meta.task_write_places(p_org uuid, p_task uuid, p_places jsonb) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  place jsonb;
  flat uuid;
  building uuid;
begin
  if p_places is not null and jsonb_typeof(p_places) not in ('array', 'null') then
    raise exception 'The places must be a list.' using errcode = '22023';
  end if;
  delete from public.task_places where task_id = p_task;
  if p_places is null or jsonb_typeof(p_places) = 'null' then
    return;
  end if;
  for place in select value from jsonb_array_elements(p_places) loop
    continue when jsonb_typeof(place) = 'null';
    if jsonb_typeof(place) <> 'object' then
      raise exception 'Each place must name a flat or a building.' using errcode = '22023';
    end if;
    flat := nullif(place ->> 'flat_id', '')::uuid;
    building := nullif(place ->> 'building_option_id', '')::uuid;
    continue when (flat is null) = (building is null);
    if flat is not null and to_regclass('public.flats') is not null then
      if not exists (select 1 from public.flats f where f.id = flat and f.org_id = p_org) then
        raise exception 'That flat is not one of this team''s.' using errcode = '22023';
      end if;
    end if;
    if building is not null and to_regclass('public.flat_options') is not null then
      if not exists (select 1 from public.flat_options o where o.id = building and o.org_id = p_org) then
        raise exception 'That building is not one of this team''s.' using errcode = '22023';
      end if;
    end if;
    insert into public.task_places (task_id, org_id, flat_id, building_option_id)
    values (p_task, p_org, flat, building);
  end loop;
end $$;

-- Edits a task: its own columns, and its assignees (who stay keep their marked part), places,
-- watchers and steps (a step keeps its row and status while its id is listed; unlisted ones go).
create or replace function public.update_task_v1(
  p_id uuid, p_title text, p_description text, p_assignees uuid[], p_start timestamptz, p_due timestamptz,
  p_steps jsonb, p_places jsonb, p_permission boolean, p_priority text, p_photo boolean, p_mandatory boolean,
  p_categories text[], p_watchers uuid[]) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.task_office_org();
  step jsonb;
  step_id uuid;
  kept uuid[] := '{}';
  n integer := 0;
begin
  perform 1 from public.tasks t where t.id = p_id and t.org_id = org and t.parent_task_id is null for update;
  if not found then
    raise exception 'That task is no longer there.' using errcode = 'PT404';
  end if;
  perform pobi_meta.task_check_basics(org, p_title, p_assignees);

  update public.tasks set
    title = btrim(p_title), description = nullif(btrim(p_description), ''), assignee_id = p_assignees[1],
    start_at = p_start, due_at = p_due, permission_granted = coalesce(p_permission, false),
    priority = coalesce(p_priority, 'medium'), photo_required = coalesce(p_photo, false),
    mandatory = coalesce(p_mandatory, false), categories = pobi_meta.task_check_categories(p_categories)
  where id = p_id;

  delete from public.task_assignees a where a.task_id = p_id and not (a.profile_id = any (p_assignees));
  insert into public.task_assignees (task_id, profile_id, org_id)
  select p_id, a, org from (select distinct unnest(p_assignees) a) d
  on conflict (task_id, profile_id) do nothing;

  if p_steps is not null and jsonb_typeof(p_steps) not in ('array', 'null') then
    raise exception 'The steps must be a list.' using errcode = '22023';
  end if;
  if jsonb_typeof(p_steps) = 'array' then
    for step in select value from jsonb_array_elements(p_steps) loop
      continue when jsonb_typeof(step) = 'null';
      if jsonb_typeof(step) <> 'object' then
        raise exception 'Each step must have a title.' using errcode = '22023';
      end if;
      continue when coalesce(btrim(step ->> 'title'), '') = '';
      step_id := coalesce(nullif(step ->> 'id', '')::uuid, gen_random_uuid());
      insert into public.tasks (id, org_id, title, created_by, parent_task_id, status, sort_order)
      values (step_id, org, btrim(step ->> 'title'), auth.uid(), p_id, 'open', n)
      on conflict (id) do update set title = excluded.title, sort_order = excluded.sort_order
        where public.tasks.parent_task_id = p_id;
      if not exists (select 1 from public.tasks s where s.id = step_id and s.parent_task_id = p_id) then
        raise exception 'That step belongs to another task.' using errcode = '22023';
      end if;
      kept := kept || step_id;
      n := n + 1;
    end loop;
  end if;
  delete from public.tasks s where s.parent_task_id = p_id and not (s.id = any (kept));

  perform pobi_meta.task_write_places(org, p_id, p_places);
  perform pobi_meta.task_write_watchers(org, p_id, p_watchers);
end $$;

-- An assignee marks (or takes back) their own part. When the last part is marked the task waits for
-- approval; taking a part back from a waiting task puts it back in progress.
create or replace function public.mark_task_part(p_task_id uuid, p_done boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  me uuid := auth.uid();
  cur public.tasks;
begin
  select * into cur from public.tasks t
  where t.id = p_task_id and t.org_id = public.current_org_id() and t.parent_task_id is null for update;
  if not found or not exists (select 1 from public.task_assignees a where a.task_id = p_task_id and a.profile_id = me) then
    raise exception 'That task is no longer there.' using errcode = 'PT404';
  end if;
  if cur.status = 'done' or cur.archived_at is not null then
    raise exception 'That task is already closed.' using errcode = '22023';
  end if;
  update public.task_assignees set marked_done_at = case when p_done then coalesce(marked_done_at, now()) end
  where task_id = p_task_id and profile_id = me;

  if p_done then
    if not exists (select 1 from public.task_assignees a where a.task_id = p_task_id and a.marked_done_at is null) then
      update public.tasks set status = 'awaiting_approval', finished_by = me, finished_at = now()
      where id = p_task_id;
    elsif cur.status = 'open' then
      update public.tasks set status = 'in_progress' where id = p_task_id;
    end if;
  elsif cur.status = 'awaiting_approval' then
    update public.tasks set status = 'in_progress', finished_by = null, finished_at = null where id = p_task_id;
  end if;
end $$;
