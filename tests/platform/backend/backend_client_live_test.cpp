// End-to-end checks of the backend client against the local backend (fixture "backend").
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "platform/backend/backend_client.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::run;

namespace {

// Compared with the row stored in client_test_schema: the SQL below runs only when this exact
// string is not there. A change to the SQL therefore reaches an already prepared database only if
// this string changes with it.
const char* kClientSchemaVersion = "backend-client-1";
// Drops before it creates, so it can replace whatever an older version left behind. The default on
// org_id lets the tests insert rows without naming an organisation, and the policy limits reads
// and writes to the caller's own one; the exact row counts in the tests rest on that. The unique
// pair (org_id, name) is the conflict target the upsert checks name.
const char* kClientSchemaSql = R"SQL(
drop table if exists public.client_probe_items cascade;
drop function if exists public.client_probe_sum(integer, integer), public.client_probe_refuse(text);
create table public.client_probe_items (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null default public.current_org_id(),
  name text not null,
  qty integer,
  tags text[] not null default '{}',
  seen_at timestamptz,
  unique (org_id, name)
);
alter table public.client_probe_items enable row level security;
create policy org_rows on public.client_probe_items for all to authenticated
  using (org_id = public.current_org_id()) with check (org_id = public.current_org_id());
grant select, insert, update, delete on public.client_probe_items to authenticated;
create function public.client_probe_sum(p_a integer, p_b integer) returns integer
  language sql immutable as $f$ select p_a + p_b $f$;
create function public.client_probe_refuse(p_reason text) returns void language plpgsql as $f$
begin
  raise exception using errcode = 'HK002', message = p_reason, hint = 'Clock in first.';
end $f$;
grant execute on function public.client_probe_sum(integer, integer), public.client_probe_refuse(text)
  to anon, authenticated;
)SQL";

// Prepares the database once per process and returns only when the gateway serves the table. The
// flag is set as the last step, so a call that throws leaves it false and the next test tries
// again.
void ensureClientSchema() {
  static bool done = false;
  if (done) return;
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    // Makes test processes that share a database take turns. A second one waits here until the
    // first commits, then finds the version row and skips the rebuild. The lock belongs to the
    // transaction, so a rollback frees it too.
    tx.exec("select pg_advisory_xact_lock(727402)");
    tx.exec("create table if not exists pobi_meta.client_test_schema (version text primary key)");
    if (tx.exec_params("select 1 from pobi_meta.client_test_schema where version = $1", kClientSchemaVersion).empty()) {
      tx.exec(kClientSchemaSql);
      // Keeps a single version row. If older rows stayed, going back to an earlier version string
      // would match one of them and skip the rebuild.
      tx.exec("delete from pobi_meta.client_test_schema");
      tx.exec_params("insert into pobi_meta.client_test_schema values ($1)", kClientSchemaVersion);
      // PostgreSQL delivers a notification only when the transaction commits, so the gateway
      // cannot be told to reload before the new table is visible to it.
      tx.exec("notify pgrst, 'reload schema'");
    }
    tx.commit();
  }
  // The gateway reloads its catalogue on the notification; wait for it, bounded.
  auto svc = pobitest::serviceClient();
  // A steady clock keeps the ten seconds right even if the system time is changed meanwhile. The
  // probe uses limit=0 because only the status matters, not any rows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (svc.get("client_probe_items?limit=0").status != 200) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the gateway never served the schema");
  }
  done = true;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own organisation,
