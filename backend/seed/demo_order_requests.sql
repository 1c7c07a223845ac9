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
  -- Asked, then answered, so that each answer reaches the one who asked, as it does in the app.
  insert into public.draft_request_people (request_id, user_id, role)
  values (declined, owner, 'approver'), (received, owner, 'approver');
  update public.draft_request_people set declined_at = now() - interval '1 day'
   where request_id = declined and user_id = owner;
  update public.draft_request_people set approved_at = now() - interval '7 days'
   where request_id = received and user_id = owner;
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

-- The inbox rows the requests made, as the app makes them: each dated when it happened, an
-- approver's "New order request" read once answered, and an approval read once the order went out.
-- The seed's inserts made them all at once, unread (demo_notifications.sql drops those about a
-- member's own doing).
do $$
declare
  org uuid := current_setting('seed.org')::uuid;
begin
  update public.notifications n
     set created_at = case n.type when 'draft_request_created' then r.created_at
                                  when 'draft_approved' then a.approved_at
                                  when 'draft_declined' then a.declined_at
                                  when 'draft_placed' then r.placed_at
                                  when 'draft_received' then r.received_at end,
         read_at = case n.type when 'draft_request_created' then coalesce(a.approved_at, a.declined_at)
                               when 'draft_approved' then r.placed_at end
    from public.draft_requests r
    join public.draft_request_people a on a.request_id = r.id and a.role = 'approver'
   where n.org_id = org and n.data ->> 'request_id' = r.id::text and n.read_at is null
     and ((n.type = 'draft_request_created' and a.user_id = n.user_id)
          or (n.type in ('draft_approved', 'draft_declined') and n.user_id = r.created_by
              and (n.data ->> 'actor_name') = (select full_name from public.profiles where id = a.user_id))
          or (n.type in ('draft_placed', 'draft_received') and n.user_id = r.created_by));
  update public.notifications n set created_at = u.created_at
    from public.draft_request_updates u
   where n.org_id = org and n.type = 'draft_update_posted' and n.read_at is null
     and n.data ->> 'request_id' = u.request_id::text and n.data ->> 'text' = u.body;
end $$;
