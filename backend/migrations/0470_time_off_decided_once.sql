-- A time-off or can't-work entry is decided once, and not by just anybody: never by its own member,
-- and a manager's or an admin's only by an admin. The office may still change a decided entry's days
-- and note; only its status stays.
create or replace function pobi_meta.member_in_office(p_org uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.org_memberships m
                 where m.org_id = p_org and m.user_id = p_user and m.role in ('admin', 'manager'))
$$;
revoke all on function pobi_meta.member_in_office(uuid, uuid) from public;
grant execute on function pobi_meta.member_in_office(uuid, uuid) to authenticated;

create or replace function public.guard_unavailability_decision() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') or new.status is not distinct from old.status then
    return new;
  end if;
  if old.status <> 'requested' then
    raise exception 'That request was already decided.' using errcode = 'SW001';
  end if;
  if old.worker_id = auth.uid() then
    raise exception 'Somebody else decides your own time off.' using errcode = '42501';
  end if;
  if pobi_meta.member_in_office(old.org_id, old.worker_id) and not coalesce(public.is_org_admin(old.org_id), false) then
    raise exception 'An admin decides a manager''s time off.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger c_guard_unavailability_decision before update on public.worker_unavailability
  for each row execute function public.guard_unavailability_decision();
