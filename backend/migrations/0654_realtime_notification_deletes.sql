-- A deleted inbox row is told to its owner only: the row is private, so the rest of the organisation
-- must not learn its id. Every other table keeps the rule it had.
create or replace function pobi_meta.realtime_sees_deleted(p_table text, p_old jsonb) returns boolean
language plpgsql stable as $$
declare
  uid text := auth.uid()::text;
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if uid is null then
    return false;
  end if;
  if p_table = 'notifications' then
    return coalesce(p_old ->> 'user_id' = uid, false);
  end if;
  if p_table like 'chat\_%' then
    if p_old ->> 'user_id' = uid and p_table in ('chat_members', 'chat_member_prefs', 'chat_message_hides',
                                                  'chat_reactions', 'chat_poll_votes') then
      return true;
    end if;
    if p_table = 'chat_channels' then
      return coalesce(pobi_meta.chat_is_member((p_old ->> 'id')::uuid), false);
    end if;
    if p_table in ('chat_member_prefs', 'chat_message_hides', 'chat_reports') then
      return false;
    end if;
    return coalesce(pobi_meta.chat_is_member((p_old ->> 'channel_id')::uuid), false);
  end if;
  if p_table = 'profiles' and p_old ->> 'id' = uid then
    return true;
  end if;
  if p_old ? 'org_id' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'org_id')::uuid), false);
  end if;
  if p_table = 'organizations' then
    return coalesce(pobi_meta.realtime_in_org((p_old ->> 'id')::uuid), false);
  end if;
  if p_old ? 'user_id' then
    return p_old ->> 'user_id' = uid;
  end if;
  if p_old ? 'owner_id' then
    return p_old ->> 'owner_id' = uid or p_old ->> 'owner_id' = public.current_org_id()::text;
  end if;
  return false;
exception when invalid_text_representation then
  return false;
end $$;
