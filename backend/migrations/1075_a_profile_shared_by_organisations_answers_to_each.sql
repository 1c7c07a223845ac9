-- A member's profile is one row, read by every organisation she works in. An office's write of it
-- reaches her other organisations only where each of them would let the same person make it there;
-- her access there changes only through the procedures and the account function that keep the
-- owners' rule; her notifications and language are hers alone; and the pay figures and contact
-- address an office wrote on it are read by that office, not by another one she joined.

-- Whether the caller may, in each organisation other than p_from where the member is active, make
-- a change of the member's details: as an active admin there, or, for 'office', as an active manager
-- there of a member who is no admin there.
create or replace function pobi_meta.reaches_her_other_orgs(p_member uuid, p_from uuid, p_rule text)
returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select auth.uid() = p_member
      or not exists (
        select 1 from public.org_memberships theirs
        where theirs.user_id = p_member and theirs.active and theirs.org_id is distinct from p_from
          and not exists (select 1 from public.org_memberships mine
                          where mine.org_id = theirs.org_id and mine.user_id = auth.uid() and mine.active
                            and (mine.role = 'admin'
                                 or p_rule = 'office' and mine.role = 'manager' and theirs.role <> 'admin')))
$$;
revoke all on function pobi_meta.reaches_her_other_orgs(uuid, uuid, text) from public;

create or replace function pobi_meta.refuse_unless_reaches_her_other_orgs(p_member uuid, p_from uuid, p_rule text)
returns void
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if not pobi_meta.reaches_her_other_orgs(p_member, p_from, p_rule) then
    raise exception 'They also work in an organisation where you can''t change this.' using errcode = '42501';
  end if;
end $$;
revoke all on function pobi_meta.refuse_unless_reaches_her_other_orgs(uuid, uuid, text) from public;
-- The table guard below asks it as the writer.
grant execute on function pobi_meta.refuse_unless_reaches_her_other_orgs(uuid, uuid, text) to authenticated;

-- A write of a profile through the table, by the member or her office.
create or replace function pobi_meta.guard_shared_profile() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  -- The procedures and the account function ask the owners' rule in every organisation; a table
  -- write would ask none.
  if (new.role, new.active, new.is_owner, new.removed_at) is distinct from
     (old.role, old.active, old.is_owner, old.removed_at) then
    raise exception 'You can''t change this member''s role or access.' using errcode = '42501';
  end if;
  if new.id is distinct from auth.uid() then
    -- They decide every organisation's notices to her, and the language she reads them in.
    if (new.push_enabled, new.push_muted_categories, new.notifications_paused_until, new.language)
       is distinct from
       (old.push_enabled, old.push_muted_categories, old.notifications_paused_until, old.language) then
      raise exception 'Only the member sets their own notifications and language.' using errcode = '42501';
    end if;
    if (new.full_name, new.contact_email, new.timezone, new.title, new.birthday_md, new.avatar_url)
       is distinct from
       (old.full_name, old.contact_email, old.timezone, old.title, old.birthday_md, old.avatar_url) then
      perform pobi_meta.refuse_unless_reaches_her_other_orgs(new.id, old.org_id, 'office');
    end if;
  end if;
  return new;
end $$;
revoke all on function pobi_meta.guard_shared_profile() from public;

drop trigger if exists c_guard_shared_profile on public.profiles;
create trigger c_guard_shared_profile before update on public.profiles
  for each row execute function pobi_meta.guard_shared_profile();

-- Which office wrote the pay figures a profile holds, and its contact address when an office wrote
-- it (none: the member or the backend did). The pay figures are a copy of one office's terms.
create table if not exists pobi_meta.profile_written_by (
  user_id uuid not null references auth.users (id) on delete cascade,
  part text not null check (part in ('pay', 'contact')),
  org_id uuid not null references public.organizations (id) on delete cascade,
  primary key (user_id, part)
);
revoke all on pobi_meta.profile_written_by from public;

insert into pobi_meta.profile_written_by (user_id, part, org_id)
select p.id, 'pay', p.org_id from public.profiles p
on conflict do nothing;

