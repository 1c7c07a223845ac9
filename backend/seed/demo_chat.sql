-- The demo team's chat: a morning in the team channel, the Riverside crew's group with a poll and a
-- pinned note, and Max's direct chat with Hannah with one message she has not read yet. Made once: a
-- team whose chats hold messages keeps them. Variable: org (the demo team's id).
select set_config('seed.org', :'org', false);

do $$
declare
  org uuid := current_setting('seed.org')::uuid;
  general uuid;
  crew uuid;
  dm uuid;
  olivia uuid;
  max_id uuid;
  hannah uuid;
  harry uuid;
  hugo uuid;
  start timestamptz := date_trunc('day', now()) + interval '7 hours';
  note uuid := gen_random_uuid();
  poll uuid := gen_random_uuid();
begin
  select id into olivia from public.profiles where org_id = org and username = 'olivia';
  select id into max_id from public.profiles where org_id = org and username = 'max';
  select id into hannah from public.profiles where org_id = org and username = 'hannah';
  select id into harry from public.profiles where org_id = org and username = 'harry';
  select id into hugo from public.profiles where org_id = org and username = 'hugo';
  if olivia is null or max_id is null or hannah is null or harry is null or hugo is null then
    return;
  end if;
  if exists (select 1 from public.chat_messages where org_id = org) then
    return;
  end if;
  if start > now() - interval '30 minutes' then
    start := now() - interval '3 hours';
  end if;

  general := pobi_meta.chat_general_of(org);
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, created_at) values
    (gen_random_uuid(), org, general, olivia, 'Morning all! Busy day of changeovers, thank you for your help.', start),
    (gen_random_uuid(), org, general, max_id, 'Keys for Riverside are in the office from 07:50.', start + interval '4 minutes'),
    (gen_random_uuid(), org, general, hugo, 'I''ll look at the boiler in Old Town 3 after 10.', start + interval '11 minutes'),
    (gen_random_uuid(), org, general, hannah, 'On my way 👍', start + interval '15 minutes');

  crew := gen_random_uuid();
  insert into public.chat_channels (id, org_id, kind, name, created_by, created_at)
  values (crew, org, 'custom', 'Riverside crew', max_id, start - interval '2 days');
  insert into public.chat_members (channel_id, user_id, org_id, is_admin, last_read_at) values
    (crew, max_id, org, true, now()), (crew, hannah, org, false, start + interval '1 hour'),
    (crew, harry, org, false, now());
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, created_at) values
    (note, org, crew, max_id, 'Linen delivery moved to Thursday this week.', start + interval '20 minutes');
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, kind, payload, created_at) values
    (poll, org, crew, max_id, '', 'poll',
     jsonb_build_object('question', 'Which day suits the deep clean?', 'multiple', false,
                        'options', jsonb_build_array(jsonb_build_object('id', 'o1', 'text', 'Tuesday'),
                                                     jsonb_build_object('id', 'o2', 'text', 'Wednesday'))),
     start + interval '25 minutes');
  insert into public.chat_poll_votes (message_id, user_id, org_id, channel_id, option_id)
  values (poll, harry, org, crew, 'o2');
  insert into public.chat_pins (channel_id, message_id, org_id, pinned_by, pinned_at, expires_at)
  values (crew, note, org, max_id, start + interval '21 minutes', start + interval '7 days');
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, created_at) values
    (gen_random_uuid(), org, crew, harry, 'Wednesday works for me.', start + interval '40 minutes'),
    (gen_random_uuid(), org, crew, hannah, 'Me too. Flat 2 needs extra towels.', start + interval '2 hours');
  insert into public.chat_reactions (org_id, channel_id, message_id, user_id, emoji)
  values (org, crew, note, hannah, '👍');
  -- More kinds in the crew's chat: a reply, a place, a contact and a forwarded note.
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, kind, payload, reply_to, created_at) values
    (gen_random_uuid(), org, crew, harry, 'Thursday is fine, I''ll take the delivery.', 'text', '{}'::jsonb, note,
     start + interval '45 minutes'),
    (gen_random_uuid(), org, crew, harry, '', 'location',
     jsonb_build_object('lat', 51.5072, 'lng', -0.1276, 'address', 'Riverside Court, side entrance'), null,
     start + interval '50 minutes'),
    (gen_random_uuid(), org, crew, hannah, '', 'contact',
     jsonb_build_object('name', 'Pat Porter', 'phone', '+44 20 7946 0000'), null, start + interval '55 minutes'),
    (gen_random_uuid(), org, crew, max_id, 'Guests at Riverside 4 arrive at 15:00 sharp.', 'text',
     jsonb_build_object('forwarded', true), null, start + interval '58 minutes');

  dm := gen_random_uuid();
  insert into public.chat_channels (id, org_id, kind, dm_key, created_by, created_at)
  values (dm, org, 'dm', least(max_id::text, hannah::text) || ':' || greatest(max_id::text, hannah::text), max_id,
          start - interval '1 day');
  insert into public.chat_members (channel_id, user_id, org_id, last_read_at) values
    (dm, max_id, org, now()), (dm, hannah, org, start);
  insert into public.chat_messages (id, org_id, channel_id, sender_id, body, created_at) values
    (gen_random_uuid(), org, dm, max_id, 'Could you take Old Town 5 after lunch?', start + interval '2 hours 10 minutes');
  update public.chat_members set last_read_at = now() where channel_id = general;
end $$;
