-- A member's presence mode and status are their own: nobody else, an admin neither, writes them. The
-- chat notification pause is set through a procedure on the member's own preferences row.

create or replace function public.guard_own_presence() returns trigger
language plpgsql as $$
begin
  if current_user not in ('anon', 'authenticated') or new.id = auth.uid() then
    return new;
  end if;
  if (new.presence_mode, new.status_emoji, new.status_text, new.status_clear_at)
     is distinct from (old.presence_mode, old.status_emoji, old.status_text, old.status_clear_at) then
    raise exception 'Only the member sets their own status.' using errcode = '42501';
  end if;
  return new;
end $$;
create trigger b_guard_own_presence before update on public.profiles
  for each row execute function public.guard_own_presence();

-- Pauses the caller's chat notifications until the instant given; null ends the pause.
create or replace function public.set_chat_pause_v1(p_until timestamptz) returns void
language plpgsql volatile security definer set search_path = public as $$
begin
  if auth.uid() is null or not exists (select 1 from public.profiles where id = auth.uid()) then
    raise exception 'Sign in first.' using errcode = '42501';
  end if;
  insert into public.notification_prefs (user_id, notifications_paused_until) values (auth.uid(), p_until)
  on conflict (user_id) do update set notifications_paused_until = excluded.notifications_paused_until,
                                      updated_at = now();
end $$;
revoke all on function public.set_chat_pause_v1(timestamptz) from public;
grant execute on function public.set_chat_pause_v1(timestamptz) to authenticated;
