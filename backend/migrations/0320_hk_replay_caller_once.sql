-- A replay call resolves the caller's organisation and role once. The row rules of every write in it
-- (policies and triggers) ask current_org_id() and hk_manager() again and again, each a look-up of the
-- caller's profile and membership; while the call runs they answer from what it resolved at its start.
--
-- The value is pinned for the caller only (a function acting as someone else looks them up as before)
-- and only until the call returns. The call holds the caller's profile and membership rows, so no
-- change of their organisation, role or access commits while it runs: what it resolved is what every
-- look-up in it would have read.

create or replace function pobi_meta.hk_pin_caller() returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  me uuid := auth.uid();
  org uuid;
  member_ok boolean;
  member_role text;
begin
  perform set_config('pobi.call_caller', '', true);
  if me is null then
    return;
  end if;
  select p.org_id, p.active and p.removed_at is null into org, member_ok
    from public.profiles p where p.id = me for share;
  if not coalesce(member_ok, false) then
    org := null;
  end if;
  if org is not null then
    select case when m.active then m.role end into member_role
      from public.org_memberships m where m.org_id = org and m.user_id = me for share;
  end if;
  perform set_config('pobi.call_caller',
                     me::text || '|' || coalesce(org::text, '') || '|' ||
                     case when coalesce(member_role in ('admin', 'manager'), false) then 't' else 'f' end, true);
end $$;

create or replace function pobi_meta.hk_unpin_caller() returns void
language plpgsql volatile as $$
begin
  perform set_config('pobi.call_caller', '', true);
end $$;

revoke all on function pobi_meta.hk_pin_caller(), pobi_meta.hk_unpin_caller() from public;
grant execute on function pobi_meta.hk_pin_caller(), pobi_meta.hk_unpin_caller() to authenticated;

create or replace function public.current_org_id() returns uuid
language plpgsql stable security definer set search_path = public as $$
declare
  pinned text := current_setting('pobi.call_caller', true);
begin
  if pinned <> '' and split_part(pinned, '|', 1) = auth.uid()::text then
    return nullif(split_part(pinned, '|', 2), '')::uuid;
  end if;
  return (select org_id from public.profiles where id = auth.uid() and active and removed_at is null);
end $$;

create or replace function public.hk_manager() returns boolean
language plpgsql stable security definer set search_path = public as $$
declare
  pinned text := current_setting('pobi.call_caller', true);
begin
  if pinned <> '' and split_part(pinned, '|', 1) = auth.uid()::text then
    return split_part(pinned, '|', 3) = 't';
  end if;
  return coalesce(public.has_admin_access(public.current_org_id()), false);
end $$;

-- As before (0125), with the caller resolved once for the whole call.
create or replace function public.hk_replay_v1(p_writes jsonb)
returns jsonb
language plpgsql volatile set search_path = public as $$
declare
  w jsonb;
  answers jsonb := '[]'::jsonb;
  answer text;
  w_status text;
  w_note text;
  w_at timestamptz;
  changed integer;
  e_code text;
  e_message text;
  e_details text;
  e_hint text;
begin
  if jsonb_typeof(p_writes) is distinct from 'array' then
    raise exception 'The writes must be a list.' using errcode = '22023';
  end if;
  perform pobi_meta.hk_pin_caller();
  for w in select x.value from jsonb_array_elements(p_writes) with ordinality x(value, n) order by x.n loop
    begin
      if w->>'kind' = 'item' then
        w_status := w->>'status';
        w_note := nullif(w->>'note', '');
        w_at := (w->>'at')::timestamptz;
        update public.assignment_checklist_items
           set status = w_status,
               ticked = w_status = 'done',
               ticked_at = case when w_status = 'done' then w_at end,
               ticked_by = case when w_status = 'done' then auth.uid() end,
               issue_note = case when w_status = 'issue' and w_note is not null
                                 then w_note else issue_note end,
               issue_at = case when w_status = 'issue' then w_at else issue_at end
         where id = (w->>'line')::uuid;
        get diagnostics changed = row_count;
        answer := case when changed > 0 then 'done' end;
      elsif w->>'kind' = 'progress' then
        answer := public.flat_progress_late_v1((w->>'flat')::uuid, w->>'progress', (w->>'ago')::integer,
                                               (w->>'ago')::integer, w->>'via');
      else
        raise exception 'Unknown kind of write.' using errcode = '22023';
      end if;
    exception when others then
      get stacked diagnostics e_code = returned_sqlstate, e_message = message_text,
                              e_details = pg_exception_detail, e_hint = pg_exception_hint;
      perform pobi_meta.hk_unpin_caller();
      return answers || jsonb_build_array(jsonb_build_object(
        'code', e_code, 'message', e_message, 'details', nullif(e_details, ''), 'hint', nullif(e_hint, '')));
    end;
    answers := answers || jsonb_build_array(to_jsonb(answer));
    if answer is null then
      perform pobi_meta.hk_unpin_caller();
      return answers;
    end if;
  end loop;
  perform pobi_meta.hk_unpin_caller();
  return answers;
end $$;
revoke all on function public.hk_replay_v1(jsonb) from public;
grant execute on function public.hk_replay_v1(jsonb) to authenticated;
