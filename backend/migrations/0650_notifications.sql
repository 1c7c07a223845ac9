-- The member's notification inbox: rows the server writes when something happens that a member should
-- hear of, worded in the member's language, for the members concerned only and never for the one who
-- did it. A member reads, marks read and deletes only their own rows; nobody writes them from outside.

create table public.notifications (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  type text not null check (type ~ '^[a-z][a-z0-9_]*$'),
  title text not null,
  body text,
  data jsonb not null default '{}' check (jsonb_typeof(data) = 'object'),
  read_at timestamptz,
  created_at timestamptz not null default now()
);
create index notifications_inbox_idx on public.notifications (user_id, org_id, created_at desc);

alter table public.notifications enable row level security;
create policy notifications_own_read on public.notifications for select to authenticated
  using (user_id = auth.uid());
create policy notifications_own_update on public.notifications for update to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid());
create policy notifications_own_delete on public.notifications for delete to authenticated
  using (user_id = auth.uid());
grant select, delete on public.notifications to authenticated;
-- Only the read mark is the member's to change.
grant update (read_at) on public.notifications to authenticated;

select pobi_meta.realtime_watch('public.notifications');

-- The server's own titles, per language, from the app's catalogue; a missing language reads English.
create table pobi_meta.notif_texts (
  locale text not null,
  key text not null,
  text text not null,
  primary key (locale, key)
);
insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifTaskAssignedTitle', 'مهمة جديدة مُسندة إليك'),
  ('ar', 'notifTaskNudgedTitle', 'تذكير من {personName}'),
  ('ar', 'notifTaskCompletedTitle', 'أُنجزت المهمة'),
  ('ar', 'notifTaskUpdatedTitle', 'تغيّرت المهمة'),
  ('ar', 'notifRoundAssignedTitle', 'جولة تنظيف جديدة'),
  ('ar', 'notifDayUpdatedTitle', 'تغيّر يومك'),
  ('ar', 'notifPlannedShiftTitle', 'وردية مجدولة جديدة'),
  ('ar', 'notifPlannedShiftUpdatedTitle', 'تغيّرت ورديتك'),
  ('ar', 'notifShiftRemovedTitle', 'أُزيلت الوردية'),
  ('ar', 'notifSwapRequestedTitle', 'طُلب تبديل وردية'),
  ('ar', 'notifSwapOfferedTitle', 'زميل يطلب منك تغطيته'),
  ('ar', 'notifSwapApprovedTitle', 'تمت الموافقة على التبديل'),
  ('ar', 'notifSwapDeclinedTitle', 'رُفض التبديل'),
  ('ar', 'notifTimeOffRequestedTitle', 'طُلبت إجازة'),
  ('ar', 'notifCantWorkRequestedTitle', 'طلب عدم العمل'),
  ('ar', 'notifTimeOffApprovedTitle', 'تمت الموافقة على الإجازة'),
  ('ar', 'notifTimeOffDeclinedTitle', 'رُفضت الإجازة'),
  ('ar', 'notifCantWorkApprovedTitle', 'تمت الموافقة على عدم العمل'),
  ('ar', 'notifCantWorkDeclinedTitle', 'رُفض عدم العمل'),
  ('ar', 'notifPaySettledTitle', 'دفعة'),
  ('ar', 'notifPayDeductionTitle', 'خصم من الأجر'),
  ('ar', 'notifPayBonusTitle', 'مكافأة'),
  ('ar', 'notifPayDeductionRemovedTitle', 'أُزيل الخصم'),
  ('ar', 'notifPayBonusRemovedTitle', 'أُزيلت المكافأة'),
  ('ar', 'notifChatMentionedYou', 'أشار إليك {personName}'),
  ('ar', 'notifDraftRequestTitle', 'طلب شراء جديد'),
  ('ar', 'notifDraftApprovedTitle', 'تمت الموافقة على الطلب'),
  ('ar', 'notifDraftDeclinedTitle', 'رُفض الطلب'),
  ('ar', 'notifDraftPlacedTitle', 'تم تقديم الطلبية'),
  ('ar', 'notifDraftReceivedTitle', 'وصلت الطلبية'),
  ('ar', 'notifDraftUpdatePostedTitle', 'تحديث على الطلب'),
  ('ar', 'notifShiftEditRequestedTitle', 'طُلب تغيير الوقت'),
  ('ar', 'notifShiftEditApprovedTitle', 'تمت الموافقة على تغيير الوقت'),
  ('ar', 'notifShiftEditDeclinedTitle', 'رُفض تغيير الوقت'),
  ('ar', 'notifJobAssignedTitle', 'عمل صيانة جديد'),
  ('ar', 'notifLostFoundTitle', 'سُجّل عنصر موجود'),
  ('ar', 'notifOwnerAddedTitle', 'أصبحت مالكًا'),
  ('ar', 'notifOwnerRemovedTitle', 'لم تعد مالكًا'),
  ('ar', 'commonSomeone', 'شخص ما'),
  ('ar', 'notifFlatNudgedBody', 'لم تنتهِ الشقة · {flatName}'),
  ('ar', 'notifJobNudgedBody', 'لم ينتهِ العمل · {flatName}'),
  ('de', 'notifTaskAssignedTitle', 'Neue Aufgabe für dich'),
  ('de', 'notifTaskNudgedTitle', 'Erinnerung von {personName}'),
  ('de', 'notifTaskCompletedTitle', 'Aufgabe erledigt'),
  ('de', 'notifTaskUpdatedTitle', 'Aufgabe geändert'),
  ('de', 'notifRoundAssignedTitle', 'Neue Reinigungsrunde'),
  ('de', 'notifDayUpdatedTitle', 'Dein Tag hat sich geändert'),
  ('de', 'notifPlannedShiftTitle', 'Neue geplante Schicht'),
  ('de', 'notifPlannedShiftUpdatedTitle', 'Deine Schicht hat sich geändert'),
  ('de', 'notifShiftRemovedTitle', 'Schicht entfernt'),
  ('de', 'notifSwapRequestedTitle', 'Schichttausch angefragt'),
  ('de', 'notifSwapOfferedTitle', 'Jemand bittet dich, einzuspringen'),
  ('de', 'notifSwapApprovedTitle', 'Tausch genehmigt'),
  ('de', 'notifSwapDeclinedTitle', 'Tausch abgelehnt'),
  ('de', 'notifTimeOffRequestedTitle', 'Abwesenheit beantragt'),
  ('de', 'notifCantWorkRequestedTitle', 'Möchte frei haben'),
  ('de', 'notifTimeOffApprovedTitle', 'Abwesenheit genehmigt'),
  ('de', 'notifTimeOffDeclinedTitle', 'Abwesenheit abgelehnt'),
  ('de', 'notifCantWorkApprovedTitle', 'Frei genehmigt'),
  ('de', 'notifCantWorkDeclinedTitle', 'Frei abgelehnt'),
  ('de', 'notifPaySettledTitle', 'Zahlung'),
  ('de', 'notifPayDeductionTitle', 'Lohnabzug'),
  ('de', 'notifPayBonusTitle', 'Bonus'),
  ('de', 'notifPayDeductionRemovedTitle', 'Abzug entfernt'),
  ('de', 'notifPayBonusRemovedTitle', 'Bonus entfernt'),
  ('de', 'notifChatMentionedYou', '{personName} hat dich erwähnt'),
  ('de', 'notifDraftRequestTitle', 'Neue Bestellanfrage'),
  ('de', 'notifDraftApprovedTitle', 'Anfrage genehmigt'),
  ('de', 'notifDraftDeclinedTitle', 'Anfrage abgelehnt'),
  ('de', 'notifDraftPlacedTitle', 'Bestellung aufgegeben'),
  ('de', 'notifDraftReceivedTitle', 'Bestellung erhalten'),
  ('de', 'notifDraftUpdatePostedTitle', 'Update zur Anfrage'),
  ('de', 'notifShiftEditRequestedTitle', 'Zeitkorrektur angefragt'),
  ('de', 'notifShiftEditApprovedTitle', 'Zeitkorrektur genehmigt'),
  ('de', 'notifShiftEditDeclinedTitle', 'Zeitkorrektur abgelehnt'),
  ('de', 'notifJobAssignedTitle', 'Neuer Wartungsauftrag'),
  ('de', 'notifLostFoundTitle', 'Fundstück erfasst'),
  ('de', 'notifOwnerAddedTitle', 'Du bist jetzt Inhaber'),
  ('de', 'notifOwnerRemovedTitle', 'Du bist kein Inhaber mehr'),
  ('de', 'commonSomeone', 'Jemand'),
  ('de', 'notifFlatNudgedBody', 'Wohnung nicht fertig · {flatName}'),
  ('de', 'notifJobNudgedBody', 'Auftrag nicht fertig · {flatName}'),
  ('en', 'notifTaskAssignedTitle', 'New task assigned to you'),
  ('en', 'notifTaskNudgedTitle', 'Reminder from {personName}'),
  ('en', 'notifTaskCompletedTitle', 'Task completed'),
  ('en', 'notifTaskUpdatedTitle', 'Task changed'),
  ('en', 'notifRoundAssignedTitle', 'New cleaning round'),
  ('en', 'notifDayUpdatedTitle', 'Your day changed'),
  ('en', 'notifPlannedShiftTitle', 'New scheduled shift'),
  ('en', 'notifPlannedShiftUpdatedTitle', 'Your shift changed'),
  ('en', 'notifShiftRemovedTitle', 'Shift removed'),
  ('en', 'notifSwapRequestedTitle', 'Shift swap requested'),
  ('en', 'notifSwapOfferedTitle', 'A colleague asks you to cover'),
  ('en', 'notifSwapApprovedTitle', 'Swap approved'),
  ('en', 'notifSwapDeclinedTitle', 'Swap declined'),
  ('en', 'notifTimeOffRequestedTitle', 'Time off requested'),
  ('en', 'notifCantWorkRequestedTitle', 'Asked to be off'),
  ('en', 'notifTimeOffApprovedTitle', 'Time off approved'),
  ('en', 'notifTimeOffDeclinedTitle', 'Time off declined'),
  ('en', 'notifCantWorkApprovedTitle', 'Day off approved'),
  ('en', 'notifCantWorkDeclinedTitle', 'Day off declined'),
  ('en', 'notifPaySettledTitle', 'Payment'),
  ('en', 'notifPayDeductionTitle', 'Pay deduction'),
  ('en', 'notifPayBonusTitle', 'Bonus'),
  ('en', 'notifPayDeductionRemovedTitle', 'Deduction removed'),
  ('en', 'notifPayBonusRemovedTitle', 'Bonus removed'),
  ('en', 'notifChatMentionedYou', '{personName} mentioned you'),
  ('en', 'notifDraftRequestTitle', 'New order request'),
  ('en', 'notifDraftApprovedTitle', 'Request approved'),
  ('en', 'notifDraftDeclinedTitle', 'Request declined'),
  ('en', 'notifDraftPlacedTitle', 'Order placed'),
  ('en', 'notifDraftReceivedTitle', 'Order received'),
  ('en', 'notifDraftUpdatePostedTitle', 'Request update'),
  ('en', 'notifShiftEditRequestedTitle', 'Time change requested'),
  ('en', 'notifShiftEditApprovedTitle', 'Time change approved'),
  ('en', 'notifShiftEditDeclinedTitle', 'Time change declined'),
  ('en', 'notifJobAssignedTitle', 'New maintenance job'),
  ('en', 'notifLostFoundTitle', 'Found item logged'),
  ('en', 'notifOwnerAddedTitle', 'You are now an Owner'),
  ('en', 'notifOwnerRemovedTitle', 'You are no longer an Owner'),
  ('en', 'commonSomeone', 'Someone'),
  ('en', 'notifFlatNudgedBody', 'Flat not finished · {flatName}'),
  ('en', 'notifJobNudgedBody', 'Job not finished · {flatName}'),
  ('es', 'notifTaskAssignedTitle', 'Nueva tarea asignada a ti'),
  ('es', 'notifTaskNudgedTitle', 'Recordatorio de {personName}'),
  ('es', 'notifTaskCompletedTitle', 'Tarea completada'),
  ('es', 'notifTaskUpdatedTitle', 'Tarea modificada'),
  ('es', 'notifRoundAssignedTitle', 'Nueva ronda de limpieza'),
  ('es', 'notifDayUpdatedTitle', 'Tu día cambió'),
  ('es', 'notifPlannedShiftTitle', 'Nuevo turno programado'),
  ('es', 'notifPlannedShiftUpdatedTitle', 'Tu turno cambió'),
  ('es', 'notifShiftRemovedTitle', 'Turno quitado'),
  ('es', 'notifSwapRequestedTitle', 'Cambio de turno solicitado'),
  ('es', 'notifSwapOfferedTitle', 'Un compañero te pide que le cubras'),
  ('es', 'notifSwapApprovedTitle', 'Cambio aprobado'),
  ('es', 'notifSwapDeclinedTitle', 'Cambio rechazado'),
  ('es', 'notifTimeOffRequestedTitle', 'Permiso solicitado'),
  ('es', 'notifCantWorkRequestedTitle', 'Pidió librar'),
  ('es', 'notifTimeOffApprovedTitle', 'Permiso aprobado'),
  ('es', 'notifTimeOffDeclinedTitle', 'Permiso rechazado'),
  ('es', 'notifCantWorkApprovedTitle', 'Día libre aprobado'),
  ('es', 'notifCantWorkDeclinedTitle', 'Día libre rechazado'),
  ('es', 'notifPaySettledTitle', 'Pago'),
  ('es', 'notifPayDeductionTitle', 'Deducción del pago'),
  ('es', 'notifPayBonusTitle', 'Bono'),
  ('es', 'notifPayDeductionRemovedTitle', 'Deducción quitada'),
  ('es', 'notifPayBonusRemovedTitle', 'Bono quitado'),
  ('es', 'notifChatMentionedYou', '{personName} te mencionó'),
  ('es', 'notifDraftRequestTitle', 'Nueva solicitud de pedido'),
  ('es', 'notifDraftApprovedTitle', 'Solicitud aprobada'),
  ('es', 'notifDraftDeclinedTitle', 'Solicitud rechazada'),
  ('es', 'notifDraftPlacedTitle', 'Pedido realizado'),
  ('es', 'notifDraftReceivedTitle', 'Pedido recibido'),
  ('es', 'notifDraftUpdatePostedTitle', 'Novedad de la solicitud'),
  ('es', 'notifShiftEditRequestedTitle', 'Corrección de horario solicitada'),
  ('es', 'notifShiftEditApprovedTitle', 'Corrección de horario aprobada'),
  ('es', 'notifShiftEditDeclinedTitle', 'Corrección de horario rechazada'),
  ('es', 'notifJobAssignedTitle', 'Nuevo trabajo de mantenimiento'),
  ('es', 'notifLostFoundTitle', 'Objeto encontrado registrado'),
  ('es', 'notifOwnerAddedTitle', 'Ahora eres propietario'),
  ('es', 'notifOwnerRemovedTitle', 'Ya no eres propietario'),
  ('es', 'commonSomeone', 'Alguien'),
  ('es', 'notifFlatNudgedBody', 'Piso sin terminar · {flatName}'),
  ('es', 'notifJobNudgedBody', 'Trabajo sin terminar · {flatName}'),
  ('fr', 'notifTaskAssignedTitle', 'Nouvelle tâche pour vous'),
  ('fr', 'notifTaskNudgedTitle', 'Relance de {personName}'),
  ('fr', 'notifTaskCompletedTitle', 'Tâche accomplie'),
  ('fr', 'notifTaskUpdatedTitle', 'Tâche modifiée'),
  ('fr', 'notifRoundAssignedTitle', 'Nouvelle tournée de ménage'),
  ('fr', 'notifDayUpdatedTitle', 'Votre journée a changé'),
  ('fr', 'notifPlannedShiftTitle', 'Nouveau service planifié'),
  ('fr', 'notifPlannedShiftUpdatedTitle', 'Votre service a changé'),
  ('fr', 'notifShiftRemovedTitle', 'Service retiré'),
  ('fr', 'notifSwapRequestedTitle', 'Échange de service demandé'),
  ('fr', 'notifSwapOfferedTitle', 'Un collègue vous demande de le remplacer'),
  ('fr', 'notifSwapApprovedTitle', 'Échange approuvé'),
  ('fr', 'notifSwapDeclinedTitle', 'Échange refusé'),
  ('fr', 'notifTimeOffRequestedTitle', 'Congé demandé'),
  ('fr', 'notifCantWorkRequestedTitle', 'Demande d''absence'),
  ('fr', 'notifTimeOffApprovedTitle', 'Congé approuvé'),
  ('fr', 'notifTimeOffDeclinedTitle', 'Congé refusé'),
  ('fr', 'notifCantWorkApprovedTitle', 'Jour de congé approuvé'),
  ('fr', 'notifCantWorkDeclinedTitle', 'Jour de congé refusé'),
  ('fr', 'notifPaySettledTitle', 'Paiement'),
  ('fr', 'notifPayDeductionTitle', 'Retenue sur la paie'),
  ('fr', 'notifPayBonusTitle', 'Prime'),
  ('fr', 'notifPayDeductionRemovedTitle', 'Retenue retirée'),
  ('fr', 'notifPayBonusRemovedTitle', 'Prime retirée'),
  ('fr', 'notifChatMentionedYou', '{personName} vous a mentionné'),
  ('fr', 'notifDraftRequestTitle', 'Nouvelle demande de commande'),
  ('fr', 'notifDraftApprovedTitle', 'Demande approuvée'),
  ('fr', 'notifDraftDeclinedTitle', 'Demande refusée'),
  ('fr', 'notifDraftPlacedTitle', 'Commande passée'),
  ('fr', 'notifDraftReceivedTitle', 'Commande reçue'),
  ('fr', 'notifDraftUpdatePostedTitle', 'Nouvelle sur la demande'),
  ('fr', 'notifShiftEditRequestedTitle', 'Correction d''horaire demandée'),
  ('fr', 'notifShiftEditApprovedTitle', 'Correction d''horaire approuvée'),
  ('fr', 'notifShiftEditDeclinedTitle', 'Correction d''horaire refusée'),
  ('fr', 'notifJobAssignedTitle', 'Nouvelle intervention'),
  ('fr', 'notifLostFoundTitle', 'Objet trouvé signalé'),
  ('fr', 'notifOwnerAddedTitle', 'Vous êtes maintenant propriétaire'),
  ('fr', 'notifOwnerRemovedTitle', 'Vous n''êtes plus propriétaire'),
  ('fr', 'commonSomeone', 'Quelqu''un'),
  ('fr', 'notifFlatNudgedBody', 'Logement non terminé · {flatName}'),
  ('fr', 'notifJobNudgedBody', 'Intervention non terminée · {flatName}'),
  ('it', 'notifTaskAssignedTitle', 'Nuova attività assegnata a te'),
  ('it', 'notifTaskNudgedTitle', 'Sollecito da {personName}'),
  ('it', 'notifTaskCompletedTitle', 'Attività completata'),
  ('it', 'notifTaskUpdatedTitle', 'Attività modificata'),
  ('it', 'notifRoundAssignedTitle', 'Nuovo giro di pulizie'),
  ('it', 'notifDayUpdatedTitle', 'La tua giornata è cambiata'),
  ('it', 'notifPlannedShiftTitle', 'Nuovo turno programmato'),
  ('it', 'notifPlannedShiftUpdatedTitle', 'Il tuo turno è cambiato'),
  ('it', 'notifShiftRemovedTitle', 'Turno rimosso'),
  ('it', 'notifSwapRequestedTitle', 'Scambio di turno richiesto'),
  ('it', 'notifSwapOfferedTitle', 'Un collega ti chiede di coprirlo'),
  ('it', 'notifSwapApprovedTitle', 'Scambio approvato'),
  ('it', 'notifSwapDeclinedTitle', 'Scambio rifiutato'),
  ('it', 'notifTimeOffRequestedTitle', 'Ferie richieste'),
  ('it', 'notifCantWorkRequestedTitle', 'Richiesta di assenza'),
  ('it', 'notifTimeOffApprovedTitle', 'Ferie approvate'),
  ('it', 'notifTimeOffDeclinedTitle', 'Ferie rifiutate'),
  ('it', 'notifCantWorkApprovedTitle', 'Giorno libero approvato'),
  ('it', 'notifCantWorkDeclinedTitle', 'Giorno libero rifiutato'),
  ('it', 'notifPaySettledTitle', 'Pagamento'),
  ('it', 'notifPayDeductionTitle', 'Trattenuta sulla paga'),
  ('it', 'notifPayBonusTitle', 'Bonus'),
  ('it', 'notifPayDeductionRemovedTitle', 'Trattenuta rimossa'),
  ('it', 'notifPayBonusRemovedTitle', 'Bonus rimosso'),
  ('it', 'notifChatMentionedYou', '{personName} ti ha menzionato'),
  ('it', 'notifDraftRequestTitle', 'Nuova richiesta d’ordine'),
  ('it', 'notifDraftApprovedTitle', 'Richiesta approvata'),
  ('it', 'notifDraftDeclinedTitle', 'Richiesta rifiutata'),
  ('it', 'notifDraftPlacedTitle', 'Ordine effettuato'),
  ('it', 'notifDraftReceivedTitle', 'Ordine ricevuto'),
  ('it', 'notifDraftUpdatePostedTitle', 'Aggiornamento sulla richiesta'),
  ('it', 'notifShiftEditRequestedTitle', 'Correzione dell''orario richiesta'),
  ('it', 'notifShiftEditApprovedTitle', 'Correzione dell''orario approvata'),
  ('it', 'notifShiftEditDeclinedTitle', 'Correzione dell''orario rifiutata'),
  ('it', 'notifJobAssignedTitle', 'Nuovo lavoro di manutenzione'),
  ('it', 'notifLostFoundTitle', 'Oggetto smarrito registrato'),
  ('it', 'notifOwnerAddedTitle', 'Ora sei titolare'),
  ('it', 'notifOwnerRemovedTitle', 'Non sei più titolare'),
  ('it', 'commonSomeone', 'Qualcuno'),
  ('it', 'notifFlatNudgedBody', 'Appartamento non finito · {flatName}'),
  ('it', 'notifJobNudgedBody', 'Lavoro non finito · {flatName}'),
  ('pt', 'notifTaskAssignedTitle', 'Nova tarefa atribuída a si'),
  ('pt', 'notifTaskNudgedTitle', 'Lembrete de {personName}'),
  ('pt', 'notifTaskCompletedTitle', 'Tarefa concluída'),
  ('pt', 'notifTaskUpdatedTitle', 'Tarefa alterada'),
  ('pt', 'notifRoundAssignedTitle', 'Nova ronda de limpeza'),
  ('pt', 'notifDayUpdatedTitle', 'O seu dia mudou'),
  ('pt', 'notifPlannedShiftTitle', 'Novo turno marcado'),
  ('pt', 'notifPlannedShiftUpdatedTitle', 'O seu turno mudou'),
  ('pt', 'notifShiftRemovedTitle', 'Turno removido'),
  ('pt', 'notifSwapRequestedTitle', 'Troca de turno pedida'),
  ('pt', 'notifSwapOfferedTitle', 'Um colega pede-lhe para o substituir'),
  ('pt', 'notifSwapApprovedTitle', 'Troca aprovada'),
  ('pt', 'notifSwapDeclinedTitle', 'Troca recusada'),
  ('pt', 'notifTimeOffRequestedTitle', 'Folga pedida'),
  ('pt', 'notifCantWorkRequestedTitle', 'Pedido para estar ausente'),
  ('pt', 'notifTimeOffApprovedTitle', 'Folga aprovada'),
  ('pt', 'notifTimeOffDeclinedTitle', 'Folga recusada'),
  ('pt', 'notifCantWorkApprovedTitle', 'Dia de folga aprovado'),
  ('pt', 'notifCantWorkDeclinedTitle', 'Dia de folga recusado'),
  ('pt', 'notifPaySettledTitle', 'Pagamento'),
  ('pt', 'notifPayDeductionTitle', 'Desconto no pagamento'),
  ('pt', 'notifPayBonusTitle', 'Bónus'),
  ('pt', 'notifPayDeductionRemovedTitle', 'Desconto removido'),
  ('pt', 'notifPayBonusRemovedTitle', 'Bónus removido'),
  ('pt', 'notifChatMentionedYou', '{personName} mencionou-o'),
  ('pt', 'notifDraftRequestTitle', 'Novo pedido de encomenda'),
  ('pt', 'notifDraftApprovedTitle', 'Pedido aprovado'),
  ('pt', 'notifDraftDeclinedTitle', 'Pedido recusado'),
  ('pt', 'notifDraftPlacedTitle', 'Encomenda feita'),
  ('pt', 'notifDraftReceivedTitle', 'Encomenda recebida'),
  ('pt', 'notifDraftUpdatePostedTitle', 'Atualização do pedido'),
  ('pt', 'notifShiftEditRequestedTitle', 'Correção de horário pedida'),
  ('pt', 'notifShiftEditApprovedTitle', 'Correção de horário aprovada'),
  ('pt', 'notifShiftEditDeclinedTitle', 'Correção de horário recusada'),
  ('pt', 'notifJobAssignedTitle', 'Novo trabalho de manutenção'),
  ('pt', 'notifLostFoundTitle', 'Objeto encontrado registado'),
  ('pt', 'notifOwnerAddedTitle', 'Agora é proprietário'),
  ('pt', 'notifOwnerRemovedTitle', 'Já não é proprietário'),
  ('pt', 'commonSomeone', 'Alguém'),
  ('pt', 'notifFlatNudgedBody', 'Apartamento não terminado · {flatName}'),
  ('pt', 'notifJobNudgedBody', 'Trabalho não terminado · {flatName}');

