-- The first question of the sign-in screen: how does this identifier sign in? "password" for an
-- account with a password, "code" for one without, "new_account" when no account uses it, and
-- "slow_down" once the caller asked too often. The identifier is a lower-case e-mail address (a
-- username's synthetic one too) or a phone number in international form.
--
-- It tells which identifiers have accounts, so it is limited like the other lookups: a caller asking
-- about many identifiers is refused (429 "over_request_rate_limit") past 200 questions every 10
-- minutes; one identifier asked about more than 10 times in that window answers "slow_down", which
-- the app shows as a wait.
create or replace function public.sign_in_step_v1(p_identifier text) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  ident text := lower(btrim(coalesce(p_identifier, '')));
  digits text;
  has_password boolean;
begin
  perform pobi_meta.require_lookup('sign_in_step', ident, 2147483647, 200, 600);
  if not pobi_meta.take_lookup('sign_in_step_identifier', ident, 10, 2147483647, 600) then
    return 'slow_down';
  end if;
  if ident = '' then
    return 'new_account';
  end if;
  if position('@' in ident) > 0 then
    select coalesce(u.encrypted_password, '') <> '' into has_password
      from auth.users u
     where lower(u.email) = ident and u.deleted_at is null
     limit 1;
  else
    -- Numbers are kept as digits only, without the "+".
    digits := regexp_replace(ident, '[^0-9]', '', 'g');
    if digits = '' then
      return 'new_account';
    end if;
    select coalesce(u.encrypted_password, '') <> '' into has_password
      from auth.users u
     where u.phone = digits and u.deleted_at is null
     limit 1;
  end if;
  if has_password is null then
    return 'new_account';
  end if;
  return case when has_password then 'password' else 'code' end;
end $$;
revoke all on function public.sign_in_step_v1(text) from public;
grant execute on function public.sign_in_step_v1(text) to anon, authenticated;
