-- The linen plan runs with the caller's rights and asks for the organisation's zone, so callers
-- need to run that helper too (functions are not executable by everyone by default).
grant execute on function public.hk_org_zone(uuid) to authenticated, service_role;
