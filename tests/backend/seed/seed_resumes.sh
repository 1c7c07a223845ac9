#!/usr/bin/env bash
# Each case leaves what a seed stopped at one of its steps leaves behind; the next seed must finish
# the team: every member with an account, a profile in the team, the team's flats, and a line in the
# accounts list whose password signs in by the username's e-mail address and by the phone number.
# Passwords already handed out stay the same. The very first seed also makes the whole first day,
# with a past that happened and people who agree with their own records.
set -euo pipefail
root="${POBI_SOURCE_DIR:?}"
state="${POBI_LOCAL_DIR:?the seed runs on the test backend only}"
seed_dir="$state/seed"
demo_org="00000000-0000-4000-8000-00000000de00"
# shellcheck disable=SC1091
. "$state/backend/env"

fail() { echo "seed_resumes: $*" >&2; exit 1; }
psql_vars=()
# One query as the superuser, or with no query the statements on the input, in one session. A
# deadlock with the backend's own timers (which write to the team's rows every minute) is tried again.
sql() {
  local tries=0 out err
  err="$(mktemp)"
  if [ $# -eq 0 ]; then
    local input
    input="$(cat)"
  fi
  while true; do
    if out="$("${POBI_PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$PGHOST" -p "$PGPORT" \
      -U "$PGUSER" -d "$PGDATABASE" "${psql_vars[@]}" ${1:+-c "$1"} 2>"$err" <<<"${input:-}")"; then
      rm -f "$err"
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    tries=$((tries + 1))
    if grep -q "deadlock detected" "$err" && [ "$tries" -lt 4 ]; then
      sleep 1
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return 1
  done
}
seed() { bash "$root/scripts/backend" seed >"$seed_dir.log" 2>&1 || { cat "$seed_dir.log" >&2; fail "seed failed"; }; }

mapfile -t usernames < <(grep -v '^[[:space:]]*#' "$root/backend/seed/demo_team.txt" | cut -d'|' -f1 | grep .)
emails="$(printf "'%s@users.pobi.local'," "${usernames[@]}")"
emails="${emails%,}"

# What a stop at each step leaves.
nothing_yet() {
  sql "delete from public.organizations where id = '$demo_org'"
  sql "delete from auth.users where lower(email) in ($emails)"
  rm -rf "$seed_dir"
}
some_accounts_made() {
  sql "delete from public.organizations where id = '$demo_org'"
  sql "delete from auth.users where lower(email) in ($(printf "'%s@users.pobi.local'" "${usernames[1]}"))"
  rm -f "$seed_dir/accounts.txt" "$seed_dir/made"
}
team_made_list_not() { rm -f "$seed_dir/accounts.txt" "$seed_dir/made"; }
passwords_lost() { rm -f "$seed_dir/passwords" "$seed_dir/accounts.txt" "$seed_dir/made"; }

signs_in() {
  local body status
  body="$(printf '{"%s":"%s","password":"%s"}' "$1" "$2" "$3")"
  status="$(curl -s -o /dev/null -w '%{http_code}' -X POST "$BACKEND_URL/auth/v1/token?grant_type=password" \
    -H "apikey: $ANON_KEY" -H "Content-Type: application/json" -d "$body")"
  [ "$status" = 200 ]
}

check_complete() {
  local what="$1" n="${#usernames[@]}"
  [ "$(sql "select count(*) from public.profiles p join auth.users u on u.id = p.id
      where p.org_id = '$demo_org' and lower(u.email) in ($emails) and u.phone is not null")" = "$n" ] \
    || fail "$what: not every member has an account with a number and a profile in the team"
  [ "$(sql "select count(*) > 0 from public.flats where org_id = '$demo_org'")" = t ] \
    || fail "$what: the team has no flats"
  # Every printed password, by the e-mail address and the number in turn (each try costs a hash).
  local username line phone password by=email
  for username in "${usernames[@]}"; do
    line="$(awk -v u="$username" '$2 == u' "$seed_dir/accounts.txt")"
    [ -n "$line" ] || fail "$what: $username is not in the accounts list"
    password="${line##* }"
    phone="$(awk '{ print $3 $4 $5 }' <<<"$line")"
    if [ "$by" = email ]; then
      signs_in email "$username@users.pobi.local" "$password" || fail "$what: $username's password does not sign in"
      by=phone
    else
      signs_in phone "$phone" "$password" || fail "$what: $username's number and password do not sign in"
      by=email
    fi
  done
}

# What a new user meets after the very first seed: the team's tasks, Hannah clocked out with Harry on
# the clock, and each worker listed by trade.
check_first_day() {
  [ "$(sql "select count(*) > 0 from public.tasks where org_id = '$demo_org'")" = t ] \
    || fail "first seed: the team has no tasks"
  [ "$(sql "select count(*) filter (where collected_at is null) || ' ' || count(*) filter (where collected_at is not null)
      from public.lost_found_items where org_id = '$demo_org'")" = "3 1" ] \
    || fail "first seed: the team should have three found items waiting and one collected"
  [ "$(sql "select count(*) || ' ' || count(*) filter (where received_at is not null) || ' ' ||
        count(*) filter (where placed_at is not null and received_at is null)
      from public.draft_requests where org_id = '$demo_org'")" = "5 1 1" ] \
    || fail "first seed: the team should have five order requests, one placed and one received"
  [ "$(sql "select count(*) from public.draft_request_people p join public.draft_requests r on r.id = p.request_id
      where r.org_id = '$demo_org' and p.declined_at is not null")" = 1 ] \
    || fail "first seed: one order request should be declined"
  [ "$(sql "select string_agg(freq, ' ') from public.draft_request_repeats where org_id = '$demo_org'")" = weekly ] \
    || fail "first seed: the placed order request should repeat weekly"
  [ "$(sql "select string_agg(p.username || '=' || (s.id is not null)::text, ' ' order by p.username)
      from public.profiles p left join public.shifts s on s.worker_id = p.id and s.status = 'active'
      where p.org_id = '$demo_org' and p.username in ('hannah', 'harry')")" = "hannah=false harry=true" ] \
    || fail "first seed: Hannah should start clocked out and Harry on the clock"
  local want
  for want in "housekeeper hannah" "housekeeper harry" "handyman hugo" "manager max"; do
    awk '{ print $1, $2 }' "$seed_dir/accounts.txt" | grep -qxF "$want" \
      || fail "first seed: the accounts list has no line \"$want\""
  done
  check_believable
}

# The team reads as one that has been at work: what the seed puts in the past happened, and what it
# shows of its people agrees with itself. Each row: what holds, and the rows that would break it.
believable_rows=(
    "no planned shift that has begun reads as missed|public.planned_shifts p where p.org_id = '$demo_org'
       and (p.missed_at is not null or (p.starts_at + interval '15 minutes' < now()
            and (p.worker_id is null or not pobi_meta.plan_clocked_in(p))))"
    "each worker's planned day gone by has a clock-in for it, on time but in a month its record counts late ones, and its clock-out unless still on|public.planned_shifts p
       where p.org_id = '$demo_org' and p.worker_id is not null and p.ends_at < now()
       and not exists (select 1 from public.shifts s where s.planned_shift_id = p.id and s.worker_id = p.worker_id
                       and (s.clock_in_at <= p.starts_at
                            or exists (select 1 from public.pride_months x
                                        where x.org_id = p.org_id and x.user_id = p.worker_id and (x.data ->> 'late')::int > 0
                                          and x.month = date_trunc('month', p.starts_at at time zone 'Europe/London')::date))
                       and (s.clock_out_at is not null or s.status = 'active'))"
    "a clock-in is linked only to the planned shift whose window it falls in|public.shifts s
       join public.planned_shifts p on p.id = s.planned_shift_id
       left join public.org_settings o on o.org_id = p.org_id
       where s.org_id = '$demo_org' and s.clock_in_at not between
         p.starts_at - make_interval(mins => coalesce(o.clock_in_early_minutes, 30)) and p.ends_at"
    "whoever is on the clock was seen since the clock-in, and saw the day's round|public.shifts s
       join public.profiles p on p.id = s.worker_id
       where s.org_id = '$demo_org' and s.status = 'active'
       and (p.last_seen_at is null or p.last_seen_at < s.clock_in_at
            or exists (select 1 from public.daily_assignments da
                        where da.org_id = s.org_id and da.housekeeper_id = s.worker_id
                          and da.work_date = (now() at time zone 'Europe/London')::date
                          and not exists (select 1 from public.day_confirmations c
                                           where c.worker_id = s.worker_id and c.work_date = da.work_date
                                             and c.kind = 'housekeeping')))"
    "no month has more late clock-ins than its record counts|(select s.worker_id,
              date_trunc('month', s.clock_in_at at time zone 'Europe/London')::date as month, count(*) as n
         from public.shifts s join public.planned_shifts p on p.id = s.planned_shift_id
        where s.org_id = '$demo_org' and s.clock_in_at > p.starts_at group by 1, 2) l
       left join public.pride_months x on x.org_id = '$demo_org' and x.user_id = l.worker_id and x.month = l.month
       where l.n > coalesce((x.data ->> 'late')::int, 0)"
    "today's planned shifts lie within business hours, 07:00 to 20:00|public.planned_shifts p
       where p.org_id = '$demo_org' and (p.starts_at at time zone 'Europe/London')::date
                                        = (now() at time zone 'Europe/London')::date
       and ((p.starts_at at time zone 'Europe/London')::time < time '07:00'
            or p.ends_at > ((p.starts_at at time zone 'Europe/London')::date + time '20:00') at time zone 'Europe/London')"
    "no planned shift meets its worker's approved unavailability|public.planned_shifts p
       join public.worker_unavailability u on u.worker_id = p.worker_id and u.status = 'approved'
       where p.org_id = '$demo_org' and case
         when u.weekday is null then tstzrange(u.starts_at, u.ends_at) && tstzrange(p.starts_at, p.ends_at)
         else extract(isodow from p.starts_at at time zone 'Europe/London') = u.weekday
              and (p.starts_at at time zone 'Europe/London')::time < (u.ends_at at time zone 'Europe/London')::time
              and (u.starts_at at time zone 'Europe/London')::time < (p.ends_at at time zone 'Europe/London')::time end"
    "no worker started, finished or ticked today's work off the clock|(
       select af.started_by as who, af.started_at as at from public.assignment_flats af where af.org_id = '$demo_org'
       union all select af.finished_by, af.finished_at from public.assignment_flats af where af.org_id = '$demo_org'
       union all select i.ticked_by, i.ticked_at from public.assignment_checklist_items i where i.org_id = '$demo_org'
       union all select i.issue_by, i.issue_at from public.assignment_checklist_items i where i.org_id = '$demo_org'
       union all select a.profile_id, a.marked_done_at from public.task_assignees a where a.org_id = '$demo_org') e
       where e.who is not null and e.at is not null
       and (e.at at time zone 'Europe/London')::date = (now() at time zone 'Europe/London')::date
       and (e.at > now() or not exists (select 1 from public.shifts s where s.worker_id = e.who
                                         and s.clock_in_at <= e.at and coalesce(s.clock_out_at, now()) >= e.at))"
    "no flat of a round was begun before it was put on the round|public.assignment_flats af
       where af.org_id = '$demo_org' and af.started_at < af.created_at"
    "no two members share their initials|(select 1 from public.profiles where org_id = '$demo_org'
       group by upper(left(full_name, 1) || left(regexp_replace(full_name, '^.* ', ''), 1)) having count(*) > 1) x"
    "each member joined before their first badge and by the end of their first month's record|public.profiles p
       join public.org_memberships m on m.user_id = p.id and m.org_id = p.org_id
       where p.org_id = '$demo_org' and (p.member_since <> m.created_at
         or exists (select 1 from public.pride_badges b where b.user_id = p.id and b.org_id = p.org_id
                    and (b.created_at <= m.created_at or b.earned_on <= (m.created_at at time zone 'Europe/London')::date))
         or exists (select 1 from public.pride_months x where x.user_id = p.id and x.org_id = p.org_id
                    and (x.month + interval '1 month') at time zone 'Europe/London' <= m.created_at))"
    "each streak badge has a best streak as long|public.pride_badges b
       join (values ('ten_in_row', 'five_star', 10), ('thirty_on_time', 'on_time', 30)) v(badge, kind, n) on v.badge = b.badge
       left join public.pride_streaks s on s.org_id = b.org_id and s.user_id = b.user_id and s.kind = v.kind
       where b.org_id = '$demo_org' and coalesce(s.best, 0) < v.n"
    "each member has the last two months' records|public.org_memberships m
       where m.org_id = '$demo_org' and m.active
         and (select count(*) from public.pride_months x where x.org_id = m.org_id and x.user_id = m.user_id) <> 2"
    "each month's record counts the days of its month with a shift, and has hours exactly where it has days|public.pride_months x
       cross join lateral (select pobi_meta.pride_month_view(x.org_id, x.user_id, x.month, true) as v) r
       where x.org_id = '$demo_org' and ((r.v ->> 'days')::int <> (
           select count(distinct (s.clock_in_at at time zone 'Europe/London')::date) from public.shifts s
            where s.org_id = x.org_id and s.worker_id = x.user_id
              and s.clock_in_at >= x.month::timestamp at time zone 'Europe/London'
              and s.clock_in_at < (x.month + interval '1 month')::timestamp at time zone 'Europe/London')
         or ((r.v ->> 'minutes')::int > 0) <> ((r.v ->> 'days')::int > 0))"
    "each member's month counts the days of the team's own figures|public.pride_months x
       join public.profiles p on p.id = x.user_id
       join (values ('olivia', 2, 0), ('olivia', 1, 0), ('max', 2, 3), ('max', 1, 4), ('hannah', 2, 17),
                    ('hannah', 1, 20), ('harry', 2, 16), ('harry', 1, 18), ('hugo', 2, 11), ('hugo', 1, 13))
            v(username, ago, days)
         on v.username = p.username
        and x.month = (date_trunc('month', now() at time zone 'Europe/London') - make_interval(months => v.ago))::date
       where x.org_id = '$demo_org' and (x.data ->> 'days')::int is distinct from v.days"
    "nobody clocked in before they joined|public.shifts s
       join public.org_memberships m on m.org_id = s.org_id and m.user_id = s.worker_id
       where s.org_id = '$demo_org' and s.clock_in_at < m.created_at"
    "no two members share a month's figures|(select 1 from public.pride_months where org_id = '$demo_org'
       group by month, data - 'name' - 'user_id' having count(*) > 1) x"
    "every flat of a round was put there by a member|public.assignment_flats af
       where af.org_id = '$demo_org' and not exists (select 1 from public.profiles p
                                                      where p.id = af.created_by and p.org_id = af.org_id)"
    "each housekeeper's run of fives has its ratings behind it|public.pride_streaks s
       join public.org_memberships m on m.org_id = s.org_id and m.user_id = s.user_id and m.is_housekeeper
       where s.org_id = '$demo_org' and s.kind = 'five_star' and s.current > (
         select count(*) from public.work_ratings r where r.org_id = s.org_id and r.worker_id = s.user_id
            and r.stars = 5 and r.created_at > coalesce((select max(x.created_at) from public.work_ratings x
                                                         where x.org_id = s.org_id and x.worker_id = s.user_id
                                                           and x.stars < 5), '-infinity'))"
    "each member's profile gives the e-mail address they sign in with|public.profiles p
       join auth.users u on u.id = p.id
       where p.org_id = '$demo_org' and p.contact_email is distinct from lower(u.email)"
    "only housekeepers have cleaning rounds|public.daily_assignments da
       join public.profiles p on p.id = da.housekeeper_id
       where da.org_id = '$demo_org' and not p.is_housekeeper"
    "a swap asks someone free to take the shift|public.shift_swap_requests r
       join public.planned_shifts s on s.id = r.shift_id
       where r.org_id = '$demo_org' and (exists (select 1 from public.planned_shifts t
                                                  where t.worker_id = r.to_worker and t.id <> s.id
                                                    and tstzrange(t.starts_at, t.ends_at) && tstzrange(s.starts_at, s.ends_at))
         or exists (select 1 from public.worker_unavailability u
                     where u.worker_id = r.to_worker and u.status = 'approved' and case
                       when u.weekday is null then tstzrange(u.starts_at, u.ends_at) && tstzrange(s.starts_at, s.ends_at)
                       else extract(isodow from s.starts_at at time zone 'Europe/London') = u.weekday
                            and (s.starts_at at time zone 'Europe/London')::time < (u.ends_at at time zone 'Europe/London')::time
                            and (u.starts_at at time zone 'Europe/London')::time < (s.ends_at at time zone 'Europe/London')::time end))"
    "an order request its approver answered reads as read, from when it was made|public.notifications n
       join public.draft_requests r on n.data ->> 'request_id' = r.id::text
       join public.draft_request_people a on a.request_id = r.id and a.user_id = n.user_id and a.role = 'approver'
       where n.org_id = '$demo_org' and n.type = 'draft_request_created'
       and (n.created_at <> r.created_at or ((a.approved_at is not null or a.declined_at is not null) and n.read_at is null))"
    "nobody is told of their own doing|public.notifications n join public.profiles p on p.id = n.user_id
       where n.org_id = '$demo_org' and n.data ->> 'actor_name' = p.full_name"
)

