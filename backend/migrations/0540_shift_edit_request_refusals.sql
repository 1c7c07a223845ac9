-- A time-change request is refused when there is nothing the office could change: the shift is gone,
-- still running, or its day (or the asked day) lies in an approved period. The index of one open request
-- a shift is named as the app recognises it.
alter index public.shift_edit_requests_one_open rename to shift_edit_requests_one_open_idx;

create or replace function pobi_meta.shift_edit_request_check(p_org uuid, p_shift uuid, p_caller uuid,
                                                              p_in timestamptz) returns void
language plpgsql stable security definer set search_path = public as $$
declare
  s public.shifts;
begin
  select * into s from public.shifts where id = p_shift;
  if s.id is null then
    raise exception 'That shift no longer exists.' using errcode = 'P0002';
  end if;
  if s.org_id <> p_org or s.worker_id is distinct from p_caller then
    raise exception 'You can ask to change only your own shifts.' using errcode = '42501';
  end if;
  if s.clock_out_at is null then
    raise exception 'That shift has not finished yet.' using errcode = '22023';
  end if;
  if pobi_meta.pay_day_locked(s.org_id, s.worker_id, pobi_meta.pay_org_day(s.org_id, s.clock_in_at))
     or pobi_meta.pay_day_locked(s.org_id, s.worker_id, pobi_meta.pay_org_day(s.org_id, p_in)) then
    raise exception 'That period has been approved and locked.' using errcode = 'PL001';
  end if;
end $$;
revoke all on function pobi_meta.shift_edit_request_check(uuid, uuid, uuid, timestamptz) from public;
grant execute on function pobi_meta.shift_edit_request_check(uuid, uuid, uuid, timestamptz) to authenticated;

create or replace function pobi_meta.shift_edit_request_new() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  perform pobi_meta.shift_edit_request_check(new.org_id, new.shift_id, auth.uid(), new.requested_clock_in_at);
  new.requested_by := auth.uid();
  new.status := 'pending';
  new.created_at := now();
  new.decided_by := null;
  new.decided_at := null;
  new.decision_note := null;
  return new;
end $$;
