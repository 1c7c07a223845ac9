-- Order requests: a person added to a request by hand is an active member of its organisation and
-- comes without an answer, since an answer is written only by the approver (through an update, which
-- its guard already keeps to them). A request is removed by its requester or an admin; a manager who
-- did not make it changes it but does not remove it.

create or replace function pobi_meta.draft_person_added() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null or current_setting('pobi.draft_writing', true) = 'on' then
    return new;
  end if;
  if new.approved_at is not null or new.declined_at is not null then
    raise exception 'Only an approver answers for themselves.' using errcode = '42501';
  end if;
  if not exists (select 1 from public.draft_requests r
                 join public.org_memberships m on m.org_id = r.org_id and m.user_id = new.user_id and m.active
                 where r.id = new.request_id) then
    raise exception 'Someone on this request is not on the team.' using errcode = 'OR002';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.draft_person_added() from public;

drop trigger if exists draft_person_added on public.draft_request_people;
create trigger draft_person_added before insert on public.draft_request_people
  for each row execute function pobi_meta.draft_person_added();

drop policy if exists draft_requests_remove on public.draft_requests;
create policy draft_requests_remove on public.draft_requests for delete to authenticated
  using (org_id = (select public.current_org_id())
         and (created_by = auth.uid() or (select public.is_org_admin(public.current_org_id()))));
