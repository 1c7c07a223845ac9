-- Share keys: a phone's share panel sends into chats by itself with a key the backend mints for
-- that device and member. The key goes to the device once and is never kept here: only its SHA-256
-- is, which is all a check of a presented key needs. One key per member and device; minting again
-- replaces it, and revoking (at sign-out) removes it. Nobody reads the table over the API.

create table if not exists public.share_keys (
  user_id uuid not null references auth.users (id) on delete cascade,
  device text not null,
  key_hash text not null,
  created_at timestamptz not null default now(),
  primary key (user_id, device)
);
alter table public.share_keys enable row level security;
revoke all on table public.share_keys from anon, authenticated;

-- The device's share id as the app gives it: a plain token, so nothing odd ends up in the table.
create or replace function pobi_meta.share_device_ok(p_device text) returns boolean
language sql immutable set search_path = public, pg_temp as $$
  select coalesce(p_device ~ '^[A-Za-z0-9._-]{1,128}$', false)
$$;
revoke all on function pobi_meta.share_device_ok(text) from public;

create or replace function public.mint_share_key_v1(p_device text) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  made text := encode(gen_random_bytes(32), 'hex');
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if not pobi_meta.share_device_ok(p_device) then
    raise exception 'That is not a device id.' using errcode = '22023';
  end if;
  insert into public.share_keys (user_id, device, key_hash)
  values (me, p_device, encode(digest(made, 'sha256'), 'hex'))
  on conflict (user_id, device) do update set key_hash = excluded.key_hash, created_at = now();
  return made;
end $$;
revoke all on function public.mint_share_key_v1(text) from public;
grant execute on function public.mint_share_key_v1(text) to authenticated;

create or replace function public.revoke_share_key_v1(p_device text) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  delete from public.share_keys where user_id = me and device = p_device;
end $$;
revoke all on function public.revoke_share_key_v1(text) from public;
grant execute on function public.revoke_share_key_v1(text) to authenticated;
