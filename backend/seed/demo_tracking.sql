-- The demo team's recorded route: Harry's running shift of today starts at Harbour House and has a
-- position every three minutes since, round the streets between the harbour, the mill and the canal,
-- so the live map shows him at once. Made once per shift: a shift with pings keeps them. Variable: org.
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  harry uuid;
  run public.shifts;
  -- Harbour House, along the quay, up to Mill Court, along the canal and back.
  way double precision[][] := array[[51.50420, -0.07520], [51.50355, -0.07180], [51.50290, -0.06840],
                                   [51.50180, -0.06610], [51.50020, -0.06700], [51.49930, -0.07010],
                                   [51.49990, -0.07360], [51.50150, -0.07600], [51.50420, -0.07520]];
  legs int := array_length(way, 1) - 1;
  stamp timestamptz;
  n int;
  i int := 0;
  f double precision;
  leg int;
  part double precision;
begin
  select id into harry from public.profiles where org_id = org and username = 'harry';
  if harry is null then
    return;
  end if;
  select * into run from public.shifts where worker_id = harry and org_id = org and status = 'active'
  order by clock_in_at desc limit 1;
  if run.id is null or exists (select 1 from public.location_pings where shift_id = run.id) then
    return;
  end if;
  update public.shifts set clock_in_lat = way[1][1], clock_in_lng = way[1][2],
                           clock_in_address = coalesce(clock_in_address, '2 Quay Street')
  where id = run.id and clock_in_lat is null;
  n := greatest(1, floor(extract(epoch from (now() - run.clock_in_at)) / 180)::int);
  stamp := run.clock_in_at;
  while stamp <= now() and i <= n loop
    -- Where along the loop this reading falls, with a few metres of jitter.
    f := (i::double precision / greatest(n, 1)) * legs;
    leg := least(legs - 1, floor(f)::int);
    part := f - leg;
    insert into public.location_pings (org_id, shift_id, worker_id, lat, lng, accuracy_m, recorded_at, created_at,
                                       client_id)
    values (org, run.id, harry,
            way[leg + 1][1] + (way[leg + 2][1] - way[leg + 1][1]) * part + (random() - 0.5) * 0.00006,
            way[leg + 1][2] + (way[leg + 2][2] - way[leg + 1][2]) * part + (random() - 0.5) * 0.00006,
            8 + random() * 12, stamp, stamp, 'seed-' || run.id || '-' || i);
    i := i + 1;
    stamp := stamp + interval '3 minutes';
  end loop;
end $$;
