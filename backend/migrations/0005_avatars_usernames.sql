-- Profile photos in the bucket "avatars" (one folder per member, named by their id) and the
-- username availability question of the claim sheet.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
values ('avatars', 'avatars', false, 5242880, array['image/jpeg', 'image/png', 'image/webp', 'image/heic'])
on conflict (id) do nothing;

-- A member writes only under their own folder; members who share an organisation may read.
drop policy if exists avatars_insert_own on storage.objects;
create policy avatars_insert_own on storage.objects for insert to authenticated
  with check (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists avatars_update_own on storage.objects;
create policy avatars_update_own on storage.objects for update to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text)
  with check (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists avatars_delete_own on storage.objects;
create policy avatars_delete_own on storage.objects for delete to authenticated
  using (bucket_id = 'avatars' and (storage.foldername(name))[1] = auth.uid()::text);
drop policy if exists avatars_read_team on storage.objects;
create policy avatars_read_team on storage.objects for select to authenticated
  using (bucket_id = 'avatars'
         and ((storage.foldername(name))[1] = auth.uid()::text
              or storage.shares_org_with((storage.foldername(name))[1])));

-- Username accounts sign in with a synthetic address: the username, "@" and this domain. The
-- claim function and the app use the same value.
create or replace function public.username_domain() returns text
language sql immutable as $$ select 'users.pobi.local'::text $$;

-- Whether a username could be claimed now: well formed and held by no account or profile.
-- Definer rights: the question must not reveal anything beyond yes or no.
create or replace function public.username_available(p_username text) returns boolean
language sql stable security definer set search_path = public as $$
  with n as (select lower(btrim(coalesce(p_username, ''))) as u)
  select n.u ~ '^[a-z0-9._-]{3,32}$'
     and not exists (select 1 from public.profiles p where p.username = n.u)
     and not exists (select 1 from auth.users a where lower(a.email) = n.u || '@' || public.username_domain())
  from n
$$;
revoke all on function public.username_available(text) from public;
grant execute on function public.username_available(text), public.username_domain() to anon, authenticated;