check_believable() {
  local row
  for row in "${believable_rows[@]}"; do
    [ "$(sql "select count(*) from ${row#*|}")" = 0 ] || fail "first seed: not so that ${row%%|*}"
  done
  # The timer's next round finds nothing of the seed's past to tell anyone.
  local told
  told="$(sql <<SQL | tail -n 1
begin;
select pobi_meta.mark_missed_shifts(now() + interval '1 minute') \g /dev/null
select pobi_meta.run_pride('$demo_org', now()) + pobi_meta.run_pride_clean_days('$demo_org', now())
       + pobi_meta.run_pride_office('$demo_org', now()) \g /dev/null
select coalesce(string_agg(distinct type, ' ' order by type), 'nothing') from public.notifications
 where org_id = '$demo_org' and type in ('planned_shift_missed', 'planned_shift_missed_you', 'badge_earned',
                                         'monthly_report', 'org_milestone', 'team_highlights');
rollback;
SQL
)"
  [ "$told" = nothing ] || fail "first seed: the next timed round tells of the seed's past: $told"
}

nothing_yet
for step in nothing_yet some_accounts_made team_made_list_not passwords_lost; do
  [ -f "$seed_dir/passwords" ] && cp "$seed_dir/passwords" "$seed_dir.before" || : >"$seed_dir.before"
  "$step"
  seed
  check_complete "$step"
  [ "$step" != nothing_yet ] || check_first_day
  if [ "$step" != passwords_lost ] && [ -s "$seed_dir.before" ]; then
    diff <(sort "$seed_dir.before") <(sort "$seed_dir/passwords") >&2 || fail "$step: handed-out passwords changed"
  fi
  echo "ok: after $step"
done
[ "$(sql "select count(*) from public.organizations where id = '$demo_org'")" = 1 ] || fail "more than one demo team"

# Whatever the hour the very first seed runs, from the day's first minute on, the day reads the same:
# shifts at business hours, Hannah clocked out, Harry on the clock with his route since his clock-in,
# nothing done before anyone clocked in; and whatever the day, the next pride round finds nothing of the
# seed's past to give, also on the first of a month whose week began in the month before, on the days
# London's clocks change (a day of 23 or 25 hours, where a day back from now is not yesterday), at the
# turn of the year and on a leap day, each the last one gone by. Each moment seeds the team afresh in a
# transaction that is rolled back, on a clock of a day gone by (so nothing the backend's own triggers
# hold against their real clock lies ahead of it): the seed's calls of now() find the driven one before
# the catalogue's.
team_lines="$(grep -v '^[[:space:]]*#' "$root/backend/seed/demo_team.txt" | grep -v '^[[:space:]]*$')"
mapfile -t day_files < <(sed -n '/^demo_day_files=(/,/)/p' "$root/scripts/backend" | tr -d '()' | tr ' ' '\n' \
  | grep -o 'demo_[a-z_]*\.sql')
sq="'"
yesterday="(pg_catalog.now() at time zone 'Europe/London')::date - 1"
first_in_week="(select d::date from generate_series(date_trunc('month', $yesterday), date_trunc('month', $yesterday)
  - interval '6 months', interval '-1 month') d where extract(isodow from d) <> 1 order by d desc limit 1)"
