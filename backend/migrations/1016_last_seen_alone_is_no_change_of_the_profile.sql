-- A member's calls now move her last-seen stamp about once a minute while she works. That is
-- bookkeeping, not a change of her profile: a write that moves the stamp alone leaves the row's
-- "updated_at" as it was. Runs after the profile guards, which set it on every write.
create or replace function pobi_meta.last_seen_alone_keeps_updated_at() returns trigger
language plpgsql as $$
begin
  if (to_jsonb(new) - 'last_seen_at' - 'updated_at') = (to_jsonb(old) - 'last_seen_at' - 'updated_at') then
    new.updated_at := old.updated_at;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.last_seen_alone_keeps_updated_at() from public;

drop trigger if exists z_last_seen_alone on public.profiles;
create trigger z_last_seen_alone before update of last_seen_at on public.profiles
  for each row execute function pobi_meta.last_seen_alone_keeps_updated_at();
