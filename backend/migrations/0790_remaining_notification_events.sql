-- The last events that write inbox rows: tasks changed, clock-outs by the worker, by the rules or by the
-- app, rounds and flats finished, jobs flagged, noted, moved and changed, a shift's to-do lines ticked,
-- the office's corrections to clocked hours and stock counts under way. The timer's own events (a shift
-- running long, a planned shift about to start) are in pobi_meta.run_due_notifications.

insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifShiftLongYouTitle', 'هل ما زلت مسجّل الحضور؟'),
  ('ar', 'notifShiftLongTitle', 'ما زال مسجّل الحضور'),
  ('ar', 'notifShiftAutoEndedYouTitle', 'أُنهيت ورديتك'),
  ('ar', 'notifShiftAutoEndedTitle', 'انتهت الوردية تلقائيًا'),
  ('ar', 'notifShiftEndedByAppTitle', 'أنهى التطبيق الوردية'),
  ('ar', 'notifClockOutUnfinishedTitle', 'سجّل الانصراف وعمله غير منتهٍ'),
  ('ar', 'notifRoundFinishedTitle', 'انتهت الجولة'),
  ('ar', 'notifFlatArrivedYouTitle', 'أنت في {flatName}'),
  ('ar', 'notifFlatIssueTitle', 'انتهت الشقة — تحتاج نظرة'),
  ('ar', 'notifJobIssueTitle', 'انتهى العمل — يحتاج نظرة'),
  ('ar', 'notifJobNoteTitle', 'ملاحظة من العمل'),
  ('ar', 'notifJobsMovedTitle', 'تغيّرت أعمالك'),
  ('ar', 'notifJobUpdatedTitle', 'تغيّر العمل'),
  ('ar', 'notifPlannedShiftCompletedTitle', 'اكتملت الوردية'),
  ('ar', 'notifChecklistCompleteTitle', 'اكتملت قائمة التحقق'),
  ('ar', 'notifTaskDoneTitle', 'أُنجزت المهمة'),
  ('ar', 'notifShiftReminderTitle', 'ورديتك تبدأ قريبًا'),
  ('ar', 'notifHoursRemovedTitle', 'أُزيلت ورديتك'),
  ('ar', 'notifHoursAddedTitle', 'أُضيفت وردية لك'),
  ('ar', 'notifHoursChangedTitle', 'تغيّرت ورديتك'),
  ('ar', 'notifStockCountedTitle', 'جرد المخزون جارٍ'),
  ('ar', 'notifLinenShortTitle', 'نقص مستلزمات خلال اليومين القادمين'),
  ('de', 'notifShiftLongYouTitle', 'Noch eingestempelt?'),
  ('de', 'notifShiftLongTitle', 'Noch eingestempelt'),
  ('de', 'notifShiftAutoEndedYouTitle', 'Deine Schicht wurde beendet'),
  ('de', 'notifShiftAutoEndedTitle', 'Schicht automatisch beendet'),
  ('de', 'notifShiftEndedByAppTitle', 'Schicht von der App beendet'),
  ('de', 'notifClockOutUnfinishedTitle', 'Ausgestempelt mit offener Arbeit'),
  ('de', 'notifRoundFinishedTitle', 'Runde abgeschlossen'),
  ('de', 'notifFlatArrivedYouTitle', 'Du bist bei {flatName}'),
  ('de', 'notifFlatIssueTitle', 'Wohnung fertig — bitte ansehen'),
  ('de', 'notifJobIssueTitle', 'Auftrag erledigt — bitte ansehen'),
  ('de', 'notifJobNoteTitle', 'Notiz zum Auftrag'),
  ('de', 'notifJobsMovedTitle', 'Deine Aufträge haben sich geändert'),
  ('de', 'notifJobUpdatedTitle', 'Auftrag geändert'),
  ('de', 'notifPlannedShiftCompletedTitle', 'Schicht abgeschlossen'),
  ('de', 'notifChecklistCompleteTitle', 'Checkliste vollständig'),
  ('de', 'notifTaskDoneTitle', 'Aufgabe erledigt'),
  ('de', 'notifShiftReminderTitle', 'Deine Schicht beginnt bald'),
  ('de', 'notifHoursRemovedTitle', 'Deine Schicht wurde entfernt'),
  ('de', 'notifHoursAddedTitle', 'Für dich wurde eine Schicht hinzugefügt'),
  ('de', 'notifHoursChangedTitle', 'Deine Schicht wurde geändert'),
  ('de', 'notifStockCountedTitle', 'Bestandszählung läuft'),
  ('de', 'notifLinenShortTitle', 'Material in den nächsten 2 Tagen knapp'),
  ('en', 'notifShiftLongYouTitle', 'Still clocked in?'),
  ('en', 'notifShiftLongTitle', 'Still clocked in'),
  ('en', 'notifShiftAutoEndedYouTitle', 'Your shift was ended'),
  ('en', 'notifShiftAutoEndedTitle', 'Shift ended automatically'),
  ('en', 'notifShiftEndedByAppTitle', 'Shift ended by the app'),
  ('en', 'notifClockOutUnfinishedTitle', 'Clocked out with work unfinished'),
  ('en', 'notifRoundFinishedTitle', 'Round finished'),
  ('en', 'notifFlatArrivedYouTitle', 'You''re at {flatName}'),
  ('en', 'notifFlatIssueTitle', 'Flat finished — needs a look'),
  ('en', 'notifJobIssueTitle', 'Job finished — needs a look'),
  ('en', 'notifJobNoteTitle', 'Note from the job'),
  ('en', 'notifJobsMovedTitle', 'Your jobs changed'),
  ('en', 'notifJobUpdatedTitle', 'Job changed'),
  ('en', 'notifPlannedShiftCompletedTitle', 'Shift completed'),
  ('en', 'notifChecklistCompleteTitle', 'Checklist complete'),
  ('en', 'notifTaskDoneTitle', 'Task done'),
  ('en', 'notifShiftReminderTitle', 'Your shift starts soon'),
  ('en', 'notifHoursRemovedTitle', 'Your shift was removed'),
  ('en', 'notifHoursAddedTitle', 'A shift was added for you'),
  ('en', 'notifHoursChangedTitle', 'Your shift was changed'),
  ('en', 'notifStockCountedTitle', 'Stock count in progress'),
  ('en', 'notifLinenShortTitle', 'Supplies short in the next 2 days'),
  ('es', 'notifShiftLongYouTitle', '¿Sigues fichado?'),
  ('es', 'notifShiftLongTitle', 'Sigue fichado'),
  ('es', 'notifShiftAutoEndedYouTitle', 'Tu turno se finalizó'),
  ('es', 'notifShiftAutoEndedTitle', 'Turno finalizado automáticamente'),
  ('es', 'notifShiftEndedByAppTitle', 'Turno finalizado por la app'),
  ('es', 'notifClockOutUnfinishedTitle', 'Fichó la salida con trabajo sin terminar'),
  ('es', 'notifRoundFinishedTitle', 'Ronda terminada'),
  ('es', 'notifFlatArrivedYouTitle', 'Estás en {flatName}'),
  ('es', 'notifFlatIssueTitle', 'Piso terminado: necesita revisión'),
  ('es', 'notifJobIssueTitle', 'Trabajo terminado — necesita revisión'),
  ('es', 'notifJobNoteTitle', 'Nota del trabajo'),
  ('es', 'notifJobsMovedTitle', 'Tus trabajos cambiaron'),
  ('es', 'notifJobUpdatedTitle', 'Trabajo modificado'),
  ('es', 'notifPlannedShiftCompletedTitle', 'Turno completado'),
  ('es', 'notifChecklistCompleteTitle', 'Lista completa'),
  ('es', 'notifTaskDoneTitle', 'Tarea hecha'),
  ('es', 'notifShiftReminderTitle', 'Tu turno empieza pronto'),
  ('es', 'notifHoursRemovedTitle', 'Se quitó tu turno'),
  ('es', 'notifHoursAddedTitle', 'Se añadió un turno para ti'),
  ('es', 'notifHoursChangedTitle', 'Tu turno cambió'),
  ('es', 'notifStockCountedTitle', 'Recuento de stock en curso'),
  ('es', 'notifLinenShortTitle', 'Faltan suministros en los próximos 2 días'),
  ('fr', 'notifShiftLongYouTitle', 'Toujours pointé ?'),
  ('fr', 'notifShiftLongTitle', 'Toujours pointé'),
  ('fr', 'notifShiftAutoEndedYouTitle', 'Votre service a été terminé'),
  ('fr', 'notifShiftAutoEndedTitle', 'Service terminé automatiquement'),
  ('fr', 'notifShiftEndedByAppTitle', 'Service terminé par l''application'),
  ('fr', 'notifClockOutUnfinishedTitle', 'Sortie pointée avec du travail inachevé'),
  ('fr', 'notifRoundFinishedTitle', 'Tournée terminée'),
  ('fr', 'notifFlatArrivedYouTitle', 'Vous êtes à {flatName}'),
  ('fr', 'notifFlatIssueTitle', 'Logement terminé — à regarder'),
  ('fr', 'notifJobIssueTitle', 'Intervention terminée — à regarder'),
  ('fr', 'notifJobNoteTitle', 'Remarque sur l''intervention'),
  ('fr', 'notifJobsMovedTitle', 'Vos interventions ont changé'),
  ('fr', 'notifJobUpdatedTitle', 'Intervention modifiée'),
  ('fr', 'notifPlannedShiftCompletedTitle', 'Service accompli'),
  ('fr', 'notifChecklistCompleteTitle', 'Liste terminée'),
  ('fr', 'notifTaskDoneTitle', 'Tâche faite'),
  ('fr', 'notifShiftReminderTitle', 'Votre service commence bientôt'),
  ('fr', 'notifHoursRemovedTitle', 'Votre service a été retiré'),
  ('fr', 'notifHoursAddedTitle', 'Un service a été ajouté pour vous'),
  ('fr', 'notifHoursChangedTitle', 'Votre service a été modifié'),
  ('fr', 'notifStockCountedTitle', 'Comptage en cours'),
  ('fr', 'notifLinenShortTitle', 'Fournitures insuffisantes sous 2 jours'),
  ('it', 'notifShiftLongYouTitle', 'Ancora in servizio?'),
  ('it', 'notifShiftLongTitle', 'Ancora in servizio'),
  ('it', 'notifShiftAutoEndedYouTitle', 'Il tuo turno è stato terminato'),
  ('it', 'notifShiftAutoEndedTitle', 'Turno terminato automaticamente'),
  ('it', 'notifShiftEndedByAppTitle', 'Turno terminato dall''app'),
  ('it', 'notifClockOutUnfinishedTitle', 'Uscita timbrata con lavoro non finito'),
  ('it', 'notifRoundFinishedTitle', 'Giro finito'),
  ('it', 'notifFlatArrivedYouTitle', 'Sei a {flatName}'),
  ('it', 'notifFlatIssueTitle', 'Appartamento finito: da guardare'),
  ('it', 'notifJobIssueTitle', 'Lavoro finito: da guardare'),
  ('it', 'notifJobNoteTitle', 'Nota dal lavoro'),
  ('it', 'notifJobsMovedTitle', 'I tuoi lavori sono cambiati'),
  ('it', 'notifJobUpdatedTitle', 'Lavoro modificato'),
  ('it', 'notifPlannedShiftCompletedTitle', 'Turno completato'),
  ('it', 'notifChecklistCompleteTitle', 'Checklist completata'),
  ('it', 'notifTaskDoneTitle', 'Attività fatta'),
  ('it', 'notifShiftReminderTitle', 'Il tuo turno inizia presto'),
  ('it', 'notifHoursRemovedTitle', 'Il tuo turno è stato rimosso'),
  ('it', 'notifHoursAddedTitle', 'È stato aggiunto un turno per te'),
  ('it', 'notifHoursChangedTitle', 'Il tuo turno è stato modificato'),
  ('it', 'notifStockCountedTitle', 'Conteggio in corso'),
  ('it', 'notifLinenShortTitle', 'Forniture insufficienti nei prossimi 2 giorni'),
  ('pt', 'notifShiftLongYouTitle', 'Ainda ao serviço?'),
  ('pt', 'notifShiftLongTitle', 'Ainda ao serviço'),
  ('pt', 'notifShiftAutoEndedYouTitle', 'O seu turno foi terminado'),
  ('pt', 'notifShiftAutoEndedTitle', 'Turno terminado automaticamente'),
  ('pt', 'notifShiftEndedByAppTitle', 'Turno terminado pela app'),
  ('pt', 'notifClockOutUnfinishedTitle', 'Saída registada com trabalho por terminar'),
  ('pt', 'notifRoundFinishedTitle', 'Ronda terminada'),
  ('pt', 'notifFlatArrivedYouTitle', 'Está em {flatName}'),
  ('pt', 'notifFlatIssueTitle', 'Apartamento terminado — precisa de atenção'),
  ('pt', 'notifJobIssueTitle', 'Trabalho terminado — precisa de atenção'),
  ('pt', 'notifJobNoteTitle', 'Nota do trabalho'),
  ('pt', 'notifJobsMovedTitle', 'Os seus trabalhos mudaram'),
  ('pt', 'notifJobUpdatedTitle', 'Trabalho alterado'),
  ('pt', 'notifPlannedShiftCompletedTitle', 'Turno concluído'),
  ('pt', 'notifChecklistCompleteTitle', 'Lista concluída'),
  ('pt', 'notifTaskDoneTitle', 'Tarefa feita'),
  ('pt', 'notifShiftReminderTitle', 'O seu turno começa em breve'),
  ('pt', 'notifHoursRemovedTitle', 'O seu turno foi removido'),
  ('pt', 'notifHoursAddedTitle', 'Foi adicionado um turno para si'),
  ('pt', 'notifHoursChangedTitle', 'O seu turno foi alterado'),
  ('pt', 'notifStockCountedTitle', 'Contagem em curso'),
  ('pt', 'notifLinenShortTitle', 'Material em falta nos próximos 2 dias')

