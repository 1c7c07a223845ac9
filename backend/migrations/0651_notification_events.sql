-- The events that write inbox rows, one trigger per event table, beside the procedures that make the
-- events, so the procedures stay as they are. Each names the members concerned; pobi_meta.notify
-- leaves out the actor and honours each member's settings.

-- Reminders ------------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_task_nudge() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  t public.tasks;
begin
  select * into t from public.tasks where id = new.task_id;
  perform pobi_meta.notify(new.org_id, new.user_id, 'task_nudged',
    jsonb_build_object('task_id', t.id, 'task_title', t.title, 'due_at', t.due_at,
                       'actor_name', pobi_meta.notif_name(new.nudged_by)),
    'notifTaskNudgedTitle', pobi_meta.notif_actor_args(new.user_id, new.nudged_by), t.title);
  return null;
end $$;
drop trigger if exists notif_task_nudge on public.task_nudges;
create trigger notif_task_nudge after insert on public.task_nudges
  for each row execute function pobi_meta.notif_task_nudge();

create or replace function pobi_meta.notif_nudge() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  place text;
  day date;
  ps public.planned_shifts;
  d jsonb := jsonb_build_object('actor_name', pobi_meta.notif_name(new.created_by));
begin
  if new.kind = 'flat' then
    select pobi_meta.notif_place_name(af.flat_id, af.building_option_id), da.work_date into place, day
    from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id
    where af.id = new.subject_id;
    perform pobi_meta.notify(new.org_id, new.user_id, 'flat_nudged',
      d || jsonb_build_object('assignment_flat_id', new.subject_id, 'flat_name', place, 'work_date', day),
      'notifTaskNudgedTitle', pobi_meta.notif_actor_args(new.user_id, new.created_by), place);
  elsif new.kind = 'job' then
    select pobi_meta.notif_place_name(j.flat_id, j.building_option_id), j.work_date into place, day
    from public.maintenance_jobs j where j.id = new.subject_id;
    perform pobi_meta.notify(new.org_id, new.user_id, 'job_nudged',
      d || jsonb_build_object('job_id', new.subject_id, 'flat_name', place, 'work_date', day),
      'notifTaskNudgedTitle', pobi_meta.notif_actor_args(new.user_id, new.created_by), place);
  elsif new.kind = 'shift' then
    select * into ps from public.planned_shifts where id = new.subject_id;
    perform pobi_meta.notify(new.org_id, new.user_id, 'shift_nudged',
      d || jsonb_build_object('planned_shift_id', new.subject_id, 'starts_at', ps.starts_at, 'title', ps.title),
      'notifTaskNudgedTitle', pobi_meta.notif_actor_args(new.user_id, new.created_by), ps.title);
  end if;
  return null;
end $$;
drop trigger if exists notif_nudge on public.nudges;
create trigger notif_nudge after insert on public.nudges
  for each row execute function pobi_meta.notif_nudge();

-- Tasks ----------------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_task_assignee() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  t public.tasks;
begin
  select * into t from public.tasks where id = new.task_id;
  if t.parent_task_id is not null or t.status = 'done' then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.profile_id, 'task_assigned',
    jsonb_build_object('task_id', t.id, 'task_title', t.title, 'due_at', t.due_at,
                       'actor_name', pobi_meta.notif_name(coalesce(auth.uid(), t.created_by))),
    'notifTaskAssignedTitle', '{}', t.title);
  return null;
end $$;
drop trigger if exists notif_task_assignee on public.task_assignees;
create trigger notif_task_assignee after insert on public.task_assignees
  for each row execute function pobi_meta.notif_task_assignee();

-- Sent back for more work: its people hear; finished or awaiting approval: whoever made it hears.
create or replace function pobi_meta.notif_task_status() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  d jsonb := jsonb_build_object('task_id', new.id, 'task_title', new.title,
                                'actor_name', pobi_meta.notif_name(auth.uid()));
  who uuid;
begin
  if new.parent_task_id is not null or new.status is not distinct from old.status then
    return null;
  end if;
  if new.status = 'follow_up' then
    for who in select a.profile_id from public.task_assignees a where a.task_id = new.id loop
      perform pobi_meta.notify(new.org_id, who, 'task_follow_up', d || jsonb_build_object('note', new.follow_up_note),
                               'notifTaskUpdatedTitle', '{}', concat_ws(' · ', new.title, new.follow_up_note));
    end loop;
  elsif new.status = 'awaiting_approval' then
    perform pobi_meta.notify(new.org_id, new.created_by, 'task_awaiting_approval', d, 'notifTaskUpdatedTitle', '{}',
                             new.title);
  elsif new.status = 'done' then
    perform pobi_meta.notify(new.org_id, new.created_by, 'task_completed', d, 'notifTaskCompletedTitle', '{}',
                             new.title);
  end if;
  return null;
