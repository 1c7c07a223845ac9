-- Several gateways over this one database. What a gateway used to keep in its own memory and has to
-- hold whichever gateway a request reaches lives here: the gateways that are up, the presence their
-- members track, larger relayed messages, and the counters of the sign-in limits.

-- Each running gateway, under an id it gets at start; it stamps seen_at every few seconds. One that
-- stops stamping (killed, frozen, cut off) is removed by the others, and its presence with it.
create table if not exists pobi_meta.gateways (
  id uuid primary key default gen_random_uuid(),
  started_at timestamptz not null default now(),
  seen_at timestamptz not null default now()
);

-- Presence tracked on a gateway: one row per connection and topic. A member who joins a topic on
-- any gateway reads the state of the others from here.
create table if not exists pobi_meta.realtime_presence (
  gateway_id uuid not null references pobi_meta.gateways (id) on delete cascade,
  entry_ref text not null,
  topic text not null,
  presence_key text not null,
  meta jsonb not null,
  primary key (gateway_id, entry_ref, topic)
);
create index if not exists realtime_presence_topic on pobi_meta.realtime_presence (topic);

-- A relayed message too long for a notification (8000 bytes) waits here; the notification names
-- its row. Rows older than a minute are swept.
create table if not exists pobi_meta.realtime_relay (
  id bigint generated always as identity primary key,
  body text not null,
  made_at timestamptz not null default now()
);

grant select, insert, update, delete on pobi_meta.gateways, pobi_meta.realtime_presence, pobi_meta.realtime_relay
  to authenticator;

-- Counters of the sign-in limits, per key, over fixed windows of the gateway's clock (seconds since
-- the epoch, so a test's clock counts the same way).
create table if not exists auth.rate_limits (
  key text primary key,
  window_start bigint not null,
  window_seconds bigint not null,
  count int not null
);
grant select, insert, update, delete on auth.rate_limits to authenticator;

-- An ended session (sign-out, a changed password, a deleted account) is told to every gateway, which
-- then asks again about the sessions it holds as open.
create or replace function auth.announce_sessions_ended() returns trigger
language plpgsql as $$
begin
  perform pg_notify('pobi_sessions', tg_table_name);
  return null;
end $$;

drop trigger if exists sessions_ended on auth.sessions;
create trigger sessions_ended after delete on auth.sessions
  for each statement execute function auth.announce_sessions_ended();
drop trigger if exists accounts_ended on auth.users;
create trigger accounts_ended after update of deleted_at, banned_until or delete on auth.users
  for each statement execute function auth.announce_sessions_ended();
