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