create or replace function pobi_meta.notif_text(p_locale text, p_key text, p_args jsonb default '{}')
returns text language plpgsql stable set search_path = public as $$
declare
  t text;
  k text;
begin
  select x.text into t from pobi_meta.notif_texts x
  where x.key = p_key and x.locale = coalesce(nullif(split_part(lower(p_locale), '-', 1), ''), 'en');
  if t is null then
    select x.text into t from pobi_meta.notif_texts x where x.key = p_key and x.locale = 'en';
  end if;
  for k in select jsonb_object_keys(p_args) loop
    t := replace(t, '{' || k || '}', coalesce(p_args ->> k, ''));
  end loop;
  return coalesce(t, p_key);
end $$;

-- The category a member mutes a type by; the app sorts types the same way.
create or replace function pobi_meta.notif_category(p_type text) returns text
language sql immutable as $$
  select case
    when p_type like 'planned\_shift%' or p_type like 'open\_shift%' or p_type like 'swap\_%' then 'scheduling'
    when p_type like 'shift\_%' then 'time_clock'
    when p_type like 'task\_%' then 'tasks'
    when p_type like 'housekeeping\_%' or p_type = 'day_confirmed' then 'housekeeping'
    when p_type like 'maintenance\_%' or p_type like 'building\_job%' then 'maintenance'
    when p_type like 'draft\_%' then 'orders'
    when p_type like 'pay\_%' then 'pay'
    when p_type like 'time\_off%' then 'time_off'
    when p_type like 'stock\_%' or p_type like 'linen\_%' then 'stock'
    when p_type like 'announcement%' then 'announcements'
    when p_type = 'work_rated' then 'ratings'
    when p_type like 'org\_owner%' then 'announcements'
    when p_type = 'platform_notice' then 'pobi_news'
    when p_type in ('monthly_report', 'org_milestone', 'team_highlights') or p_type like 'badge\_%'
      or p_type like 'birthday\_%' then 'pride'
  end
