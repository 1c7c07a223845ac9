-- More events that write inbox rows: watchers added, flats checked and noted, jobs finished and
-- commented, days confirmed, shifts confirmed, missed, opened to all and taken, time off withdrawn,
-- payments removed, pay terms changed and pay periods approved, order requests changed and repeated.

-- Their titles in each language, from the app's catalogue.
insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifTaskWatchAddedTitle', 'أُضفت إلى مهمة'),
  ('ar', 'notifFlatCheckedTitle', 'تم التحقّق من شقتك'),
  ('ar', 'notifFlatNoteTitle', 'ملاحظة من الشقة'),
  ('ar', 'notifJobFinishedTitle', 'انتهى عمل الصيانة'),
  ('ar', 'notifJobUpdateTitle', 'تحديث على العمل'),
  ('ar', 'notifRoundSeenTitle', 'شوهدت الجولة'),
  ('ar', 'notifJobsSeenTitle', 'شوهدت الأعمال'),
  ('ar', 'notifPaySettlementRemovedTitle', 'أُزيل سجل الدفعة'),
  ('ar', 'notifPayTermsChangedTitle', 'تغيّر أجرك'),
  ('ar', 'notifPayApprovedTitle', 'تمت الموافقة على الأجر'),
  ('ar', 'notifDraftUpdatedTitle', 'تغيّر الطلب'),
  ('ar', 'notifDraftRepeatedTitle', 'تكرر الطلب'),
  ('de', 'notifTaskWatchAddedTitle', 'Zu einer Aufgabe hinzugefügt'),
  ('de', 'notifFlatCheckedTitle', 'Deine Wohnung wurde geprüft'),
  ('de', 'notifFlatNoteTitle', 'Notiz aus der Wohnung'),
  ('de', 'notifJobFinishedTitle', 'Wartungsauftrag erledigt'),
  ('de', 'notifJobUpdateTitle', 'Update zum Auftrag'),
  ('de', 'notifRoundSeenTitle', 'Runde gesehen'),
  ('de', 'notifJobsSeenTitle', 'Aufträge gesehen'),
  ('de', 'notifPaySettlementRemovedTitle', 'Zahlungseintrag entfernt'),
  ('de', 'notifPayTermsChangedTitle', 'Dein Lohn hat sich geändert'),
  ('de', 'notifPayApprovedTitle', 'Lohn freigegeben'),
  ('de', 'notifDraftUpdatedTitle', 'Anfrage geändert'),
  ('de', 'notifDraftRepeatedTitle', 'Anfrage wiederholt'),
  ('en', 'notifTaskWatchAddedTitle', 'Added to a task'),
  ('en', 'notifFlatCheckedTitle', 'Your flat was checked'),
  ('en', 'notifFlatNoteTitle', 'Note from the flat'),
  ('en', 'notifJobFinishedTitle', 'Maintenance job finished'),
  ('en', 'notifJobUpdateTitle', 'Update on the job'),
  ('en', 'notifRoundSeenTitle', 'Round seen'),
  ('en', 'notifJobsSeenTitle', 'Jobs seen'),
  ('en', 'notifPaySettlementRemovedTitle', 'Payment record removed'),
  ('en', 'notifPayTermsChangedTitle', 'Your pay changed'),
  ('en', 'notifPayApprovedTitle', 'Pay approved'),
  ('en', 'notifDraftUpdatedTitle', 'Request changed'),
  ('en', 'notifDraftRepeatedTitle', 'Request repeated'),
  ('es', 'notifTaskWatchAddedTitle', 'Añadido a una tarea'),
  ('es', 'notifFlatCheckedTitle', 'Se revisó tu piso'),
  ('es', 'notifFlatNoteTitle', 'Nota del piso'),
  ('es', 'notifJobFinishedTitle', 'Trabajo de mantenimiento terminado'),
  ('es', 'notifJobUpdateTitle', 'Novedad del trabajo'),
  ('es', 'notifRoundSeenTitle', 'Ronda vista'),
  ('es', 'notifJobsSeenTitle', 'Trabajos vistos'),
  ('es', 'notifPaySettlementRemovedTitle', 'Registro de pago quitado'),
  ('es', 'notifPayTermsChangedTitle', 'Tu pago cambió'),
  ('es', 'notifPayApprovedTitle', 'Pago aprobado'),
  ('es', 'notifDraftUpdatedTitle', 'Solicitud modificada'),
  ('es', 'notifDraftRepeatedTitle', 'Solicitud repetida'),
  ('fr', 'notifTaskWatchAddedTitle', 'Ajouté à une tâche'),
  ('fr', 'notifFlatCheckedTitle', 'Votre logement a été vérifié'),
  ('fr', 'notifFlatNoteTitle', 'Remarque sur le logement'),
  ('fr', 'notifJobFinishedTitle', 'Intervention terminée'),
  ('fr', 'notifJobUpdateTitle', 'Nouvelle sur l''intervention'),
  ('fr', 'notifRoundSeenTitle', 'Tournée vue'),
  ('fr', 'notifJobsSeenTitle', 'Interventions vues'),
  ('fr', 'notifPaySettlementRemovedTitle', 'Paiement retiré'),
  ('fr', 'notifPayTermsChangedTitle', 'Votre paie a changé'),
  ('fr', 'notifPayApprovedTitle', 'Paie approuvée'),
  ('fr', 'notifDraftUpdatedTitle', 'Demande modifiée'),
  ('fr', 'notifDraftRepeatedTitle', 'Demande répétée'),
  ('it', 'notifTaskWatchAddedTitle', 'Aggiunto a un''attività'),
  ('it', 'notifFlatCheckedTitle', 'Il tuo appartamento è stato controllato'),
  ('it', 'notifFlatNoteTitle', 'Nota dall''appartamento'),
  ('it', 'notifJobFinishedTitle', 'Lavoro di manutenzione finito'),
  ('it', 'notifJobUpdateTitle', 'Aggiornamento sul lavoro'),
  ('it', 'notifRoundSeenTitle', 'Giro visto'),
  ('it', 'notifJobsSeenTitle', 'Lavori visti'),
  ('it', 'notifPaySettlementRemovedTitle', 'Pagamento rimosso'),
  ('it', 'notifPayTermsChangedTitle', 'La tua paga è cambiata'),
  ('it', 'notifPayApprovedTitle', 'Paga approvata'),
  ('it', 'notifDraftUpdatedTitle', 'Richiesta modificata'),
  ('it', 'notifDraftRepeatedTitle', 'Richiesta ripetuta'),
  ('pt', 'notifTaskWatchAddedTitle', 'Adicionado a uma tarefa'),
  ('pt', 'notifFlatCheckedTitle', 'O seu apartamento foi verificado'),
  ('pt', 'notifFlatNoteTitle', 'Nota do apartamento'),
  ('pt', 'notifJobFinishedTitle', 'Trabalho de manutenção terminado'),
  ('pt', 'notifJobUpdateTitle', 'Atualização do trabalho'),
  ('pt', 'notifRoundSeenTitle', 'Ronda vista'),
  ('pt', 'notifJobsSeenTitle', 'Trabalhos vistos'),
  ('pt', 'notifPaySettlementRemovedTitle', 'Registo de pagamento removido'),
  ('pt', 'notifPayTermsChangedTitle', 'O seu pagamento mudou'),
  ('pt', 'notifPayApprovedTitle', 'Pagamento aprovado'),
  ('pt', 'notifDraftUpdatedTitle', 'Pedido alterado'),
  ('pt', 'notifDraftRepeatedTitle', 'Pedido repetido')
