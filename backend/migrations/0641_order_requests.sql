-- Order requests: members ask for supplies in lines, approvers approve or decline, the office marks a
-- request placed and received, comments form its timeline, and a request is copied or repeated.
-- A request is seen by the office, its requester and its people. A request and its lines and people
-- are made in one call under an id the app chooses, so a retry finds the first one; copies and runs
-- of a repeat take such an id too, so a retry never makes a second copy.
-- Refusals: OR001 an empty line, OR002 someone who is not an active member, OR003 a step out of turn
-- (not approved by every approver, or already taken), OR004 only the office or the requester.

create table public.draft_categories (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  label text not null check (length(trim(label)) > 0),
  sort_order integer,
  active boolean not null default true,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.draft_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  category_id uuid references public.draft_categories (id) on delete set null,
  label text not null check (length(trim(label)) > 0),
  sort_order integer,
  active boolean not null default true,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.draft_requests (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  seq integer not null default 0,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  needed_by date,
  supplier text,
  flat_id uuid references public.flats (id) on delete set null,
  building_option_id uuid references public.flat_options (id) on delete set null,
  place_label text,
  location text,
  edited_at timestamptz,
  placed_at timestamptz,
  placed_by uuid references auth.users (id) on delete set null,
  received_at timestamptz,
  received_by uuid references auth.users (id) on delete set null,
  repeat_id uuid
);
create index draft_requests_org_created_idx on public.draft_requests (org_id, created_at desc);

create table public.draft_request_lines (
  id uuid primary key default gen_random_uuid(),
  request_id uuid not null references public.draft_requests (id) on delete cascade,
  position integer not null default 0,
  item_id uuid references public.draft_items (id) on delete set null,
  label text not null,
  quantity integer not null
);
create index draft_request_lines_request_idx on public.draft_request_lines (request_id, position);

create table public.draft_request_people (
  id uuid primary key default gen_random_uuid(),
  request_id uuid not null references public.draft_requests (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null check (role in ('approver', 'viewer')),
  approved_at timestamptz,
  declined_at timestamptz,
  unique (request_id, user_id)
);
create index draft_request_people_user_idx on public.draft_request_people (user_id);

create table public.draft_request_updates (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  request_id uuid not null references public.draft_requests (id) on delete cascade,
  body text not null check (length(trim(body)) > 0),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index draft_request_updates_request_idx on public.draft_request_updates (request_id, created_at);

create table public.draft_request_repeats (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  request_id uuid not null references public.draft_requests (id) on delete cascade,
  created_by uuid references auth.users (id) on delete set null,
  freq text not null check (freq in ('once', 'daily', 'weekly', 'monthly')),
  next_run date not null,
  -- The first day: a monthly rule counts its months from it, so the 31st stays the month's last day.
  anchor_on date,
  active boolean not null default true,
  created_at timestamptz not null default now()
);

-- Who sees a request: the office, its requester and its people.
create or replace function pobi_meta.can_see_draft(p_request uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1 from public.draft_requests r
    where r.id = p_request and r.org_id = public.current_org_id()
      and (public.hk_manager() or r.created_by = auth.uid()
           or exists (select 1 from public.draft_request_people p where p.request_id = r.id and p.user_id = auth.uid())))
$$;
-- Who changes a request: the office and its requester.
create or replace function pobi_meta.can_change_draft(p_request uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1 from public.draft_requests r
    where r.id = p_request and r.org_id = public.current_org_id()
      and (public.hk_manager() or r.created_by = auth.uid()))
$$;
grant execute on function pobi_meta.can_see_draft(uuid), pobi_meta.can_change_draft(uuid) to authenticated;

-- The day after `p_current` a rule runs next. Months count from the anchor, so a rule of the 31st
-- runs on the 28th or 29th of February and on the 31st of March again.
create or replace function pobi_meta.draft_next_run(p_freq text, p_anchor date, p_current date) returns date
language plpgsql immutable as $$
declare
  months integer;
begin
  case p_freq
    when 'daily' then return p_current + 1;
    when 'weekly' then return p_current + 7;
    when 'monthly' then
      months := (extract(year from p_current)::integer - extract(year from p_anchor)::integer) * 12
                + extract(month from p_current)::integer - extract(month from p_anchor)::integer + 1;
      return (p_anchor + make_interval(months => months))::date;
    else return null;
  end case;
end $$;

-- Numbers each organisation's requests 1, 2, 3... and keeps the backend's columns the backend's.
create or replace function pobi_meta.draft_request_guard() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null then
    if tg_op = 'INSERT' and new.seq = 0 then
      perform pg_advisory_xact_lock(hashtext('draft_seq:' || new.org_id::text));
      new.seq := coalesce((select max(seq) from public.draft_requests where org_id = new.org_id), 0) + 1;
    end if;
    return new;
  end if;
  if tg_op = 'INSERT' then
    perform pg_advisory_xact_lock(hashtext('draft_seq:' || new.org_id::text));
    new.seq := coalesce((select max(seq) from public.draft_requests where org_id = new.org_id), 0) + 1;
    new.created_at := now();
    if current_setting('pobi.draft_writing', true) is distinct from 'on' then
      new.created_by := auth.uid();
      new.repeat_id := null;
    end if;
    new.edited_at := null;
    new.placed_at := null; new.placed_by := null; new.received_at := null; new.received_by := null;
  elsif current_setting('pobi.draft_writing', true) is distinct from 'on' then
    new.seq := old.seq; new.created_by := old.created_by; new.created_at := old.created_at; new.org_id := old.org_id;
    new.placed_at := old.placed_at; new.placed_by := old.placed_by;
    new.received_at := old.received_at; new.received_by := old.received_by; new.repeat_id := old.repeat_id;
  end if;
  return new;
end $$;
create trigger draft_request_guard before insert or update on public.draft_requests
  for each row execute function pobi_meta.draft_request_guard();

-- An approver changes only their own answer; nothing else of a people row changes by hand.
create or replace function pobi_meta.draft_person_guard() returns trigger
language plpgsql as $$
begin
  if auth.uid() is null or current_setting('pobi.draft_writing', true) = 'on' then
    return new;
  end if;
  if new.user_id is distinct from old.user_id or new.role is distinct from old.role
     or new.request_id is distinct from old.request_id
     or (new.approved_at is distinct from old.approved_at or new.declined_at is distinct from old.declined_at)
        and (old.user_id <> auth.uid() or old.role <> 'approver') then
    raise exception 'Only an approver answers for themselves.' using errcode = '42501';
  end if;
  if new.approved_at is not null and new.declined_at is not null then
    raise exception 'An answer is approved or declined, not both.' using errcode = '22023';
  end if;
  return new;
end $$;
create trigger draft_person_guard before update on public.draft_request_people
  for each row execute function pobi_meta.draft_person_guard();

alter table public.draft_categories enable row level security;
alter table public.draft_items enable row level security;
alter table public.draft_requests enable row level security;
alter table public.draft_request_lines enable row level security;
alter table public.draft_request_people enable row level security;
alter table public.draft_request_updates enable row level security;
alter table public.draft_request_repeats enable row level security;

create policy draft_categories_read on public.draft_categories for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy draft_categories_office on public.draft_categories for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy draft_items_read on public.draft_items for select to authenticated
  using (org_id = (select public.current_org_id()));
create policy draft_items_office on public.draft_items for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));

create policy draft_requests_read on public.draft_requests for select to authenticated
  using (pobi_meta.can_see_draft(id));
create policy draft_requests_add on public.draft_requests for insert to authenticated
  with check (org_id = (select public.current_org_id()));
create policy draft_requests_change on public.draft_requests for update to authenticated
  using (pobi_meta.can_change_draft(id)) with check (org_id = (select public.current_org_id()));
create policy draft_requests_remove on public.draft_requests for delete to authenticated
  using (pobi_meta.can_change_draft(id));

create policy draft_lines_read on public.draft_request_lines for select to authenticated
  using (pobi_meta.can_see_draft(request_id));
create policy draft_lines_write on public.draft_request_lines for all to authenticated
  using (pobi_meta.can_change_draft(request_id)) with check (pobi_meta.can_change_draft(request_id));

create policy draft_people_read on public.draft_request_people for select to authenticated
  using (pobi_meta.can_see_draft(request_id));
create policy draft_people_write on public.draft_request_people for insert to authenticated
  with check (pobi_meta.can_change_draft(request_id));
create policy draft_people_remove on public.draft_request_people for delete to authenticated
  using (pobi_meta.can_change_draft(request_id));
create policy draft_people_answer on public.draft_request_people for update to authenticated
  using (pobi_meta.can_see_draft(request_id)) with check (pobi_meta.can_see_draft(request_id));

create policy draft_updates_read on public.draft_request_updates for select to authenticated
  using (pobi_meta.can_see_draft(request_id));
create policy draft_updates_post on public.draft_request_updates for insert to authenticated
  with check (pobi_meta.can_see_draft(request_id) and created_by = auth.uid()
              and org_id = (select public.current_org_id()));

create policy draft_repeats_read on public.draft_request_repeats for select to authenticated
  using (pobi_meta.can_see_draft(request_id));
create policy draft_repeats_write on public.draft_request_repeats for all to authenticated
  using (pobi_meta.can_change_draft(request_id))
  with check (pobi_meta.can_change_draft(request_id) and org_id = (select public.current_org_id()));

grant select, insert, update, delete on public.draft_categories, public.draft_items, public.draft_requests,
  public.draft_request_lines, public.draft_request_people, public.draft_request_updates,
  public.draft_request_repeats to authenticated;

-- Replaces a request's lines and people. Approvers and viewers are active members of the
-- organisation; one in both lists is an approver. A member who keeps their role keeps their answer.
create or replace function pobi_meta.draft_fill(p_request uuid, p_org uuid, p_lines jsonb, p_viewer_ids uuid[],
                                                p_approver_ids uuid[]) returns void
language plpgsql security definer set search_path = public as $$
declare
  line jsonb;
  pos integer := 0;
  people uuid[] := coalesce(p_viewer_ids, '{}') || coalesce(p_approver_ids, '{}');
begin
  if exists (select 1 from unnest(people) u(id)
             where not exists (select 1 from public.org_memberships m
                               where m.org_id = p_org and m.user_id = u.id and m.active)) then
    raise exception 'Someone on this request is not on the team.' using errcode = 'OR002';
  end if;
  delete from public.draft_request_lines where request_id = p_request;
  for line in select * from jsonb_array_elements(coalesce(p_lines, '[]'::jsonb)) loop
    if length(trim(coalesce(line ->> 'label', ''))) = 0 or coalesce((line ->> 'quantity')::integer, 0) < 1 then
      raise exception 'Every line needs a name and a quantity.' using errcode = 'OR001';
    end if;
    insert into public.draft_request_lines (request_id, position, item_id, label, quantity)
    values (p_request, pos,
            (select i.id from public.draft_items i where i.id = (line ->> 'item_id')::uuid and i.org_id = p_org),
            trim(line ->> 'label'), (line ->> 'quantity')::integer);
    pos := pos + 1;
  end loop;
  delete from public.draft_request_people p
   where p.request_id = p_request
     and (p.role = 'approver') is distinct from (p.user_id = any (coalesce(p_approver_ids, '{}')))
      or p.request_id = p_request and not p.user_id = any (people);
  insert into public.draft_request_people (request_id, user_id, role)
  select p_request, u.id, case when u.id = any (coalesce(p_approver_ids, '{}')) then 'approver' else 'viewer' end
  from (select distinct on (id) id, ord from unnest(people) with ordinality as x(id, ord) order by id, ord) u
  order by u.ord
  on conflict (request_id, user_id) do nothing;
end $$;
revoke all on function pobi_meta.draft_fill(uuid, uuid, jsonb, uuid[], uuid[]) from public;

-- Makes a request with its lines and people in one go. A retry with the same id answers that id.
create or replace function public.create_draft_request_v1(
  p_id uuid, p_needed_by date, p_supplier text, p_flat_id uuid, p_building_option_id uuid, p_place_label text,
  p_location text, p_lines jsonb, p_viewer_ids uuid[], p_approver_ids uuid[]) returns uuid
language plpgsql security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  has_place boolean := p_flat_id is not null or p_building_option_id is not null;
begin
  if org is null then
    raise exception 'Not a member of an organisation.' using errcode = '42501';
  end if;
  if exists (select 1 from public.draft_requests where id = p_id) then
    if exists (select 1 from public.draft_requests where id = p_id and org_id = org and created_by = auth.uid()) then
      return p_id;
    end if;
    raise exception 'That request belongs to someone else.' using errcode = '42501';
  end if;
  perform set_config('pobi.draft_writing', 'on', true);
  insert into public.draft_requests (id, org_id, created_by, needed_by, supplier, flat_id, building_option_id,
                                     place_label, location)
  values (p_id, org, auth.uid(), p_needed_by, nullif(trim(p_supplier), ''),
          (select id from public.flats where id = p_flat_id and org_id = org),
          (select id from public.flat_options where id = p_building_option_id and org_id = org and kind = 'building'),
          case when has_place then nullif(trim(p_place_label), '') end,
          case when has_place then nullif(trim(p_location), '') end);
  perform pobi_meta.draft_fill(p_id, org, p_lines, p_viewer_ids, p_approver_ids);
  perform set_config('pobi.draft_writing', 'off', true);
  return p_id;
end $$;

create or replace function public.update_draft_request_v2(
  p_id uuid, p_needed_by date, p_supplier text, p_flat_id uuid, p_building_option_id uuid, p_place_label text,
  p_location text, p_lines jsonb, p_viewer_ids uuid[], p_approver_ids uuid[]) returns void
language plpgsql security definer set search_path = public as $$
declare
  r public.draft_requests;
  has_place boolean := p_flat_id is not null or p_building_option_id is not null;
begin
  select * into r from public.draft_requests where id = p_id and org_id = public.current_org_id() for update;
  if r.id is null or not pobi_meta.can_change_draft(p_id) then
    raise exception 'Only the office or the requester changes a request.' using errcode = 'OR004';
  end if;
  perform set_config('pobi.draft_writing', 'on', true);
  update public.draft_requests
     set needed_by = p_needed_by, supplier = nullif(trim(p_supplier), ''),
         flat_id = (select id from public.flats where id = p_flat_id and org_id = r.org_id),
         building_option_id = (select id from public.flat_options
                                where id = p_building_option_id and org_id = r.org_id and kind = 'building'),
         place_label = case when has_place then nullif(trim(p_place_label), '') end,
         location = case when has_place then nullif(trim(p_location), '') end,
         edited_at = now()
   where id = p_id;
  perform pobi_meta.draft_fill(p_id, r.org_id, p_lines, p_viewer_ids, p_approver_ids);
  perform set_config('pobi.draft_writing', 'off', true);
end $$;

-- The office marks a request placed once every approver approved it, and received after that.
create or replace function public.mark_draft_request(p_id uuid, p_step text) returns void
language plpgsql security definer set search_path = public as $$
declare
  r public.draft_requests;
  complete boolean;
begin
  select * into r from public.draft_requests where id = p_id and org_id = public.current_org_id() for update;
  if r.id is null or not public.hk_manager() then
    raise exception 'Only the office marks a request.' using errcode = 'OR004';
  end if;
  complete := not exists (select 1 from public.draft_request_people
                          where request_id = p_id and role = 'approver' and (approved_at is null or declined_at is not null));
  if not complete or r.received_at is not null
     or p_step = 'placed' and r.placed_at is not null or p_step not in ('placed', 'received') then
    raise exception 'That step is not open for this request.' using errcode = 'OR003';
  end if;
  perform set_config('pobi.draft_writing', 'on', true);
  if p_step = 'placed' then
    update public.draft_requests set placed_at = now(), placed_by = auth.uid() where id = p_id;
  else
    update public.draft_requests set received_at = now(), received_by = auth.uid() where id = p_id;
  end if;
  perform set_config('pobi.draft_writing', 'off', true);
end $$;

-- A copy of a request for a day: its lines, people (without answers), place and supplier. With a new
-- id a retry answers the copy it already made.
create or replace function pobi_meta.draft_copy(p_source uuid, p_needed_by date, p_new_id uuid, p_repeat uuid)
returns uuid language plpgsql security definer set search_path = public as $$
declare
  s public.draft_requests;
  made uuid := coalesce(p_new_id, gen_random_uuid());
begin
  if p_new_id is not null and exists (select 1 from public.draft_requests where id = p_new_id) then
    return p_new_id;
  end if;
  select * into s from public.draft_requests where id = p_source;
  perform set_config('pobi.draft_writing', 'on', true);
  insert into public.draft_requests (id, org_id, created_by, needed_by, supplier, flat_id, building_option_id,
                                     place_label, location, repeat_id)
  values (made, s.org_id, coalesce(auth.uid(), s.created_by), p_needed_by, s.supplier, s.flat_id,
          s.building_option_id, s.place_label, s.location, p_repeat);
  insert into public.draft_request_lines (request_id, position, item_id, label, quantity)
  select made, position, item_id, label, quantity from public.draft_request_lines where request_id = p_source;
  insert into public.draft_request_people (request_id, user_id, role)
  select made, p.user_id, p.role from public.draft_request_people p
  join public.org_memberships m on m.org_id = s.org_id and m.user_id = p.user_id and m.active
  where p.request_id = p_source;
  perform set_config('pobi.draft_writing', 'off', true);
  return made;
end $$;
revoke all on function pobi_meta.draft_copy(uuid, date, uuid, uuid) from public;

create or replace function public.copy_draft_request(p_request_id uuid, p_needed_by date, p_new_id uuid default null)
returns uuid language plpgsql security definer set search_path = public as $$
begin
  if not pobi_meta.can_change_draft(p_request_id) then
    raise exception 'Only the office or the requester copies a request.' using errcode = 'OR004';
  end if;
  if p_new_id is not null and exists (select 1 from public.draft_requests where id = p_new_id)
     and not exists (select 1 from public.draft_requests where id = p_new_id and org_id = public.current_org_id()) then
    raise exception 'That id is taken.' using errcode = '42501';
  end if;
  return pobi_meta.draft_copy(p_request_id, p_needed_by, p_new_id, null);
end $$;

-- Runs a repeat at once: a copy of its template for its next day, which then moves on by the rule
-- (a rule of once ends). With a new id a retry answers the copy it made, and the rule moves once.
create or replace function public.repeat_draft_now(p_repeat_id uuid, p_new_id uuid default null) returns uuid
language plpgsql security definer set search_path = public as $$
declare
  rule public.draft_request_repeats;
  made uuid;
begin
  select * into rule from public.draft_request_repeats where id = p_repeat_id for update;
  if rule.id is null or not pobi_meta.can_change_draft(rule.request_id) then
    raise exception 'Only the office or the requester runs a repeat.' using errcode = 'OR004';
  end if;
  if p_new_id is not null and exists (select 1 from public.draft_requests where id = p_new_id) then
    if exists (select 1 from public.draft_requests where id = p_new_id and repeat_id = p_repeat_id) then
      return p_new_id;
    end if;
    raise exception 'That id is taken.' using errcode = '42501';
  end if;
  if not rule.active then
    raise exception 'That repeat has ended.' using errcode = 'OR003';
  end if;
  made := pobi_meta.draft_copy(rule.request_id, rule.next_run, p_new_id, rule.id);
  update public.draft_request_repeats
     set next_run = coalesce(pobi_meta.draft_next_run(freq, coalesce(anchor_on, next_run), next_run), next_run),
         active = freq <> 'once'
   where id = rule.id;
  return made;
end $$;

-- A new rule remembers its first day.
create or replace function pobi_meta.draft_repeat_anchor() returns trigger
language plpgsql as $$
begin
  new.anchor_on := new.next_run;
  return new;
end $$;
create trigger draft_repeat_anchor before insert on public.draft_request_repeats
  for each row execute function pobi_meta.draft_repeat_anchor();

revoke all on function public.create_draft_request_v1(uuid, date, text, uuid, uuid, text, text, jsonb, uuid[], uuid[]),
  public.update_draft_request_v2(uuid, date, text, uuid, uuid, text, text, jsonb, uuid[], uuid[]),
  public.mark_draft_request(uuid, text), public.copy_draft_request(uuid, date, uuid),
  public.repeat_draft_now(uuid, uuid) from public;
grant execute on function public.create_draft_request_v1(uuid, date, text, uuid, uuid, text, text, jsonb, uuid[], uuid[]),
  public.update_draft_request_v2(uuid, date, text, uuid, uuid, text, text, jsonb, uuid[], uuid[]),
  public.mark_draft_request(uuid, text), public.copy_draft_request(uuid, date, uuid),
  public.repeat_draft_now(uuid, uuid) to authenticated;

select pobi_meta.realtime_watch('public.draft_requests');
select pobi_meta.realtime_watch('public.draft_request_updates');
select pobi_meta.realtime_watch('public.draft_request_repeats');