on conflict (locale, key) do update set text = excluded.text;

-- One row per event, however often its moment is seen: a trigger run again, a retried call or two
-- gateways' timers all meet the same key here.
create table if not exists pobi_meta.notif_once (
  key text primary key,
  at timestamptz not null default now()
);
create index if not exists notif_once_at_idx on pobi_meta.notif_once (at);
revoke all on pobi_meta.notif_once from public;

create or replace function pobi_meta.notif_first(p_key text) returns boolean
language plpgsql volatile security definer set search_path = public as $$
begin
  insert into pobi_meta.notif_once (key) values (p_key) on conflict (key) do nothing;
  return found;
end $$;
revoke all on function pobi_meta.notif_first(text) from public;

-- Rows about what the rules or the app did to the member's own shift or told of their position are the
-- backend's news, not something the member did, so the caller is not left out as the actor.
create or replace function pobi_meta.notify_as_backend(p_org uuid, p_user uuid, p_type text, p_data jsonb,
                                                       p_title_key text, p_title_args jsonb default '{}',
                                                       p_body text default null)
returns void language plpgsql volatile security definer set search_path = public as $$
declare
  sub text := current_setting('request.jwt.claim.sub', true);
  claims text := current_setting('request.jwt.claims', true);
begin
  perform set_config('request.jwt.claim.sub', '', true);
  perform set_config('request.jwt.claims', '', true);
  perform pobi_meta.notify(p_org, p_user, p_type, p_data, p_title_key, p_title_args, p_body);
  perform set_config('request.jwt.claim.sub', coalesce(sub, ''), true);
  perform set_config('request.jwt.claims', coalesce(claims, ''), true);
