-- A share key is only as good as its member: only one who works here (an active profile with an
-- active membership of its organisation, on an account still open) mints one, and a member paused,
-- removed or whose account is deleted keeps none. Deleting an account keeps its auth user for what
-- points at it, so no cascade would take the keys.

create or replace function pobi_meta.share_keys_allowed(p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.profiles p
                 join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.id and m.active
                 join auth.users u on u.id = p.id and u.deleted_at is null
                 where p.id = p_user and p.active and p.removed_at is null)
$$;
revoke all on function pobi_meta.share_keys_allowed(uuid) from public;

create or replace function public.mint_share_key_v1(p_device text) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  made text := encode(gen_random_bytes(32), 'hex');
begin
  if me is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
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

-- Asked when the transaction ends, not at each step: removing a member from one organisation moves
-- her profile on to her other one afterwards, and she keeps her keys there.
create or replace function pobi_meta.share_keys_follow_member() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  who uuid;
begin
  if tg_table_name = 'org_memberships' then
    who := case when tg_op = 'DELETE' then old.user_id else new.user_id end;
  else
    who := case when tg_op = 'DELETE' then old.id else new.id end;
  end if;
  if not pobi_meta.share_keys_allowed(who) then
    delete from public.share_keys where user_id = who;
  end if;
  return null;
end $$;
revoke all on function pobi_meta.share_keys_follow_member() from public;

drop trigger if exists share_keys_follow_profile on public.profiles;
create constraint trigger share_keys_follow_profile after update of active, removed_at, org_id on public.profiles
  deferrable initially deferred for each row
  when ((old.active, old.removed_at, old.org_id) is distinct from (new.active, new.removed_at, new.org_id))
  execute function pobi_meta.share_keys_follow_member();
drop trigger if exists share_keys_follow_profile_deleted on public.profiles;
create constraint trigger share_keys_follow_profile_deleted after delete on public.profiles
  deferrable initially deferred for each row execute function pobi_meta.share_keys_follow_member();
drop trigger if exists share_keys_follow_membership on public.org_memberships;
create constraint trigger share_keys_follow_membership after update of active on public.org_memberships
  deferrable initially deferred for each row when (old.active and not new.active)
  execute function pobi_meta.share_keys_follow_member();
drop trigger if exists share_keys_follow_membership_deleted on public.org_memberships;
create constraint trigger share_keys_follow_membership_deleted after delete on public.org_memberships
  deferrable initially deferred for each row execute function pobi_meta.share_keys_follow_member();
drop trigger if exists share_keys_follow_account on auth.users;
create constraint trigger share_keys_follow_account after update of deleted_at on auth.users
  deferrable initially deferred for each row when (old.deleted_at is null and new.deleted_at is not null)
  execute function pobi_meta.share_keys_follow_member();

-- Keys already held by members who could no longer mint them.
delete from public.share_keys k where not pobi_meta.share_keys_allowed(k.user_id);
