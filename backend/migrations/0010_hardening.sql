-- Pay is refused to non-admins for any write that names it, and no function is callable by everyone.

-- The column guard hides pay from managers, but an update with an unchanged value passed the row
-- guard (it compares old and new), so a manager could learn a rate by guessing it. This trigger fires
-- whenever a pay column is named in the update, whatever the value.
create or replace function public.guard_pay_write() returns trigger
language plpgsql as $$
begin
  if current_user in ('anon', 'authenticated') and not public.is_org_admin(old.org_id) then
    raise exception 'Only an admin can change pay.' using errcode = '42501';
  end if;
  return new;
end $$;

drop trigger if exists profiles_pay_guard on public.profiles;
create trigger profiles_pay_guard
  before update of hourly_rate, pay_basis, pay_cycle_type, pay_cycle_n, pay_cycle_anchor, day_rate,
    day_standard_minutes, under_policy, under_rate, over_policy, over_rate, net_over_under, salary
  on public.profiles
  for each row execute function public.guard_pay_write();

-- Functions are callable by everyone unless revoked: take that away for what is made from now on, and
-- from everything made so far, then grant each function to the roles that call it. Trigger functions
-- need no grant to run.
alter default privileges revoke execute on functions from public;

do $$
declare
  f regprocedure;
begin
  for f in
    select p.oid::regprocedure
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace
    where n.nspname in ('public', 'storage', 'auth', 'pobi_meta')
  loop
    execute format('revoke execute on routine %s from public', f);
  end loop;
end $$;

-- Policies and guarded columns, read as the API roles.
grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, service_role;
grant execute on function public.current_org_id(), public.org_role_of(uuid), public.is_org_admin(uuid),
  public.has_admin_access(uuid), public.can_see_pay_of(uuid) to anon, authenticated, service_role;
grant execute on function public.shares_another_org_with(uuid, uuid) to authenticated, service_role;
grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text),
  storage.shares_org_with(text) to anon, authenticated, service_role;
-- Called over the API.
grant execute on function public.username_available(text), public.username_domain()
  to anon, authenticated, service_role;

-- The gateway's own login role: realtime joins and deliveries ask the membership rules without
-- switching role, the username claim reads the sign-in domain, and old bcrypt passwords are checked
-- with crypt().
grant execute on function auth.jwt(), auth.uid(), auth.role(), public.current_org_id(), public.org_role_of(uuid),
  public.username_domain(), public.crypt(text, text) to authenticator;
grant execute on function pobi_meta.realtime_in_org(uuid), pobi_meta.realtime_sees_deleted(text, jsonb),
  pobi_meta.realtime_may_join(text) to authenticator;
