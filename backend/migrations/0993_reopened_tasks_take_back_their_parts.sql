-- A task that leaves "awaiting approval" or "done" for work again has its parts taken back, so the
-- people on it mark them again: a worker who unfinishes takes back her own part, a send-back or a
-- reopening every part. Unfinished or reopened, who finished it is no longer recorded; sent back, the
-- finish it was sent back from stays in its history.
create or replace function public.guard_task_write() returns trigger
language plpgsql set search_path = public as $$
declare
  bookkeeping constant text[] := array['status', 'completed_at', 'completed_by', 'finished_by', 'finished_at',
                                       'approved_by', 'approved_at'];
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.created_by := auth.uid();
    new.created_at := now();
    if new.parent_task_id is not null then
      new.org_id := public.task_org_of(new.parent_task_id);
    else
      new.org_id := public.current_org_id();
    end if;
    if new.org_id is null then
      raise exception 'The task has no organisation you belong to.' using errcode = '42501';
    end if;
    new.completed_at := case when new.status = 'done' then now() end;
    new.completed_by := case when new.status = 'done' then auth.uid() end;
    new.finished_by := null;
    new.finished_at := null;
    new.approved_by := null;
    new.approved_at := null;
    return new;
  end if;

  if not public.has_admin_access(old.org_id) then
    if (to_jsonb(new) - bookkeeping) is distinct from (to_jsonb(old) - bookkeeping)
       or (new.status is distinct from old.status and new.status <> 'in_progress'
           and not (old.parent_task_id is not null and new.status in ('open', 'done')
                    and exists (select 1 from public.task_assignees a
                                where a.task_id = old.parent_task_id and a.profile_id = auth.uid()))) then
      raise exception 'Only a manager can change this task.' using errcode = '42501';
    end if;
  end if;
  new.id := old.id;
  new.org_id := old.org_id;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  new.parent_task_id := old.parent_task_id;
  new.completed_at := old.completed_at;
  new.completed_by := old.completed_by;
  new.finished_by := old.finished_by;
  new.finished_at := old.finished_at;
  new.approved_by := old.approved_by;
  new.approved_at := old.approved_at;
  if new.status is distinct from old.status then
    if new.status = 'done' then
      new.completed_at := now();
      new.completed_by := auth.uid();
      if old.status = 'awaiting_approval' then
        new.approved_by := auth.uid();
        new.approved_at := now();
      end if;
    elsif old.status = 'done' then
      new.completed_at := null;
      new.completed_by := null;
      new.approved_by := null;
      new.approved_at := null;
    end if;
    if new.status = 'awaiting_approval' then
      new.finished_by := auth.uid();
      new.finished_at := now();
    elsif old.status in ('awaiting_approval', 'done') and new.status in ('open', 'in_progress') then
      new.finished_by := null;
      new.finished_at := null;
    end if;
  end if;
  return new;
end $$;

create or replace function pobi_meta.take_back_task_parts() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if old.status in ('awaiting_approval', 'done') and new.status not in ('awaiting_approval', 'done') then
    update public.task_assignees a set marked_done_at = null
    where a.task_id = new.id and a.marked_done_at is not null
      and (not (old.status = 'awaiting_approval' and new.status = 'in_progress') or a.profile_id = auth.uid());
  end if;
  return null;
end $$;
revoke all on function pobi_meta.take_back_task_parts() from public;
create trigger tasks_take_back_parts after update of status on public.tasks
  for each row execute function pobi_meta.take_back_task_parts();
