-- Guides: what the organisation knows about one flat, or about itself (no flat), written down for
-- its people and the assistant: one page of text, links and files. The office (admins and managers)
-- reads them; only admins write. A document's text is read by the server ("guide-extract") and kept
-- beside its row for the assistant's search; members never set a file's status or text themselves.

create table public.guide_pages (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid references public.flats (id) on delete cascade,
  body text not null default '' constraint guide_pages_body_length check (char_length(body) <= 20000),
  updated_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
-- One page per flat, and one for the organisation.
create unique index guide_pages_one_per_flat on public.guide_pages
  (org_id, coalesce(flat_id, '00000000-0000-0000-0000-000000000000'::uuid));

create table public.guide_links (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid references public.flats (id) on delete cascade,
  -- https only, a host with a dot inside it, no white space.
  url text not null constraint guide_links_url check (
    char_length(url) <= 2000 and url !~ '\s'
    and coalesce(substring(url from '^[hH][tT][tT][pP][sS]://([^/?#]+)') ~ '^[^.@:][^@]*\.[^@]*[^.:]$', false)),
  title text constraint guide_links_title_length check (char_length(title) <= 120),
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now()
);
create index guide_links_flat_idx on public.guide_links (org_id, flat_id, created_at desc);

create table public.guide_files (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  flat_id uuid references public.flats (id) on delete cascade,
  storage_path text not null,
  name text not null constraint guide_files_name_length check (char_length(name) between 1 and 255),
  mime text not null,
  size_bytes bigint not null default 0,
  status text not null default 'pending' check (status in ('pending', 'ready', 'unreadable')),
  note text constraint guide_files_note_length check (char_length(note) <= 120),
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  -- Documents up to 10 MiB, photos and videos up to 25 MiB.
  constraint guide_files_kind_and_size check (
    size_bytes >= 0 and (
      (mime in ('application/pdf',
                'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
                'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet')
       and size_bytes <= 10485760)
      or ((mime like 'image/%' or mime like 'video/%') and size_bytes <= 26214400)))
);
create index guide_files_flat_idx on public.guide_files (org_id, flat_id, created_at desc);

-- The text the server read from a document, for the assistant's search; no member reads it directly.
create table public.guide_file_texts (
  file_id uuid primary key references public.guide_files (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  content text not null default '',
  read_at timestamptz not null default now()
);
alter table public.guide_file_texts enable row level security;
revoke all on public.guide_file_texts from anon, authenticated;

-- A guide's row lies in the caller's organisation, its flat too, and its writer is the caller.
create or replace function pobi_meta.guide_row_fill() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if auth.uid() is null then return new; end if;
  if tg_op = 'INSERT' then
    new.org_id := public.current_org_id();
  else
    new.org_id := old.org_id;
    new.flat_id := old.flat_id;
  end if;
  if new.flat_id is not null and not exists (
       select 1 from public.flats f where f.id = new.flat_id and f.org_id = new.org_id) then
    raise exception 'guide flat not in the organisation' using errcode = '42501';
  end if;
  if tg_table_name = 'guide_pages' then
    new.updated_by := auth.uid();
    new.updated_at := now();
  elsif tg_table_name = 'guide_links' then
    new.title := nullif(btrim(new.title), '');
    if tg_op = 'INSERT' then new.created_by := auth.uid(); new.created_at := now();
    else new.created_by := old.created_by; new.created_at := old.created_at; new.url := old.url; end if;
  elsif tg_table_name = 'guide_files' then
    new.note := nullif(btrim(new.note), '');
    if tg_op = 'INSERT' then
      new.created_by := auth.uid();
      new.created_at := now();
      new.status := 'pending';
      -- The object lies in the guide's own folder.
      if split_part(new.storage_path, '/', 1) <> new.org_id::text
         or split_part(new.storage_path, '/', 2) <> coalesce(new.flat_id::text, 'org')
         or split_part(new.storage_path, '/', 3) = '' or split_part(new.storage_path, '/', 4) <> '' then
        raise exception 'guide file outside its folder' using errcode = '42501';
      end if;
    else
      -- Only the title changes through the app.
      new.storage_path := old.storage_path; new.name := old.name; new.mime := old.mime;
      new.size_bytes := old.size_bytes; new.status := old.status;
      new.created_by := old.created_by; new.created_at := old.created_at;
    end if;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.guide_row_fill() from public;
create trigger guide_pages_fill before insert or update on public.guide_pages
  for each row execute function pobi_meta.guide_row_fill();
create trigger guide_links_fill before insert or update on public.guide_links
  for each row execute function pobi_meta.guide_row_fill();
create trigger guide_files_fill before insert or update on public.guide_files
  for each row execute function pobi_meta.guide_row_fill();

alter table public.guide_pages enable row level security;
alter table public.guide_links enable row level security;
alter table public.guide_files enable row level security;

create policy guide_pages_read on public.guide_pages for select to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy guide_pages_write on public.guide_pages for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())))
  with check (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())));
