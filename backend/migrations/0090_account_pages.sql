-- A member's photo path may only point into their own folder of the bucket "avatars": the name of
-- one object there, "<member id>/<file>". Rows written before keep their value until changed.
alter table public.profiles drop constraint if exists profiles_avatar_own_folder;
alter table public.profiles add constraint profiles_avatar_own_folder check (
  avatar_url is null
  or (avatar_url ~ ('^' || id::text || '/[A-Za-z0-9._-]+$') and avatar_url !~ '/\.\.?$')
) not valid;
