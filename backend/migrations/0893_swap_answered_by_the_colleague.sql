-- The colleague a worker asks to take a shift answers the request: yes keeps them named for the
-- office to approve; no leaves it open to anyone. The office and the asker hear the answer; the
-- office still decides.

alter table public.shift_swap_requests
  add column if not exists colleague_answer text check (colleague_answer in ('yes', 'no')),
  add column if not exists answered_by uuid references auth.users (id) on delete set null,
  add column if not exists answered_at timestamptz;

create or replace function public.answer_swap_v1(p_request uuid, p_yes boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  req public.shift_swap_requests;
  shift public.planned_shifts;
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  select * into req from public.shift_swap_requests
   where id = p_request and org_id = org and to_worker = auth.uid() for update;
  if not found then
    raise exception 'That request is no longer there.' using errcode = 'P0002';
  end if;
  if req.status <> 'requested' then
    raise exception 'That request was already decided.' using errcode = 'SW001';
  end if;
  select * into shift from public.planned_shifts where id = req.shift_id;
  if shift.starts_at <= now() then
    raise exception 'That shift has already begun.' using errcode = '22023';
  end if;
  update public.shift_swap_requests
     set colleague_answer = case when coalesce(p_yes, false) then 'yes' else 'no' end,
         answered_by = auth.uid(), answered_at = now(),
         to_worker = case when coalesce(p_yes, false) then to_worker end
   where id = req.id;
end $$;
revoke all on function public.answer_swap_v1(uuid, boolean) from public;
grant execute on function public.answer_swap_v1(uuid, boolean) to authenticated;

-- As before, and the answer of the colleague told to the office and to the one who asked.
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
  elsif new.colleague_answer is not null and new.answered_at is distinct from old.answered_at then
    d := d || jsonb_build_object('actor_name', pobi_meta.notif_name(new.answered_by), 'answer', new.colleague_answer);
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'swap_answered', d,
        case when new.colleague_answer = 'yes' then 'notifSwapAnswerYesTitle' else 'notifSwapAnswerNoTitle' end,
        jsonb_build_object('personName', coalesce(pobi_meta.notif_name(new.answered_by), '')), ps.title);
    end loop;
    perform pobi_meta.notify(new.org_id, new.from_worker, 'swap_answered_you', d,
      case when new.colleague_answer = 'yes' then 'notifSwapAnswerYesTitle' else 'notifSwapAnswerNoTitle' end,
      jsonb_build_object('personName', coalesce(pobi_meta.notif_name(new.answered_by), '')), ps.title);
  end if;
  return null;
end $$;
drop trigger if exists notif_swap on public.shift_swap_requests;
create trigger notif_swap after insert or update of status, colleague_answer, answered_at on public.shift_swap_requests
  for each row execute function pobi_meta.notif_swap();

insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifSwapAnswerYesTitle', 'بإمكان {personName} أخذ الوردية'),
  ('ar', 'notifSwapAnswerNoTitle', 'ليس بإمكان {personName} أخذ الوردية'),
  ('de', 'notifSwapAnswerYesTitle', '{personName} kann die Schicht übernehmen'),
  ('de', 'notifSwapAnswerNoTitle', '{personName} kann die Schicht nicht übernehmen'),
  ('en', 'notifSwapAnswerYesTitle', '{personName} can take the shift'),
  ('en', 'notifSwapAnswerNoTitle', '{personName} can''t take the shift'),
  ('es', 'notifSwapAnswerYesTitle', '{personName} puede cubrir el turno'),
  ('es', 'notifSwapAnswerNoTitle', '{personName} no puede cubrir el turno'),
  ('fr', 'notifSwapAnswerYesTitle', '{personName} peut prendre le service'),
  ('fr', 'notifSwapAnswerNoTitle', '{personName} ne peut pas prendre le service'),
  ('it', 'notifSwapAnswerYesTitle', '{personName} può prendere il turno'),
  ('it', 'notifSwapAnswerNoTitle', '{personName} non può prendere il turno'),
  ('pt', 'notifSwapAnswerYesTitle', '{personName} pode ficar com o turno'),
  ('pt', 'notifSwapAnswerNoTitle', '{personName} não pode ficar com o turno')
on conflict do nothing;
