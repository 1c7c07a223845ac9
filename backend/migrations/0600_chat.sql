-- Chat: the organisation's general channel, custom groups and direct chats, their members with roles,
-- notify levels and read marks, messages with reactions, poll votes, pins and hides, and reports.
-- A member reads and writes only chats they belong to, in their current organisation; a message's
-- sender, organisation and time are the server's. Messages of one chat never share a created_at,
-- so paging "before" a message's time neither drops nor repeats one.

create table public.chat_channels (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  kind text not null check (kind in ('general', 'custom', 'dm')),
  name text check (name is null or char_length(name) <= 80),
  dm_key text,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  archived_at timestamptz,
  photo_path text,
  members_can_post boolean not null default true
);
create unique index chat_channels_general_idx on public.chat_channels (org_id) where kind = 'general';
create unique index chat_channels_dm_idx on public.chat_channels (org_id, dm_key) where dm_key is not null;

create table public.chat_members (
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  is_admin boolean not null default false,
  last_read_at timestamptz not null default now(),
  last_delivered_at timestamptz,
  joined_at timestamptz not null default now(),
  primary key (channel_id, user_id)
);
create index chat_members_user_idx on public.chat_members (user_id, org_id);

create table public.chat_messages (
  id uuid primary key,
  org_id uuid not null references public.organizations (id) on delete cascade,
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  sender_id uuid not null references auth.users (id) on delete cascade,
  body text not null default '' check (char_length(body) <= 4000),
  attachment_path text,
  attachment_thumb_path text,
  attachment_is_video boolean not null default false,
  mentions uuid[] not null default '{}',
  created_at timestamptz not null,  -- the insert trigger's
  deleted_at timestamptz,
  kind text not null default 'text'
    check (kind in ('text', 'media', 'voice', 'file', 'location', 'contact', 'poll')),
  payload jsonb not null default '{}' check (jsonb_typeof(payload) = 'object'),
  closed_at timestamptz,
  closed_by uuid references auth.users (id) on delete set null,
  reply_to uuid
);
-- Pages of a chat by time; the uniqueness is what keeps paging exact.
create unique index chat_messages_page_idx on public.chat_messages (channel_id, created_at);

