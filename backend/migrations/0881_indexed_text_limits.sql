-- Every text that members write into an indexed column has a limit, checked first, that says what is
-- wrong: past about 2,700 bytes a value no longer fits its index row and the write failed deep in the
-- database as a server fault. Names keep the 80 characters of the other names; paths of stored files
-- the 1024 bytes of a storage key (counted in bytes: a path of wide characters is longer than its
-- length); the keys and versions the app makes itself 80 characters. Only a changed value is
-- checked, so older rows still take their other changes.

-- Arguments: the column, the most it holds, "characters" or "bytes", and the refusal's message.
create or replace function pobi_meta.text_within_limit() returns trigger
language plpgsql as $$
declare
  value text := to_jsonb(new) ->> tg_argv[0];
  size integer;
begin
  if value is null or tg_op = 'UPDATE' and value is not distinct from to_jsonb(old) ->> tg_argv[0] then
    return new;
  end if;
  size := case when tg_argv[2] = 'bytes' then octet_length(value) else char_length(value) end;
  if size > tg_argv[1]::integer then
    raise exception '%', tg_argv[3] using errcode = '22001';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.text_within_limit() from public;

drop trigger if exists a_name_within_limit on public.flats;
create trigger a_name_within_limit before insert or update of name on public.flats
  for each row execute function pobi_meta.name_within_limit();
drop trigger if exists a_name_within_limit on public.checklist_sets;
create trigger a_name_within_limit before insert or update of name on public.checklist_sets
  for each row execute function pobi_meta.name_within_limit();

drop trigger if exists a_storage_path_within_limit on public.task_attachments;
create trigger a_storage_path_within_limit before insert or update of storage_path on public.task_attachments
  for each row execute function pobi_meta.text_within_limit('storage_path', '1024', 'bytes',
                                                            'A file path is at most 1024 bytes.');
drop trigger if exists a_storage_path_within_limit on public.assignment_flat_media;
create trigger a_storage_path_within_limit before insert or update of storage_path on public.assignment_flat_media
  for each row execute function pobi_meta.text_within_limit('storage_path', '1024', 'bytes',
                                                            'A file path is at most 1024 bytes.');
drop trigger if exists a_storage_path_within_limit on public.maintenance_job_photos;
create trigger a_storage_path_within_limit before insert or update of storage_path on public.maintenance_job_photos
  for each row execute function pobi_meta.text_within_limit('storage_path', '1024', 'bytes',
                                                            'A file path is at most 1024 bytes.');

drop trigger if exists a_doc_within_limit on public.policy_acceptances;
create trigger a_doc_within_limit before insert or update of doc on public.policy_acceptances
  for each row execute function pobi_meta.text_within_limit('doc', '80', 'characters',
                                                            'A document name is at most 80 characters.');
drop trigger if exists a_version_within_limit on public.policy_acceptances;
create trigger a_version_within_limit before insert or update of version on public.policy_acceptances
  for each row execute function pobi_meta.text_within_limit('version', '80', 'characters',
                                                            'A version is at most 80 characters.');

drop trigger if exists a_target_within_limit on public.checklist_items;
create trigger a_target_within_limit before insert or update of target on public.checklist_items
  for each row execute function pobi_meta.text_within_limit('target', '80', 'characters',
                                                            'A checklist''s target is at most 80 characters.');
drop trigger if exists a_attention_key_within_limit on public.tasks;
create trigger a_attention_key_within_limit before insert or update of attention_key on public.tasks
  for each row execute function pobi_meta.text_within_limit('attention_key', '80', 'characters',
                                                            'A task''s link to its flat is at most 80 characters.');

-- As before (0030); a looked-up address (an e-mail, a phone number, a username, an invite code) is
-- counted under an index, so one longer than any of them is refused before it is counted.
create or replace function pobi_meta.take_lookup(p_what text, p_address text, p_per_address integer,
                                                 p_per_caller integer, p_window_seconds integer)
returns boolean
language plpgsql volatile security definer set search_path = pg_catalog, pg_temp as $$
declare
  who text := pobi_meta.lookup_caller();
  addr text := lower(btrim(coalesce(p_address, '')));
  win timestamptz := to_timestamp(floor(extract(epoch from now()) / p_window_seconds) * p_window_seconds);
  on_address integer;
  on_caller integer;
begin
  if char_length(addr) > 320 then
    raise exception 'That is too long to look up.' using errcode = '22001';
  end if;
  -- Earlier windows of this caller are spent.
  delete from pobi_meta.lookup_attempts
   where what = p_what and caller = who and window_start < win;
  insert into pobi_meta.lookup_attempts as a (what, caller, address, window_start, attempts)
  values (p_what, who, addr, win, 1)
  on conflict (what, caller, address, window_start) do update set attempts = a.attempts + 1
  returning attempts into on_address;
  insert into pobi_meta.lookup_attempts as a (what, caller, address, window_start, attempts)
  values (p_what, who, '*', win, 1)
  on conflict (what, caller, address, window_start) do update set attempts = a.attempts + 1
  returning attempts into on_caller;
  return on_address <= p_per_address and on_caller <= p_per_caller;
end $$;
