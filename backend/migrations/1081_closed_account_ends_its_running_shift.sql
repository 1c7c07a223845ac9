-- A member who closes her own account while on the clock left the shift running for good: nobody can
-- sign in to end it, and the office's clock, home and timesheets counted it on. Her shift now ends as
-- her account closes, an open break with it, and stays with her employers as worked. The plan she
-- was clocked in for is under way, not still to come: it stays with the shift that points at it.

-- Ends the member's running shifts now, each break still open ended with it, as her clock-out would.
create or replace function pobi_meta.end_running_shifts(p_user uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  s public.shifts;
  ended timestamptz;
begin
  if p_user is null then
    raise exception 'A member is needed.' using errcode = '22023';
  end if;
  for s in select * from public.shifts where worker_id = p_user and status = 'active' for update loop
    ended := greatest(now(), s.clock_in_at);
    if s.paused_at is not null then
      perform pobi_meta.shift_pause_rows(s, s.paused_at, ended, 'clock_out');
    end if;
    update public.shifts
       set status = 'completed', clock_out_at = ended, clock_out_received_at = now(), paused_at = null,
           paused_seconds = paused_seconds
             + case when s.paused_at is null then 0
                    else greatest(0, floor(extract(epoch from ended - s.paused_at)))::integer end
     where id = s.id;
  end loop;
end $$;
revoke all on function pobi_meta.end_running_shifts(uuid) from public;
grant execute on function pobi_meta.end_running_shifts(uuid) to service_role;

-- As before (1061), leaving a plan one of her shifts was clocked in for.
create or replace function pobi_meta.forget_coming_plans(p_user uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if p_user is null then
    raise exception 'A member is needed.' using errcode = '22023';
  end if;
  delete from public.planned_shifts ps
   where ps.worker_id = p_user and ps.starts_at > now()
     and not exists (select 1 from public.shifts s where s.planned_shift_id = ps.id);
end $$;