end $$;
revoke all on function pobi_meta.notify_as_backend(uuid, uuid, text, jsonb, text, jsonb, text) from public;

-- Whole hours worked by a shift up to an instant, pauses left out.
create or replace function pobi_meta.notif_shift_hours(s public.shifts, p_until timestamptz) returns integer
language sql stable as $$
  select greatest(0, floor((extract(epoch from coalesce(s.clock_out_at, p_until) - s.clock_in_at)
                            - s.paused_seconds
                            - case when s.clock_out_at is null and s.paused_at is not null
                                   then extract(epoch from p_until - s.paused_at) else 0 end) / 3600))::integer
$$;

-- Tasks ----------------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_task_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  if new.parent_task_id is not null or new.status = 'done'
     or (new.title, new.description, new.due_at) is not distinct from (old.title, old.description, old.due_at) then
    return null;
  end if;
  for who in select a.profile_id from public.task_assignees a where a.task_id = new.id loop
    perform pobi_meta.notify(new.org_id, who, 'task_updated',
      jsonb_build_object('task_id', new.id, 'task_title', new.title, 'actor_name', pobi_meta.notif_name(auth.uid())),
      'notifTaskUpdatedTitle', '{}', new.title);
  end loop;
  return null;
end $$;
drop trigger if exists notif_task_changed on public.tasks;
create trigger notif_task_changed after update of title, description, due_at on public.tasks
  for each row execute function pobi_meta.notif_task_changed();

