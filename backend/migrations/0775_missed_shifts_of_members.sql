-- A published shift of a member who has since left is not marked missed: the check on planned
-- shifts refuses any change to a row naming a former member, so one such row failed the whole
-- round, and no organisation's missed starts were marked until it fell out of the punch window.
create or replace function pobi_meta.mark_missed_shifts(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  n integer;
begin
  update public.planned_shifts p set missed_at = p_now
   where p.missed_at is null and p.worker_id is not null and p.published_at is not null
     and p.starts_at + interval '15 minutes' < p_now and p.starts_at > p_now - pobi_meta.punch_window()
     and exists (select 1 from public.org_memberships m
                 where m.org_id = p.org_id and m.user_id = p.worker_id and m.active)
     and not pobi_meta.plan_clocked_in(p);
  get diagnostics n = row_count;
  return n;
end $$;
