-- Object rows deleted inside the database (an organisation's deletion, a job's photos) leave their
-- bytes on disk, where SQL cannot reach. Every deleted row's id is noted here and announced on
-- commit; the gateways remove the bytes and take the ids off, so a deletion that rolls back removes
-- nothing.
create table if not exists storage.removed_objects (
  id uuid primary key,
  removed_at timestamptz not null default now()
);
alter table storage.removed_objects enable row level security;
revoke all on storage.removed_objects from public, anon, authenticated;
grant all on storage.removed_objects to service_role;

create or replace function storage.note_removed_object() returns trigger
language plpgsql security definer set search_path = storage, pg_temp as $$
begin
  insert into storage.removed_objects (id) values (old.id) on conflict do nothing;
  return null;
end $$;
revoke all on function storage.note_removed_object() from public;

create or replace function storage.announce_removed_objects() returns trigger
language plpgsql security definer set search_path = storage, pg_temp as $$
begin
  perform pg_notify('storage_removed', '');
  return null;
end $$;
revoke all on function storage.announce_removed_objects() from public;

drop trigger if exists objects_removed on storage.objects;
create trigger objects_removed after delete on storage.objects
  for each row execute function storage.note_removed_object();
drop trigger if exists objects_removed_announce on storage.objects;
create trigger objects_removed_announce after delete on storage.objects
  for each statement execute function storage.announce_removed_objects();