-- Clock-outs -----------------------------------------------------------------------------------------

-- A shift ended by its worker or by the rules; the office's own edits of the times are told as
-- corrections (pay_hours_changed) instead.
create or replace function pobi_meta.notif_shift_ended() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
  worker text := pobi_meta.notif_name(new.worker_id);
  hours integer := pobi_meta.notif_shift_hours(new, new.clock_out_at);
  day date := (new.clock_in_at at time zone public.hk_org_zone(new.org_id))::date;
  ps public.planned_shifts;
  flats_left integer;
  jobs_left integer;
begin
  if not (old.status = 'active' and new.status = 'completed')
     or new.office_changed_at is distinct from old.office_changed_at
     or not pobi_meta.notif_first('shift_ended:' || new.id) then
    return null;
  end if;
  if new.auto_clock_out_reason = 'long_shift' then
    perform pobi_meta.notify_as_backend(new.org_id, new.worker_id, 'shift_auto_ended_you',
      jsonb_build_object('hours', hours, 'work_date', day), 'notifShiftAutoEndedYouTitle', '{}', null);
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'shift_auto_ended',
        jsonb_build_object('hours', hours, 'worker_name', worker), 'notifShiftAutoEndedTitle', '{}', worker);
    end loop;
  elsif new.auto_clock_out_reason is not null then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'shift_ended_by_app',
        jsonb_build_object('reason', new.auto_clock_out_reason, 'worker_name', worker),
        'notifShiftEndedByAppTitle', '{}', worker);
    end loop;
  end if;

  if new.planned_shift_id is not null then
    select * into ps from public.planned_shifts where id = new.planned_shift_id;
    if ps.id is not null then
      for who in select pobi_meta.notif_office(new.org_id) loop
        perform pobi_meta.notify(new.org_id, who, 'planned_shift_completed',
          jsonb_build_object('planned_shift_id', ps.id, 'worker_name', worker, 'title', ps.title,
                             'starts_at', ps.starts_at),
          'notifPlannedShiftCompletedTitle', '{}', concat_ws(' · ', worker, ps.title));
      end loop;
    end if;
  end if;

  select count(*) into flats_left from public.assignment_flats af
    join public.daily_assignments da on da.id = af.assignment_id
   where da.org_id = new.org_id and da.housekeeper_id = new.worker_id and da.work_date = day
     and af.progress <> 'finished';
  select count(*) into jobs_left from public.maintenance_jobs j
   where j.org_id = new.org_id and j.handyman_id = new.worker_id and j.work_date = day and j.progress <> 'finished';
  if flats_left > 0 or jobs_left > 0 then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'shift_left_work_unfinished',
        jsonb_build_object('flats_left', flats_left, 'jobs_left', jobs_left, 'worker_name', worker,
                           'auto', new.auto_clock_out_reason is not null, 'worker_id', new.worker_id,
                           'work_date', day),
        'notifClockOutUnfinishedTitle', '{}', worker);
    end loop;
  end if;
  return null;
