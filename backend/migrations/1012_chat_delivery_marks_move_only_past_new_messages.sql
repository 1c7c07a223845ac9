-- A member's delivery mark moves only in a chat with a message after it. The mark was set to the
-- moment of every call, so each call changed the member rows and their change told the member's
-- own chat list to read again, which, with an unread row still in it, called once more: a loop of
-- dozens of calls a second while a chat stayed unread. As before (0600) otherwise.
create or replace function public.mark_chat_delivered() returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  perform pobi_meta.chat_org();
  update public.chat_members cm set last_delivered_at = now()
  where cm.user_id = auth.uid() and cm.channel_id in (select pobi_meta.chat_my_channels())
    and exists (select 1 from public.chat_messages m
                where m.channel_id = cm.channel_id
                  and m.created_at > coalesce(cm.last_delivered_at, '-infinity'::timestamptz));
end $$;
