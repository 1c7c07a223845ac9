-- The assistant: a member's conversations with it and their messages, the proposals its answers
-- carry and the record of each one applied, the organisation's memory notes, and each member's
-- reminders and briefing preferences. Conversations, messages, reminders and preferences are the
-- member's own; memory notes belong to the office of the organisation. Messages are written only by
-- the server function, never by the app, so a stored proposal is always the assistant's own.

create table public.assistant_conversations (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  kind text not null default 'chat' check (kind in ('chat', 'report', 'briefing')),
  title text constraint assistant_conversations_title_length check (char_length(title) <= 200),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index assistant_conversations_member_idx on public.assistant_conversations (user_id, org_id, updated_at desc);

create table public.assistant_messages (
  id uuid primary key default gen_random_uuid(),
  conversation_id uuid not null references public.assistant_conversations (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null check (role in ('user', 'assistant')),
  content text not null default '',
  suggestions jsonb not null default '[]'::jsonb,
  sources jsonb not null default '[]'::jsonb,
  proposal jsonb,
  error text,
  created_at timestamptz not null default clock_timestamp()
);
create index assistant_messages_conversation_idx on public.assistant_messages (conversation_id, created_at);

-- One row per proposal carried out: the unique message makes a second apply impossible.
create table public.assistant_actions (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  message_id uuid not null unique references public.assistant_messages (id) on delete cascade,
  kind text not null,
  applied_at timestamptz not null default now()
);
create index assistant_actions_member_idx on public.assistant_actions (user_id, applied_at desc);

create table public.assistant_memory (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  kind text not null default 'note',
  text text not null constraint assistant_memory_text_length check (char_length(btrim(text)) between 1 and 1000),
  source text not null default 'person' check (source in ('person', 'assistant')),
  flat_id uuid references public.flats (id) on delete set null,
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now()
);
create index assistant_memory_org_idx on public.assistant_memory (org_id, created_at desc);

create table public.assistant_reminders (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  text text not null constraint assistant_reminders_text_length check (char_length(btrim(text)) between 1 and 500),
  at_time time not null default '09:00',
  weekdays integer[] check (weekdays <@ array[1, 2, 3, 4, 5, 6, 7]),
  active boolean not null default true,
  created_at timestamptz not null default now()
);
create index assistant_reminders_member_idx on public.assistant_reminders (user_id, org_id, at_time);

create table public.assistant_prefs (
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  briefing_on boolean not null default false,
  briefing_time time not null default '18:00',
  alerts_on boolean not null default false,
  alert_time time not null default '14:00',
  updated_at timestamptz not null default now(),
  primary key (org_id, user_id)
);

-- The member and organisation of a new row are the caller's, whatever the app sent.
create or replace function pobi_meta.assistant_own_row() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null then return new; end if;
  new.org_id := public.current_org_id();
  if tg_op = 'INSERT' or new.user_id is distinct from old.user_id then
    new.user_id := auth.uid();
  end if;
  return new;
end $$;
revoke all on function pobi_meta.assistant_own_row() from public;
create trigger assistant_reminders_own before insert or update on public.assistant_reminders
  for each row execute function pobi_meta.assistant_own_row();
create trigger assistant_prefs_own before insert or update on public.assistant_prefs
  for each row execute function pobi_meta.assistant_own_row();

create or replace function pobi_meta.assistant_memory_fill() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null then return new; end if;
  new.text := btrim(new.text);
  if tg_op = 'INSERT' then
    new.org_id := public.current_org_id();
    new.created_by := auth.uid();
    new.source := 'person';
    new.created_at := now();
  else
    new.org_id := old.org_id;
    new.created_by := old.created_by;
    new.source := old.source;
    new.created_at := old.created_at;
  end if;
  if new.flat_id is not null and not exists (
       select 1 from public.flats f where f.id = new.flat_id and f.org_id = new.org_id) then
    new.flat_id := null;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.assistant_memory_fill() from public;
create trigger assistant_memory_fill before insert or update on public.assistant_memory
  for each row execute function pobi_meta.assistant_memory_fill();

alter table public.assistant_conversations enable row level security;
alter table public.assistant_messages enable row level security;
alter table public.assistant_actions enable row level security;
alter table public.assistant_memory enable row level security;
alter table public.assistant_reminders enable row level security;
alter table public.assistant_prefs enable row level security;

-- A member sees and removes only their own conversations in the organisation they work in.
create policy assistant_conversations_own on public.assistant_conversations for select to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
create policy assistant_conversations_remove on public.assistant_conversations for delete to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select, delete on public.assistant_conversations to authenticated;

create policy assistant_messages_own on public.assistant_messages for select to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select on public.assistant_messages to authenticated;

create policy assistant_actions_own on public.assistant_actions for select to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select on public.assistant_actions to authenticated;

-- Memory notes are the office's: its admins and managers read and keep them.
create policy assistant_memory_read on public.assistant_memory for select to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy assistant_memory_add on public.assistant_memory for insert to authenticated
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy assistant_memory_change on public.assistant_memory for update to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()))
  with check (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy assistant_memory_remove on public.assistant_memory for delete to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
grant select, insert, update, delete on public.assistant_memory to authenticated;

create policy assistant_reminders_own on public.assistant_reminders for all to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()))
  with check (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select, insert, update, delete on public.assistant_reminders to authenticated;

create policy assistant_prefs_own on public.assistant_prefs for all to authenticated
  using (user_id = auth.uid() and org_id = (select public.current_org_id()))
  with check (user_id = auth.uid() and org_id = (select public.current_org_id()));
grant select, insert, update, delete on public.assistant_prefs to authenticated;

-- Carries out the proposal stored with one of the caller's answers, once, after the member approved
-- it. The proposal was written when the question was asked, so the caller's rights and the rows it
-- names are checked again now. Answers {"ok": true} or {"ok": false, "error": code} with the codes
-- not_found, not_allowed, already_applied, rate_limited, stale and unknown (a kind it cannot apply).
create or replace function public.apply_assistant_action(p_message uuid)
returns jsonb
language plpgsql volatile security definer set search_path = public as $$
declare
  caller uuid := auth.uid();
  org uuid := public.current_org_id();
  msg public.assistant_messages;
  prop jsonb;
  kind text;
  round_id uuid;
  listed uuid[];
  current_ids uuid[];
  job jsonb;
  i integer;
begin
  if caller is null or org is null then
    return jsonb_build_object('ok', false, 'error', 'not_allowed');
  end if;
  select * into msg from public.assistant_messages m
   where m.id = p_message and m.user_id = caller and m.org_id = org and m.role = 'assistant'
   for update;
  if not found or msg.proposal is null or msg.proposal->'ok' is distinct from 'true'::jsonb then
    return jsonb_build_object('ok', false, 'error', 'not_found');
  end if;
  if not coalesce(public.has_admin_access(org), false) then
    return jsonb_build_object('ok', false, 'error', 'not_allowed');
  end if;
  if exists (select 1 from public.assistant_actions a where a.message_id = msg.id) then
    return jsonb_build_object('ok', false, 'error', 'already_applied');
  end if;
  if (select count(*) from public.assistant_actions a
       where a.user_id = caller and a.applied_at > now() - interval '1 hour') >= 20 then
    return jsonb_build_object('ok', false, 'error', 'rate_limited');
  end if;

  prop := msg.proposal;
  kind := coalesce(prop->>'kind', '');
  if kind = 'reorder_round' then
    -- The new order must name exactly the round's flats as they are now.
    begin
      round_id := (prop->>'assignment_id')::uuid;
      select array_agg((e->>'assignment_flat_id')::uuid order by n) into listed
        from jsonb_array_elements(case when jsonb_typeof(prop->'after') = 'array' then prop->'after' else '[]' end)
             with ordinality as x(e, n);
    exception when others then
      return jsonb_build_object('ok', false, 'error', 'stale');
    end;
    select array_agg(af.id order by af.id) into current_ids
      from public.assignment_flats af
      join public.daily_assignments da on da.id = af.assignment_id
     where af.assignment_id = round_id and da.org_id = org;
    if round_id is null or listed is null or current_ids is null
       or cardinality(listed) <> cardinality(current_ids)
       or (select array_agg(x order by x) from unnest(listed) x) <> current_ids then
      return jsonb_build_object('ok', false, 'error', 'stale');
    end if;
    for i in 1 .. cardinality(listed) loop
      update public.assignment_flats set sort_order = i - 1 where id = listed[i];
    end loop;
  elsif kind in ('create_job', 'create_jobs') then
    if jsonb_typeof(prop->'jobs') <> 'array' or jsonb_array_length(prop->'jobs') = 0 then
      return jsonb_build_object('ok', false, 'error', 'stale');
    end if;
    -- Every flat and handyman must still be the organisation's before any job is made.
    for job in select * from jsonb_array_elements(prop->'jobs') loop
      begin
        if (job->>'work_date')::date is null
           or not exists (select 1 from public.flats f where f.id = (job->>'flat_id')::uuid and f.org_id = org)
           or (job->>'handyman_id' is not null and not exists (
                 select 1 from public.org_memberships m
                  where m.org_id = org and m.user_id = (job->>'handyman_id')::uuid and m.active)) then
          return jsonb_build_object('ok', false, 'error', 'stale');
        end if;
      exception when others then
        return jsonb_build_object('ok', false, 'error', 'stale');
      end;
    end loop;
    insert into public.maintenance_jobs (org_id, work_date, flat_id, handyman_id, admin_note, created_by,
                                         assigned_by, assigned_at)
      select org, (j->>'work_date')::date, (j->>'flat_id')::uuid, (j->>'handyman_id')::uuid,
             nullif(btrim(coalesce(j->>'note', '')), ''), caller,
             case when j->>'handyman_id' is not null then caller end,
             case when j->>'handyman_id' is not null then now() end
        from jsonb_array_elements(prop->'jobs') j;
  else
    return jsonb_build_object('ok', false, 'error', 'unknown');
  end if;

  insert into public.assistant_actions (org_id, user_id, message_id, kind) values (org, caller, msg.id, kind);
  update public.assistant_messages set proposal = prop || jsonb_build_object('applied', true) where id = msg.id;
  return jsonb_build_object('ok', true);
end $$;
revoke all on function public.apply_assistant_action(uuid) from public;
grant execute on function public.apply_assistant_action(uuid) to authenticated;

select pobi_meta.realtime_watch('public.assistant_conversations');
select pobi_meta.realtime_watch('public.assistant_messages');
select pobi_meta.realtime_watch('public.assistant_actions');
select pobi_meta.realtime_watch('public.assistant_memory');
select pobi_meta.realtime_watch('public.assistant_reminders');
select pobi_meta.realtime_watch('public.assistant_prefs');