grant select, insert, update, delete on public.guide_pages to authenticated;

create policy guide_links_read on public.guide_links for select to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy guide_links_write on public.guide_links for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())))
  with check (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())));
grant select, insert, update, delete on public.guide_links to authenticated;

create policy guide_files_read on public.guide_files for select to authenticated
  using (org_id = (select public.current_org_id()) and (select public.hk_manager()));
create policy guide_files_write on public.guide_files for all to authenticated
  using (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())))
  with check (org_id = (select public.current_org_id()) and (select public.is_org_admin(public.current_org_id())));
grant select, insert, update, delete on public.guide_files to authenticated;

-- Guide objects: the office reads them, admins add and remove them.
create or replace function storage.may_touch_guide(p_name text, p_write boolean) returns boolean
language sql stable security definer set search_path = public, storage as $$
  select case when p_write then coalesce(public.is_org_admin(public.current_org_id()), false)
              else coalesce(public.hk_manager(), false) end
    and ((storage.foldername(p_name))[2] = 'org'
         or exists (select 1 from public.flats f
                    where f.id::text = (storage.foldername(p_name))[2] and f.org_id = public.current_org_id()))
$$;
revoke all on function storage.may_touch_guide(text, boolean) from public;
grant execute on function storage.may_touch_guide(text, boolean) to authenticated;

create policy guide_objects_read on storage.objects as restrictive for select to authenticated
  using (case when bucket_id = 'guide' then storage.may_touch_guide(name, false) else true end);
create policy guide_objects_add on storage.objects as restrictive for insert to authenticated
  with check (case when bucket_id = 'guide' then storage.may_touch_guide(name, true) else true end);
create policy guide_objects_change on storage.objects as restrictive for update to authenticated
  using (case when bucket_id = 'guide' then storage.may_touch_guide(name, true) else true end)
  with check (case when bucket_id = 'guide' then storage.may_touch_guide(name, true) else true end);
create policy guide_objects_remove on storage.objects as restrictive for delete to authenticated
  using (case when bucket_id = 'guide' then storage.may_touch_guide(name, true) else true end);

-- The flats that have anything in their guide, by name, with what each holds. The office only.
create or replace function public.guide_flats() returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not coalesce(public.hk_manager(), false) then
    return jsonb_build_object('error', 'not_allowed');
  end if;
  return coalesce((
    select jsonb_agg(jsonb_build_object('flat_id', f.id, 'name', f.name, 'has_page', g.has_page,
                                        'files', g.files, 'links', g.links) order by f.name, f.id)
    from public.flats f
    cross join lateral (
      select exists (select 1 from public.guide_pages p
                     where p.org_id = org and p.flat_id = f.id and btrim(p.body) <> '') as has_page,
             (select count(*) from public.guide_files x where x.org_id = org and x.flat_id = f.id) as files,
             (select count(*) from public.guide_links l where l.org_id = org and l.flat_id = f.id) as links
    ) g
    where f.org_id = org and (g.has_page or g.files > 0 or g.links > 0)), '[]'::jsonb);
end $$;
revoke all on function public.guide_flats() from public;
grant execute on function public.guide_flats() to authenticated;

select pobi_meta.realtime_watch('public.guide_pages');
select pobi_meta.realtime_watch('public.guide_links');
select pobi_meta.realtime_watch('public.guide_files');
