-- The demo team's order requests: a small catalogue, Hannah's request for cleaning supplies waiting
-- for the manager's approval, and an approved one the office has placed. Made once: a team with a
-- catalogue keeps what it has. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid;
  hannah uuid;
  cleaning uuid;
  linen uuid;
  waiting uuid := gen_random_uuid();
  placed uuid := gen_random_uuid();
begin
  if exists (select 1 from public.draft_categories where org_id = org) then
    return;
  end if;
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  if office is null or hannah is null then
    return;
  end if;

  insert into public.draft_categories (org_id, label, sort_order) values (org, 'Cleaning', 10) returning id into cleaning;
  insert into public.draft_categories (org_id, label, sort_order) values (org, 'Linen', 20) returning id into linen;
  insert into public.draft_items (org_id, category_id, label, sort_order)
  values (org, cleaning, 'Bin bags', 10), (org, cleaning, 'Bleach', 20), (org, cleaning, 'Microfibre cloths', 30),
         (org, linen, 'Bath towels', 10), (org, linen, 'Pillowcases', 20);

  insert into public.draft_requests (id, org_id, created_by, created_at, needed_by, supplier)
  values (waiting, org, hannah, now() - interval '3 hours', today + 2, 'Harbour Supplies'),
         (placed, org, office, now() - interval '4 days', today - 1, null);
  insert into public.draft_request_lines (request_id, position, item_id, label, quantity)
  select waiting, v.pos, i.id, v.label, v.quantity
  from (values (0, 'Bin bags', 4), (1, 'Bleach', 2)) as v(pos, label, quantity)
  join public.draft_items i on i.org_id = org and i.label = v.label;
  insert into public.draft_request_lines (request_id, position, item_id, label, quantity)
  values (placed, 0, (select id from public.draft_items where org_id = org and label = 'Bath towels'), 'Bath towels', 12),
         (placed, 1, null, 'Door mats', 2);
  insert into public.draft_request_people (request_id, user_id, role) values (waiting, office, 'approver');
  insert into public.draft_request_people (request_id, user_id, role, approved_at)
  values (placed, office, 'approver', now() - interval '3 days');
  update public.draft_requests set placed_at = now() - interval '2 days', placed_by = office where id = placed;
  insert into public.draft_request_updates (org_id, request_id, body, created_by, created_at)
  values (org, waiting, 'We are down to the last roll of bags.', hannah, now() - interval '3 hours');
end $$;

-- More states for the list: a request Harry asked for that the owner declined, one received last
-- week, one that needs no approval, and a weekly repeat of the placed one. Made once: a team with a
-- repeat keeps what it has.
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  today date := (now() at time zone public.hk_org_zone(org))::date;
  office uuid;
  owner uuid;
  harry uuid;
  placed uuid;
  declined uuid := gen_random_uuid();
  received uuid := gen_random_uuid();
  open uuid := gen_random_uuid();
begin
  if exists (select 1 from public.draft_request_repeats where org_id = org) then
    return;
  end if;
  select id into office from public.profiles where org_id = org and role = 'manager' order by full_name limit 1;
  select id into owner from public.profiles where org_id = org and role = 'admin' order by full_name limit 1;
  select id into harry from public.profiles where org_id = org and username = 'harry';
  select r.id into placed from public.draft_requests r where r.org_id = org and r.placed_at is not null
    order by r.created_at limit 1;
  if office is null or owner is null or harry is null or placed is null then
    return;
  end if;

  insert into public.draft_requests (id, org_id, created_by, created_at, needed_by, supplier, place_label)
  values (declined, org, harry, now() - interval '2 days', today + 1, 'Harbour Supplies', null),
         (received, org, office, now() - interval '8 days', today - 5, 'Linen Direct', null),
         (open, org, office, now() - interval '1 hour', today + 3, null, null);
  insert into public.draft_request_lines (request_id, position, item_id, label, quantity)
  values (declined, 0, null, 'Scented candles', 20),
         (received, 0, (select id from public.draft_items where org_id = org and label = 'Pillowcases'), 'Pillowcases', 24),
         (received, 1, (select id from public.draft_items where org_id = org and label = 'Bath towels'), 'Bath towels', 10),
         (open, 0, (select id from public.draft_items where org_id = org and label = 'Microfibre cloths'),
          'Microfibre cloths', 30);
  insert into public.draft_request_people (request_id, user_id, role, declined_at)
  values (declined, owner, 'approver', now() - interval '1 day');
  insert into public.draft_request_people (request_id, user_id, role, approved_at)
  values (received, owner, 'approver', now() - interval '7 days');
  insert into public.draft_request_people (request_id, user_id, role) values (open, harry, 'viewer');
  update public.draft_requests
  set placed_at = now() - interval '7 days', placed_by = office,
      received_at = now() - interval '5 days', received_by = office
  where id = received;
  insert into public.draft_request_updates (org_id, request_id, body, created_by, created_at)
  values (org, declined, 'We have plenty of candles in the store room.', owner, now() - interval '1 day');
  insert into public.draft_request_repeats (org_id, request_id, created_by, freq, next_run)
  values (org, placed, office, 'weekly', today + 7);
end $$;
