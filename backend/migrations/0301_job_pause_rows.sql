-- A job's pauses are kept as "work_pauses" rows like a shift's, so the job screen can list them.
create or replace function public.mt_pause_rows() returns trigger
language plpgsql volatile security definer set search_path = public as $$
begin
  if old.paused_at is null and new.paused_at is not null then
    insert into public.work_pauses (org_id, worker_id, maintenance_job_id, paused_at)
    values (new.org_id, coalesce(auth.uid(), new.handyman_id), new.id, new.paused_at);
  elsif old.paused_at is not null and new.paused_at is null then
    update public.work_pauses
       set resumed_at = greatest(now(), paused_at),
           seconds = extract(epoch from greatest(now(), paused_at) - paused_at),
           ended_by = case when new.progress = 'in_progress' then 'worker' else new.progress end
     where maintenance_job_id = new.id and resumed_at is null;
  end if;
  return null;
end $$;
revoke all on function public.mt_pause_rows() from public;

create trigger e_pause_rows after update on public.maintenance_jobs
  for each row when (old.paused_at is distinct from new.paused_at) execute function public.mt_pause_rows();
