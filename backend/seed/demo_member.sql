-- One member of the demo team: profile, membership and notification preferences.
-- Variables: org, uid, name, email, role, hk, hm, owner.
insert into public.profiles (id, org_id, full_name, contact_email, role, is_housekeeper, is_handyman, is_owner,
                             timezone, language, hourly_rate)
values (:'uid', :'org', :'name', :'email', :'role', :'hk', :'hm', :'owner', 'Europe/London', 'en', 12.50)
on conflict (id) do update set org_id = excluded.org_id, role = excluded.role;

insert into public.org_memberships (org_id, user_id, role, is_housekeeper, is_handyman)
values (:'org', :'uid', :'role', :'hk', :'hm')
on conflict (org_id, user_id) do nothing;

insert into public.notification_prefs (user_id, push_enabled) values (:'uid', true)
on conflict (user_id) do nothing;

update public.organizations set created_by = :'uid' where id = :'org' and :'owner'::boolean;
