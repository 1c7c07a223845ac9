-- Task files and maintenance photos follow the row their folder names, not only the organisation.
-- In "task-attachments" an object of "<org>/<task>/..." is read and written by whoever may see and
-- change that task (its assignees, watchers and creator, and the office); in "maintenance-photos"
-- an object of "<org>/<job>/..." by the job's handyman and the office. A folder that names no task
-- or job of the caller's current organisation takes nothing, so no file lands beside nothing. The
-- organisation's media rule still decides the folder's shape; these narrow it.

-- Whether the caller may touch a task file. Definer rights: storage rules run per object and must
-- not go through the tasks' own policies. Whoever sees a task may also change it.
create or replace function storage.may_touch_task_file(p_name text) returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  task text := (storage.foldername(p_name))[2];
begin
  if task is null or task !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return false;
  end if;
  return (storage.foldername(p_name))[1] = public.current_org_id()::text and public.can_see_task(task::uuid);
end $$;
revoke all on function storage.may_touch_task_file(text) from public;
grant execute on function storage.may_touch_task_file(text) to authenticated;

-- Whether the caller may touch a maintenance photo: the office, or the handyman of the job its
-- second folder names, in their current organisation.
create or replace function storage.may_touch_job_photo(p_name text) returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  job text := (storage.foldername(p_name))[2];
begin
  if job is null or job !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return false;
  end if;
  return exists (
    select 1 from public.maintenance_jobs j
    where j.id = job::uuid and j.org_id = public.current_org_id()
      and j.org_id::text = (storage.foldername(p_name))[1]
      and (public.hk_manager() or j.handyman_id = auth.uid()));
end $$;
revoke all on function storage.may_touch_job_photo(text) from public;
grant execute on function storage.may_touch_job_photo(text) to authenticated;

-- Restrictive, as for proofs: it holds beside every rule that lets a member at an object, for
-- reading and writing alike (a move is checked at both ends). Other buckets are not asked.
drop policy if exists task_files_and_job_photos_of_their_rows on storage.objects;
create policy task_files_and_job_photos_of_their_rows on storage.objects as restrictive for all to authenticated
  using (case bucket_id
           when 'task-attachments' then storage.may_touch_task_file(name)
           when 'maintenance-photos' then storage.may_touch_job_photo(name)
           else true end)
  with check (case bucket_id
                when 'task-attachments' then storage.may_touch_task_file(name)
                when 'maintenance-photos' then storage.may_touch_job_photo(name)
                else true end);
