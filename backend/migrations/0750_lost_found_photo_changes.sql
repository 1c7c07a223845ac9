-- A found item's photo goes with its row: the office replaces, moves and removes any, a worker only
-- the photos of the waiting items they logged. A photo that no item names yet (uploaded, the row not
-- written) is its uploader's. Every member of the organisation still reads them and adds new ones.

-- Definer rights: storage rules run per object and must not go through the items' own policies.
create or replace function storage.may_change_lost_found_photo(p_name text, p_owner uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select case
    when (storage.foldername(p_name))[1] is distinct from public.current_org_id()::text then false
    when coalesce(public.hk_manager(), false) then true
    when exists (select 1 from public.lost_found_items i
                 where i.org_id = public.current_org_id() and (i.photo_path = p_name or i.photo_thumb_path = p_name))
      then not exists (select 1 from public.lost_found_items i
                       where i.org_id = public.current_org_id()
                         and (i.photo_path = p_name or i.photo_thumb_path = p_name)
                         and (i.created_by is distinct from auth.uid() or i.collected_at is not null))
    else p_owner is not distinct from auth.uid()
  end
$$;
revoke all on function storage.may_change_lost_found_photo(text, uuid) from public;
grant execute on function storage.may_change_lost_found_photo(text, uuid) to authenticated;

-- Restrictive beside the organisation's media rule. An update's new row is held to the same rule; its
-- owner is always the caller (the owner trigger), so there it only keeps a move off another's photo.
drop policy if exists lost_found_photo_change on storage.objects;
create policy lost_found_photo_change on storage.objects as restrictive for update to authenticated
  using (case when bucket_id = 'lost-found' then storage.may_change_lost_found_photo(name, owner) else true end);
drop policy if exists lost_found_photo_remove on storage.objects;
create policy lost_found_photo_remove on storage.objects as restrictive for delete to authenticated
  using (case when bucket_id = 'lost-found' then storage.may_change_lost_found_photo(name, owner) else true end);
