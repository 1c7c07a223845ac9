-- When a member was last seen, which app she last opened and how many other organisations she works
-- in are the backend's own bookkeeping: the gateway's stamp, record_app_open_v2 and the membership
-- triggers write them. The office reads them to see who works, so a member's write of her own
-- profile, or her admin's or manager's, may not set them. Those paths run as the service or inside
-- definer functions, which this guard lets through, as the other profile guards do.
create or replace function pobi_meta.guard_profile_bookkeeping() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if (new.last_seen_at, new.app_opened_at, new.session_count, new.app_build, new.app_patch, new.app_platform,
      new.other_orgs)
     is distinct from
     (old.last_seen_at, old.app_opened_at, old.session_count, old.app_build, old.app_patch, old.app_platform,
      old.other_orgs) then
    raise exception 'A member''s last seen, app and organisation count are kept by the backend alone.'
      using errcode = '42501';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.guard_profile_bookkeeping() from public;

drop trigger if exists profiles_bookkeeping_guard on public.profiles;
create trigger profiles_bookkeeping_guard
  before update of last_seen_at, app_opened_at, session_count, app_build, app_patch, app_platform, other_orgs
  on public.profiles
  for each row execute function pobi_meta.guard_profile_bookkeeping();
