-- Active repeats make their requests on their day, in the organisation's time zone, and move on by
-- their rule; a rule of once then ends. A rule behind after downtime catches up one request per day it
-- missed, at most 31 in one round.
create or replace function pobi_meta.run_due_draft_repeats(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  rule public.draft_request_repeats;
  today date;
  made integer := 0;
  runs integer;
begin
  for rule in
    select r.* from public.draft_request_repeats r
    where r.active and r.next_run <= (p_now at time zone public.hk_org_zone(r.org_id))::date
    for update skip locked
  loop
    today := (p_now at time zone public.hk_org_zone(rule.org_id))::date;
    runs := 0;
    while rule.active and rule.next_run <= today and runs < 31 loop
      perform pobi_meta.draft_copy(rule.request_id, rule.next_run, null, rule.id);
      rule.active := rule.freq <> 'once';
      rule.next_run := coalesce(pobi_meta.draft_next_run(rule.freq, coalesce(rule.anchor_on, rule.next_run), rule.next_run),
                                rule.next_run);
      runs := runs + 1;
      made := made + 1;
    end loop;
    update public.draft_request_repeats set next_run = rule.next_run, active = rule.active where id = rule.id;
  end loop;
  return made;
end $$;
revoke all on function pobi_meta.run_due_draft_repeats(timestamptz) from public;
grant execute on function pobi_meta.run_due_draft_repeats(timestamptz) to service_role;
