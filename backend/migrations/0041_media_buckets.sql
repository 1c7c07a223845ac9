-- The storage buckets of the features' photos, videos and files. Every object lies under the folder
-- of its organisation: "<org>/<assignment flat>/..." for housekeeping proofs, "<org>/<task>/..." for
-- task files, "<org>/<job>/..." for maintenance photos, "<org>/<chat>/..." for chat files,
-- "<org>/..." for lost-and-found photos and "<org>/<flat or 'org'>/..." for guide files. Members
-- read and write only objects of their current organisation, in folders of that shape.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types) values
  ('housekeeping-proofs', 'housekeeping-proofs', false, 52428800, array['image/*', 'video/*']),
  ('task-attachments', 'task-attachments', false, 52428800, null),
  ('maintenance-photos', 'maintenance-photos', false, 52428800, array['image/*', 'video/*']),
  ('chat-attachments', 'chat-attachments', false, 52428800, null),
  ('lost-found', 'lost-found', false, 52428800, array['image/*']),
  ('guide', 'guide', false, 52428800, null)
on conflict (id) do nothing;

-- Whether an object name has the shape of its bucket's folders and lies in the caller's current
-- organisation. A task file also needs a task of that organisation for its folder.
create or replace function storage.org_media_object(p_bucket text, p_name text) returns boolean
language sql stable set search_path = public, storage as $$
  select coalesce(
    (storage.foldername(p_name))[1] = public.current_org_id()::text
    and case p_bucket
      when 'lost-found' then cardinality(storage.foldername(p_name)) = 1
      when 'task-attachments' then cardinality(storage.foldername(p_name)) = 2
        and public.task_org_of(case when (storage.foldername(p_name))[2] ~ '^[0-9a-fA-F-]{36}$'
                                    then (storage.foldername(p_name))[2]::uuid end) = public.current_org_id()
      when 'housekeeping-proofs' then cardinality(storage.foldername(p_name)) = 2
      when 'maintenance-photos' then cardinality(storage.foldername(p_name)) = 2
      when 'chat-attachments' then cardinality(storage.foldername(p_name)) = 2
      when 'guide' then cardinality(storage.foldername(p_name)) = 2
      else false
    end, false)
$$;
grant execute on function storage.org_media_object(text, text) to authenticated;

-- One rule for reading, adding, replacing and removing.
drop policy if exists org_media on storage.objects;
create policy org_media on storage.objects for all to authenticated
  using (bucket_id in ('housekeeping-proofs', 'task-attachments', 'maintenance-photos', 'chat-attachments',
                       'lost-found', 'guide')
         and storage.org_media_object(bucket_id, name))
  with check (bucket_id in ('housekeeping-proofs', 'task-attachments', 'maintenance-photos', 'chat-attachments',
                            'lost-found', 'guide')
              and storage.org_media_object(bucket_id, name));
