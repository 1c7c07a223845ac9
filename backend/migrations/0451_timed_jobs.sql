-- The gateways' timed jobs: when each is next due and how its last try went. A gateway runs a round
-- only while it holds the jobs' advisory lock, so however many gateways run, a job runs once.
create table pobi_meta.timed_jobs (
  name text primary key,
  next_due_at timestamptz not null default '-infinity',
  last_run_at timestamptz,
  last_error text,
  failures integer not null default 0
);
grant select, insert, update on pobi_meta.timed_jobs to service_role;

-- The organisations with a repeating task whose run has come.
create or replace function pobi_meta.run_due_task_recurrences(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid;
  made integer := 0;
begin
  for org in select distinct r.org_id from public.task_recurrences r where r.active and r.next_run_at <= p_now loop
    made := made + pobi_meta.run_task_recurrences(org, p_now);
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_due_task_recurrences(timestamptz) from public;
grant execute on function pobi_meta.run_due_task_recurrences(timestamptz) to service_role;