end $$;
drop trigger if exists notif_shift_ended on public.shifts;
create trigger notif_shift_ended after update of status on public.shifts
  for each row execute function pobi_meta.notif_shift_ended();

-- The office's corrections reach the worker, with the times before and after.
create or replace function pobi_meta.notif_hours_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  o jsonb := new.old;
  n jsonb := new.new;
  action text := case new.action when 'insert' then 'created' when 'delete' then 'deleted' else 'changed' end;
  title_key text := case new.action when 'insert' then 'notifHoursAddedTitle' when 'delete' then 'notifHoursRemovedTitle'
                         else 'notifHoursChangedTitle' end;
  zone text := coalesce(nullif(coalesce(n ->> 'tz', o ->> 'tz'), ''), public.hk_org_zone(new.org_id));
  day date := (coalesce(n ->> 'clock_in_at', o ->> 'clock_in_at')::timestamptz at time zone zone)::date;
  d jsonb;
begin
  if not new.by_office or (new.action = 'update' and cardinality(new.fields) = 0)
     or coalesce(current_setting('pobi.approving_shift_request', true), '') <> '' then
    return null;
  end if;
  d := jsonb_build_object('shift_id', new.shift_id, 'tz', zone, 'action', action, 'work_date', day,
                          'fields', to_jsonb(new.fields), 'actor_name', pobi_meta.notif_name(new.changed_by),
                          'reason', new.reason,
                          'old_in', o -> 'clock_in_at', 'old_out', o -> 'clock_out_at',
                          'new_in', n -> 'clock_in_at', 'new_out', n -> 'clock_out_at',
                          'new_note', n -> 'note');
  -- A shift moved to another worker is removed for the one and added for the other.
  if new.action = 'update' and (o ->> 'worker_id') is distinct from (n ->> 'worker_id') then
    perform pobi_meta.notify(new.org_id, (o ->> 'worker_id')::uuid, 'pay_hours_changed',
      (d - 'new_in' - 'new_out' - 'new_note') || jsonb_build_object('action', 'deleted'), 'notifHoursRemovedTitle', '{}',
      to_char(day, 'YYYY-MM-DD'));
    perform pobi_meta.notify(new.org_id, (n ->> 'worker_id')::uuid, 'pay_hours_changed',
      (d - 'old_in' - 'old_out') || jsonb_build_object('action', 'created'), 'notifHoursAddedTitle', '{}',
      to_char(day, 'YYYY-MM-DD'));
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.worker_id, 'pay_hours_changed', d, title_key, '{}', to_char(day, 'YYYY-MM-DD'));
  return null;
