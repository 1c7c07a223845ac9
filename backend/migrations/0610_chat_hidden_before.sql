-- A member who deleted a chat for themself no longer reads its messages from before that moment, in
-- the conversation as in the chat list; newer messages show as usual.
create or replace function pobi_meta.chat_hidden_before(p_channel uuid) returns timestamptz
language sql stable security definer set search_path = public as $$
  select p.hidden_before from public.chat_member_prefs p
  where p.channel_id = p_channel and p.user_id = auth.uid()
$$;

grant execute on function pobi_meta.chat_hidden_before(uuid) to authenticated, authenticator, service_role;

drop policy chat_messages_read on public.chat_messages;
create policy chat_messages_read on public.chat_messages for select to authenticated
  using (channel_id in (select pobi_meta.chat_my_channels())
         and created_at > coalesce(pobi_meta.chat_hidden_before(channel_id), '-infinity'::timestamptz));