end $$;
drop trigger if exists notif_task_status on public.tasks;
create trigger notif_task_status after update of status on public.tasks
  for each row execute function pobi_meta.notif_task_status();

-- Housekeeping and maintenance ----------------------------------------------------------------------

create or replace function pobi_meta.notif_round_assigned() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  perform pobi_meta.notify(new.org_id, new.housekeeper_id, 'housekeeping_day_assigned',
    jsonb_build_object('work_date', new.work_date, 'assignment_id', new.id), 'notifRoundAssignedTitle', '{}',
    to_char(new.work_date, 'YYYY-MM-DD'));
  return null;
end $$;
drop trigger if exists notif_round_assigned on public.daily_assignments;
create trigger notif_round_assigned after insert on public.daily_assignments
  for each row execute function pobi_meta.notif_round_assigned();

-- A finished flat opened again by a manager goes back on its housekeeper's list.
create or replace function pobi_meta.notif_flat_reopened() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  da public.daily_assignments;
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
begin
  if not (old.progress = 'finished' and new.progress <> 'finished') then
    return null;
  end if;
  select * into da from public.daily_assignments where id = new.assignment_id;
  perform pobi_meta.notify(new.org_id, da.housekeeper_id, 'housekeeping_day_updated',
    jsonb_build_object('assignment_id', da.id, 'assignment_flat_id', new.id, 'flat_name', place,
                       'work_date', da.work_date, 'actor_name', pobi_meta.notif_name(auth.uid())),
    'notifDayUpdatedTitle', '{}', place);
  return null;
end $$;
drop trigger if exists notif_flat_reopened on public.assignment_flats;
create trigger notif_flat_reopened after update of progress on public.assignment_flats
  for each row execute function pobi_meta.notif_flat_reopened();

create or replace function pobi_meta.notif_job_assigned() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
begin
  if new.handyman_id is null or new.progress = 'finished'
     or (tg_op = 'UPDATE' and new.handyman_id is not distinct from old.handyman_id) then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.handyman_id, 'maintenance_job_assigned',
    jsonb_build_object('job_id', new.id, 'flat_name', place, 'work_date', new.work_date,
                       'admin_note', new.admin_note),
    'notifJobAssignedTitle', '{}', place);
  return null;
end $$;
drop trigger if exists notif_job_assigned on public.maintenance_jobs;
create trigger notif_job_assigned after insert or update of handyman_id on public.maintenance_jobs
  for each row execute function pobi_meta.notif_job_assigned();

-- Scheduling -----------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_when(p_at timestamptz, p_org uuid) returns text
language sql stable set search_path = public as $$
  select to_char(p_at at time zone public.hk_org_zone(p_org), 'YYYY-MM-DD HH24:MI')
$$;

-- A shift reaches its worker when published; a published shift's worker hears of a new time, place or
-- title, of the shift going to somebody else and of its removal.
create or replace function pobi_meta.notif_planned_shift() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r public.planned_shifts := case when tg_op = 'DELETE' then old else new end;
  d jsonb := jsonb_build_object('planned_shift_id', r.id, 'starts_at', r.starts_at, 'title', r.title,
                                'actor_name', pobi_meta.notif_name(auth.uid()));
begin
  if tg_op = 'DELETE' then
    if old.published_at is not null and old.worker_id is not null and old.ends_at > now() then
      perform pobi_meta.notify(old.org_id, old.worker_id, 'planned_shift_removed', d - 'planned_shift_id',
                               'notifShiftRemovedTitle', '{}', old.title);
    end if;
    return null;
  end if;
  -- A shift already over is nobody's news.
  if new.published_at is null or new.worker_id is null or new.ends_at <= now() then
    return null;
  end if;
  if tg_op = 'INSERT' or old.published_at is null or new.worker_id is distinct from old.worker_id then
    if tg_op = 'UPDATE' and old.published_at is not null and old.worker_id is not null
       and new.worker_id is distinct from old.worker_id then
      perform pobi_meta.notify(old.org_id, old.worker_id, 'planned_shift_removed', d - 'planned_shift_id',
                               'notifShiftRemovedTitle', '{}', old.title);
    end if;
    -- A shift taken by its worker themselves (an open shift claimed) is news to nobody.
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_assigned', d, 'notifPlannedShiftTitle', '{}',
      concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
  elsif (new.starts_at, new.ends_at, new.title, new.address)
        is distinct from (old.starts_at, old.ends_at, old.title, old.address) then
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_updated', d,
      'notifPlannedShiftUpdatedTitle', '{}', concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
  end if;
  return null;
