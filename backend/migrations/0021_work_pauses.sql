-- Work pauses are read per piece of work (its shift, round flat or job) besides per organisation day.
create index if not exists work_pauses_shift_idx on public.work_pauses (shift_id, paused_at)
  where shift_id is not null;
create index if not exists work_pauses_flat_idx on public.work_pauses (assignment_flat_id, paused_at)
  where assignment_flat_id is not null;
create index if not exists work_pauses_job_idx on public.work_pauses (maintenance_job_id, paused_at)
  where maintenance_job_id is not null;
