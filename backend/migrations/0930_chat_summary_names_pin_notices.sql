-- A pin or unpin notice is a text row with an empty body, so the chat list could only read it as a
-- deleted message. The summary names the event of its last row ("pinned" or "unpinned"), and the
-- list says what happened, as the conversation does.
create or replace view public.chat_channel_summary with (security_invoker = true) as
select c.id as channel_id, c.org_id, c.kind, c.name, c.dm_key,
       case when c.kind = 'dm' then
         (select u::uuid from unnest(string_to_array(c.dm_key, ':')) u where u <> auth.uid()::text limit 1)
       end as other_user_id,
       last.created_at as last_message_at,
       case when last.deleted_at is null then left(last.body, 200) end as last_preview,
       last.sender_id as last_sender_id,
       coalesce(unread.n, 0) as unread,
       coalesce(p.notify_level, 'all') as notify_level,
       p.pinned_at,
       p.archived_at is not null as archived,
       p.hidden_before,
       c.photo_path, c.members_can_post,
       case when last.kind = 'media' and last.attachment_path is not null
            then case when last.attachment_is_video then 'video' else 'photo' end end as last_attachment_kind,
       last.kind as last_kind,
       last.attachment_is_video as last_is_video,
       coalesce(unread.mention_ids, '{}') as unread_mention_ids,
       case when last.deleted_at is null and last.payload ->> 'system' in ('pinned', 'unpinned')
            then last.payload ->> 'system' end as last_system
from public.chat_channels c
join public.chat_members me on me.channel_id = c.id and me.user_id = auth.uid()
left join public.chat_member_prefs p on p.channel_id = c.id and p.user_id = auth.uid()
left join lateral (
  select m.* from public.chat_messages m
  where m.channel_id = c.id and (p.hidden_before is null or m.created_at > p.hidden_before)
  order by m.created_at desc limit 1) last on true
left join lateral (
  select count(*)::integer as n,
         array_agg(m.id order by m.created_at) filter (where auth.uid() = any (m.mentions)) as mention_ids
  from public.chat_messages m
  where m.channel_id = c.id and m.created_at > me.last_read_at and m.sender_id <> auth.uid()
    and m.deleted_at is null and (p.hidden_before is null or m.created_at > p.hidden_before)
    and not exists (select 1 from public.chat_message_hides h where h.message_id = m.id and h.user_id = auth.uid())
) unread on true
where c.archived_at is null
  and c.id in (select pobi_meta.chat_my_channels())
  and (c.kind <> 'dm' or p.hidden_before is null or last.created_at is not null);
grant select on public.chat_channel_summary to authenticated;
