-- A member who sees a task made by a repeating rule reads that rule, so the task's detail can say
-- how it repeats; writing rules stays the managers'.
create policy task_recurrences_of_seen_tasks on public.task_recurrences for select to authenticated
  using (org_id = public.current_org_id()
         and exists (select 1 from public.tasks t where t.recurrence_id = task_recurrences.id and public.can_see_task(t.id)));