create table public.chat_reactions (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  message_id uuid not null references public.chat_messages (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  emoji text not null check (char_length(emoji) between 1 and 12),
  created_at timestamptz not null default now(),
  unique (message_id, user_id)
);
create index chat_reactions_channel_idx on public.chat_reactions (channel_id);

create table public.chat_poll_votes (
  message_id uuid not null references public.chat_messages (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  option_id text not null,
  voted_at timestamptz not null default now(),
  primary key (message_id, user_id)
);
create index chat_poll_votes_channel_idx on public.chat_poll_votes (channel_id);

create table public.chat_message_hides (
  message_id uuid not null references public.chat_messages (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (message_id, user_id)
);
create index chat_message_hides_channel_idx on public.chat_message_hides (channel_id, user_id);

create table public.chat_member_prefs (
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  notify_level text not null default 'all' check (notify_level in ('all', 'mentions', 'none')),
  pinned_at timestamptz,
  archived_at timestamptz,
  hidden_before timestamptz,
  primary key (channel_id, user_id)
);

create table public.chat_pins (
  channel_id uuid not null references public.chat_channels (id) on delete cascade,
  message_id uuid not null references public.chat_messages (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  pinned_by uuid references auth.users (id) on delete set null,
  pinned_at timestamptz not null default now(),
  expires_at timestamptz not null,
  primary key (channel_id, message_id)
);

create table public.chat_reports (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  message_id uuid not null references public.chat_messages (id) on delete cascade,
  reporter_id uuid not null references auth.users (id) on delete cascade,
  reason text not null check (char_length(reason) <= 1000),
  created_at timestamptz not null default now()
);
create index chat_reports_reporter_idx on public.chat_reports (reporter_id, created_at);

-- Access helpers ----------------------------------------------------------------------------------

-- The chats the caller belongs to in their current organisation, while an active member of it.
create or replace function pobi_meta.chat_my_channels() returns setof uuid
language sql stable security definer set search_path = public as $$
  select m.channel_id from public.chat_members m
  join public.chat_channels c on c.id = m.channel_id
  join public.org_memberships o on o.org_id = c.org_id and o.user_id = m.user_id and o.active
  where m.user_id = auth.uid() and c.org_id = public.current_org_id()
$$;

create or replace function pobi_meta.chat_is_member(p_channel uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce(p_channel in (select pobi_meta.chat_my_channels()), false)
$$;

create or replace function pobi_meta.chat_is_admin(p_channel uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select m.is_admin from public.chat_members m
                   where m.channel_id = p_channel and m.user_id = auth.uid())
                  and pobi_meta.chat_is_member(p_channel), false)
$$;

grant usage on schema pobi_meta to authenticated;
grant execute on function pobi_meta.chat_my_channels(), pobi_meta.chat_is_member(uuid),
  pobi_meta.chat_is_admin(uuid) to authenticated, authenticator, service_role;

-- Whether a member may post in a chat: admins always, others unless the chat is for admins only.
create or replace function pobi_meta.chat_may_post(p_channel uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select c.members_can_post or pobi_meta.chat_is_admin(c.id)
                   from public.chat_channels c where c.id = p_channel), false)
$$;

-- The organisation of a chat, and whether someone is an active member of an organisation; for the
-- guards below, which run as the caller (so that they can tell the caller's writes apart).
create or replace function pobi_meta.chat_org_of(p_channel uuid) returns uuid
language sql stable security definer set search_path = public as $$
  select org_id from public.chat_channels where id = p_channel
$$;
create or replace function pobi_meta.chat_active_in(p_org uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.org_memberships o where o.org_id = p_org and o.user_id = p_user and o.active)
$$;
grant execute on function pobi_meta.chat_may_post(uuid), pobi_meta.chat_org_of(uuid),
  pobi_meta.chat_active_in(uuid, uuid) to authenticated, service_role;

-- Guards ------------------------------------------------------------------------------------------

-- A new message: the caller is its sender, the chat gives its organisation, the server its time,
-- later than every earlier message of the chat.
create or replace function public.chat_message_insert() returns trigger
language plpgsql as $$
declare
  latest timestamptz;
begin
  if current_user in ('anon', 'authenticated') and not pobi_meta.chat_is_member(new.channel_id) then
    raise exception 'new row violates row-level security policy for table "chat_messages"' using errcode = '42501';
  end if;
  new.org_id := pobi_meta.chat_org_of(new.channel_id);
  if current_user in ('anon', 'authenticated') then
    new.sender_id := auth.uid();
    new.deleted_at := null;
    new.closed_at := null;
    new.closed_by := null;
    new.payload := new.payload - 'system';
    if not pobi_meta.chat_may_post(new.channel_id) then
      raise exception 'Only admins can post here' using errcode = 'P0001';
    end if;
  end if;
  new.body := btrim(coalesce(new.body, ''));
  -- A member's message takes the server's time; the backend's own writes (seeds, imports) may give one.
  if current_user in ('anon', 'authenticated') or new.created_at is null then
    perform pg_advisory_xact_lock(hashtextextended('chat:' || new.channel_id::text, 0));
    select max(m.created_at) into latest from public.chat_messages m where m.channel_id = new.channel_id;
    new.created_at := greatest(clock_timestamp(), latest + interval '1 microsecond');
  end if;
  if new.reply_to is not null and not exists (
       select 1 from public.chat_messages r where r.id = new.reply_to and r.channel_id = new.channel_id) then
    new.reply_to := null;
  end if;
  return new;
end $$;
create trigger a_chat_message_insert before insert on public.chat_messages
  for each row execute function public.chat_message_insert();

-- A member changes a message only by deleting it for everyone or closing its poll; both take the
-- server's time and keep everything else.
create or replace function public.chat_message_update() returns trigger
language plpgsql as $$
declare
  deleting boolean := new.deleted_at is not null and old.deleted_at is null;
  closing boolean := new.closed_at is not null and old.closed_at is null and old.kind = 'poll';
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  new := old;
  if deleting then
    new.deleted_at := now();
    new.attachment_path := null;
    new.attachment_thumb_path := null;
  end if;
  if closing then
    new.closed_at := now();
    new.closed_by := auth.uid();
  end if;
  return new;
end $$;
create trigger a_chat_message_update before update on public.chat_messages
  for each row execute function public.chat_message_update();

-- Rows about a message take its chat and organisation, and the caller as their member.
create or replace function public.chat_message_child() returns trigger
language plpgsql as $$
begin
  select m.channel_id, m.org_id into new.channel_id, new.org_id
  from public.chat_messages m where m.id = new.message_id;
  if current_user in ('anon', 'authenticated') then
    new.user_id := auth.uid();
  end if;
  return new;
end $$;
create trigger a_chat_reaction_scope before insert or update on public.chat_reactions
  for each row execute function public.chat_message_child();
create trigger a_chat_hide_scope before insert or update on public.chat_message_hides
  for each row execute function public.chat_message_child();
create trigger a_chat_vote_scope before insert or update on public.chat_poll_votes
  for each row execute function public.chat_message_child();

-- A vote names an option of an open poll, and takes the server's time.
create or replace function public.chat_vote_check() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if not exists (
       select 1 from public.chat_messages m, jsonb_array_elements(
         case when jsonb_typeof(m.payload -> 'options') = 'array' then m.payload -> 'options' else '[]' end) o
       where m.id = new.message_id and m.kind = 'poll' and m.closed_at is null and m.deleted_at is null
         and o ->> 'id' = new.option_id) then
    raise exception 'That poll is closed or has no such option.' using errcode = '22023';
  end if;
  new.voted_at := now();
  return new;
end $$;
create trigger b_chat_vote_check before insert or update on public.chat_poll_votes
  for each row execute function public.chat_vote_check();

-- Preferences take the chat's organisation and the caller.
create or replace function public.chat_pref_scope() returns trigger
language plpgsql as $$
begin
  new.org_id := pobi_meta.chat_org_of(new.channel_id);
  if current_user in ('anon', 'authenticated') then
    new.user_id := auth.uid();
  end if;
  return new;
end $$;
create trigger a_chat_pref_scope before insert or update on public.chat_member_prefs
  for each row execute function public.chat_pref_scope();

-- Members added to a group: of the group's organisation, never as admins by the insert; a member's
-- own marks move only through the mark procedures.
create or replace function public.chat_member_guard() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.org_id := pobi_meta.chat_org_of(new.channel_id);
    if not pobi_meta.chat_active_in(new.org_id, new.user_id) then
      raise exception 'That person is not a member of this organisation.' using errcode = '42501';
    end if;
    new.is_admin := false;
    new.last_read_at := now();
    new.last_delivered_at := null;
    new.joined_at := now();
  else
    new.channel_id := old.channel_id;
    new.user_id := old.user_id;
    new.org_id := old.org_id;
    new.last_read_at := old.last_read_at;
    new.last_delivered_at := old.last_delivered_at;
    new.joined_at := old.joined_at;
  end if;
  return new;
end $$;
create trigger a_chat_member_guard before insert or update on public.chat_members
  for each row execute function public.chat_member_guard();

-- A group's admins change its name, photo, posting rule and archive; nothing else.
create or replace function public.chat_channel_guard() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  new.id := old.id;
  new.org_id := old.org_id;
  new.kind := old.kind;
  new.dm_key := old.dm_key;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  if new.archived_at is not null and old.archived_at is null then
    new.archived_at := now();
  end if;
  return new;
end $$;
create trigger a_chat_channel_guard before update on public.chat_channels
  for each row execute function public.chat_channel_guard();

-- Row rules -----------------------------------------------------------------------------------------

alter table public.chat_channels enable row level security;
alter table public.chat_members enable row level security;
alter table public.chat_messages enable row level security;
alter table public.chat_reactions enable row level security;
alter table public.chat_poll_votes enable row level security;
alter table public.chat_message_hides enable row level security;
alter table public.chat_member_prefs enable row level security;
alter table public.chat_pins enable row level security;
alter table public.chat_reports enable row level security;

create policy chat_channels_read on public.chat_channels for select to authenticated
  using (id in (select pobi_meta.chat_my_channels()));
create policy chat_channels_admin_update on public.chat_channels for update to authenticated
  using (kind = 'custom' and pobi_meta.chat_is_admin(id))
  with check (kind = 'custom' and pobi_meta.chat_is_admin(id));

create policy chat_members_read on public.chat_members for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_members_admin_insert on public.chat_members for insert to authenticated
  with check (pobi_meta.chat_is_admin(channel_id)
              and exists (select 1 from public.chat_channels c where c.id = channel_id and c.kind = 'custom'));
create policy chat_members_admin_update on public.chat_members for update to authenticated
  using (pobi_meta.chat_is_admin(channel_id)
         and exists (select 1 from public.chat_channels c where c.id = channel_id and c.kind = 'custom'))
  with check (pobi_meta.chat_is_admin(channel_id));
-- Admins remove members of a group; anyone leaves a group.
create policy chat_members_leave on public.chat_members for delete to authenticated
  using (exists (select 1 from public.chat_channels c where c.id = channel_id and c.kind = 'custom')
         and ((user_id = auth.uid() and pobi_meta.chat_is_member(channel_id))
              or pobi_meta.chat_is_admin(channel_id)));

create policy chat_messages_read on public.chat_messages for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_messages_send on public.chat_messages for insert to authenticated
  with check (channel_id in (select pobi_meta.chat_my_channels()) and sender_id = auth.uid());
-- The sender deletes their message; the chat's admins delete any; the sender closes their poll.
create policy chat_messages_change on public.chat_messages for update to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels())
         and (sender_id = auth.uid() or pobi_meta.chat_is_admin(channel_id)))
  with check (channel_id in (select pobi_meta.chat_my_channels()));

create policy chat_reactions_read on public.chat_reactions for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_reactions_own_insert on public.chat_reactions for insert to authenticated
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_reactions_own_update on public.chat_reactions for update to authenticated
  using (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()))
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_reactions_own_delete on public.chat_reactions for delete to authenticated
  using (user_id = auth.uid());

create policy chat_votes_read on public.chat_poll_votes for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_votes_own_insert on public.chat_poll_votes for insert to authenticated
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_votes_own_update on public.chat_poll_votes for update to authenticated
  using (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()))
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));
create policy chat_votes_own_delete on public.chat_poll_votes for delete to authenticated
  using (user_id = auth.uid());

