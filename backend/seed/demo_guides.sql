-- The demo team's guides: the organisation's house rules, a flat's own page and a link. Made once:
-- a team with a guide page keeps it. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  owner uuid;
  harbour uuid;
begin
  if exists (select 1 from public.guide_pages where org_id = org) then
    return;
  end if;
  select id into owner from public.profiles where org_id = org and role = 'admin' order by full_name limit 1;
  select id into harbour from public.flats where org_id = org and name = 'Harbour 3';
  insert into public.guide_pages (org_id, flat_id, body, updated_by) values
    (org, null, E'Office opens at 8. Keys are in the blue key safe by the back door (code from the office).\n'
                 'Bins go out on Tuesday evening. Report anything broken in the flat''s checklist, with a photo.',
     owner);
  if harbour is not null then
    insert into public.guide_pages (org_id, flat_id, body, updated_by) values
      (org, harbour, E'Boiler in the hall cupboard; reset by holding the red button for five seconds.\n'
                     'Spare towels on the top shelf of the wardrobe.', owner);
    insert into public.guide_links (org_id, flat_id, url, title, created_by) values
      (org, harbour, 'https://example.com/harbour-3-wifi', 'Wifi and TV help', owner);
  end if;
end $$;
