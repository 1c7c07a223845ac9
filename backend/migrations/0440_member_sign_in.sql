-- The office sets a member's username or gives them a new password. The account function asks
-- these as the service, naming the caller it has authenticated; members cannot reach them.

-- The organisation in which the actor may change the member's sign-in, or a refusal. An admin may
-- change anyone's but their own; a manager a worker's or another manager's, never an admin's; an
-- owner's only another owner, the creator's nobody. Only an account the office made (a username
-- and nothing else) is the office's to change: whoever signed up themselves keeps theirs, and so
-- does a member of another organisation whose admin the actor is not.
create or replace function pobi_meta.sign_in_target(p_actor uuid, p_member uuid) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  org uuid;
  actor_role text;
  m public.org_memberships;
  u auth.users;
begin
  select p.org_id, om.role into org, actor_role
  from public.profiles p
  join public.org_memberships om on om.org_id = p.org_id and om.user_id = p.id and om.active
  where p.id = p_actor and p.active and p.removed_at is null and om.role in ('admin', 'manager');
  if org is null then
    raise exception 'Only an admin or a manager can do that.' using errcode = '42501';
  end if;
  select * into m from public.org_memberships where org_id = org and user_id = p_member;
  select * into u from auth.users where id = p_member and deleted_at is null;
  if m.id is null or u.id is null then
    raise exception 'That person is not in this organisation.' using errcode = 'P0002';
  end if;
  if p_member = p_actor then
    raise exception 'You can''t do that to your own account here.' using errcode = '42501';
  end if;
  if actor_role <> 'admin' and m.role = 'admin' then
    raise exception 'Only an admin can edit an admin''s details.' using errcode = '42501';
  end if;
  if not pobi_meta.may_unseat(org, p_actor, p_member) then
    raise exception 'Only an owner can change an owner''s access, and never the creator''s.' using errcode = '42501';
  end if;
  if coalesce(u.phone, '') <> ''
     or (u.email is not null and lower(u.email) not like '%@' || public.username_domain()) then
    raise exception 'not_your_account' using errcode = '42501';
  end if;
  if exists (select 1 from public.org_memberships elsewhere
             where elsewhere.user_id = p_member and elsewhere.org_id <> org and elsewhere.active
               and not exists (select 1 from public.org_memberships mine
                               where mine.user_id = p_actor and mine.org_id = elsewhere.org_id
                                 and mine.active and mine.role = 'admin')) then
    raise exception 'They also work in another organisation, so only they can change how they sign in.'
      using errcode = '42501';
  end if;
  return org;
end $$;
revoke all on function pobi_meta.sign_in_target(uuid, uuid) from public;

-- The member signs in with this username from now on: it becomes their account's address at the
-- username domain and their profile's username. Answers the username as stored.
create or replace function pobi_meta.admin_set_username(p_actor uuid, p_member uuid, p_username text) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  name text := lower(btrim(coalesce(p_username, '')));
  address text;
begin
  perform pobi_meta.sign_in_target(p_actor, p_member);
  if name !~ '^[a-z0-9._-]{3,32}$' then
    raise exception 'A username has 3 to 32 letters, numbers, dots, dashes or underscores.' using errcode = '22023';
  end if;
  address := name || '@' || public.username_domain();
  if exists (select 1 from auth.users where lower(email) = address and id <> p_member)
     or exists (select 1 from public.profiles where username = name and id <> p_member) then
    raise exception 'That username is taken.' using errcode = '23505';
  end if;
  update auth.users
  set email = address, email_confirmed_at = coalesce(email_confirmed_at, now()),
      raw_user_meta_data = raw_user_meta_data || jsonb_build_object('username', name), updated_at = now()
  where id = p_member;
  update public.profiles set username = name where id = p_member;
  return name;
end $$;
revoke all on function pobi_meta.admin_set_username(uuid, uuid, text) from public;

-- A new password (only its hash reaches the database) and every session of the member ended, so
-- whoever held the old one is signed out; their refresh tokens go with the sessions.
create or replace function pobi_meta.admin_set_password(p_actor uuid, p_member uuid, p_hash text) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
  perform pobi_meta.sign_in_target(p_actor, p_member);
  if coalesce(p_hash, '') = '' then
    raise exception 'Enter a password.' using errcode = '22023';
  end if;
  update auth.users set encrypted_password = p_hash, updated_at = now() where id = p_member;
  delete from auth.sessions where user_id = p_member;
end $$;
revoke all on function pobi_meta.admin_set_password(uuid, uuid, text) from public;

grant execute on function pobi_meta.sign_in_target(uuid, uuid), pobi_meta.admin_set_username(uuid, uuid, text),
  pobi_meta.admin_set_password(uuid, uuid, text) to service_role;
