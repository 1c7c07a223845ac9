-- Starting an organisation and joining one by invite code: the owners of each organisation, the
-- invite codes its admins hand out, and the procedures that make a member of the caller. The server
-- decides the organisation, the role and the owner; the client only names things and brings a code.

-- Owners of an organisation: the admins who may change its owners-only settings and start further
-- organisations. The creator is the first.
create table public.org_owners (
  org_id uuid not null references public.organizations (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (org_id, user_id)
);
create index org_owners_user_idx on public.org_owners (user_id);

alter table public.org_owners enable row level security;
create policy org_owners_read on public.org_owners for select to authenticated
  using (org_id = public.current_org_id());
grant select on public.org_owners to authenticated;

-- The creators of the organisations that exist already are their owners.
insert into public.org_owners (org_id, user_id)
select o.id, o.created_by from public.organizations o
where o.created_by is not null
  and exists (select 1 from public.org_memberships m
              where m.org_id = o.id and m.user_id = o.created_by and m.role = 'admin')
on conflict do nothing;

-- Invite codes: eight capitals and digits, valid until they expire, are cancelled or used up.
create table public.org_invites (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  code text not null unique check (code ~ '^[A-Z0-9]{8}$'),
  role text not null default 'worker' check (role in ('admin', 'manager', 'worker')),
  is_housekeeper boolean not null default false,
  is_handyman boolean not null default false,
  note text,
  max_uses integer not null default 1 check (max_uses >= 1),
  uses integer not null default 0 check (uses >= 0),
  expires_at timestamptz not null default now() + interval '48 hours',
  revoked_at timestamptz,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index org_invites_org_created_idx on public.org_invites (org_id, created_at desc);

alter table public.org_invites enable row level security;
create policy org_invites_read on public.org_invites for select to authenticated
  using (org_id = public.current_org_id() and public.has_admin_access(org_id));
grant select on public.org_invites to authenticated;

-- Creations already answered, per member and request id, so that a retry after a lost answer
-- gets the organisation made the first time instead of a second one.
create table if not exists pobi_meta.org_create_requests (
  user_id uuid not null references auth.users (id) on delete cascade,
  request_id text not null,
  org_id uuid not null references public.organizations (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (user_id, request_id)
);
alter table pobi_meta.org_create_requests enable row level security;
revoke all on pobi_meta.org_create_requests from public;

-- Makes the caller's profile stand in the given organisation with the membership's role and work.
create or replace function pobi_meta.enter_org(p_org uuid, p_role text, p_housekeeper boolean,
                                               p_handyman boolean, p_full_name text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  mail text;
  owner boolean := exists (select 1 from public.org_owners where org_id = p_org and user_id = me);
begin
  select nullif(lower(email), '') into mail from auth.users where id = me;
  if mail like '%@' || public.username_domain() then
    mail := null;
  end if;
  insert into public.profiles as p (id, org_id, full_name, contact_email, role, is_housekeeper, is_handyman, is_owner)
  values (me, p_org, p_full_name, mail, p_role, p_housekeeper, p_handyman, owner)
  on conflict (id) do update
    set org_id = excluded.org_id, role = excluded.role, is_housekeeper = excluded.is_housekeeper,
        is_handyman = excluded.is_handyman, is_owner = excluded.is_owner, active = true, removed_at = null,
        full_name = coalesce(excluded.full_name, p.full_name);
  insert into public.notification_prefs (user_id) values (me) on conflict (user_id) do nothing;
end $$;
revoke all on function pobi_meta.enter_org(uuid, text, boolean, boolean, text) from public;

create or replace function pobi_meta.clean_full_name(p_full_name text) returns text
language sql immutable set search_path = pg_catalog, pg_temp as $$
  select nullif(left(btrim(coalesce(p_full_name, '')), 60), '')
$$;
revoke all on function pobi_meta.clean_full_name(text) from public;

-- A new organisation with the caller as its owner-admin; answers its id. A member who already works
-- in an organisation may start another only as an owner of the current one.
create or replace function public.create_organisation_v2(p_name text, p_full_name text default null,
                                                         p_request_id text default null)
returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  org_name text := btrim(coalesce(p_name, ''));
  request text := nullif(btrim(coalesce(p_request_id, '')), '');
  current uuid := public.current_org_id();
  made uuid;
begin
  if me is null then
    raise exception 'Sign in to create an organisation.' using errcode = '42501';
  end if;
  if length(org_name) < 2 or length(org_name) > 80 then
    raise exception 'Give the organisation a name of 2 to 80 characters.' using errcode = '22023';
  end if;
  if length(request) > 100 then
    raise exception 'The request id is too long.' using errcode = '22023';
  end if;
  if request is not null then
    select org_id into made from pobi_meta.org_create_requests where user_id = me and request_id = request;
    if made is not null then
      return made;
    end if;
  end if;
  if current is not null and not exists (select 1 from public.org_owners where org_id = current and user_id = me) then
    raise exception 'Only an organisation''s owner can create another organisation.'
      using errcode = 'P0001', hint = 'pobi_not_owner';
  end if;

  insert into public.organizations (name, created_by) values (org_name, me) returning id into made;
  insert into public.org_memberships (org_id, user_id, role) values (made, me, 'admin');
  insert into public.org_owners (org_id, user_id) values (made, me);
  perform pobi_meta.enter_org(made, 'admin', false, false, pobi_meta.clean_full_name(p_full_name));
  if request is not null then
    insert into pobi_meta.org_create_requests (user_id, request_id, org_id) values (me, request, made);
  end if;
  return made;
end $$;
revoke all on function public.create_organisation_v2(text, text, text) from public;
grant execute on function public.create_organisation_v2(text, text, text) to authenticated;

-- The older form, without a request id.
create or replace function public.create_organisation(p_name text, p_full_name text default null)
returns uuid
language sql volatile security definer set search_path = public, pg_temp as $$
  select public.create_organisation_v2(p_name, p_full_name, null)
$$;
revoke all on function public.create_organisation(text, text) from public;
grant execute on function public.create_organisation(text, text) to authenticated;

-- The invite a code stands for while it can still be used, locked when asked.
create or replace function pobi_meta.usable_invite(p_code text) returns public.org_invites
language sql stable security definer set search_path = public, pg_temp as $$
  select i.* from public.org_invites i
  where i.code = upper(btrim(coalesce(p_code, '')))
    and i.revoked_at is null and i.uses < i.max_uses and i.expires_at > now()
$$;
revoke all on function pobi_meta.usable_invite(text) from public;

-- What a code offers before joining: one row, or none for an unknown, used-up or expired code.
-- Codes can be guessed at, so questions are limited: 10 per code and 30 in all per member every
-- 10 minutes, counted together with joins.
create or replace function public.peek_invite(p_code text)
returns table (org_name text, role text, is_housekeeper boolean, is_handyman boolean)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  inv public.org_invites;
begin
  if auth.uid() is null then
    raise exception 'Sign in to use an invite code.' using errcode = '42501';
  end if;
  perform pobi_meta.require_lookup('invite_code', upper(btrim(coalesce(p_code, ''))), 10, 30, 600);
  inv := pobi_meta.usable_invite(p_code);
  if inv.id is null then
    return;
  end if;
  return query select o.name, inv.role, inv.is_housekeeper, inv.is_handyman
               from public.organizations o where o.id = inv.org_id;
end $$;
revoke all on function public.peek_invite(text) from public;
grant execute on function public.peek_invite(text) to authenticated;

-- Joins the caller to the code's organisation with the invite's role and work, and makes it their
-- current one; answers its id, or null when the code is not valid (any more).
create or replace function public.accept_invite(p_code text, p_full_name text default null)
returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  me uuid := auth.uid();
  inv public.org_invites;
  already boolean;
begin
  if me is null then
    raise exception 'Sign in to use an invite code.' using errcode = '42501';
  end if;
  perform pobi_meta.require_lookup('invite_code', upper(btrim(coalesce(p_code, ''))), 10, 30, 600);
  inv := pobi_meta.usable_invite(p_code);
  if inv.id is null then
    return null;
  end if;
  -- Two people taking the last use of one code: the second waits and sees it used up.
  select * into inv from public.org_invites where id = inv.id for update;
  if inv.revoked_at is not null or inv.uses >= inv.max_uses or inv.expires_at <= now() then
    return null;
  end if;

  select m.active into already from public.org_memberships m where m.org_id = inv.org_id and m.user_id = me;
  if already then
    -- A member who is in already keeps what they have and only opens the organisation.
    perform pobi_meta.enter_org(inv.org_id, m.role, m.is_housekeeper, m.is_handyman,
                                pobi_meta.clean_full_name(p_full_name))
    from public.org_memberships m where m.org_id = inv.org_id and m.user_id = me;
    return inv.org_id;
  end if;

  insert into public.org_memberships as m (org_id, user_id, role, is_housekeeper, is_handyman)
  values (inv.org_id, me, inv.role, inv.is_housekeeper, inv.is_handyman)
  on conflict (org_id, user_id) do update
    set role = excluded.role, is_housekeeper = excluded.is_housekeeper, is_handyman = excluded.is_handyman,
        active = true;
  update public.org_invites set uses = uses + 1 where id = inv.id;
  perform pobi_meta.enter_org(inv.org_id, inv.role, inv.is_housekeeper, inv.is_handyman,
                              pobi_meta.clean_full_name(p_full_name));
  return inv.org_id;
end $$;
revoke all on function public.accept_invite(text, text) from public;
grant execute on function public.accept_invite(text, text) to authenticated;
