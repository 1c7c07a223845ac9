-- Legal acceptances per organisation, release links, and limits on the procedures that tell whether
-- an account or a username exists.

-- Acceptances: a member reads only rows of their current organisation, their own or, for admins and
-- managers, everyone's there. An acceptance in one organisation never shows in another.
drop policy if exists policy_acceptances_read on public.policy_acceptances;
create policy policy_acceptances_read on public.policy_acceptances for select to authenticated
  using (org_id = public.current_org_id()
         and (user_id = auth.uid() or public.has_admin_access(org_id)));

-- The organisation's paperwork is accepted by its admins and managers only; every member may
-- acknowledge the tracking notice.
drop policy if exists policy_acceptances_insert on public.policy_acceptances;
create policy policy_acceptances_insert on public.policy_acceptances for insert to authenticated
  with check (user_id = auth.uid()
              and public.org_role_of(org_id) is not null
              and (doc = 'tracking_notice' or public.has_admin_access(org_id)));

-- An acceptance is a record: it is written once and never edited.
revoke update, delete on public.policy_acceptances from authenticated;

-- A missing organisation is the member's current one.
create or replace function public.default_acceptance_org() returns trigger
language plpgsql as $$
begin
  new.org_id := coalesce(new.org_id, public.current_org_id());
  return new;
end $$;
drop trigger if exists policy_acceptances_org on public.policy_acceptances;
create trigger policy_acceptances_org before insert on public.policy_acceptances
  for each row execute function public.default_acceptance_org();

-- The update wall opens these links: secure ones only.
alter table public.app_release_config
  add constraint app_release_config_store_https check (store_url = '' or store_url ~* '^https://'),
  add constraint app_release_config_apk_https check (apk_url is null or apk_url ~* '^https://');

-- Lookups counted per caller and looked-up address in fixed windows. The caller is the member, or
-- for a signed-out caller the address the request came from.
create table if not exists pobi_meta.lookup_attempts (
  what text not null,
  caller text not null,
  address text not null,          -- '*' counts every address of the caller
  window_start timestamptz not null,
  attempts integer not null default 0,
  primary key (what, caller, address, window_start)
);
alter table pobi_meta.lookup_attempts enable row level security;
revoke all on pobi_meta.lookup_attempts from public;

create or replace function pobi_meta.lookup_caller() returns text
language plpgsql stable set search_path = pg_catalog, pg_temp as $$
declare
  forwarded text;
begin
  if auth.uid() is not null then
    return 'member:' || auth.uid()::text;
  end if;
  begin
    forwarded := nullif(btrim(split_part(
      coalesce(current_setting('request.headers', true), '{}')::json ->> 'x-forwarded-for', ',', 1)), '');
  exception when others then
    forwarded := null;
  end;
  return 'peer:' || coalesce(forwarded, 'unknown');
end $$;

-- Counts one lookup; false once the caller went past either limit in the current window.
create or replace function pobi_meta.take_lookup(p_what text, p_address text, p_per_address integer,
                                                 p_per_caller integer, p_window_seconds integer)
returns boolean
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
declare
  who text := pobi_meta.lookup_caller();
  addr text := lower(btrim(coalesce(p_address, '')));
  win timestamptz := to_timestamp(floor(extract(epoch from now()) / p_window_seconds) * p_window_seconds);
  on_address integer;
  on_caller integer;
begin
  -- Earlier windows of this caller are spent.
  delete from pobi_meta.lookup_attempts
   where what = p_what and caller = who and window_start < win;
  insert into pobi_meta.lookup_attempts as a (what, caller, address, window_start, attempts)
  values (p_what, who, addr, win, 1)
  on conflict (what, caller, address, window_start) do update set attempts = a.attempts + 1
  returning attempts into on_address;
  insert into pobi_meta.lookup_attempts as a (what, caller, address, window_start, attempts)
  values (p_what, who, '*', win, 1)
  on conflict (what, caller, address, window_start) do update set attempts = a.attempts + 1
  returning attempts into on_caller;
  return on_address <= p_per_address and on_caller <= p_per_caller;
end $$;
revoke all on function pobi_meta.take_lookup(text, text, integer, integer, integer) from public;
revoke all on function pobi_meta.lookup_caller() from public;

-- For procedures that look an account up: refuses with HTTP 429 past the limits.
create or replace function pobi_meta.require_lookup(p_what text, p_address text, p_per_address integer,
                                                    p_per_caller integer, p_window_seconds integer)
returns void
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
begin
  if not pobi_meta.take_lookup(p_what, p_address, p_per_address, p_per_caller, p_window_seconds) then
    raise exception using errcode = 'PT429', message = 'over_request_rate_limit',
      hint = 'Too many lookups; wait a few minutes and try again.';
  end if;
end $$;
revoke all on function pobi_meta.require_lookup(text, text, integer, integer, integer) from public;

-- Whether a username could be claimed now. It answers for anyone's username, so it is limited:
-- 20 questions per username and 120 in all per caller every 10 minutes. Volatile now that it counts.
drop function if exists public.username_available(text);
create function public.username_available(p_username text) returns boolean
language plpgsql volatile security definer set search_path = public as $$
declare
  u text := lower(btrim(coalesce(p_username, '')));
begin
  perform pobi_meta.require_lookup('username_available', u, 20, 120, 600);
  return u ~ '^[a-z0-9._-]{3,32}$'
     and not exists (select 1 from public.profiles p where p.username = u)
     and not exists (select 1 from auth.users a where lower(a.email) = u || '@' || public.username_domain());
end $$;
revoke all on function public.username_available(text) from public;
grant execute on function public.username_available(text) to anon, authenticated;
