-- Who may read shifts, asked once per statement rather than once per row: the office's reads of a
-- month of the team's shifts spent almost all their time asking whether the caller is an admin.
drop policy if exists shifts_read on public.shifts;
create policy shifts_read on public.shifts for select to authenticated
  using (org_id = (select public.current_org_id())
         and (worker_id = (select auth.uid()) or (select public.has_admin_access(public.current_org_id()))));