on conflict (locale, key) do update set text = excluded.text;

-- The office and its flat or job ------------------------------------------------------------------

create or replace function pobi_meta.notif_task_watcher() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  t public.tasks;
begin
  select * into t from public.tasks where id = new.task_id;
  if t.parent_task_id is not null then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.user_id, 'task_watch_added',
    jsonb_build_object('task_id', t.id, 'task_title', t.title,
                       'actor_name', pobi_meta.notif_name(coalesce(auth.uid(), t.created_by))),
    'notifTaskWatchAddedTitle', '{}', t.title);
  return null;
end $$;
drop trigger if exists notif_task_watcher on public.task_watchers;
create trigger notif_task_watcher after insert on public.task_watchers
  for each row execute function pobi_meta.notif_task_watcher();

-- A check reaches the flat's housekeeper; a housekeeper's note reaches the office.
create or replace function pobi_meta.notif_flat_check_and_note() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  da public.daily_assignments;
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
  who uuid;
begin
  select * into da from public.daily_assignments where id = new.assignment_id;
  if new.check_verdict is not null and old.check_verdict is null then
    perform pobi_meta.notify(new.org_id, da.housekeeper_id, 'housekeeping_flat_checked',
      jsonb_build_object('assignment_flat_id', new.id, 'flat_name', place,
                         'remark_count', case when new.check_verdict = 'remarks' then 1 else 0 end,
                         'note', nullif(btrim(new.check_note), '')),
      'notifFlatCheckedTitle', '{}', place);
  end if;
  if nullif(btrim(new.worker_note), '') is not null and new.worker_note is distinct from old.worker_note then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'housekeeping_flat_note',
        jsonb_build_object('assignment_flat_id', new.id, 'flat_name', place, 'note', new.worker_note),
        'notifFlatNoteTitle', '{}', concat_ws(' · ', place, new.worker_note));
    end loop;
  end if;
  return null;
