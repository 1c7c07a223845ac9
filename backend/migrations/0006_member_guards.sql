-- Tighter member rules: a deactivated or removed member keeps only their own rows, work flags and
-- removal are an admin's to set, usernames change only through the claim function, and the creator
-- of an organisation stays who it was.

-- The caller's current organisation, only while they are an active member of it. Every policy
-- that scopes reads to "the member's organisation" goes through here, so a member who was
-- deactivated or removed stops seeing the team at once, even with a token that is still valid.
create or replace function public.current_org_id() returns uuid
language sql stable security definer set search_path = public as $$
  select org_id from public.profiles where id = auth.uid() and active and removed_at is null
$$;

create or replace function public.guard_profile_update() returns trigger
language plpgsql as $$
declare
  own boolean := new.id = auth.uid();
  admin boolean := public.is_org_admin(old.org_id);
begin
  if current_user not in ('anon', 'authenticated') then
    new.updated_at := now();
    return new;
  end if;
  if new.id <> old.id or new.org_id <> old.org_id then
    raise exception 'A member''s organisation changes only by switching organisation.' using errcode = '42501';
  end if;
  if (new.role, new.active, new.is_owner) is distinct from (old.role, old.active, old.is_owner) then
    if own or not admin then
      raise exception 'You can''t change this member''s role or access.' using errcode = '42501';
    end if;
  end if;
  -- Which work a member is offered, and whether they left, are the admins' to say.
  if (new.is_housekeeper, new.is_handyman, new.removed_at)
     is distinct from (old.is_housekeeper, old.is_handyman, old.removed_at) and not admin then
    raise exception 'You can''t change this member''s role or access.' using errcode = '42501';
  end if;
  -- A username is also the sign-in address of its account; the claim function keeps both in step.
  if new.username is distinct from old.username then
    raise exception 'A username changes only by claiming it.' using errcode = '42501';
  end if;
  if (new.hourly_rate, new.pay_basis, new.pay_cycle_type, new.pay_cycle_n, new.pay_cycle_anchor, new.day_rate,
      new.day_standard_minutes, new.under_policy, new.under_rate, new.over_policy, new.over_rate,
      new.net_over_under, new.salary)
     is distinct from
     (old.hourly_rate, old.pay_basis, old.pay_cycle_type, old.pay_cycle_n, old.pay_cycle_anchor, old.day_rate,
      old.day_standard_minutes, old.under_policy, old.under_rate, old.over_policy, old.over_rate,
      old.net_over_under, old.salary) and not admin then
    raise exception 'Only an admin can change pay.' using errcode = '42501';
  end if;
  new.updated_at := now();
  return new;
end $$;

-- Keeps a column that names the acting member as it was when the row was made (argument: the
-- column name). Writes by the service role or inside the backend's own functions may change it.
create or replace function public.keep_acting_member() returns trigger
language plpgsql as $$
begin
  if current_user in ('anon', 'authenticated') then
    new := jsonb_populate_record(new, jsonb_build_object(tg_argv[0], to_jsonb(old) -> tg_argv[0]));
  end if;
  return new;
end $$;

drop trigger if exists organizations_created_by_kept on public.organizations;
create trigger organizations_created_by_kept before update on public.organizations
  for each row execute function public.keep_acting_member('created_by');