create or replace function pobi_meta.note_profile_writer() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT'
     or (new.hourly_rate, new.pay_basis, new.pay_cycle_type, new.pay_cycle_n, new.pay_cycle_anchor, new.day_rate,
         new.day_standard_minutes, new.under_policy, new.under_rate, new.over_policy, new.over_rate,
         new.net_over_under, new.salary)
        is distinct from
        (old.hourly_rate, old.pay_basis, old.pay_cycle_type, old.pay_cycle_n, old.pay_cycle_anchor, old.day_rate,
         old.day_standard_minutes, old.under_policy, old.under_rate, old.over_policy, old.over_rate,
         old.net_over_under, old.salary) then
    insert into pobi_meta.profile_written_by (user_id, part, org_id) values (new.id, 'pay', new.org_id)
    on conflict (user_id, part) do update set org_id = excluded.org_id;
  end if;
  if tg_op = 'INSERT' or new.contact_email is distinct from old.contact_email then
    if auth.uid() is not null and auth.uid() <> new.id and new.contact_email is not null then
      insert into pobi_meta.profile_written_by (user_id, part, org_id) values (new.id, 'contact', new.org_id)
      on conflict (user_id, part) do update set org_id = excluded.org_id;
    else
      delete from pobi_meta.profile_written_by where user_id = new.id and part = 'contact';
    end if;
  end if;
  return null;
end $$;
revoke all on function pobi_meta.note_profile_writer() from public;

drop trigger if exists profiles_writer_noted on public.profiles;
create trigger profiles_writer_noted after insert or update on public.profiles
  for each row execute function pobi_meta.note_profile_writer();

-- As before (0882), and only when the figures are the caller's organisation's own copy.
create or replace function public.can_see_pay_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles me
                 join public.org_memberships m on m.org_id = me.org_id and m.user_id = me.id and m.active
                 join public.profiles p on p.id = p_member
                 left join pobi_meta.profile_written_by w on w.user_id = p_member and w.part = 'pay'
                 where me.id = auth.uid() and me.active and me.removed_at is null and m.role = 'admin'
                   and coalesce(w.org_id, p.org_id) = me.org_id
                   and (p.org_id = me.org_id
                        or exists (select 1 from public.org_memberships theirs
                                   where theirs.org_id = me.org_id and theirs.user_id = p_member and theirs.active)))
$$;

create or replace function public.can_see_pay_shape_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles me
                 join public.org_memberships m on m.org_id = me.org_id and m.user_id = me.id and m.active
                 join public.profiles mine on mine.id = p_member
                 left join pobi_meta.profile_written_by w on w.user_id = p_member and w.part = 'pay'
                 left join public.org_memberships theirs
                   on theirs.org_id = me.org_id and theirs.user_id = p_member and theirs.active
                 left join public.profiles p on p.id = p_member and p.org_id = me.org_id
                 where me.id = auth.uid() and me.active and me.removed_at is null
                   and coalesce(w.org_id, mine.org_id) = me.org_id
                   and (theirs.user_id is not null or p.id is not null)
                   and (m.role = 'admin' or m.role = 'manager' and coalesce(theirs.role, p.role) = 'worker'))
$$;