end $$;
drop trigger if exists notif_hours_changed on public.shift_audit;
create trigger notif_hours_changed after insert on public.shift_audit
  for each row execute function pobi_meta.notif_hours_changed();

-- Housekeeping ---------------------------------------------------------------------------------------

-- A flat finished with checklist lines flagged reaches the office; the round's last flat finished tells
-- the office the round is done (once, however the flats are finished and reopened).
create or replace function pobi_meta.notif_flat_finished() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  da public.daily_assignments;
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
  issues integer;
  notes text;
  flats integer;
  who uuid;
begin
  if not (old.progress is distinct from 'finished' and new.progress = 'finished') then
    return null;
  end if;
  select * into da from public.daily_assignments where id = new.assignment_id;
  select count(*), string_agg(nullif(btrim(i.issue_note), ''), ' · ' order by i.sort_order) into issues, notes
    from public.assignment_checklist_items i where i.assignment_flat_id = new.id and i.status = 'issue';
  if issues > 0 then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'housekeeping_flat_issue',
        jsonb_build_object('issue_count', issues, 'flat_name', place, 'note', notes, 'assignment_flat_id', new.id),
        'notifFlatIssueTitle', '{}', concat_ws(' · ', place, notes));
    end loop;
  end if;
  if not exists (select 1 from public.assignment_flats af where af.assignment_id = da.id and af.progress <> 'finished')
     and pobi_meta.notif_first('round_finished:' || da.id) then
    select count(*) into flats from public.assignment_flats af where af.assignment_id = da.id;
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'housekeeping_day_finished',
        jsonb_build_object('flat_count', flats, 'actor_name', pobi_meta.notif_name(da.housekeeper_id),
                           'work_date', da.work_date, 'housekeeper_id', da.housekeeper_id, 'assignment_id', da.id),
        'notifRoundFinishedTitle', '{}', pobi_meta.notif_name(da.housekeeper_id));
    end loop;
  end if;
  return null;
end $$;
drop trigger if exists notif_flat_finished on public.assignment_flats;
create trigger notif_flat_finished after update of progress on public.assignment_flats
  for each row execute function pobi_meta.notif_flat_finished();

-- Maintenance ----------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_job_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
  issues integer;
  notes text;
  who uuid;
