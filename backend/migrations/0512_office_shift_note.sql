-- The office's note on a worker's shift: admins and managers of the shift's organisation write that
-- one column through the table; everything else of the shift stays with the worker's own rules and the
-- office's procedures.

-- Whether an update is the office's on someone else's shift (made through the API, not a procedure).
create or replace function pobi_meta.office_note_write(p_worker uuid) returns boolean
language sql stable as $$
  select current_user in ('anon', 'authenticated') and p_worker is distinct from auth.uid()
$$;
grant execute on function pobi_meta.office_note_write(uuid) to authenticated;

create or replace function pobi_meta.guard_office_shift_note() returns trigger
language plpgsql as $$
begin
  if old.org_id is distinct from public.current_org_id() or not public.has_admin_access(old.org_id) then
    raise exception 'You can''t change this shift.' using errcode = '42501';
  end if;
  if (to_jsonb(new) - 'manager_note') is distinct from (to_jsonb(old) - 'manager_note') then
    raise exception 'Only the office''s note changes here.' using errcode = '42501';
  end if;
  new.manager_note := nullif(btrim(new.manager_note), '');
  return new;
end $$;

drop trigger shifts_guard on public.shifts;
create trigger shifts_guard before insert on public.shifts
  for each row execute function public.guard_shift_write();
create trigger shifts_guard_update before update on public.shifts
  for each row when (not pobi_meta.office_note_write(old.worker_id)) execute function public.guard_shift_write();
create trigger shifts_office_note before update on public.shifts
  for each row when (pobi_meta.office_note_write(old.worker_id)) execute function pobi_meta.guard_office_shift_note();

create policy shifts_update_office_note on public.shifts for update to authenticated
  using (org_id = public.current_org_id() and public.has_admin_access(org_id))
  with check (org_id = public.current_org_id() and public.has_admin_access(org_id));
