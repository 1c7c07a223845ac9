-- The demo team: the organisation and each member's profile, membership and notification
-- preferences. The members' accounts exist already (scripts/backend seed makes them through the
-- gateway), their e-mail being the username's address. Safe to run again.
-- Variables: org (the team's fixed id), team (the member lines of demo_team.txt).
create temp table demo_member on commit drop as
select split_part(l, '|', 1) as username, split_part(l, '|', 2) as full_name, split_part(l, '|', 3) as role,
       split_part(l, '|', 4)::boolean as hk, split_part(l, '|', 5)::boolean as hm,
       split_part(l, '|', 6)::boolean as owner, u.id as uid, lower(u.email) as email
from regexp_split_to_table(:'team', E'\n') as l
left join auth.users u on lower(u.email) = split_part(l, '|', 1) || '@' || public.username_domain()
where btrim(l) <> '';

do $$
begin
  if exists (select 1 from demo_member where uid is null) then
    raise exception 'demo members without an account: %',
      (select string_agg(username, ', ') from demo_member where uid is null);
  end if;
end $$;

insert into public.organizations (id, name) values (:'org', 'Demo Team') on conflict (id) do nothing;

-- Each member's contact address is the e-mail address they sign in with.
insert into public.profiles (id, org_id, full_name, username, contact_email, role, is_housekeeper, is_handyman,
                             is_owner, timezone, language, hourly_rate)
select uid, :'org', full_name, username, email, role, hk, hm, owner, 'Europe/London', 'en', 12.50 from demo_member
on conflict (id) do update set org_id = excluded.org_id, role = excluded.role, username = excluded.username,
  full_name = excluded.full_name, contact_email = coalesce(profiles.contact_email, excluded.contact_email);

insert into public.org_memberships (org_id, user_id, role, is_housekeeper, is_handyman)
select :'org', uid, role, hk, hm from demo_member
on conflict (org_id, user_id) do nothing;

insert into public.notification_prefs (user_id, push_enabled)
select uid, true from demo_member
on conflict (user_id) do nothing;

update public.organizations set created_by = (select uid from demo_member where owner limit 1) where id = :'org';

insert into public.org_owners (org_id, user_id)
select :'org', uid from demo_member where owner
on conflict do nothing;

-- The team began on the first of the month before last, the owner and the manager that day and the
-- workers in the days after, so each member's start comes before the records, badges and months the
-- rest of the seed gives them.
with began as (
  select (date_trunc('month', now() at time zone public.hk_org_zone(:'org')) - interval '2 months') as day,
         public.hk_org_zone(:'org') as zone),
joined as (
  select d.uid, ((b.day + make_interval(days => case d.username when 'olivia' then 0 when 'max' then 0
                                                                when 'hannah' then 2 when 'harry' then 3 else 5 end)
                  + time '09:00') at time zone b.zone) as at
  from demo_member d, began b),
member_rows as (
  update public.org_memberships m set created_at = j.at from joined j
  where m.org_id = :'org' and m.user_id = j.uid returning m.user_id)
update public.profiles p set member_since = j.at from joined j where p.id = j.uid;
update public.organizations o set created_at = (select min(m.created_at) from public.org_memberships m
                                                where m.org_id = o.id)
where o.id = :'org';

-- A second, small organisation of the owner's, so that switching can be tried: the owner and one
-- housekeeper, who also works in the demo team.
insert into public.organizations (id, name, created_by)
select md5(:'org' || ':seaside')::uuid, 'Seaside Lets', uid from demo_member where owner limit 1
on conflict (id) do nothing;
insert into public.org_memberships (org_id, user_id, role, is_housekeeper, is_handyman)
select md5(:'org' || ':seaside')::uuid, uid, case when owner then 'admin' else 'worker' end, hk, hm
from demo_member where owner or username = 'hannah'
on conflict (org_id, user_id) do nothing;
insert into public.org_owners (org_id, user_id)
select md5(:'org' || ':seaside')::uuid, uid from demo_member where owner
on conflict do nothing;

-- Invite codes of the demo team: one open for a housekeeper, one for three handymen, one used.
insert into public.org_invites (org_id, code, role, is_housekeeper, is_handyman, note, max_uses, uses, expires_at,
                                created_by)
select :'org', upper(substr(md5(:'org' || c.salt), 1, 8)), 'worker', c.hk, c.hm, c.note, c.max_uses, c.uses,
       now() + interval '7 days', (select uid from demo_member where owner limit 1)
from (values (':invite-hk', true, false, 'New housekeeper', 1, 0),
             (':invite-hm', false, true, 'Summer handymen', 3, 1),
             (':invite-used', true, false, 'Hannah', 1, 1)) as c (salt, hk, hm, note, max_uses, uses)
on conflict (code) do nothing;

-- Seaside Lets also has a housekeeper of its own, whom the owner can bring into the demo team with
-- "Add from your other organisations". She has no sign-in in the demo.
insert into auth.users (id, raw_user_meta_data)
values (md5(:'org' || ':seaside-sofia')::uuid, jsonb_build_object('full_name', 'Sofia Reyes'))
on conflict (id) do nothing;
insert into public.profiles (id, org_id, full_name, role, is_housekeeper, timezone, language, hourly_rate)
values (md5(:'org' || ':seaside-sofia')::uuid, md5(:'org' || ':seaside')::uuid, 'Sofia Reyes', 'worker', true,
        'Europe/London', 'en', 12.50)
on conflict (id) do nothing;
insert into public.org_memberships (org_id, user_id, role, is_housekeeper, is_handyman)
values (md5(:'org' || ':seaside')::uuid, md5(:'org' || ':seaside-sofia')::uuid, 'worker', true, false)
on conflict (org_id, user_id) do nothing;