# The last day up to yesterday that the expression gives for a year y (null: none that year).
last_day() {
  printf '%s' "(select d from generate_series(extract(year from $yesterday)::int, extract(year from $yesterday)::int - 8, -1) y
  cross join lateral (select ($1)::date as d) x where d <= $yesterday order by d desc limit 1)"
}
last_sunday_of="(make_date(y, MONTH, 1) + interval '1 month' - interval '1 day')::date"
clocks_forward="$(last_day "${last_sunday_of/MONTH/3} - extract(isodow from ${last_sunday_of/MONTH/3})::int % 7")"
clocks_back="$(last_day "${last_sunday_of/MONTH/10} - extract(isodow from ${last_sunday_of/MONTH/10})::int % 7")"
new_years_eve="$(last_day "make_date(y, 12, 31)")"
new_years_day="$(last_day "make_date(y, 1, 1)")"
leap_day="$(last_day "case when y % 4 = 0 and (y % 100 <> 0 or y % 400 = 0) then make_date(y, 2, 29) end")"
# Each moment: what it is, the day, and the time on London's clock or on UTC's (around a change of
# London's, its clock reads one hour twice or skips one).
for moment in "yesterday|$yesterday|00:00" "yesterday|$yesterday|01:54" "yesterday|$yesterday|05:10" \
              "yesterday|$yesterday|09:40" "yesterday|$yesterday|13:30" "yesterday|$yesterday|21:45" \
              "the first of a month on no Monday|$first_in_week|09:40" \
              "the day the clocks go forward|$clocks_forward|00:50 UTC" "the day the clocks go forward|$clocks_forward|23:30 UTC" \
              "the day the clocks go back|$clocks_back|00:40 UTC" "the day the clocks go back|$clocks_back|12:00 UTC" \
              "the day the clocks go back|$clocks_back|23:30 UTC" "New Year's Eve|$new_years_eve|23:30 UTC" \
              "New Year's Day|$new_years_day|00:10 UTC" "a leap day|$leap_day|23:40 UTC"; do
  label="${moment%%|*}"
  hour="${moment##*|}"
  day="${moment#*|}"
  day="${day%|*}"
  zone="Europe/London"
  [ "${hour% UTC}" = "$hour" ] || zone="UTC"
  script="begin;