// session store and signed-in client, while the schema is prepared just once.
class LiveClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureClientSchema();
    org = pobitest::makeOrg({"admin"});
    client = makeClient();
    // Signing in makes later requests run as the role authenticated. The table is granted to that
    // role only; anon may do no more than execute the two functions.
    run(client->auth().signInWithPassword({.email = QString::fromStdString(org.admin().email),
                                           .password = QString::fromStdString(org.admin().password)}));
  }

  // Clients made here share the fixture's store and transport, so a second client can pick up the
  // session that the first one saved. The caller decides whether to sign in or to call
  // initialize().
  std::unique_ptr<BackendClient> makeClient() {
    const auto& env = pobitest::backendEnv();
    AuthOptions options;
    options.sessionStore = store;
    return std::make_unique<BackendClient>(QString::fromStdString(env.url), QString::fromStdString(env.anonKey),
                                           transport, options);
  }

  // Inserts six rows in one request: "item 1" to "item 5" with qty 10 to 50, and "no qty" with a
  // null. Items 2 and 4 carry the tag "x". Names are unique within an organisation, so a second
  // call in the same test would hit the constraint.
  QJsonArray seed() {
    QJsonArray rows;
    for (int i = 1; i <= 5; ++i) {
      rows.append(QJsonObject{{"name", QStringLiteral("item %1").arg(i)},
                              {"qty", i * 10},
                              {"tags", i % 2 ? QJsonArray{"odd"} : QJsonArray{"even", "x"}}});
    }
    rows.append(QJsonObject{{"name", "no qty"}, {"qty", QJsonValue::Null}, {"tags", QJsonArray{}}});
    return run(client->from("client_probe_items").insert(rows).select("name,qty").rows());
  }

  pobitest::TestOrg org;
  std::shared_ptr<QNetworkTransport> transport = std::make_shared<QNetworkTransport>();
  std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
  std::unique_ptr<BackendClient> client;
};

// Keeps the order of the rows, so comparing the result checks sorting as well as membership. A row
// without a name gives an empty string.
QStringList namesOf(const QJsonArray& rows) {
  QStringList names;
  for (const auto& r : rows) names << r.toObject().value("name").toString();
  return names;
}

TEST_F(LiveClientTest, ReadsWithFiltersOrderRangeAndCount) {
  ASSERT_EQ(seed().size(), 6);

  // The filter leaves 20, 30, 40 and 50, since a null qty fails the comparison. Descending that is
  // 50, 40, 30, 20, and range(1, 2), counted from zero with both ends included, picks 40 and 30.
  // The count is 4 because it covers every match, not just the page.
  const auto page = run(client->from("client_probe_items").select("name,qty").gte("qty", 20)
                            .order("qty", {.ascending = false}).range(1, 2).count().execute());
  EXPECT_EQ(namesOf(page.data.toArray()), (QStringList{"item 4", "item 3"}));
  EXPECT_EQ(page.count, 4);

  // The third name matches no row but holds a comma, so it must be quoted to remain one value in
  // the list.
  EXPECT_EQ(namesOf(run(client->from("client_probe_items").select("name")
                            .in("name", QStringList{"item 1", "item 5", "nope, really"}).order("name").rows())),
            (QStringList{"item 1", "item 5"}));
  // An empty QVariant stands for null here. SQL equality is never true for null, which is why this
  // needs is() and not eq().
  EXPECT_EQ(namesOf(run(client->from("client_probe_items").select("name").is("qty", QVariant()).rows())),
            (QStringList{"no qty"}));
  EXPECT_EQ(namesOf(run(client->from("client_probe_items").select("name").contains("tags", QStringList{"x"})
                            .order("name").rows())),
            (QStringList{"item 2", "item 4"}));
  // PostgreSQL puts nulls last in ascending order, so without nullsFirst the two names would come
  // back swapped.
  EXPECT_EQ(namesOf(run(client->from("client_probe_items").select("name").or_("qty.eq.10,name.eq.no qty")
                            .order("qty", {.nullsFirst = true}).rows())),
            (QStringList{"no qty", "item 1"}));
  // The pattern ignores case and matches items 1 to 5. Leaving out qty 10 and 20 keeps items 3, 4
  // and 5, and the limit cuts the last.
  EXPECT_EQ(namesOf(run(client->from("client_probe_items").select("name").ilike("name", "ITEM%")
                            .not_("qty", "in", QVariantList{10, 20}).order("name").limit(2).rows())),
            (QStringList{"item 3", "item 4"}));
}

