-- Proof photos belong to the place they were taken for. In the "housekeeping-proofs" bucket a
-- housekeeper reads, signs, lists, replaces, moves and removes only the objects of the places of
-- their own rounds; managers and admins every object of their organisation's folder (also of a
-- place that has gone since, so they can clear what it left). The organisation's media rule still
-- decides the folder's shape; this one narrows it.

-- Whether the caller may touch a proof object: a manager, or the housekeeper of the place its
-- second folder names, in their current organisation. Definer rights: storage rules run per object
-- and must not go through the rounds' own policies. A folder that is not an id names no place.
create or replace function storage.may_touch_proof(p_name text) returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  place text := (storage.foldername(p_name))[2];
begin
  if public.hk_manager() then
    return true;
  end if;
  if place is null or place !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return false;
  end if;
  return exists (
    select 1 from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.id = place::uuid and af.org_id = public.current_org_id() and da.housekeeper_id = auth.uid());
end $$;
revoke all on function storage.may_touch_proof(text) from public;
grant execute on function storage.may_touch_proof(text) to authenticated;

-- Restrictive: it holds beside every rule that lets a member at an object, for reading and writing
-- alike (a move is checked at both ends). Other buckets are not asked.
drop policy if exists proofs_of_own_places on storage.objects;
create policy proofs_of_own_places on storage.objects as restrictive for all to authenticated
  using (case when bucket_id = 'housekeeping-proofs' then storage.may_touch_proof(name) else true end)
  with check (case when bucket_id = 'housekeeping-proofs' then storage.may_touch_proof(name) else true end);
