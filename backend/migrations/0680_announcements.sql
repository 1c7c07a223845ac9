-- Announcements: short posts by an organisation's admins and managers to everyone, to the managers, to
-- the admins or to chosen members. A member reads only the posts meant for them (and their own);
-- receipts are read by the post's author and the organisation's admins and managers, each member
-- writing only their own. The backend fills the author, the times and the organisation.
-- Refusals: AN001 a blank title, AN002 recipients of a post that is not for chosen people, or by
-- someone who is not its author, AN003 a recipient who is not an active member of the organisation.

create table public.announcements (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  title text not null,
  body text not null default '',
  audience text not null default 'all' check (audience in ('admins', 'managers', 'all', 'custom')),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  archived_at timestamptz
);
create index announcements_org_created_idx on public.announcements (org_id, created_at desc);

create table public.announcement_recipients (
  announcement_id uuid not null references public.announcements (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  profile_id uuid not null references auth.users (id) on delete cascade,
  primary key (announcement_id, profile_id)
);
create index announcement_recipients_profile_idx on public.announcement_recipients (profile_id);

create table public.announcement_reads (
  announcement_id uuid not null references public.announcements (id) on delete cascade,
  profile_id uuid not null references auth.users (id) on delete cascade,
  org_id uuid not null references public.organizations (id) on delete cascade,
  read_at timestamptz not null default now(),
  acknowledged_at timestamptz,
  primary key (announcement_id, profile_id)
);
create index announcement_reads_profile_idx on public.announcement_reads (profile_id);

-- Whether the caller is meant to read a post: its author, or an active member of its organisation
-- whom the audience reaches. It takes the row's columns, so a post's own insert can read it back.
create or replace function pobi_meta.announcement_reaches(p_id uuid, p_org uuid, p_audience text, p_author uuid)
returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce(p_author = auth.uid(), false)
      or coalesce(case p_audience
           when 'all' then public.org_role_of(p_org) is not null
           when 'managers' then public.org_role_of(p_org) in ('admin', 'manager')
           when 'admins' then public.org_role_of(p_org) = 'admin'
           else public.org_role_of(p_org) is not null
                and exists (select 1 from public.announcement_recipients r
                            where r.announcement_id = p_id and r.profile_id = auth.uid())
         end, false)
$$;

create or replace function pobi_meta.announcement_for_me(p_id uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select pobi_meta.announcement_reaches(a.id, a.org_id, a.audience, a.created_by)
                   from public.announcements a where a.id = p_id), false)
$$;