create schema seed_clock;
create function seed_clock.now() returns timestamptz language sql stable as
  \$\$ select (($day) + time '${hour% UTC}') at time zone '$zone' \$\$;
set local search_path = seed_clock, pg_catalog, public;
select 'day: ' || ($day);
delete from public.organizations where id = '$demo_org';
\\i $root/backend/seed/demo_team.sql"
  for f in "${day_files[@]}"; do script+=$'\n'"\\i $root/backend/seed/$f"; done
  for row in "${believable_rows[@]}"; do
    what="${row%%|*}"
    what="${what//$sq/$sq$sq}"
    script+=$'\n'"select 'broken: $what' where exists (select 1 from ${row#*|});"
  done
  script+="
select 'broken: Hannah starts clocked out and Harry is on the clock with his route since his clock-in'
 where (select string_agg(p.username || '=' || exists (select 1 from public.shifts s where s.worker_id = p.id
                                                       and s.status = 'active'), ' ' order by p.username)
          from public.profiles p where p.org_id = '$demo_org' and p.username in ('hannah', 'harry'))
       is distinct from 'hannah=false harry=true'
    or not exists (select 1 from public.shifts s join public.location_pings l on l.shift_id = s.id
                    join public.profiles p on p.id = s.worker_id
                   where p.username = 'harry' and s.status = 'active' and l.recorded_at = s.clock_in_at);
