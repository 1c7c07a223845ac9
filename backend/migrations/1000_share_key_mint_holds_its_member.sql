-- A mint checked its member in one statement and wrote the key in the next: a pause committed in
-- between took her keys before this one was there to take, and the new key outlived the pause. The
-- mint now holds her account, memberships and profile while it checks and writes, so a pause waits
-- for it (and its own check then takes the key), or one under way makes the mint wait and refuse.
-- The rows are held in the order a pause or a removal changes them (the account, then the
-- memberships, then the profile), so the two never wait on each other.
create or replace function public.mint_share_key_v1(p_device text) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  made text := encode(gen_random_bytes(32), 'hex');
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  perform 1 from auth.users where id = me for share;
  perform 1 from public.org_memberships where user_id = me order by org_id for share;
  perform 1 from public.profiles where id = me for share;
  if not pobi_meta.share_keys_allowed(me) then
    raise exception 'Only an active member can share into chats.' using errcode = '42501';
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