$$;

create or replace function pobi_meta.notif_name(p_user uuid) returns text
language sql stable set search_path = public as $$
  select nullif(btrim(p.full_name), '') from public.profiles p where p.id = p_user
$$;

create or replace function pobi_meta.notif_place_name(p_flat uuid, p_building uuid) returns text
language sql stable set search_path = public as $$
  select coalesce((select f.name from public.flats f where f.id = p_flat),
                  (select o.label from public.flat_options o where o.id = p_building))
$$;

-- The active office (admins and managers) of an organisation.
create or replace function pobi_meta.notif_office(p_org uuid) returns setof uuid
language sql stable set search_path = public as $$
  select m.user_id from public.org_memberships m
  where m.org_id = p_org and m.active and m.role in ('admin', 'manager')
$$;

-- Writes one member's row. Left out: nobody, the member who did it, someone not (or no longer) in the
-- organisation, a member whose notifications are off or whose category of the type is muted, and chat
-- while the member's chat pause runs. `p_title_key` and `p_title_args` word the title in the member's
-- language; stars of a rating stay within 0 to 5 whatever the caller passed.
create or replace function pobi_meta.notify(p_org uuid, p_user uuid, p_type text, p_data jsonb,
                                            p_title_key text, p_title_args jsonb default '{}',
                                            p_body text default null)