TEST_F(LiveClientTest, SingleWithoutARowIsPGRST116) {
  seed();
  try {
    run(client->from("client_probe_items").select().eq("name", "missing").single());
    // FAIL() records the failure and returns from the test, so a call that wrongly succeeds cannot
    // pass unnoticed.
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("PGRST116"));
  }
  // The same empty result is an ordinary answer for maybeSingle(): an empty optional, not an
  // exception.
  EXPECT_FALSE(run(client->from("client_probe_items").select().eq("name", "missing").maybeSingle()).has_value());
  EXPECT_EQ(run(client->from("client_probe_items").select("qty").eq("name", "item 2").single()).value("qty").toInt(), 20);
}

TEST_F(LiveClientTest, WritesReturnTheirRowsAndKeepMicroseconds) {
  const Instant seen = *Instant::parse(QStringLiteral("2026-12-16T03:13:35.123456+00:00"));
  const QJsonObject inserted = run(client->from("client_probe_items")
                                       .insert(QJsonObject{{"name", "mop"}, {"qty", 1}, {"seen_at", seen.toString()}})
                                       .select("id,name,qty,seen_at").single());
  // Compares instants and not strings, so the check does not depend on how the server writes the
  // fraction or the offset.
  EXPECT_EQ(Instant::parse(inserted.value("seen_at").toString()), seen);
  const QString id = inserted.value("id").toString();

  // Paging "before" a timestamp must not lose the last microsecond.
  EXPECT_EQ(run(client->from("client_probe_items").select("id").lt("seen_at", QVariant::fromValue(seen.addMicros(1)))
                    .gte("seen_at", QVariant::fromValue(seen)).rows()).size(), 1);

  // The row names neither id nor org_id. The default fills org_id, the pair with "mop" collides
  // with the row inserted above, and that row is updated: same id, qty from 1 to 7.
  const QJsonArray merged = run(client->from("client_probe_items")
                                    .upsert(QJsonObject{{"name", "mop"}, {"qty", 7}}, {.onConflict = "org_id,name"})
                                    .select("id,qty").rows());
  ASSERT_EQ(merged.size(), 1);
  EXPECT_EQ(merged.at(0).toObject().value("id").toString(), id);
  EXPECT_EQ(merged.at(0).toObject().value("qty").toInt(), 7);

  // A row skipped on conflict is not returned, so an empty array means the upsert was accepted and
  // wrote nothing.
  const QJsonArray ignored =
      run(client->from("client_probe_items")
              .upsert(QJsonObject{{"name", "mop"}, {"qty", 99}}, {.onConflict = "org_id,name", .ignoreDuplicates = true})
              .select("id").rows());
  EXPECT_TRUE(ignored.isEmpty());

  const auto updated = run(client->from("client_probe_items").update(QJsonObject{{"qty", 8}}).eq("id", id)
                               .select("qty").maybeSingle());
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ(updated->value("qty").toInt(), 8);

  // A delete can return the rows it removed, which is how the name is still readable here. The
  // HEAD request after it carries no rows, only the count.
  const QJsonArray removed = run(client->from("client_probe_items").remove().eq("id", id).select("name").rows());
  EXPECT_EQ(namesOf(removed), QStringList{"mop"});
  EXPECT_EQ(run(client->from("client_probe_items").select("id").eq("id", id).count().head().execute()).count, 0);
}

TEST_F(LiveClientTest, ProceduresTakeNamedArgumentsAndRefuseWithTheirCode) {
  EXPECT_EQ(run(client->rpc("client_probe_sum", QJsonObject{{"p_a", 2}, {"p_b", 3}}).value()).toInt(), 5);
  // With get set, the arguments travel in the query string instead of a JSON body; the server has
  // to turn the text back into integers.
  EXPECT_EQ(run(client->rpc("client_probe_sum", QJsonObject{{"p_a", 4}, {"p_b", 4}}, {.get = true}).value()).toInt(), 8);
  // The function raises with its own errcode, the argument as message and a fixed hint. Each must
  // arrive in its own field of the exception.
  try {
    run(client->rpc("client_probe_refuse", QJsonObject{{"p_reason", "Start your shift first."}}).value());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("HK002"));
    EXPECT_EQ(e.message, QStringLiteral("Start your shift first."));
    EXPECT_EQ(e.hint.toString(), QStringLiteral("Clock in first."));
  }
}