create policy chat_hides_own on public.chat_message_hides for all to authenticated
  using (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()))
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));

create policy chat_prefs_own on public.chat_member_prefs for all to authenticated
  using (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()))
  with check (user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels()));

create policy chat_pins_read on public.chat_pins for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels()));

grant select on public.chat_channels, public.chat_pins to authenticated;
grant update (name, photo_path, members_can_post, archived_at) on public.chat_channels to authenticated;
grant select, insert, delete on public.chat_members to authenticated;
grant update (is_admin) on public.chat_members to authenticated;
grant select, insert on public.chat_messages to authenticated;
grant update (deleted_at, closed_at) on public.chat_messages to authenticated;
grant select, insert, update, delete on public.chat_reactions, public.chat_poll_votes,
  public.chat_message_hides, public.chat_member_prefs to authenticated;

-- The chat list ----------------------------------------------------------------------------------

create or replace view public.chat_channel_summary with (security_invoker = true) as
select c.id as channel_id, c.org_id, c.kind, c.name, c.dm_key,
       case when c.kind = 'dm' then
         (select u::uuid from unnest(string_to_array(c.dm_key, ':')) u where u <> auth.uid()::text limit 1)
       end as other_user_id,
       last.created_at as last_message_at,
       case when last.deleted_at is null then left(last.body, 200) end as last_preview,
       last.sender_id as last_sender_id,
       coalesce(unread.n, 0) as unread,
       coalesce(p.notify_level, 'all') as notify_level,
       p.pinned_at,
       p.archived_at is not null as archived,
       p.hidden_before,
       c.photo_path, c.members_can_post,
       case when last.kind = 'media' and last.attachment_path is not null
            then case when last.attachment_is_video then 'video' else 'photo' end end as last_attachment_kind,
       last.kind as last_kind,
       last.attachment_is_video as last_is_video,
       coalesce(unread.mention_ids, '{}') as unread_mention_ids
