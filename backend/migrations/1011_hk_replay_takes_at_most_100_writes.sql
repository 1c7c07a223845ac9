-- A replay call takes at most 100 writes, twice what the app sends in one. Each write is a row
-- change with its rules, and calls of one member queue on the same rows' locks: a call of
-- thousands held its rows, and the calls behind it, until the statement timeout. As before (0320)
-- otherwise.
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
  if jsonb_array_length(p_writes) > 100 then
    raise exception 'A call takes at most 100 writes.' using errcode = '54000',
      detail = 'It holds ' || jsonb_array_length(p_writes) || '.';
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