returns void language plpgsql volatile security definer set search_path = public as $$
declare
  prof public.profiles;
  prefs public.notification_prefs;
  cat text := pobi_meta.notif_category(p_type);
  d jsonb := coalesce(p_data, '{}');
  stars numeric;
begin
  if p_user is null or p_org is null or p_user = auth.uid() then
    return;
  end if;
  if not exists (select 1 from public.org_memberships m where m.org_id = p_org and m.user_id = p_user and m.active) then
    return;
  end if;
  select * into prof from public.profiles where id = p_user;
  select * into prefs from public.notification_prefs where user_id = p_user;
  if not coalesce(prefs.push_enabled, prof.push_enabled, true) then
    return;
  end if;
  if cat is not null and cat = any (coalesce(prefs.push_muted_categories, prof.push_muted_categories, '{}')) then
    return;
  end if;
  if p_type = 'chat_message'
     and coalesce(prefs.notifications_paused_until, prof.notifications_paused_until) > now() then
    return;
  end if;
  if d ? 'stars' then
    begin
      stars := (d ->> 'stars')::numeric;
    exception when others then
      stars := null;
    end;
    d := case when stars is null then d - 'stars'
              else jsonb_set(d, '{stars}', to_jsonb(greatest(0, least(5, trunc(stars)))::integer)) end;
  end if;
  insert into public.notifications (org_id, user_id, type, title, body, data)
  values (p_org, p_user, p_type, pobi_meta.notif_text(prof.language, p_title_key, p_title_args),
          nullif(btrim(p_body), ''), jsonb_strip_nulls(d));