-- As before (1015), and not an address another office wrote.
create or replace function public.can_see_contact_of(p_member uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select auth.role() = 'service_role'
      or p_member = auth.uid()
      or exists (select 1 from public.profiles me
                 join public.org_memberships m on m.org_id = me.org_id and m.user_id = me.id and m.active
                 left join pobi_meta.profile_written_by w on w.user_id = p_member and w.part = 'contact'
                 left join public.org_memberships theirs
                   on theirs.org_id = me.org_id and theirs.user_id = p_member and theirs.active
                 left join public.profiles p on p.id = p_member and p.org_id = me.org_id
                 where me.id = auth.uid() and me.active and me.removed_at is null
                   and (w.org_id is null or w.org_id = me.org_id)
                   and (theirs.user_id is not null or p.id is not null)
                   and (m.role = 'admin' or m.role = 'manager' and coalesce(theirs.role, p.role) <> 'admin'))
$$;

-- As before (0852); a new time zone reaches her other organisations only where the caller could
-- set it there too.
create or replace function public.admin_update_member(p_user_id uuid, p_role text, p_is_housekeeper boolean,
                                                      p_is_handyman boolean, p_timezone text default null)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := pobi_meta.office_org();
  admin boolean := public.is_org_admin(org);
  m public.org_memberships := pobi_meta.member_here(org, p_user_id);
  wanted text := coalesce(p_role, '');
  housekeeper boolean := coalesce(p_is_housekeeper, false);
  handyman boolean := coalesce(p_is_handyman, false);
begin
  if wanted not in ('admin', 'manager', 'worker') then
    raise exception 'Choose worker, manager or admin.' using errcode = '22023';
  end if;
  if not admin and (wanted = 'admin' or m.role = 'admin') then
    raise exception 'Only an admin can edit an admin''s details.' using errcode = '42501';
  end if;
  if p_user_id = auth.uid() and wanted <> m.role then
    raise exception 'You can''t change your own access level.' using errcode = '42501';
  end if;
  if wanted <> 'admin' then
    perform pobi_meta.refuse_unless_may_unseat(org, p_user_id);
  end if;
  if p_timezone is not null and not exists (select 1 from pg_timezone_names where name = p_timezone) then
    raise exception 'Unknown time zone.' using errcode = '22023';
  end if;
  if p_timezone is not null
     and exists (select 1 from public.profiles p where p.id = p_user_id and p.timezone is distinct from p_timezone
                   and (p.org_id = org or m.active)) then
    perform pobi_meta.refuse_unless_reaches_her_other_orgs(p_user_id, org, 'office');
  end if;
  if wanted = 'admin' then
    housekeeper := false;
    handyman := false;
  end if;
  update public.org_memberships set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman
  where id = m.id;
  update public.profiles
  set role = wanted, is_housekeeper = housekeeper, is_handyman = handyman,
      timezone = coalesce(p_timezone, timezone)
  where id = p_user_id and org_id = org;
  if p_timezone is not null and m.active then
    update public.profiles set timezone = p_timezone where id = p_user_id and org_id <> org;
  end if;
  -- An admin who is no longer one stops being an owner.
  if wanted <> 'admin' then
    delete from public.org_owners where org_id = org and user_id = p_user_id;
    update public.profiles set is_owner = false where id = p_user_id and org_id = org;
  end if;
end $$;

-- As before (0852); both offices show the one title, so it changes only where the caller is an
-- admin of each.
create or replace function public.set_member_title(p_user uuid, p_title text) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  org uuid := public.current_org_id();
  clean text := nullif(btrim(coalesce(p_title, '')), '');
begin
  if auth.uid() is null or org is null then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  if p_user <> auth.uid() and not public.is_org_admin(org) then
    raise exception 'Only an admin can change someone else''s title.' using errcode = '42501';
  end if;
  perform pobi_meta.member_here(org, p_user);
  if length(clean) > 60 then
    raise exception 'At most 60 characters.' using errcode = '22023';
  end if;
  if exists (select 1 from public.profiles p where p.id = p_user and p.title is distinct from clean
               and pobi_meta.profile_answers_to(org, p_user)) then
    perform pobi_meta.refuse_unless_reaches_her_other_orgs(p_user, org, 'admin');
  end if;
  update public.profiles set title = clean where id = p_user and pobi_meta.profile_answers_to(org, p_user);
end $$;

-- As before (0701); her date of birth, and whether every organisation shows it, is one for all.
create or replace function public.pride_set_birthday_of(p_user uuid, p_date date) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org)
     or not exists (select 1 from public.org_memberships m
                     where m.org_id = org and m.user_id = p_user and m.active)
     or not pobi_meta.reaches_her_other_orgs(p_user, org, 'admin') then
    raise exception 'Not allowed' using errcode = '42501';
  end if;
  perform pobi_meta.pride_store_birthday(p_user, p_date, false, true);