from public.chat_channels c
join public.chat_members me on me.channel_id = c.id and me.user_id = auth.uid()
left join public.chat_member_prefs p on p.channel_id = c.id and p.user_id = auth.uid()
left join lateral (
  select m.* from public.chat_messages m
  where m.channel_id = c.id and (p.hidden_before is null or m.created_at > p.hidden_before)
  order by m.created_at desc limit 1) last on true
left join lateral (
  select count(*)::integer as n,
         array_agg(m.id order by m.created_at) filter (where auth.uid() = any (m.mentions)) as mention_ids
  from public.chat_messages m
  where m.channel_id = c.id and m.created_at > me.last_read_at and m.sender_id <> auth.uid()
    and m.deleted_at is null and (p.hidden_before is null or m.created_at > p.hidden_before)
    and not exists (select 1 from public.chat_message_hides h where h.message_id = m.id and h.user_id = auth.uid())
) unread on true
where c.archived_at is null
  and c.id in (select pobi_meta.chat_my_channels())
  and (c.kind <> 'dm' or p.hidden_before is null or last.created_at is not null);
grant select on public.chat_channel_summary to authenticated;

-- Procedures --------------------------------------------------------------------------------------

-- The caller's current organisation, or a refusal.
create or replace function pobi_meta.chat_org() returns uuid
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or public.org_role_of(org) is null then
    raise exception 'Sign in to an organisation first.' using errcode = '42501';
  end if;
  return org;