end $$;
drop trigger if exists notif_planned_shift on public.planned_shifts;
create trigger notif_planned_shift after insert or update or delete on public.planned_shifts
  for each row execute function pobi_meta.notif_planned_shift();

create or replace function pobi_meta.notif_swap() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  ps public.planned_shifts;
  d jsonb;
  who uuid;
begin
  select * into ps from public.planned_shifts where id = new.shift_id;
  d := jsonb_build_object('request_id', new.id, 'title', ps.title, 'starts_at', ps.starts_at,
                          'worker_name', pobi_meta.notif_name(new.from_worker));
  if tg_op = 'INSERT' then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'swap_requested', d || jsonb_build_object('note', new.note),
                               'notifSwapRequestedTitle', '{}', ps.title);
    end loop;
    perform pobi_meta.notify(new.org_id, new.to_worker, 'swap_offered', d, 'notifSwapOfferedTitle', '{}', ps.title);
  elsif new.status in ('approved', 'declined') and old.status = 'requested' then
    perform pobi_meta.notify(new.org_id, new.from_worker, 'swap_decided', d || jsonb_build_object('status', new.status),
      case when new.status = 'approved' then 'notifSwapApprovedTitle' else 'notifSwapDeclinedTitle' end, '{}', ps.title);
  end if;
  return null;
end $$;
drop trigger if exists notif_swap on public.shift_swap_requests;
create trigger notif_swap after insert or update of status on public.shift_swap_requests
  for each row execute function pobi_meta.notif_swap();

-- Time off: the office hears of a request; the worker hears the answer.
create or replace function pobi_meta.notif_time_off() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  d jsonb := jsonb_build_object('request_id', new.id, 'kind', new.kind, 'starts_at', new.starts_at,
                                'ends_at', new.ends_at, 'weekday', new.weekday, 'until', new.until,
                                'worker_name', pobi_meta.notif_name(new.worker_id));
  who uuid;
begin
  if tg_op = 'INSERT' then
    if new.status <> 'requested' then
      return null;
    end if;
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'time_off_requested', d || jsonb_build_object('note', new.note),
        case when new.kind = 'unavailable' then 'notifCantWorkRequestedTitle' else 'notifTimeOffRequestedTitle' end,
        '{}', pobi_meta.notif_name(new.worker_id));
    end loop;
  elsif new.status in ('approved', 'declined') and new.status is distinct from old.status then
    perform pobi_meta.notify(new.org_id, new.worker_id, 'time_off_decided', d || jsonb_build_object('status', new.status),
      case when new.kind = 'unavailable' and new.status = 'approved' then 'notifCantWorkApprovedTitle'
           when new.kind = 'unavailable' then 'notifCantWorkDeclinedTitle'
           when new.status = 'approved' then 'notifTimeOffApprovedTitle'
           else 'notifTimeOffDeclinedTitle' end,
      '{}', to_char(new.starts_at, 'YYYY-MM-DD'));
  end if;
  return null;
end $$;
drop trigger if exists notif_time_off on public.worker_unavailability;
create trigger notif_time_off after insert or update of status on public.worker_unavailability
  for each row execute function pobi_meta.notif_time_off();

-- Time changes ---------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_shift_edit() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  day date := (new.requested_clock_in_at at time zone public.hk_org_zone(new.org_id))::date;
  who uuid;
begin
  if tg_op = 'INSERT' then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'shift_edit_requested',
        jsonb_build_object('request_id', new.id, 'work_date', day, 'actor_name', pobi_meta.notif_name(new.requested_by)),
        'notifShiftEditRequestedTitle', '{}', pobi_meta.notif_name(new.requested_by));
    end loop;
  elsif new.status in ('approved', 'declined') and old.status = 'pending' then
    perform pobi_meta.notify(new.org_id, new.requested_by,
      case when new.status = 'approved' then 'shift_edit_approved' else 'shift_edit_declined' end,
      jsonb_build_object('request_id', new.id, 'work_date', day, 'note', new.decision_note),
      case when new.status = 'approved' then 'notifShiftEditApprovedTitle' else 'notifShiftEditDeclinedTitle' end,
      '{}', new.decision_note);
  end if;
  return null;