end $$;

-- As before (0560); the figures on the profile are this office's alone once it sets them.
create or replace function public.set_pay_terms_v2(
  p_user_id uuid, p_effective_from date, p_basis text, p_hourly_rate numeric, p_day_rate numeric,
  p_day_standard_minutes integer, p_under_policy text, p_under_rate numeric, p_over_policy text,
  p_over_rate numeric, p_net_over_under boolean, p_salary numeric, p_cycle_type text, p_cycle_n integer,
  p_cycle_anchor date, p_reason text default null)
returns void
language plpgsql security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  today date;
  now_terms public.pay_terms;
begin
  if auth.uid() is null or org is null or not public.is_org_admin(org) then
    raise exception 'Only an admin can change pay.' using errcode = '42501';
  end if;
  if p_user_id is null or not pobi_meta.pay_member_of(org, p_user_id) then
    raise exception 'This person is not in your organisation.' using errcode = '42501';
  end if;
  if p_effective_from is null or p_cycle_anchor is null
     or coalesce(p_cycle_type, '') not in ('days', 'weeks', 'months') or coalesce(p_cycle_n, 0) < 1 then
    raise exception 'These pay terms are incomplete.' using errcode = '22023';
  end if;
  perform set_config('pobi.pay_terms_reason', coalesce(btrim(p_reason), ''), true);
  insert into public.pay_terms (org_id, worker_id, effective_from, pay_basis, hourly_rate, day_rate,
                                day_standard_minutes, under_policy, under_rate, over_policy, over_rate,
                                net_over_under, salary)
  values (org, p_user_id, p_effective_from, p_basis, p_hourly_rate, p_day_rate, p_day_standard_minutes,
          p_under_policy, p_under_rate, p_over_policy, p_over_rate, coalesce(p_net_over_under, false), p_salary)
  on conflict (worker_id, org_id, effective_from) do update
    set pay_basis = excluded.pay_basis, hourly_rate = excluded.hourly_rate, day_rate = excluded.day_rate,
        day_standard_minutes = excluded.day_standard_minutes, under_policy = excluded.under_policy,
        under_rate = excluded.under_rate, over_policy = excluded.over_policy, over_rate = excluded.over_rate,
        net_over_under = excluded.net_over_under, salary = excluded.salary;
  perform set_config('pobi.pay_terms_reason', '', true);

  -- The profile shows the terms in force today; terms that start later wait in pay_terms. When it
  -- still holds another office's, none of theirs stays beside these.
  update public.profiles p
     set hourly_rate = null, pay_basis = 'hourly', pay_cycle_type = null, pay_cycle_n = null,
         pay_cycle_anchor = null, day_rate = null, day_standard_minutes = null, under_policy = 'ignore',
         under_rate = null, over_policy = 'ignore', over_rate = null, net_over_under = false, salary = null
   where p.id = p_user_id and p.org_id = org
     and exists (select 1 from pobi_meta.profile_written_by w
                 where w.user_id = p_user_id and w.part = 'pay' and w.org_id <> org);
  today := pobi_meta.pay_org_day(org, now());
  select * into now_terms from public.pay_terms t
   where t.org_id = org and t.worker_id = p_user_id and t.effective_from <= today
   order by t.effective_from desc limit 1;
  update public.profiles p
     set pay_cycle_type = p_cycle_type, pay_cycle_n = p_cycle_n, pay_cycle_anchor = p_cycle_anchor
   where p.id = p_user_id and p.org_id = org;
  if now_terms.id is not null then
    update public.profiles p
       set pay_basis = now_terms.pay_basis, hourly_rate = now_terms.hourly_rate, day_rate = now_terms.day_rate,
           day_standard_minutes = now_terms.day_standard_minutes, under_policy = now_terms.under_policy,
           under_rate = now_terms.under_rate, over_policy = now_terms.over_policy,
           over_rate = now_terms.over_rate, net_over_under = now_terms.net_over_under, salary = now_terms.salary
     where p.id = p_user_id and p.org_id = org;
  end if;
end $$;