end $$;

-- The chat is the caller's, or a refusal that tells nothing about it.
create or replace function pobi_meta.chat_require_member(p_channel uuid) returns void
language plpgsql stable security definer set search_path = public as $$
begin
  if not pobi_meta.chat_is_member(p_channel) then
    raise exception 'That chat is not yours.' using errcode = '42501';
  end if;
end $$;

-- The organisation's general channel, made when first needed, with every active member in it.
create or replace function pobi_meta.chat_general_of(p_org uuid) returns uuid
language plpgsql volatile security definer set search_path = public as $$
declare
  gen uuid;
begin
  select id into gen from public.chat_channels where org_id = p_org and kind = 'general';
  if gen is null then
    insert into public.chat_channels (org_id, kind) values (p_org, 'general')
      on conflict do nothing returning id into gen;
    if gen is null then
      select id into gen from public.chat_channels where org_id = p_org and kind = 'general';
    end if;
  end if;
  insert into public.chat_members (channel_id, user_id, org_id, is_admin)
  select gen, o.user_id, p_org, o.role in ('admin', 'manager') from public.org_memberships o
  where o.org_id = p_org and o.active
  on conflict do nothing;
  return gen;
end $$;

revoke all on function pobi_meta.chat_general_of(uuid) from public;

-- A new member of an organisation is in its general channel.
create or replace function public.chat_join_general() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if new.active and exists (select 1 from public.chat_channels where org_id = new.org_id and kind = 'general') then
    insert into public.chat_members (channel_id, user_id, org_id, is_admin)
    select c.id, new.user_id, new.org_id, new.role in ('admin', 'manager') from public.chat_channels c
    where c.org_id = new.org_id and c.kind = 'general'
    on conflict do nothing;
  end if;
  return null;
end $$;
create trigger chat_join_general after insert or update of active on public.org_memberships
  for each row execute function public.chat_join_general();

-- The direct chat of the caller and another active member of the organisation, made once.
create or replace function public.open_dm(p_other uuid) returns uuid
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.chat_org();
  me uuid := auth.uid();
  key text;
  ch uuid;
begin
  if p_other is null or p_other = me or not exists (
       select 1 from public.org_memberships o where o.org_id = org and o.user_id = p_other and o.active) then
    raise exception 'That person is not a member of this organisation.' using errcode = '22023';
  end if;
  -- Workers write to the office, not to each other.
  if public.org_role_of(org) = 'worker' and exists (
       select 1 from public.org_memberships o where o.org_id = org and o.user_id = p_other and o.role = 'worker') then
    raise exception 'Workers do not open direct chats with each other.' using errcode = '42501';
  end if;
  key := least(me::text, p_other::text) || ':' || greatest(me::text, p_other::text);
  insert into public.chat_channels (org_id, kind, dm_key, created_by) values (org, 'dm', key, me)
    on conflict (org_id, dm_key) where dm_key is not null do nothing returning id into ch;
  if ch is null then
    select id into ch from public.chat_channels where org_id = org and dm_key = key;
  end if;
  insert into public.chat_members (channel_id, user_id, org_id) values (ch, me, org), (ch, p_other, org)
    on conflict do nothing;
  return ch;