end $$;
drop trigger if exists notif_shift_edit on public.shift_edit_requests;
create trigger notif_shift_edit after insert or update of status on public.shift_edit_requests
  for each row execute function pobi_meta.notif_shift_edit();

-- Pay ------------------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_pay_settlement() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  perform pobi_meta.notify(new.org_id, new.worker_id, 'pay_settled',
    jsonb_build_object('settlement_id', new.id, 'amount', new.amount, 'note', new.note),
    'notifPaySettledTitle', '{}', concat_ws(' · ', new.amount::text, new.note));
  return null;
end $$;
drop trigger if exists notif_pay_settlement on public.pay_settlements;
create trigger notif_pay_settlement after insert on public.pay_settlements
  for each row execute function pobi_meta.notif_pay_settlement();

create or replace function pobi_meta.notif_pay_adjustment() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r public.pay_deductions := case when tg_op = 'DELETE' then old else new end;
  bonus boolean := r.direction = 'bonus';
begin
  perform pobi_meta.notify(r.org_id, r.worker_id,
    case when tg_op = 'INSERT' then case when bonus then 'pay_bonus_added' else 'pay_deduction_added' end
         else case when bonus then 'pay_bonus_removed' else 'pay_deduction_removed' end end,
    jsonb_build_object('deduction_id', r.id, 'kind', r.kind, 'amount', r.amount, 'percent', r.percent,
                       'reason', r.reason, 'work_date', r.work_date),
    case when tg_op = 'INSERT' then case when bonus then 'notifPayBonusTitle' else 'notifPayDeductionTitle' end
         else case when bonus then 'notifPayBonusRemovedTitle' else 'notifPayDeductionRemovedTitle' end end,
    '{}', concat_ws(' · ', coalesce(r.amount::text, r.percent::text || '%'), r.reason));
  return null;
end $$;
drop trigger if exists notif_pay_adjustment on public.pay_deductions;
create trigger notif_pay_adjustment after insert or delete on public.pay_deductions
  for each row execute function pobi_meta.notif_pay_adjustment();

-- Chat: a mention reaches the mentioned members of the chat.
create or replace function pobi_meta.notif_chat_mention() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
  sender text := pobi_meta.notif_name(new.sender_id);
begin
  if cardinality(new.mentions) = 0 or new.deleted_at is not null then
    return null;
  end if;
  for who in select distinct m from unnest(new.mentions) m
             where m <> new.sender_id and exists (select 1 from public.chat_members cm where cm.channel_id = new.channel_id and cm.user_id = m)
  loop
    perform pobi_meta.notify(new.org_id, who, 'chat_message',
      jsonb_build_object('channel_id', new.channel_id, 'message_id', new.id, 'actor_name', sender, 'mention', true,
                         'text', nullif(left(new.body, 200), ''), 'message_kind', new.kind,
                         'is_video', case when new.kind = 'media' then new.attachment_is_video end),
      'notifChatMentionedYou', jsonb_build_object('personName', coalesce(sender, '')), left(new.body, 200));
  end loop;
  return null;
end $$;
drop trigger if exists notif_chat_mention on public.chat_messages;
create trigger notif_chat_mention after insert on public.chat_messages
  for each row execute function pobi_meta.notif_chat_mention();

-- Order requests -------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_draft_data(p_request uuid, p_actor uuid) returns jsonb
language sql stable set search_path = public as $$
  select jsonb_build_object('request_id', r.id, 'seq', r.seq, 'supplier', r.supplier,
                            'actor_name', pobi_meta.notif_name(p_actor))
  from public.draft_requests r where r.id = p_request
$$;

-- An approver named on a request hears of it; the one who asked hears each approval and decline.
create or replace function pobi_meta.notif_draft_person() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r public.draft_requests;
begin
  select * into r from public.draft_requests where id = new.request_id;
  if tg_op = 'INSERT' then
    if new.role = 'approver' then
      perform pobi_meta.notify(r.org_id, new.user_id, 'draft_request_created',
        pobi_meta.notif_draft_data(r.id, r.created_by), 'notifDraftRequestTitle', '{}', r.supplier);
    end if;
  elsif new.approved_at is not null and old.approved_at is null then
    perform pobi_meta.notify(r.org_id, r.created_by, 'draft_approved', pobi_meta.notif_draft_data(r.id, new.user_id),
                             'notifDraftApprovedTitle', '{}', r.supplier);
  elsif new.declined_at is not null and old.declined_at is null then
    perform pobi_meta.notify(r.org_id, r.created_by, 'draft_declined', pobi_meta.notif_draft_data(r.id, new.user_id),
                             'notifDraftDeclinedTitle', '{}', r.supplier);
  end if;
  return null;