select pobi_meta.run_pride('$demo_org', seed_clock.now());
select 'broken: the next pride round tells nobody of the seed''s past (it told: ' || string_agg(distinct type, ' ') || ')'
  from public.notifications where org_id = '$demo_org'
   and type in ('badge_earned', 'monthly_report', 'org_milestone', 'team_highlights')
having count(*) > 0;
rollback;"
  psql_vars=(-v "org=$demo_org" -v "team=$team_lines")
  out="$(sql <<<"$script")" || fail "seeded $label at $hour: the seed failed"
  psql_vars=()
  on="$(sed -n 's/^day: //p' <<<"$out")"
  broken="$(grep '^broken: ' <<<"$out" || true)"
  [ -z "$broken" ] || fail "seeded $label ($on) at $hour: not so that ${broken//broken: /}"
  echo "ok: seeded $label ($on) at $hour"
done

# A restart later on the same day (scripts/run seeds again) keeps the week as the first start seeded
# it: the same shifts worked and planned, whatever the hours of the two starts, also across a change of
# London's clocks.
restart_rows() {
  local week="(select d - (extract(isodow from d)::integer - 1) from (select $1 as d) x)"
  printf '%s' "select 'worked ' || p.username || ' ' || s.clock_in_at || ' ' || coalesce(s.clock_out_at::text, 'on')
         || ' ' || s.status as line
    from public.shifts s join public.profiles p on p.id = s.worker_id
   where s.org_id = '$demo_org' and (s.clock_in_at at time zone 'Europe/London')::date between $week and $week + 6
  union all
  select 'planned ' || coalesce(p.username, 'open') || ' ' || s.starts_at || ' ' || s.ends_at || ' '
         || (s.published_at is not null)
    from public.planned_shifts s left join public.profiles p on p.id = s.worker_id
   where s.org_id = '$demo_org' and (s.starts_at at time zone 'Europe/London')::date between $week and $week + 6"
}
# The seed's clock on a day at a time on London's clock, or on UTC's ("00:40 UTC").
clock() {
  local zone="Europe/London"
  [ "${2% UTC}" = "$2" ] || zone="UTC"
  printf '%s\n' "create or replace function seed_clock.now() returns timestamptz language sql stable as
  \$\$ select (($1) + time '${2% UTC}') at time zone '$zone' \$\$;"
}
for restart in "yesterday|$yesterday|09:40|15:00" "yesterday|$yesterday|05:10|13:30" \
               "the day the clocks go back|$clocks_back|00:40 UTC|23:30 UTC" \
               "the day the clocks go forward|$clocks_forward|00:50 UTC|22:30 UTC"; do
  label="${restart%%|*}"
  again="${restart##*|}"
  day="${restart#*|}"
  day="${day%|*}"
  first="${day##*|}"
  day="${day%|*}"
  week_rows="$(restart_rows "$day")"
  script="begin;
