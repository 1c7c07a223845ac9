/*
 * Gives the REST tests their own tables, views and functions in the shared database, and a gateway
 * whose settings a test can change. Tests that touch the test_ tables call ensureTestSchema first;
 * it hands the script and its version to the common helper. LocalGateway does not do this itself,
 * so a test that calls a test function through it needs both. The rows belong to organisations and
 * are filtered by row security, so tests can share the tables as long as each makes its own
 * organisation.
 */
#include "tests/backend/rest/rest_fixture.h"

namespace resttest {

namespace {

// Goes to the helper with the script as its version. Change it whenever the SQL below changes, so
// that a database holding the older tables can be told from a current one.
const char* kSchemaVersion = "rest-tests-7";

// The drops come first so that the script can run over an earlier copy. Their cascade also takes
// the views over the tables and the functions of a test_rounds row; test_request_settings reads no
// table, so it has to be dropped by name. org_id defaults to the caller's organisation and the
// policies compare against it, so an insert may leave it out. test_notes has no org_id and is
// visible through its flat. The views are security_invoker, without which they would read with
// their owner's rights and pass by those policies.
const char* kSchemaSql = R"SQL(
drop view if exists public.test_request_settings;
drop table if exists public.test_notes, public.test_round_flats, public.test_rounds, public.test_buildings,
  public.test_tasks, public.test_items cascade;
drop function if exists public.test_refuse(text), public.test_slow(), public.test_items_above(integer),
  public.test_add(integer, integer), public.test_echo(json);

create table public.test_buildings (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null default public.current_org_id(),
  label text not null
);
create table public.test_rounds (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null default public.current_org_id(),
  work_date date not null,
  housekeeper_id uuid references public.profiles (id),
  created_by uuid references public.profiles (id),
  created_at timestamptz not null default now()
);
create table public.test_round_flats (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null default public.current_org_id(),
  round_id uuid not null references public.test_rounds (id) on delete cascade,
  building_id uuid references public.test_buildings (id),
  progress text not null default 'waiting',
  sort_order integer not null default 0
);
create table public.test_notes (
  id uuid primary key default gen_random_uuid(),
  round_flat_id uuid not null references public.test_round_flats (id) on delete cascade,
  note text not null
);
create view public.test_flat_notes_v with (security_invoker = true) as
  select n.round_flat_id, upper(n.note) as loud, n.note from public.test_notes n;
create table public.test_tasks (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null default public.current_org_id(),
  title text not null,
  parent_task_id uuid references public.test_tasks (id)
);
create table public.test_items (
  id integer primary key,
  org_id uuid not null default public.current_org_id(),
  name text,
  qty integer,
  tags text[] not null default '{}',
  seen_at timestamptz,
  unique (org_id, name)
);

do $$
declare t text;
begin
  foreach t in array array['test_buildings', 'test_rounds', 'test_round_flats', 'test_tasks', 'test_items'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('create policy org_rows on public.%I for all to authenticated '
                   'using (org_id = public.current_org_id()) with check (org_id = public.current_org_id())', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
  end loop;
end $$;
alter table public.test_notes enable row level security;
create policy via_flat on public.test_notes for all to authenticated
  using (exists (select 1 from public.test_round_flats f where f.id = round_flat_id));
grant select, insert, update, delete on public.test_notes to authenticated;
grant select on public.test_flat_notes_v to authenticated;

create function public.test_refuse(p_reason text) returns void language plpgsql as $f$
begin
  raise exception using errcode = 'HK002', message = p_reason, hint = 'Clock in first.';
end $f$;
create function public.test_slow() returns integer language sql as $f$ select pg_sleep(5); select 1 $f$;
create function public.test_items_above(p_qty integer) returns setof public.test_items
  language sql stable as $f$ select * from public.test_items where qty > p_qty $f$;
create function public.test_add(a integer, b integer default 10) returns integer
  language sql immutable as $f$ select a + b $f$;
create function public.test_echo(p_value json) returns json language sql immutable as $f$ select p_value $f$;
grant execute on function public.test_refuse(text), public.test_slow(), public.test_items_above(integer),
  public.test_add(integer, integer), public.test_echo(json) to authenticated;

-- Relationships made of functions of the parent's row: one row of counts, and a list.
create view public.test_round_counts with (security_invoker = true) as
  select r.id as round_id, count(f.id)::integer as flats,
         count(f.id) filter (where f.progress = 'finished')::integer as finished
  from public.test_rounds r left join public.test_round_flats f on f.round_id = r.id group by r.id;
create function public.test_round_counts(public.test_rounds) returns setof public.test_round_counts
  language sql stable rows 1 as $f$ select * from public.test_round_counts where round_id = $1.id $f$;
create function public.test_open_flats(public.test_rounds) returns setof public.test_round_flats
  language sql stable as $f$ select * from public.test_round_flats where round_id = $1.id and progress <> 'finished' $f$;
grant select on public.test_round_counts to authenticated;
grant execute on function public.test_round_counts(public.test_rounds), public.test_open_flats(public.test_rounds)
  to authenticated;

-- What a request's statements run under, as its rules see it.
create view public.test_request_settings with (security_invoker = true) as
  select current_user::text as role, current_setting('request.jwt.claim.sub', true) as sub,
         current_setting('request.jwt.claim.role', true) as claim_role,
         current_setting('request.jwt.claims', true)::json ->> 'sub' as claims_sub,
         current_setting('request.method', true) as method, current_setting('request.path', true) as path,
         current_setting('statement_timeout') as statement_timeout,
         current_setting('request.headers', true)::json ->> 'x-forwarded-for' as forwarded_for;
grant select on public.test_request_settings to authenticated;
)SQL";

}  // namespace

// Meant to be called at the start of each test that uses the schema. The call inside is qualified
// because the plain name would find this function itself.
void ensureTestSchema() {
  // The probes are plain reads through the API: no rows of a table, a call that leaves b to its
  // default (1 + 10 = 11), and a call whose argument %7B%7D is an empty JSON object.
  // public.profiles is listed as shared because it is not the script's own: test_rounds points to
  // it with two foreign keys, so creating or dropping that table takes locks on it too.
  pobitest::ensureTestSchema({.lockKey = 727401,
                              .versionTable = "pobi_meta.test_schema",
                              .version = kSchemaVersion,
                              .sql = kSchemaSql,
                              .probes = {"test_items?limit=0", "rpc/test_add?a=1", "rpc/test_echo?p_value=%7B%7D"},
                              .sharedTables = {"public.profiles"}});
}

// The superuser switches to the caller's role like the gateway's own login role does.
LocalGateway::LocalGateway(const std::function<void(gw::Config&)>& tweak)
    : InProcessGateway([&tweak](gw::Config& config) {
        // Set before tweak runs, so a test can still replace the connection along with any other
        // setting.
        config.databaseUrl = pobitest::backendEnv().superuserConnectionString();
        // tweak is captured by reference, so this callback is valid only while the constructor
        // runs; a base class that kept it for later would call through a dangling reference.
        tweak(config);
      }) {}

}  // namespace resttest
