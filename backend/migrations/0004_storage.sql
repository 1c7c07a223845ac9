-- File storage: buckets and the metadata rows of their objects. The bytes live on disk under the
-- backend's data folder; the gateway writes a row under the caller's role first, so the row access
-- rules on storage.objects decide who may upload, read, replace and delete.

create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role, authenticator;

create table if not exists storage.buckets (
  id text primary key check (id ~ '^[a-z0-9][a-z0-9._-]{1,62}$'),
  name text not null unique,
  owner uuid,
  public boolean not null default false,
  file_size_limit bigint check (file_size_limit is null or file_size_limit > 0),
  allowed_mime_types text[],
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid,
  owner_id text,
  metadata jsonb,
  path_tokens text[] generated always as (string_to_array(name, '/')) stored,
  version text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_accessed_at timestamptz not null default now(),
  unique (bucket_id, name)
);
create index if not exists objects_bucket_name_idx on storage.objects (bucket_id, name text_pattern_ops);

-- The folders of an object name ("a/b/c.jpg" gives {a,b}); policies compare the first one with
-- the caller's id.
create or replace function storage.foldername(name text) returns text[]
language sql immutable as $$
  select (string_to_array(name, '/'))[1:greatest(array_length(string_to_array(name, '/'), 1) - 1, 0)]
$$;

create or replace function storage.filename(name text) returns text
language sql immutable as $$
  select (string_to_array(name, '/'))[array_length(string_to_array(name, '/'), 1)]
$$;

create or replace function storage.extension(name text) returns text
language sql immutable as $$
  select case when storage.filename(name) like '%.%'
              then reverse(split_part(reverse(storage.filename(name)), '.', 1)) else '' end
$$;

-- Whether the caller shares an organisation with the member whose id is given as text (object
-- folders are text, and a folder that is not an id simply matches nobody).
create or replace function storage.shares_org_with(p_member text) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (
    select 1
    from public.org_memberships mine
    join public.org_memberships theirs on theirs.org_id = mine.org_id
    where mine.user_id = auth.uid() and mine.active and theirs.user_id::text = p_member)
  or exists (
    select 1 from public.profiles p
    where p.id::text = p_member and p.org_id = public.current_org_id())
$$;

-- The uploader is the caller, whatever the request says.
create or replace function storage.force_object_owner() returns trigger
language plpgsql as $$
begin
  if current_user in ('anon', 'authenticated') then
    new.owner := auth.uid();
    new.owner_id := auth.uid()::text;
  end if;
  new.updated_at := now();
  return new;
end $$;
drop trigger if exists objects_owner on storage.objects;
create trigger objects_owner before insert or update on storage.objects
  for each row execute function storage.force_object_owner();

alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;

drop policy if exists buckets_read on storage.buckets;
create policy buckets_read on storage.buckets for select to anon, authenticated using (true);

grant select on storage.buckets to anon, authenticated;
grant all on storage.buckets, storage.objects to service_role;
grant select, insert, update, delete on storage.objects to anon, authenticated;
grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text),
  storage.shares_org_with(text) to anon, authenticated, service_role;