end $$;
revoke all on function pobi_meta.notify(uuid, uuid, text, jsonb, text, jsonb, text) from public;

-- The actor's name as the title argument of the reminder types.
create or replace function pobi_meta.notif_actor_args(p_locale_user uuid, p_actor uuid) returns jsonb
language sql stable set search_path = public as $$
  select jsonb_build_object('personName', coalesce(pobi_meta.notif_name(p_actor),
    pobi_meta.notif_text((select language from public.profiles where id = p_locale_user), 'commonSomeone')))
$$;

-- Procedures of the member's own preferences and of the app-open record ---------------------------------

create or replace function public.set_push_enabled_v1(p_on boolean) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if auth.uid() is null or not exists (select 1 from public.profiles where id = auth.uid()) then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if p_on is null then
    raise exception 'Say on or off.' using errcode = '22023';
  end if;
  insert into public.notification_prefs (user_id, push_enabled) values (auth.uid(), p_on)
  on conflict (user_id) do update set push_enabled = excluded.push_enabled, updated_at = now();
end $$;

create or replace function public.set_push_muted_v1(p_muted text[]) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  known constant text[] := array['time_clock', 'scheduling', 'tasks', 'housekeeping', 'maintenance', 'orders',
                                 'pay', 'time_off', 'stock', 'announcements', 'ratings', 'pobi_news', 'pride'];
begin
  if auth.uid() is null or not exists (select 1 from public.profiles where id = auth.uid()) then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if p_muted is null or not (p_muted <@ known) then
    raise exception 'Unknown notification category.' using errcode = '22023';
  end if;
  insert into public.notification_prefs (user_id, push_muted_categories)
  values (auth.uid(), array(select distinct unnest(p_muted)))
  on conflict (user_id) do update set push_muted_categories = excluded.push_muted_categories, updated_at = now();
end $$;

create or replace function public.record_app_open_v2(p_build integer default null, p_patch integer default null,
                                                     p_platform text default null) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if auth.uid() is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  update public.profiles
  set app_build = p_build, app_patch = p_patch, app_platform = left(p_platform, 40), app_opened_at = now(),
      last_seen_at = now()
  where id = auth.uid();
end $$;

revoke all on function public.set_push_enabled_v1(boolean), public.set_push_muted_v1(text[]),
  public.record_app_open_v2(integer, integer, text) from public;
grant execute on function public.set_push_enabled_v1(boolean), public.set_push_muted_v1(text[]),
  public.record_app_open_v2(integer, integer, text) to authenticated;