end $$;

-- A group with the given id; the caller is its admin, the others must be active members. A repeated
-- call with the same id answers the group already made.
create or replace function public.create_channel_v1(p_id uuid, p_name text, p_members uuid[]) returns uuid
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.chat_org();
  me uuid := auth.uid();
  nm text := nullif(btrim(coalesce(p_name, '')), '');
begin
  if p_id is null then
    raise exception 'A group needs an id.' using errcode = '22023';
  end if;
  if exists (select 1 from public.chat_channels where id = p_id) then
    if exists (select 1 from public.chat_channels where id = p_id and org_id = org and created_by = me) then
      return p_id;
    end if;
    raise exception 'That id is taken.' using errcode = '23505';
  end if;
  if exists (select 1 from unnest(coalesce(p_members, '{}')) u(id)
             where not exists (select 1 from public.org_memberships o
                               where o.org_id = org and o.user_id = u.id and o.active)) then
    raise exception 'That person is not a member of this organisation.' using errcode = '22023';
  end if;
  insert into public.chat_channels (id, org_id, kind, name, created_by) values (p_id, org, 'custom', nm, me);
  insert into public.chat_members (channel_id, user_id, org_id, is_admin) values (p_id, me, org, true);
  insert into public.chat_members (channel_id, user_id, org_id)
  select distinct p_id, u.id, org from unnest(coalesce(p_members, '{}')) u(id) where u.id <> me
  on conflict do nothing;
  return p_id;
end $$;

