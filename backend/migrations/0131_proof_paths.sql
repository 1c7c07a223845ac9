-- A proof row names objects of its own place only: "<organisation>/<assignment flat>/<name>", the
-- folder the app uploads into (a video's poster lies beside its object). Otherwise a row could claim
-- a colleague's photo as its own.
--   HK008  a proof's object path outside its place's folder.

-- Runs after the organisation scope, so the organisation is the place's, not what the client sent.
create or replace function public.hk_proof_path() returns trigger
language plpgsql as $$
declare
  folder text := new.org_id::text || '/' || new.assignment_flat_id::text || '/';
  path text;
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  foreach path in array array[new.storage_path, new.thumb_path] loop
    continue when path is null;
    if left(path, length(folder)) <> folder or substr(path, length(folder) + 1) !~ '^[^/]+$' then
      raise exception 'A proof''s photo must be stored in its own flat''s folder.'
        using errcode = 'HK008', detail = 'Expected a path of the form ' || folder || '<file>.';
    end if;
  end loop;
  return new;
end $$;
create trigger b_proof_path before insert or update on public.assignment_flat_media
  for each row execute function public.hk_proof_path();