end $$;
drop trigger if exists notif_flat_check_and_note on public.assignment_flats;
create trigger notif_flat_check_and_note after update of check_verdict, worker_note on public.assignment_flats
  for each row execute function pobi_meta.notif_flat_check_and_note();

create or replace function pobi_meta.notif_job_finished() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  place text := pobi_meta.notif_place_name(new.flat_id, new.building_option_id);
  who uuid;
begin
  if not (new.progress = 'finished' and old.progress <> 'finished') then
    return null;
  end if;
  for who in select pobi_meta.notif_office(new.org_id) loop
    perform pobi_meta.notify(new.org_id, who, 'maintenance_job_finished',
      jsonb_build_object('job_id', new.id, 'flat_name', place,
                         'actor_name', pobi_meta.notif_name(coalesce(new.finished_by, new.handyman_id)),
                         'photo_count', (select count(*) from public.maintenance_job_photos p where p.job_id = new.id)),
      'notifJobFinishedTitle', '{}', place);
  end loop;
  return null;
end $$;
drop trigger if exists notif_job_finished on public.maintenance_jobs;
create trigger notif_job_finished after update of progress on public.maintenance_jobs
  for each row execute function pobi_meta.notif_job_finished();

-- A comment on a job reaches its handyman, or the office when the handyman wrote it.
create or replace function pobi_meta.notif_job_update() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  j public.maintenance_jobs;
  place text;
  who uuid;
begin
  select * into j from public.maintenance_jobs where id = new.job_id;
  place := pobi_meta.notif_place_name(j.flat_id, j.building_option_id);
  for who in select j.handyman_id where new.author_id is distinct from j.handyman_id
             union select pobi_meta.notif_office(new.org_id) where new.author_id is not distinct from j.handyman_id
  loop
    perform pobi_meta.notify(new.org_id, who, 'maintenance_job_update',
      jsonb_build_object('job_id', j.id, 'flat_name', place, 'actor_name', pobi_meta.notif_name(new.author_id),
                         'text', left(new.body, 200)),
      'notifJobUpdateTitle', '{}', left(new.body, 200));
  end loop;
  return null;
end $$;
drop trigger if exists notif_job_update on public.maintenance_job_updates;
create trigger notif_job_update after insert on public.maintenance_job_updates
  for each row execute function pobi_meta.notif_job_update();