begin
  if old.progress is distinct from 'finished' and new.progress = 'finished' then
    select count(*), string_agg(nullif(btrim(i.issue_note), ''), ' · ' order by i.sort_order) into issues, notes
      from public.maintenance_job_checklist_items i where i.job_id = new.id and i.status = 'issue';
    if issues > 0 then
      for who in select pobi_meta.notif_office(new.org_id) loop
        perform pobi_meta.notify(new.org_id, who, 'maintenance_job_issue',
          jsonb_build_object('issue_count', issues, 'flat_name', place, 'note', notes, 'job_id', new.id),
          'notifJobIssueTitle', '{}', concat_ws(' · ', place, notes));
      end loop;
    end if;
  end if;
  if nullif(btrim(new.worker_note), '') is not null and new.worker_note is distinct from old.worker_note then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'maintenance_job_note',
        jsonb_build_object('note', new.worker_note, 'flat_name', place, 'job_id', new.id),
        'notifJobNoteTitle', '{}', concat_ws(' · ', place, new.worker_note));
    end loop;
  end if;
  -- The same handyman's job moved to another day or place, or given another note.
  if new.handyman_id is not null and new.handyman_id is not distinct from old.handyman_id
     and new.progress <> 'finished'
     and (new.work_date, new.flat_id, new.building_option_id, new.admin_note)
         is distinct from (old.work_date, old.flat_id, old.building_option_id, old.admin_note) then
    perform pobi_meta.notify(new.org_id, new.handyman_id, 'building_job_updated',
      jsonb_build_object('job_id', new.id, 'actor_name', pobi_meta.notif_name(auth.uid()), 'flat_name', place,
                         'work_date', new.work_date),
      'notifJobUpdatedTitle', '{}', place);
  end if;
  return null;
end $$;
drop trigger if exists notif_job_changed on public.maintenance_jobs;
create trigger notif_job_changed after update on public.maintenance_jobs
  for each row execute function pobi_meta.notif_job_changed();

-- Jobs taken from a handyman: one row per handyman and day however many jobs moved at once.
create or replace function pobi_meta.notif_jobs_moved() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
begin
  for r in select o.org_id, o.handyman_id, o.work_date, count(*)::integer as moved
             from old_jobs o join new_jobs n on n.id = o.id
            where o.handyman_id is not null and n.handyman_id is distinct from o.handyman_id
              and o.progress <> 'finished'
            group by o.org_id, o.handyman_id, o.work_date loop
    perform pobi_meta.notify(r.org_id, r.handyman_id, 'maintenance_job_updated',
      jsonb_build_object('jobs_moved', r.moved, 'actor_name', pobi_meta.notif_name(auth.uid()),
                         'work_date', r.work_date),
      'notifJobsMovedTitle', '{}', to_char(r.work_date, 'YYYY-MM-DD'));
  end loop;
  return null;
end $$;
drop trigger if exists notif_jobs_moved on public.maintenance_jobs;
create trigger notif_jobs_moved after update on public.maintenance_jobs
  referencing old table as old_jobs new table as new_jobs
  for each statement execute function pobi_meta.notif_jobs_moved();

-- Scheduling -----------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_shift_task_done() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  ps public.planned_shifts;
  done integer;
  total integer;
  who uuid;
begin
  if old.done_at is not null or new.done_at is null then
    return null;
  end if;
  select * into ps from public.planned_shifts where id = new.shift_id;
  select count(*) filter (where t.done_at is not null), count(*) into done, total
    from public.planned_shift_tasks t where t.shift_id = new.shift_id;
  for who in select pobi_meta.notif_office(new.org_id) loop
    perform pobi_meta.notify(new.org_id, who, 'planned_shift_task_done',
      jsonb_build_object('planned_shift_id', ps.id, 'done_count', done, 'task_count', total, 'all_done', done = total,
                         'worker_name', pobi_meta.notif_name(ps.worker_id), 'task_label', new.label, 'title', ps.title),
      case when done = total then 'notifChecklistCompleteTitle' else 'notifTaskDoneTitle' end, '{}',
      concat_ws(' · ', pobi_meta.notif_name(ps.worker_id), new.label));
  end loop;
  return null;
end $$;
drop trigger if exists notif_shift_task_done on public.planned_shift_tasks;
create trigger notif_shift_task_done after update of done_at on public.planned_shift_tasks
  for each row execute function pobi_meta.notif_shift_task_done();

-- Stock ----------------------------------------------------------------------------------------------

