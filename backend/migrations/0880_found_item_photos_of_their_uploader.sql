-- A found item names only a photo its writer uploaded. Any member lists the folder, and a photo that
-- an item names becomes the item's writer's to replace and remove: naming a colleague's upload (kept
-- for a retry before its row was written) would hand it over. The office names any, as it changes any.
-- Only a path that changes is asked about, so an item whose photo the office replaced still saves.

create or replace function pobi_meta.lost_found_photo_uploader() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  path text;
begin
  if auth.uid() is null or coalesce(public.hk_manager(), false) then
    return new;
  end if;
  foreach path in array array[new.photo_path, new.photo_thumb_path] loop
    continue when path is null;
    continue when tg_op = 'UPDATE' and (path = old.photo_path or path = old.photo_thumb_path);
    if not exists (select 1 from storage.objects o
                   where o.bucket_id = 'lost-found' and o.name = path and o.owner = auth.uid()) then
      raise exception 'A found item can only show a photo you uploaded.' using errcode = '42501';
    end if;
  end loop;
  return new;
end $$;
revoke all on function pobi_meta.lost_found_photo_uploader() from public;

drop trigger if exists lost_found_photo_uploader on public.lost_found_items;
create trigger lost_found_photo_uploader before insert or update of photo_path, photo_thumb_path
  on public.lost_found_items for each row execute function pobi_meta.lost_found_photo_uploader();
