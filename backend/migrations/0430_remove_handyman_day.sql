-- Takes a handyman off a day of maintenance: his jobs of that day that have not started go, and
-- nothing else. The rows are locked before they are read, so a job started meanwhile stays. The
-- answer is the stored files of the removed jobs, for the caller to delete from the bucket.
--
-- Refusals: 42501 not a manager; 22023 no day or no handyman.
create or replace function public.remove_handyman_day(p_day date, p_handyman uuid) returns text[]
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := pobi_meta.hk_require_manager();
  ids uuid[];
  paths text[];
begin
  if p_day is null or p_handyman is null then
    raise exception 'A day and a handyman are needed.' using errcode = '22023';
  end if;
  -- Locking re-reads each row, so one started since the request is left out.
  select coalesce(array_agg(j.id), '{}') into ids
  from (select id from public.maintenance_jobs
        where org_id = org and work_date = p_day and handyman_id = p_handyman and progress = 'not_started'
        for update) j;
  select coalesce(array_agg(x.path), '{}') into paths
  from public.maintenance_job_photos ph
  cross join lateral unnest(array[ph.storage_path, ph.thumb_path]) as x(path)
  where ph.job_id = any (ids) and x.path is not null;
  delete from public.maintenance_jobs where id = any (ids);
  return paths;
end $$;

revoke all on function public.remove_handyman_day(date, uuid) from public;
grant execute on function public.remove_handyman_day(date, uuid) to authenticated;
