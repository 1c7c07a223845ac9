-- A chat's files are read and added by its members; one is replaced, moved or removed only by the
-- member who uploaded it, so nobody swaps the photo behind another member's message.

drop policy if exists chat_file_change on storage.objects;
create policy chat_file_change on storage.objects as restrictive for update to authenticated
  using (case when bucket_id = 'chat-attachments' then owner is not distinct from auth.uid() else true end);
drop policy if exists chat_file_remove on storage.objects;
create policy chat_file_remove on storage.objects as restrictive for delete to authenticated
  using (case when bucket_id = 'chat-attachments' then owner is not distinct from auth.uid() else true end);
