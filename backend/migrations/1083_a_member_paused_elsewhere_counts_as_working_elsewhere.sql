-- A member counts as belonging to another organisation while it has her, working or paused: the office
-- where her profile sits is then offered her removal from the organisation, not her removal for good,
-- which the account function refuses for someone another office may bring back.

create or replace function pobi_meta.count_other_orgs(p_user uuid) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  update public.profiles p
  set other_orgs = (select count(*) from public.org_memberships m
                    where m.user_id = p.id and (m.active or m.ended_at is null) and m.org_id <> p.org_id)
  where p.id = p_user
$$;
revoke all on function pobi_meta.count_other_orgs(uuid) from public;

drop trigger if exists org_memberships_counted on public.org_memberships;
create trigger org_memberships_counted after insert or update of active, ended_at, org_id, user_id or delete
  on public.org_memberships for each row execute function pobi_meta.memberships_counted();

update public.profiles p
set other_orgs = (select count(*) from public.org_memberships m
                  where m.user_id = p.id and (m.active or m.ended_at is null) and m.org_id <> p.org_id);