create or replace function pobi_meta.notif_day_confirmed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  for who in select pobi_meta.notif_office(new.org_id) loop
    perform pobi_meta.notify(new.org_id, who, 'day_confirmed',
      jsonb_build_object('work_date', new.work_date, 'kind', new.kind, 'worker_id', new.worker_id,
                         'worker_name', pobi_meta.notif_name(new.worker_id)),
      case when new.kind = 'maintenance' then 'notifJobsSeenTitle' else 'notifRoundSeenTitle' end, '{}', pobi_meta.notif_name(new.worker_id));
  end loop;
  return null;
end $$;
drop trigger if exists notif_day_confirmed on public.day_confirmations;
create trigger notif_day_confirmed after insert on public.day_confirmations
  for each row execute function pobi_meta.notif_day_confirmed();

-- Shifts ---------------------------------------------------------------------------------------------

-- Confirmed by its worker, or missed: the office hears; a missed shift's worker hears too. An open shift
-- published goes to the team's workers; one taken, to the office.
create or replace function pobi_meta.notif_shift_steps() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  d jsonb := jsonb_build_object('planned_shift_id', new.id, 'starts_at', new.starts_at, 'title', new.title,
                                'worker_name', pobi_meta.notif_name(new.worker_id));
  who uuid;
begin
  -- An open shift taken is confirmed as it is taken; the office hears of the taking alone.
  if new.worker_id is not null and new.worker_id is not distinct from old.worker_id
     and new.acknowledged_at is not null and old.acknowledged_at is null then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'planned_shift_confirmed', d, 'notifShiftConfirmedTitle', '{}',
                               pobi_meta.notif_name(new.worker_id));
    end loop;
  end if;
  if new.worker_id is not null and new.missed_at is not null and old.missed_at is null then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'planned_shift_missed', d, 'notifMissedClockInTitle', '{}',
                               pobi_meta.notif_name(new.worker_id));
    end loop;
    perform pobi_meta.notify(new.org_id, new.worker_id, 'planned_shift_missed_you', d, 'notifMissedClockInYouTitle',
                             '{}', new.title);
  end if;
  if new.worker_id is null and new.published_at is not null and old.published_at is null and new.ends_at > now() then
    for who in select m.user_id from public.org_memberships m
               where m.org_id = new.org_id and m.active and m.role = 'worker' loop
      perform pobi_meta.notify(new.org_id, who, 'open_shift_posted', d - 'worker_name', 'notifOpenShiftPostedTitle',
                               '{}', concat_ws(' · ', pobi_meta.notif_when(new.starts_at, new.org_id), new.title));
    end loop;
  end if;
  if old.worker_id is null and new.worker_id is not null and old.published_at is not null then
    for who in select pobi_meta.notif_office(new.org_id) loop
      perform pobi_meta.notify(new.org_id, who, 'open_shift_claimed', d, 'notifOpenShiftClaimedTitle', '{}',
                               pobi_meta.notif_name(new.worker_id));
    end loop;
  end if;
  return null;
end $$;
drop trigger if exists notif_shift_steps on public.planned_shifts;
create trigger notif_shift_steps after update on public.planned_shifts
  for each row execute function pobi_meta.notif_shift_steps();

-- Time off withdrawn by its worker before it begins: the office hears.
create or replace function pobi_meta.notif_time_off_withdrawn() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  if old.status = 'declined' or old.ends_at <= now() then
    return null;
  end if;
  for who in select pobi_meta.notif_office(old.org_id) loop
    perform pobi_meta.notify(old.org_id, who, 'time_off_cancelled',
      jsonb_build_object('kind', old.kind, 'starts_at', old.starts_at, 'ends_at', old.ends_at, 'weekday', old.weekday,
                         'until', old.until, 'worker_name', pobi_meta.notif_name(old.worker_id)),
      'notifTimeOffCancelledTitle', '{}', pobi_meta.notif_name(old.worker_id));
  end loop;
  return null;
end $$;
drop trigger if exists notif_time_off_withdrawn on public.worker_unavailability;
create trigger notif_time_off_withdrawn after delete on public.worker_unavailability
  for each row execute function pobi_meta.notif_time_off_withdrawn();

-- Pay ------------------------------------------------------------------------------------------------