-- Read marks: the caller's own, never backwards.
create or replace function public.mark_chat_read(p_channel uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  perform pobi_meta.chat_require_member(p_channel);
  update public.chat_members set last_read_at = greatest(last_read_at, now()),
         last_delivered_at = greatest(coalesce(last_delivered_at, now()), now())
  where channel_id = p_channel and user_id = auth.uid();
end $$;

-- Marks the chat unread from its last message of someone else; false when there is none.
create or replace function public.mark_chat_unread(p_channel uuid) returns boolean
language plpgsql volatile security definer set search_path = public as $$
declare
  last_at timestamptz;
begin
  perform pobi_meta.chat_require_member(p_channel);
  select max(created_at) into last_at from public.chat_messages
  where channel_id = p_channel and sender_id <> auth.uid() and deleted_at is null;
  if last_at is null then
    return false;
  end if;
  update public.chat_members set last_read_at = last_at - interval '1 microsecond'
  where channel_id = p_channel and user_id = auth.uid();
  return true;
end $$;

-- The caller's device has every message so far of all their chats.
create or replace function public.mark_chat_delivered() returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  perform pobi_meta.chat_org();
  update public.chat_members set last_delivered_at = now()
  where user_id = auth.uid() and channel_id in (select pobi_meta.chat_my_channels())
    and (last_delivered_at is null or last_delivered_at < now());
end $$;

-- Pins: hours 0 keeps the pin for good; the chat hears of it in a system line.
create or replace function public.pin_chat_message(p_message uuid, p_hours integer) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages;
begin
  select * into msg from public.chat_messages where id = p_message;
  if msg.id is null or not pobi_meta.chat_is_member(msg.channel_id) then
    raise exception 'That chat is not yours.' using errcode = '42501';
  end if;
  if not pobi_meta.chat_may_post(msg.channel_id) then
    raise exception 'Only admins can post here' using errcode = 'P0001';
  end if;
  if p_hours is null or p_hours < 0 or p_hours > 8760 then
    raise exception 'A pin lasts 0 to 8760 hours.' using errcode = '22023';
  end if;
  insert into public.chat_pins (channel_id, message_id, org_id, pinned_by, pinned_at, expires_at)
  values (msg.channel_id, msg.id, msg.org_id, auth.uid(), now(),
          case when p_hours = 0 then now() + interval '36525 days' else now() + make_interval(hours => p_hours) end)
  on conflict (channel_id, message_id) do update
    set pinned_by = excluded.pinned_by, pinned_at = excluded.pinned_at, expires_at = excluded.expires_at;
  insert into public.chat_messages (id, org_id, channel_id, sender_id, kind, payload, reply_to)
  values (gen_random_uuid(), msg.org_id, msg.channel_id, auth.uid(), 'text',
          jsonb_build_object('system', 'pinned'), msg.id);
end $$;

create or replace function public.unpin_chat_message(p_message uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages;
begin
  select * into msg from public.chat_messages where id = p_message;
  if msg.id is null or not pobi_meta.chat_is_member(msg.channel_id) then
    raise exception 'That chat is not yours.' using errcode = '42501';
  end if;
  if not pobi_meta.chat_may_post(msg.channel_id) then
    raise exception 'Only admins can post here' using errcode = 'P0001';
  end if;
  delete from public.chat_pins where channel_id = msg.channel_id and message_id = msg.id;
  if found then
    insert into public.chat_messages (id, org_id, channel_id, sender_id, kind, payload, reply_to)
    values (gen_random_uuid(), msg.org_id, msg.channel_id, auth.uid(), 'text',
            jsonb_build_object('system', 'unpinned'), msg.id);
  end if;
end $$;

-- A report of a message for the office; ten an hour at most.
create or replace function public.chat_report_v1(p_message uuid, p_reason text) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages;
begin
  select * into msg from public.chat_messages where id = p_message;
  if msg.id is null or not pobi_meta.chat_is_member(msg.channel_id) then
    raise exception 'That chat is not yours.' using errcode = '42501';
  end if;
  if (select count(*) from public.chat_reports
      where reporter_id = auth.uid() and created_at > now() - interval '1 hour') >= 10 then
    raise exception 'Too many reports for now.' using errcode = 'P0001', hint = 'pobi_too_many_reports';
  end if;
  insert into public.chat_reports (org_id, message_id, reporter_id, reason)
  values (msg.org_id, msg.id, auth.uid(), left(coalesce(p_reason, ''), 1000));
end $$;

-- A chat's photos and videos, newest first.
create or replace function public.chat_channel_media(p_channel uuid, p_before timestamptz, p_limit integer)
returns setof public.chat_messages
language plpgsql stable security definer set search_path = public as $$
begin
  perform pobi_meta.chat_require_member(p_channel);
  return query
    select m.* from public.chat_messages m
    where m.channel_id = p_channel and m.kind = 'media' and m.deleted_at is null and m.attachment_path is not null
      and (p_before is null or m.created_at < p_before)
      and not exists (select 1 from public.chat_message_hides h where h.message_id = m.id and h.user_id = auth.uid())
    order by m.created_at desc
    limit least(greatest(coalesce(p_limit, 13), 1), 200);
end $$;

create or replace function public.chat_channel_media_count(p_channel uuid) returns integer
language plpgsql stable security definer set search_path = public as $$
begin
  perform pobi_meta.chat_require_member(p_channel);
  return (select count(*) from public.chat_messages m
          where m.channel_id = p_channel and m.kind = 'media' and m.deleted_at is null
            and m.attachment_path is not null
            and not exists (select 1 from public.chat_message_hides h
                            where h.message_id = m.id and h.user_id = auth.uid()));
end $$;

revoke all on function public.open_dm(uuid), public.create_channel_v1(uuid, text, uuid[]),
  public.mark_chat_read(uuid), public.mark_chat_unread(uuid), public.mark_chat_delivered(),
  public.pin_chat_message(uuid, integer), public.unpin_chat_message(uuid), public.chat_report_v1(uuid, text),
  public.chat_channel_media(uuid, timestamptz, integer), public.chat_channel_media_count(uuid) from public;
grant execute on function public.open_dm(uuid), public.create_channel_v1(uuid, text, uuid[]),
  public.mark_chat_read(uuid), public.mark_chat_unread(uuid), public.mark_chat_delivered(),
  public.pin_chat_message(uuid, integer), public.unpin_chat_message(uuid), public.chat_report_v1(uuid, text),
  public.chat_channel_media(uuid, timestamptz, integer), public.chat_channel_media_count(uuid) to authenticated;

-- Every organisation has its general channel with its members.
select pobi_meta.chat_general_of(o.id) from public.organizations o;

-- A new organisation gets its general channel with its first member.
create or replace function public.chat_org_general() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  perform pobi_meta.chat_general_of(new.id);
  return null;
end $$;
create trigger chat_org_general after insert on public.organizations
  for each row execute function public.chat_org_general();

-- Realtime and storage --------------------------------------------------------------------------

-- "chat-<chat id>" with an optional "-<join counter>" is for the chat's members.
create or replace function pobi_meta.realtime_may_join(p_topic text) returns boolean
language plpgsql stable as $$
declare
  found text[];
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if auth.uid() is null then
    return false;
  end if;
  if p_topic ~ '^presence:[0-9a-fA-F-]{36}$' then
    return pobi_meta.realtime_in_org(substr(p_topic, 10)::uuid);
  end if;
  found := regexp_match(p_topic, '^chat-([0-9a-fA-F-]{36})(-[0-9]+)?$');
  if found is not null then
    return pobi_meta.chat_is_member(found[1]::uuid);
  end if;
  return false;
exception when invalid_text_representation then
  return false;
end $$;

-- Deleted chat rows are told to the chat's members, and a removed member hears of their removal.
create or replace function pobi_meta.realtime_sees_deleted(p_table text, p_old jsonb) returns boolean
language plpgsql stable as $$
declare
  uid text := auth.uid()::text;
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if uid is null then
    return false;
  end if;
  if p_table like 'chat\_%' then
    if p_old ->> 'user_id' = uid and p_table in ('chat_members', 'chat_member_prefs', 'chat_message_hides',
                                                  'chat_reactions', 'chat_poll_votes') then
      return true;
    end if;
    if p_table = 'chat_channels' then
      return coalesce(pobi_meta.chat_is_member((p_old ->> 'id')::uuid), false);
    end if;
    if p_table in ('chat_member_prefs', 'chat_message_hides', 'chat_reports') then
      return false;
    end if;
    return coalesce(pobi_meta.chat_is_member((p_old ->> 'channel_id')::uuid), false);
  end if;
  if p_table = 'profiles' and p_old ->> 'id' = uid then
    return true;
  end if;
  if p_old ? 'org_id' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'org_id')::uuid), false);
  end if;
  if p_table = 'organizations' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'id')::uuid), false);
  end if;
  if p_old ? 'user_id' then
    return p_old ->> 'user_id' = uid;
  end if;
  if p_old ? 'owner_id' then
    return p_old ->> 'owner_id' = uid or p_old ->> 'owner_id' = public.current_org_id()::text;
  end if;
  return false;