end $$;
drop trigger if exists notif_draft_person on public.draft_request_people;
create trigger notif_draft_person after insert or update of approved_at, declined_at on public.draft_request_people
  for each row execute function pobi_meta.notif_draft_person();

create or replace function pobi_meta.notif_draft_step() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if new.placed_at is not null and old.placed_at is null then
    perform pobi_meta.notify(new.org_id, new.created_by, 'draft_placed',
      pobi_meta.notif_draft_data(new.id, new.placed_by), 'notifDraftPlacedTitle', '{}', new.supplier);
  end if;
  if new.received_at is not null and old.received_at is null then
    perform pobi_meta.notify(new.org_id, new.created_by, 'draft_received',
      pobi_meta.notif_draft_data(new.id, new.received_by), 'notifDraftReceivedTitle', '{}', new.supplier);
  end if;
  return null;
end $$;
drop trigger if exists notif_draft_step on public.draft_requests;
create trigger notif_draft_step after update of placed_at, received_at on public.draft_requests
  for each row execute function pobi_meta.notif_draft_step();

-- A comment reaches whoever asked and the request's people.
create or replace function pobi_meta.notif_draft_update() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  for who in select r.created_by from public.draft_requests r where r.id = new.request_id
             union select p.user_id from public.draft_request_people p where p.request_id = new.request_id
  loop
    perform pobi_meta.notify(new.org_id, who, 'draft_update_posted',
      pobi_meta.notif_draft_data(new.request_id, new.created_by) || jsonb_build_object('text', left(new.body, 200)),
      'notifDraftUpdatePostedTitle', '{}', left(new.body, 200));
  end loop;
  return null;
end $$;
drop trigger if exists notif_draft_update on public.draft_request_updates;
create trigger notif_draft_update after insert on public.draft_request_updates
  for each row execute function pobi_meta.notif_draft_update();

-- Lost and found, owners -----------------------------------------------------------------------------

create or replace function pobi_meta.notif_lost_found() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  for who in select pobi_meta.notif_office(new.org_id) loop
    perform pobi_meta.notify(new.org_id, who, 'lost_found_logged',
      jsonb_build_object('name', new.name, 'place', nullif(new.found_place_name, ''),
                         'actor_name', nullif(new.logged_by_name, '')),
      'notifLostFoundTitle', '{}', new.name);
  end loop;
  return null;
end $$;
drop trigger if exists notif_lost_found on public.lost_found_items;
create trigger notif_lost_found after insert on public.lost_found_items
  for each row execute function pobi_meta.notif_lost_found();

create or replace function pobi_meta.notif_org_owner() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r public.org_owners := case when tg_op = 'DELETE' then old else new end;
begin
  perform pobi_meta.notify(r.org_id, r.user_id, case when tg_op = 'INSERT' then 'org_owner_added' else 'org_owner_removed' end,
    jsonb_build_object('actor_name', pobi_meta.notif_name(auth.uid())),
    case when tg_op = 'INSERT' then 'notifOwnerAddedTitle' else 'notifOwnerRemovedTitle' end);
  return null;
end $$;
drop trigger if exists notif_org_owner on public.org_owners;
create trigger notif_org_owner after insert or delete on public.org_owners
  for each row execute function pobi_meta.notif_org_owner();

revoke all on function pobi_meta.notif_task_nudge(), pobi_meta.notif_nudge(), pobi_meta.notif_task_assignee(),
  pobi_meta.notif_task_status(), pobi_meta.notif_round_assigned(), pobi_meta.notif_flat_reopened(),
  pobi_meta.notif_job_assigned(), pobi_meta.notif_planned_shift(), pobi_meta.notif_swap(),
  pobi_meta.notif_time_off(), pobi_meta.notif_shift_edit(), pobi_meta.notif_pay_settlement(),
  pobi_meta.notif_pay_adjustment(), pobi_meta.notif_chat_mention(), pobi_meta.notif_draft_person(),
  pobi_meta.notif_draft_step(), pobi_meta.notif_draft_update(), pobi_meta.notif_lost_found(),
  pobi_meta.notif_org_owner() from public;
