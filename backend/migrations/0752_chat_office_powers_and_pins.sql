-- The office's powers in the general channel follow the member's role in the organisation at the
-- time of the call, not the flag written when they joined: a manager made a worker no longer deletes
-- others' messages or closes their polls there, and a worker made a manager does. A group's admins
-- stay those its flag names. The flag of the general channel still follows the role, for the app's
-- own view of who runs the chat.

create or replace function pobi_meta.chat_is_admin(p_channel uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select coalesce((select case when c.kind = 'general'
                               then public.org_role_of(c.org_id) in ('admin', 'manager')
                               else m.is_admin end
                   from public.chat_channels c
                   join public.chat_members m on m.channel_id = c.id and m.user_id = auth.uid()
                   where c.id = p_channel)
                  and pobi_meta.chat_is_member(p_channel), false)
$$;

create or replace function public.chat_general_follows_role() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  update public.chat_members m set is_admin = new.role in ('admin', 'manager')
    from public.chat_channels c
   where c.id = m.channel_id and c.org_id = new.org_id and c.kind = 'general' and m.user_id = new.user_id
     and m.is_admin is distinct from (new.role in ('admin', 'manager'));
  return null;
end $$;
revoke all on function public.chat_general_follows_role() from public;

drop trigger if exists chat_general_follows_role on public.org_memberships;
create trigger chat_general_follows_role after update of role on public.org_memberships
  for each row execute function public.chat_general_follows_role();

-- Flags already out of step with their member's role.
update public.chat_members m set is_admin = o.role in ('admin', 'manager')
  from public.chat_channels c, public.org_memberships o
 where c.id = m.channel_id and c.kind = 'general' and o.org_id = c.org_id and o.user_id = m.user_id
   and m.is_admin is distinct from (o.role in ('admin', 'manager'));

-- A live pin is taken down, or pinned over, by its maker, the chat's admins and the office.
create or replace function pobi_meta.chat_may_unpin(p_channel uuid, p_pinned_by uuid) returns boolean
language sql stable security definer set search_path = public as $$
  select p_pinned_by is not distinct from auth.uid()
      or pobi_meta.chat_is_admin(p_channel)
      or coalesce(public.has_admin_access(pobi_meta.chat_org_of(p_channel)), false)
$$;
revoke all on function pobi_meta.chat_may_unpin(uuid, uuid) from public;

-- The message a pin or unpin is about, in the caller's chat where they may post; its live pin, when
-- someone else made it, only for those who may take it down.
create or replace function pobi_meta.chat_pin_target(p_message uuid) returns public.chat_messages
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages;
  pin public.chat_pins;
begin
  select * into msg from public.chat_messages where id = p_message;
  if msg.id is null or not pobi_meta.chat_is_member(msg.channel_id) then
    raise exception 'That chat is not yours.' using errcode = '42501';
  end if;
  if not pobi_meta.chat_may_post(msg.channel_id) then
    raise exception 'Only admins can post here' using errcode = 'P0001';
  end if;
  select * into pin from public.chat_pins
   where channel_id = msg.channel_id and message_id = msg.id and expires_at > now() for update;
  if pin.message_id is not null and not pobi_meta.chat_may_unpin(msg.channel_id, pin.pinned_by) then
    raise exception 'Someone else pinned that message.' using errcode = '42501';
  end if;
  return msg;
end $$;
revoke all on function pobi_meta.chat_pin_target(uuid) from public;

-- Pins: hours 0 keeps the pin for good; the chat hears of it in a system line. A deleted message or
-- a system line is not pinned.
create or replace function public.pin_chat_message(p_message uuid, p_hours integer) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages := pobi_meta.chat_pin_target(p_message);
begin
  if p_hours is null or p_hours < 0 or p_hours > 8760 then
    raise exception 'A pin lasts 0 to 8760 hours.' using errcode = '22023';
  end if;
  if msg.deleted_at is not null or msg.payload ? 'system' then
    raise exception 'That message can''t be pinned.' using errcode = '22023';
  end if;
  insert into public.chat_pins (channel_id, message_id, org_id, pinned_by, pinned_at, expires_at)
  values (msg.channel_id, msg.id, msg.org_id, auth.uid(), now(),
          case when p_hours = 0 then now() + interval '36525 days' else now() + make_interval(hours => p_hours) end)
  on conflict (channel_id, message_id) do update
    set pinned_by = excluded.pinned_by, pinned_at = excluded.pinned_at, expires_at = excluded.expires_at;
  insert into public.chat_messages (id, org_id, channel_id, sender_id, kind, payload, reply_to)
  values (gen_random_uuid(), msg.org_id, msg.channel_id, auth.uid(), 'text',
          jsonb_build_object('system', 'pinned'), msg.id);
end $$;

create or replace function public.unpin_chat_message(p_message uuid) returns void
language plpgsql volatile security definer set search_path = public as $$
declare
  msg public.chat_messages := pobi_meta.chat_pin_target(p_message);
begin
  delete from public.chat_pins where channel_id = msg.channel_id and message_id = msg.id;
  if found then
    insert into public.chat_messages (id, org_id, channel_id, sender_id, kind, payload, reply_to)
    values (gen_random_uuid(), msg.org_id, msg.channel_id, auth.uid(), 'text',
            jsonb_build_object('system', 'unpinned'), msg.id);
  end if;
end $$;
