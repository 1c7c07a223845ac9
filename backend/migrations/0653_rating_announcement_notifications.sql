-- Inbox rows of ratings and announcements: the rated worker hears of a rating (and of new stars or a new
-- note), and each member an announcement reaches hears of its post. Their tables come in later
-- migrations, so the triggers are attached when the tables exist: now, or as each is created.

insert into pobi_meta.notif_texts (locale, key, text) values
  ('ar', 'notifWorkRatedTitle', 'تم تقييمك'),
  ('ar', 'notifAnnouncementPostedTitle', 'إعلان جديد'),
  ('de', 'notifWorkRatedTitle', 'Du wurdest bewertet'),
  ('de', 'notifAnnouncementPostedTitle', 'Neue Ankündigung'),
  ('en', 'notifWorkRatedTitle', 'You were rated'),
  ('en', 'notifAnnouncementPostedTitle', 'New announcement'),
  ('es', 'notifWorkRatedTitle', 'Te han valorado'),
  ('es', 'notifAnnouncementPostedTitle', 'Nuevo anuncio'),
  ('fr', 'notifWorkRatedTitle', 'Vous avez été noté'),
  ('fr', 'notifAnnouncementPostedTitle', 'Nouvelle annonce'),
  ('it', 'notifWorkRatedTitle', 'Sei stato valutato'),
  ('it', 'notifAnnouncementPostedTitle', 'Nuovo annuncio'),
  ('pt', 'notifWorkRatedTitle', 'Foi avaliado'),
  ('pt', 'notifAnnouncementPostedTitle', 'Novo anúncio')
on conflict do nothing;

-- A rating, or a change of its stars or note, tells the worker whose work it was.
create or replace function pobi_meta.notif_work_rated() returns trigger
language plpgsql security definer set search_path = public as $$
begin
  if tg_op = 'UPDATE' and new.stars = old.stars and new.note is not distinct from old.note then
    return null;
  end if;
  perform pobi_meta.notify(new.org_id, new.worker_id, 'work_rated',
    jsonb_build_object('rating_id', new.id, 'stars', new.stars, 'place', new.place,
                       'work_date', new.work_date, 'note', new.note),
    'notifWorkRatedTitle', '{}', new.place);
  return null;
end $$;

-- One member's row of a post, unless the post is archived or the member is its author.
create or replace function pobi_meta.notif_announcement_to(p_org uuid, p_title text, p_author uuid,
                                                           p_archived timestamptz, p_user uuid) returns void
language plpgsql security definer set search_path = public as $$
begin
  if p_archived is not null or p_user is not distinct from p_author then
    return;
  end if;
  perform pobi_meta.notify(p_org, p_user, 'announcement_posted',
    jsonb_build_object('title', p_title, 'actor_name', pobi_meta.notif_name(p_author)),
    'notifAnnouncementPostedTitle', '{}', p_title);
end $$;

-- A post to everyone, the managers or the admins reaches those members as the post's read rule does;
-- a post to chosen people reaches each as they are added to it.
create or replace function pobi_meta.notif_announcement() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  who uuid;
begin
  if new.audience = 'custom' then
    return null;
  end if;
  for who in
    select m.user_id from public.org_memberships m
    where m.org_id = new.org_id and m.active
      and case new.audience
            when 'all' then true
            when 'managers' then m.role in ('admin', 'manager')
            when 'admins' then m.role = 'admin'
            else false
          end
  loop
    perform pobi_meta.notif_announcement_to(new.org_id, new.title, new.created_by, new.archived_at, who);
  end loop;
  return null;
end $$;

create or replace function pobi_meta.notif_announcement_recipient() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  post record;
begin
  select a.org_id, a.title, a.created_by, a.archived_at, a.audience into post
  from public.announcements a where a.id = new.announcement_id;
  if found and post.audience = 'custom' then
    perform pobi_meta.notif_announcement_to(post.org_id, post.title, post.created_by, post.archived_at, new.profile_id);
  end if;
  return null;
end $$;

revoke all on function pobi_meta.notif_work_rated(), pobi_meta.notif_announcement(),
  pobi_meta.notif_announcement_recipient(),
  pobi_meta.notif_announcement_to(uuid, text, uuid, timestamptz, uuid) from public;

-- Attaches each trigger whose table exists and that is not there yet.
create or replace function pobi_meta.notif_attach_late() returns void
language plpgsql security definer set search_path = pg_catalog, public as $$
declare
  t record;
begin
  for t in
    select * from (values
      ('public.work_ratings', 'notif_work_rated', 'after insert or update of stars, note', 'pobi_meta.notif_work_rated()'),
      ('public.announcements', 'notif_announcement', 'after insert', 'pobi_meta.notif_announcement()'),
      ('public.announcement_recipients', 'notif_announcement_recipient', 'after insert',
       'pobi_meta.notif_announcement_recipient()')
    ) as v(tab, name, events, fn)
  loop
    if to_regclass(t.tab) is not null
       and not exists (select 1 from pg_trigger g where g.tgrelid = to_regclass(t.tab) and g.tgname = t.name) then
      execute format('create trigger %I %s on %s for each row execute function %s', t.name, t.events, t.tab, t.fn);
    end if;
  end loop;
end $$;
revoke all on function pobi_meta.notif_attach_late() from public;

-- On a fresh database the tables come after this migration: each one created gets its trigger then.
create or replace function pobi_meta.notif_attach_created() returns event_trigger
language plpgsql security definer set search_path = pg_catalog, public as $$
begin
  perform pobi_meta.notif_attach_late();
end $$;
revoke all on function pobi_meta.notif_attach_created() from public;

drop event trigger if exists notif_attach_created;
create event trigger notif_attach_created on ddl_command_end
  when tag in ('CREATE TABLE')
  execute function pobi_meta.notif_attach_created();

select pobi_meta.notif_attach_late();