create schema seed_clock;
$(clock "$day" "$first")
set local search_path = seed_clock, pg_catalog, public;
delete from public.organizations where id = '$demo_org';
\\i $root/backend/seed/demo_team.sql"
  for f in "${day_files[@]}"; do script+=$'\n'"\\i $root/backend/seed/$f"; done
  script+=$'\n'"create temporary table seeded_week as select line from ($week_rows) w;"
  script+=$'\n'"$(clock "$day" "$again")"
  for f in "${day_files[@]}"; do script+=$'\n'"\\i $root/backend/seed/$f"; done
  script+="
select 'changed: gone ' || line from (select line from seeded_week except select line from ($week_rows) w) x;
select 'changed: new ' || line from (select line from ($week_rows) w except select line from seeded_week) x;
select 'weeks: ' || count(*) from seeded_week;
rollback;"
  psql_vars=(-v "org=$demo_org" -v "team=$team_lines")
  out="$(sql <<<"$script")" || fail "seeded $label at $first, again at $again: the seed failed"
  psql_vars=()
  grep -q '^weeks: [1-9]' <<<"$out" || fail "seeded $label at $first: no week to compare"
  changed="$(grep '^changed: ' <<<"$out" || true)"
  [ -z "$changed" ] || fail "seeded $label at $first and again at $again: the second start changed the week:
${changed//changed: /}"
  echo "ok: seeded $label at $first, again at $again, the same week"
done