create or replace function pobi_meta.notif_pay_settlement_removed() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  perform pobi_meta.notify(old.org_id, old.worker_id, 'pay_settlement_removed',
    jsonb_build_object('settlement_id', old.id, 'amount', old.amount, 'note', old.note),
    'notifPaySettlementRemovedTitle', '{}', concat_ws(' · ', old.amount::text, old.note));
  return null;
end $$;
drop trigger if exists notif_pay_settlement_removed on public.pay_settlements;
create trigger notif_pay_settlement_removed after delete on public.pay_settlements
  for each row execute function pobi_meta.notif_pay_settlement_removed();

-- New terms after earlier ones: the worker hears the rate before and after.
create or replace function pobi_meta.notif_pay_terms() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  before public.pay_terms;
begin
  select * into before from public.pay_terms p
  where p.org_id = new.org_id and p.worker_id = new.worker_id and p.id <> new.id and p.effective_from <= new.effective_from
  order by p.effective_from desc limit 1;
  if before.id is null then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.worker_id, 'pay_terms_changed',
    jsonb_build_object('terms_id', new.id, 'effective_from', new.effective_from,
                       'old_rate', coalesce(before.hourly_rate, before.day_rate, before.salary),
                       'new_rate', coalesce(new.hourly_rate, new.day_rate, new.salary),
                       'actor_name', pobi_meta.notif_name(coalesce(auth.uid(), new.created_by))),
    'notifPayTermsChangedTitle', '{}', to_char(new.effective_from, 'YYYY-MM-DD'));
  return null;
end $$;
drop trigger if exists notif_pay_terms on public.pay_terms;
create trigger notif_pay_terms after insert on public.pay_terms
  for each row execute function pobi_meta.notif_pay_terms();

create or replace function pobi_meta.notif_pay_period() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if new.status <> 'locked' or (tg_op = 'UPDATE' and old.status = 'locked') then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.worker_id, 'pay_period_locked',
    jsonb_build_object('period_id', new.id, 'start_date', new.start_date, 'end_date', new.end_date,
                       'net', new.net_pay, 'paid', new.paid_at_approval),
    'notifPayApprovedTitle', '{}', concat_ws(' – ', new.start_date::text, new.end_date::text));
  return null;
end $$;
drop trigger if exists notif_pay_period on public.pay_periods;
create trigger notif_pay_period after insert or update of status on public.pay_periods
  for each row execute function pobi_meta.notif_pay_period();

-- Order requests -------------------------------------------------------------------------------------

-- A request edited reaches its people; a repeat's new request reaches whoever set up the repeat.
create or replace function pobi_meta.notif_draft_changed() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  if tg_op = 'INSERT' then
    if new.repeat_id is not null then
      perform pobi_meta.notify(new.org_id, new.created_by, 'draft_repeated', pobi_meta.notif_draft_data(new.id, null),
                               'notifDraftRepeatedTitle', '{}', new.supplier);
    end if;
    return null;
  end if;
  if new.edited_at is distinct from old.edited_at and new.edited_at is not null then
    for who in select p.user_id from public.draft_request_people p where p.request_id = new.id loop
      perform pobi_meta.notify(new.org_id, who, 'draft_updated', pobi_meta.notif_draft_data(new.id, auth.uid()),
                               'notifDraftUpdatedTitle', '{}', new.supplier);
    end loop;
  end if;
  return null;
end $$;
drop trigger if exists notif_draft_changed on public.draft_requests;
create trigger notif_draft_changed after insert or update of edited_at on public.draft_requests
  for each row execute function pobi_meta.notif_draft_changed();

revoke all on function pobi_meta.notif_task_watcher(), pobi_meta.notif_flat_check_and_note(),
  pobi_meta.notif_job_finished(), pobi_meta.notif_job_update(), pobi_meta.notif_day_confirmed(),
  pobi_meta.notif_shift_steps(), pobi_meta.notif_time_off_withdrawn(), pobi_meta.notif_pay_settlement_removed(),
  pobi_meta.notif_pay_terms(), pobi_meta.notif_pay_period(), pobi_meta.notif_draft_changed() from public;
