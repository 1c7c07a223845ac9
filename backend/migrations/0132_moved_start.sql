-- A housekeeper who moves the start of a place already under way is held to the clock at the new
-- start, as when the place starts: otherwise a running place could be dated back to a time they were
-- not at work. The progress rules (which run first, by name) have already held the time to the
-- device window and stamped the caller.
create or replace function public.hk_moved_start() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') or old.progress = 'not_started' or new.progress = 'not_started'
     or new.started_at is not distinct from old.started_at or public.hk_manager() then
    return new;
  end if;
  if not pobi_meta.hk_on_clock(new.org_id, auth.uid(), new.started_at) then
    raise exception 'You were not clocked in at that moment. Clock in first.' using errcode = 'HK002';
  end if;
  return new;
end $$;
create trigger hk_progress_rules_moved_start before update on public.assignment_flats
  for each row execute function public.hk_moved_start();
