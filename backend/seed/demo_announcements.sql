-- The demo team's announcements: one from the office to everyone, which Hannah has seen but not
-- acknowledged, and one to the housekeepers alone. Made once: a team with announcements keeps them.
-- Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  office uuid;
  hannah uuid;
  linen uuid := gen_random_uuid();
  lunch uuid := gen_random_uuid();
begin
  if exists (select 1 from public.announcements where org_id = org) then
    return;
  end if;
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  if office is null or hannah is null then
    return;
  end if;
  insert into public.announcements (id, org_id, title, body, audience, created_by, created_at)
  values (lunch, org, 'Lunch on Friday', 'At one, on us.', 'all', office,
          now() - interval '1 day'),
         (linen, org, 'Blue bags', 'From today on.',
          'custom', office, now() - interval '2 hours');
  insert into public.announcement_recipients (announcement_id, org_id, profile_id)
  select linen, org, p.id from public.profiles p
  join public.org_memberships m on m.user_id = p.id and m.org_id = org and m.active
  where p.org_id = org and m.is_housekeeper;
  insert into public.announcement_reads (announcement_id, profile_id, org_id, read_at)
  values (lunch, hannah, org, now() - interval '20 hours');
end $$;
