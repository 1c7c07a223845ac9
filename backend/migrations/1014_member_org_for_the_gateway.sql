-- A member's current organisation, for the gateway to count her calls' database connections against
-- (one organisation's members together never take every connection). Asked as the gateway's own login
-- role, before a call takes the member's role, so it reads the profile itself.
create or replace function pobi_meta.member_org(p_member uuid) returns uuid
language sql stable security definer set search_path = public as $$
  select org_id from public.profiles where id = p_member and active and removed_at is null
$$;

revoke all on function pobi_meta.member_org(uuid) from public;
grant execute on function pobi_meta.member_org(uuid) to authenticator;