-- A count under way reaches the office once a day per place and counter, not with every line saved.
create or replace function pobi_meta.notif_stock_counted() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  r record;
  who uuid;
  items integer;
begin
  for r in select distinct c.org_id, c.location_id, c.counted_by from new_counts c where c.counted_by is not null loop
    if not pobi_meta.notif_first('stock_counted:' || r.location_id || ':' || r.counted_by || ':'
                                 || (now() at time zone public.hk_org_zone(r.org_id))::date) then
      continue;
    end if;
    select count(*) into items from public.stock_counts c
     where c.location_id = r.location_id
       and (c.counted_at at time zone public.hk_org_zone(r.org_id))::date
           = (now() at time zone public.hk_org_zone(r.org_id))::date;
    for who in select pobi_meta.notif_office(r.org_id) loop
      perform pobi_meta.notify(r.org_id, who, 'stock_counted',
        jsonb_build_object('item_count', items, 'actor_name', pobi_meta.notif_name(r.counted_by),
                           'location_name', (select l.name from public.stock_locations l where l.id = r.location_id),
                           'location_id', r.location_id),
        'notifStockCountedTitle', '{}', (select l.name from public.stock_locations l where l.id = r.location_id));
    end loop;
  end loop;
  return null;
end $$;
drop trigger if exists notif_stock_counted_insert on public.stock_counts;
create trigger notif_stock_counted_insert after insert on public.stock_counts
  referencing new table as new_counts for each statement execute function pobi_meta.notif_stock_counted();
drop trigger if exists notif_stock_counted_update on public.stock_counts;
create trigger notif_stock_counted_update after update on public.stock_counts
  referencing new table as new_counts for each statement execute function pobi_meta.notif_stock_counted();

-- The timer's events ---------------------------------------------------------------------------------

-- A shift running past the organisation's long-shift hours, and a published shift starting within the
-- hour. Each is told once per shift, so a timer that was down catches up with one row, not one a round.
create or replace function pobi_meta.run_due_notifications(p_now timestamptz) returns integer
language plpgsql volatile security definer set search_path = public as $$
declare
  s public.shifts;
  p public.planned_shifts;
  hours integer;
  who uuid;
  n integer := 0;
begin
  for s in select sh.* from public.shifts sh
             left join public.org_settings o on o.org_id = sh.org_id
            where sh.status = 'active'
              and pobi_meta.notif_shift_hours(sh, p_now) >= coalesce(o.long_shift_warn_hours, 16) loop
    if not pobi_meta.notif_first('shift_running_long:' || s.id) then
      continue;
    end if;
    hours := pobi_meta.notif_shift_hours(s, p_now);
    perform pobi_meta.notify(s.org_id, s.worker_id, 'shift_running_long_you', jsonb_build_object('hours', hours),
                             'notifShiftLongYouTitle', '{}', null);
    for who in select pobi_meta.notif_office(s.org_id) loop
      perform pobi_meta.notify(s.org_id, who, 'shift_running_long',
        jsonb_build_object('hours', hours, 'worker_name', pobi_meta.notif_name(s.worker_id)),
        'notifShiftLongTitle', '{}', pobi_meta.notif_name(s.worker_id));
    end loop;
    n := n + 1;
  end loop;
  for p in select ps.* from public.planned_shifts ps
            where ps.worker_id is not null and ps.published_at is not null
              and ps.starts_at > p_now and ps.starts_at <= p_now + interval '1 hour'
              and not pobi_meta.plan_clocked_in(ps) loop
    if not pobi_meta.notif_first('planned_shift_reminder:' || p.id || ':' || p.starts_at) then
      continue;
    end if;
    perform pobi_meta.notify(p.org_id, p.worker_id, 'planned_shift_reminder',
      jsonb_build_object('planned_shift_id', p.id, 'starts_at', p.starts_at, 'title', p.title, 'address', p.address),
      'notifShiftReminderTitle', '{}', concat_ws(' · ', pobi_meta.notif_when(p.starts_at, p.org_id), p.title));
    n := n + 1;
  end loop;
  return n;
end $$;
revoke all on function pobi_meta.run_due_notifications(timestamptz) from public;
grant execute on function pobi_meta.run_due_notifications(timestamptz) to service_role;