-- The post's author, or an admin or manager of its organisation who may read it.
create or replace function pobi_meta.announcement_receipts_mine(p_id uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((
    select a.created_by = auth.uid()
        or public.org_role_of(a.org_id) in ('admin', 'manager') and pobi_meta.announcement_for_me(a.id)
    from public.announcements a where a.id = p_id), false)
$$;
revoke all on function pobi_meta.announcement_reaches(uuid, uuid, text, uuid), pobi_meta.announcement_for_me(uuid),
  pobi_meta.announcement_receipts_mine(uuid) from public;
grant execute on function pobi_meta.announcement_reaches(uuid, uuid, text, uuid), pobi_meta.announcement_for_me(uuid),
  pobi_meta.announcement_receipts_mine(uuid) to authenticated;

create or replace function pobi_meta.announcement_fill() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if tg_op = 'INSERT' then
    -- A member's post is theirs, made now; the superuser's (the demo seed) keeps what it says.
    if auth.uid() is not null then
      new.created_by := auth.uid();
      new.created_at := now();
      new.archived_at := null;
    end if;
    new.title := trim(coalesce(new.title, ''));
    new.body := trim(coalesce(new.body, ''));
    if new.title = '' then
      raise exception 'Give the announcement a title.' using errcode = 'AN001';
    end if;
  else
    -- Only archiving changes a post, once, at the backend's time.
    new.id := old.id; new.org_id := old.org_id; new.title := old.title; new.body := old.body;
    new.audience := old.audience; new.created_by := old.created_by; new.created_at := old.created_at;
    new.archived_at := case when old.archived_at is not null then old.archived_at
                            when new.archived_at is not null then now() end;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.announcement_fill() from public;
create trigger announcement_fill before insert or update on public.announcements
  for each row execute function pobi_meta.announcement_fill();

create or replace function pobi_meta.announcement_recipient_check() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  a public.announcements;
begin
  select * into a from public.announcements where id = new.announcement_id;
  if a.id is null or a.audience <> 'custom' or auth.uid() is not null and a.created_by is distinct from auth.uid() then
    raise exception 'Only the author adds the people of a post for chosen people' using errcode = 'AN002';
  end if;
  new.org_id := a.org_id;
  if not exists (select 1 from public.org_memberships m
                 where m.org_id = a.org_id and m.user_id = new.profile_id and m.active) then
    raise exception 'Not a member of this organisation' using errcode = 'AN003';
  end if;
  return new;
end $$;
revoke all on function pobi_meta.announcement_recipient_check() from public;
create trigger announcement_recipient_check before insert or update on public.announcement_recipients
  for each row execute function pobi_meta.announcement_recipient_check();

-- A receipt is seen when first written; acknowledging keeps that time. Its organisation is the post's.
create or replace function pobi_meta.announcement_read_fill() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  new.org_id := (select org_id from public.announcements where id = new.announcement_id);
  -- The superuser's writes (the demo seed) keep their times.
  if auth.uid() is null then return new; end if;
  if tg_op = 'INSERT' then
    new.read_at := now();
  else
    new.read_at := old.read_at;
    new.profile_id := old.profile_id;
    new.announcement_id := old.announcement_id;
  end if;
  if new.acknowledged_at is not null then new.acknowledged_at := now(); end if;
  return new;
end $$;
revoke all on function pobi_meta.announcement_read_fill() from public;
create trigger announcement_read_fill before insert or update on public.announcement_reads
  for each row execute function pobi_meta.announcement_read_fill();

alter table public.announcements enable row level security;
create policy announcements_read on public.announcements for select to authenticated
  using (org_id = (select public.current_org_id())
         and pobi_meta.announcement_reaches(id, org_id, audience, created_by));
create policy announcements_post on public.announcements for insert to authenticated
  with check (org_id = (select public.current_org_id()) and public.has_admin_access(org_id));
create policy announcements_archive on public.announcements for update to authenticated
  using (org_id = (select public.current_org_id()) and public.has_admin_access(org_id)
         and pobi_meta.announcement_reaches(id, org_id, audience, created_by))
  with check (org_id = (select public.current_org_id()));
grant select, insert on public.announcements to authenticated;
grant update (archived_at) on public.announcements to authenticated;

alter table public.announcement_recipients enable row level security;
create policy announcement_recipients_read on public.announcement_recipients for select to authenticated
  using (profile_id = auth.uid() or pobi_meta.announcement_receipts_mine(announcement_id));
create policy announcement_recipients_add on public.announcement_recipients for insert to authenticated
  with check (public.has_admin_access(org_id));
grant select, insert on public.announcement_recipients to authenticated;

alter table public.announcement_reads enable row level security;
create policy announcement_reads_read on public.announcement_reads for select to authenticated
  using (profile_id = auth.uid() or pobi_meta.announcement_receipts_mine(announcement_id));
create policy announcement_reads_mark on public.announcement_reads for insert to authenticated
  with check (profile_id = auth.uid() and pobi_meta.announcement_for_me(announcement_id));
create policy announcement_reads_ack on public.announcement_reads for update to authenticated
  using (profile_id = auth.uid())
  with check (profile_id = auth.uid() and pobi_meta.announcement_for_me(announcement_id));
grant select, insert, update (announcement_id, profile_id, org_id, acknowledged_at) on public.announcement_reads to authenticated;

select pobi_meta.realtime_watch('public.announcements');