TEST_F(LiveClientTest, SessionIsRestoredFromTheStoreAndServesRequests) {
  seed();
  const QString userId = client->auth().currentUser()->id();
  auto restored = makeClient();
  std::vector<AuthChangeEvent> events;
  // Connected before initialize() runs, because the event is emitted during that call and would
  // otherwise be missed.
  QObject::connect(&restored->auth(), &AuthClient::authStateChanged,
                   [&](const AuthState& s) { events.push_back(s.event); });
  run(restored->initialize());
  ASSERT_EQ(events, std::vector<AuthChangeEvent>{AuthChangeEvent::initialSession});
  ASSERT_TRUE(restored->auth().currentSession().has_value());
  EXPECT_EQ(restored->auth().currentUser()->id(), userId);
  // Six rows prove that the restored token is really sent: without it the request would run as
  // anon, which has no grant on the table.
  EXPECT_EQ(run(restored->from("client_probe_items").select("id").rows()).size(), 6);
}

// Needs no organisation or probe table, so it runs outside the fixture. The steps build on one
// another: the account signed up first is used to the end.
TEST(LiveAuth, SignUpSignInRefreshAndSignOut) {
  const auto& env = pobitest::backendEnv();
  auto store = std::make_shared<MemorySessionStore>();
  AuthOptions options;
  options.sessionStore = store;
  BackendClient client(QString::fromStdString(env.url), QString::fromStdString(env.anonKey), nullptr, options);
  run(client.initialize());

  // The unique suffix keeps a repeated run from colliding with an account that already exists.
  const QString email = QStringLiteral("c%1@test.pobi.local").arg(QString::fromStdString(pobitest::uniqueSuffix()));
  const AuthResponse signedUp = run(client.auth().signUp(
      {.email = email, .password = "Sturdy-Pass-42", .data = QJsonObject{{"full_name", "Client Test"}}}));
  ASSERT_TRUE(signedUp.user.has_value());
  EXPECT_EQ(signedUp.user->email(), email);
  run(client.auth().signOut());

  try {
    run(client.auth().signInWithPassword({.email = email, .password = "wrong"}));
    FAIL() << "expected a refusal";
  } catch (const AuthException& e) {
    EXPECT_EQ(e.statusCode, QStringLiteral("400"));
  }
  const AuthResponse signedIn = run(client.auth().signInWithPassword({.email = email, .password = "Sturdy-Pass-42"}));
  ASSERT_TRUE(signedIn.session.has_value());
  const auto claims = client.auth().currentClaims();
  ASSERT_TRUE(claims.has_value());
  EXPECT_EQ(claims->value("sub").toString(), signedIn.user->id());
  EXPECT_FALSE(claims->value("session_id").toString().isEmpty());

  const AuthUser fetched = run(client.auth().getUser());
  EXPECT_EQ(fetched.userMetadata().value("full_name").toString(), QStringLiteral("Client Test"));
  const AuthUser updated = run(client.auth().updateUser({.data = QJsonObject{{"has_password", true}}}));
  EXPECT_TRUE(updated.userMetadata().value("has_password").toBool());

  // Refreshing must hand out a different refresh token, and the client must hold the new one
  // afterwards, so the old value is kept for comparison.
  const QString oldRefresh = signedIn.session->refreshToken;
  const AuthResponse refreshed = run(client.auth().refreshSession());
  ASSERT_TRUE(refreshed.session.has_value());
  EXPECT_NE(refreshed.session->refreshToken, oldRefresh);
  EXPECT_EQ(client.auth().currentSession()->refreshToken, refreshed.session->refreshToken);

  // Signing out empties the store, but the local copy in refreshed still holds the token, which
  // makes the check against the server possible.
  run(client.auth().signOut());
  EXPECT_FALSE(store->get().has_value());
  // The session is over on the server too: its refresh token is refused.
  EXPECT_THROW(run(client.auth().refreshSession(refreshed.session->refreshToken)), AuthException);
}

}  // namespace