exception when invalid_text_representation then
  return false;
end $$;

-- Chat files lie in "<org>/<chat>/..." and are for the chat's members only.
create or replace function storage.org_media_object(p_bucket text, p_name text) returns boolean
language sql stable set search_path = public, storage as $$
  select coalesce(
    (storage.foldername(p_name))[1] = public.current_org_id()::text
    and case p_bucket
      when 'lost-found' then cardinality(storage.foldername(p_name)) = 1
      when 'task-attachments' then cardinality(storage.foldername(p_name)) = 2
        and public.task_org_of(case when (storage.foldername(p_name))[2] ~ '^[0-9a-fA-F-]{36}$'
                                    then (storage.foldername(p_name))[2]::uuid end) = public.current_org_id()
      when 'housekeeping-proofs' then cardinality(storage.foldername(p_name)) = 2
      when 'maintenance-photos' then cardinality(storage.foldername(p_name)) = 2
      when 'chat-attachments' then cardinality(storage.foldername(p_name)) = 2
        and (storage.foldername(p_name))[2] ~ '^[0-9a-fA-F-]{36}$'
        and pobi_meta.chat_is_member((storage.foldername(p_name))[2]::uuid)
      when 'guide' then cardinality(storage.foldername(p_name)) = 2
      else false
    end, false)
$$;

select pobi_meta.realtime_watch('public.chat_channels');
select pobi_meta.realtime_watch('public.chat_members');
select pobi_meta.realtime_watch('public.chat_messages');
select pobi_meta.realtime_watch('public.chat_reactions');
select pobi_meta.realtime_watch('public.chat_poll_votes');
select pobi_meta.realtime_watch('public.chat_message_hides');
select pobi_meta.realtime_watch('public.chat_member_prefs');
select pobi_meta.realtime_watch('public.chat_pins');
