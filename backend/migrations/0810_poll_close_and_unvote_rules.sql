-- A poll is closed by its writer, or by the office: an admin or manager of the organisation who runs
-- the chat (the general channel, or a group they are an admin of). A worker who runs a group still
-- deletes messages there but does not close another's poll, and nobody closes one in a direct chat
-- but its writer. Once closed, a poll's votes stand: they are not taken back.

create or replace function public.chat_message_update() returns trigger
language plpgsql as $$
declare
  deleting boolean := new.deleted_at is not null and old.deleted_at is null;
  closing boolean := new.closed_at is not null and old.closed_at is null and old.kind = 'poll';
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if closing and old.sender_id is distinct from auth.uid() and not (
       coalesce(public.has_admin_access(old.org_id), false)
       and pobi_meta.chat_is_admin(old.channel_id)
       and coalesce((select c.kind <> 'dm' from public.chat_channels c where c.id = old.channel_id), false)) then
    raise exception 'Only the poll''s writer or the office closes it.' using errcode = '42501';
  end if;
  new := old;
  if deleting then
    new.deleted_at := now();
    new.attachment_path := null;
    new.attachment_thumb_path := null;
  end if;
  if closing then
    new.closed_at := now();
    new.closed_by := auth.uid();
  end if;
  return new;
end $$;

-- Run as the caller: a member's own delete is what it checks.
create or replace function public.chat_vote_keep_closed() returns trigger
language plpgsql set search_path = public as $$
begin
  if current_user in ('anon', 'authenticated') and exists (
       select 1 from public.chat_messages m where m.id = old.message_id and m.closed_at is not null) then
    raise exception 'That poll is closed.' using errcode = '22023';
  end if;
  return old;
end $$;
revoke all on function public.chat_vote_keep_closed() from public;

drop trigger if exists chat_vote_keep_closed on public.chat_poll_votes;
create trigger chat_vote_keep_closed before delete on public.chat_poll_votes
  for each row execute function public.chat_vote_keep_closed();
