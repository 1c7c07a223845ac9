-- A member who closes her own account leaves no planned shift of hers still to come on any week
-- board: nobody can sign in to work it. What she worked, the plans already begun or past, her hours
-- and her pay stay with her employers. The gateway calls this in the transaction that closes her
-- account, after her memberships went inactive, so none of these deletions tells her anything.
create or replace function pobi_meta.forget_coming_plans(p_user uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if p_user is null then
    raise exception 'A member is needed.' using errcode = '22023';
  end if;
  delete from public.planned_shifts where worker_id = p_user and starts_at > now();
end $$;
revoke all on function pobi_meta.forget_coming_plans(uuid) from public;
grant execute on function pobi_meta.forget_coming_plans(uuid) to service_role;
