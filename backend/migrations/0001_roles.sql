-- The API roles, the gateway's login role and the helpers that policies read the caller from.

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then
    -- The gateway logs in as this role and switches to the caller's role per request.
    create role authenticator login noinherit;
  end if;
end $$;

grant anon, authenticated, service_role to authenticator;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role;
-- The authentication service runs as the gateway's own role, without switching.
grant usage, create on schema auth to authenticator;
alter default privileges in schema auth grant all on tables to authenticator;
alter default privileges in schema auth grant all on sequences to authenticator;

create or replace function auth.jwt() returns jsonb
language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create or replace function auth.uid() returns uuid
language sql stable as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                         auth.jwt() ->> 'sub'), '')::uuid
$$;

create or replace function auth.role() returns text
language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim.role', true), ''), auth.jwt() ->> 'role')
$$;

grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, service_role;

-- The exposed schema: what the API roles may touch is granted table by table; row-level security
-- decides the rows.
revoke create on schema public from public;
grant usage on schema public to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to service_role;
alter default privileges in schema public grant all on sequences to service_role;
alter default privileges in schema public grant execute on functions to service_role;
alter default privileges in schema public grant usage, select on sequences to authenticated;

-- Bookkeeping of the gateway: applied migrations and per-column read guards.
create schema if not exists pobi_meta;
grant usage on schema pobi_meta to authenticator;
create table if not exists pobi_meta.schema_migrations (
  version text primary key,
  applied_at timestamptz not null default now()
);
-- A guarded column reads as null unless guard_function(key_column) is true for the caller; the
-- gateway applies it wherever the column is selected, filtered or ordered on.
create table if not exists pobi_meta.column_guards (
  table_name text not null,
  column_name text not null,
  guard_function text not null,
  key_column text not null,
  primary key (table_name, column_name)
);
grant select on pobi_meta.column_guards to authenticator;

-- Forces a column that names the acting member to the caller (argument: the column name).
-- Writes made by the service role or inside the backend's own functions keep their value.
create or replace function public.force_acting_member() returns trigger
language plpgsql as $$
begin
  if current_user in ('anon', 'authenticated') then
    new := jsonb_populate_record(new, jsonb_build_object(tg_argv[0], auth.uid()));
  end if;
  return new;
end $$;
