-- Hours changed by approving the worker's own request are told as the approval alone, not a second time
-- as the office's correction.
create or replace function public.decide_shift_edit_request(p_request_id uuid, p_approve boolean,
                                                            p_note text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  r public.shift_edit_requests;
  s public.shifts;
begin
  select * into r from public.shift_edit_requests where id = p_request_id and org_id = org for update;
  if auth.uid() is null or org is null or not public.has_admin_access(org) or r.id is null then
    raise exception 'You can''t decide this request.' using errcode = '42501';
  end if;
  if r.status <> 'pending' then
    raise exception 'This request was already decided.' using errcode = '22023';
  end if;
  if p_approve then
    select * into s from public.shifts where id = r.shift_id;
    perform set_config('pobi.approving_shift_request', r.id::text, true);
    perform public.edit_shift_v1(s.id, s.worker_id, r.requested_clock_in_at, r.requested_clock_out_at, s.note,
                                 coalesce(nullif(btrim(p_note), ''), r.reason));
    perform set_config('pobi.approving_shift_request', '', true);
  end if;
  update public.shift_edit_requests
  set status = case when p_approve then 'approved' else 'declined' end, decided_by = auth.uid(),
      decided_at = now(), decision_note = nullif(btrim(p_note), '')
  where id = r.id;
end $$;
revoke all on function public.decide_shift_edit_request(uuid, boolean, text) from public;
grant execute on function public.decide_shift_edit_request(uuid, boolean, text) to authenticated;
