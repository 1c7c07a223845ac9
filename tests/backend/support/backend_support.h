#pragma once
// Shared helpers for tests that run against the local backend started by the "backend" fixture.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

namespace pobitest {

// The values written by `scripts/backend start` to <state>/backend/env.
struct BackendEnv {
  std::string url;          // BACKEND_URL, e.g. http://127.0.0.1:54321
  std::string host;         // host part of the url
  int port = 0;             // port part of the url
  std::string anonKey;      // ANON_KEY
  std::string serviceKey;   // SERVICE_KEY
  std::string jwtSecret;    // JWT_SECRET
  std::string pgHost, pgPort, pgDatabase, pgUser;
  std::string mailboxDir;   // MAILBOX_DIR
  std::string all(const std::string& key) const;  // any other key of the file, "" when absent
  std::map<std::string, std::string> raw;
  // libpq connection string for the superuser of the private cluster.
  std::string superuserConnectionString() const;
};

// Loaded once from $POBI_LOCAL_DIR/backend/env, the test run's own backend; without it (a test
// binary started by hand) from <repo>/.local/backend/env (repo = POBI_SOURCE_DIR, else found upwards
// from the cwd).
// Throws std::runtime_error when the file is missing.
const BackendEnv& backendEnv();

using HeaderMap = std::map<std::string, std::string>;

struct HttpResponse {
  int status = 0;
  HeaderMap headers;   // names lower-cased
  std::string body;

  std::optional<std::string> header(const std::string& name) const;  // any case
  nlohmann::json json() const;                                        // throws on bad JSON
  // A text field of an error answer ("code", "message", ...), "" when the answer has none.
  std::string errorField(const char* key = "code") const;
};

// One synchronous HTTP/1.1 request to the backend (a fresh connection each time).
// `target` is the path with its query, e.g. "/rest/v1/profiles?select=id".
HttpResponse httpRequest(const std::string& method, const std::string& target, const HeaderMap& headers = {},
                         const std::string& body = {});
// The same against another host/port (an in-process gateway, for instance).
HttpResponse httpRequestTo(const std::string& host, int port, const std::string& method,
                           const std::string& target, const HeaderMap& headers = {}, const std::string& body = {});
// A request whose connection is made and whose request is written before the constructor returns, so
// that a server takes requests sent one after another in that order; answer() waits for the answer,
// once, on any thread.
class SentRequest {
 public:
  SentRequest(const std::string& host, int port, const std::string& method, const std::string& target,
              const HeaderMap& headers = {}, const std::string& body = {});
  ~SentRequest();
  SentRequest(SentRequest&&) noexcept;
  SentRequest& operator=(SentRequest&&) noexcept;
  HttpResponse answer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A fresh superuser connection to the private cluster's database.
std::unique_ptr<pqxx::connection> superuser();
// One value of a statement run as the superuser ("<null>" for null), and a statement run and committed.
std::string superuserValue(const std::string& sql, const std::vector<std::string>& args = {});
void asSuperuser(const std::string& sql, const std::vector<std::string>& args = {});
// Statements that change a table every test shares (a trigger made or dropped on profiles), run as the
// superuser in one transaction that takes `lock` ("public.profiles in share row exclusive mode", the
// lock the statements need) only when it is free, trying again until it is: a change queued behind a
// long reader or writer would hold every other statement on the table up behind it, all over the suite.
void alterShared(const std::string& lock, const std::vector<std::string>& statements);
// Whether her last-seen stamp is in within the bound. A gateway stamps a member's profile behind her
// calls, from a thread of its own, maybe after the call is answered; once a stamp is in, her calls of
// the next minute on any gateway change nothing, so a change of her profile after it is no stamp.
bool lastSeenStamped(const std::string& userId, int boundMs = 30'000);
// One value of a statement run as the superuser and committed: the id a row was given, for instance.
std::string committedValue(const std::string& sql, const std::vector<std::string>& args = {});
// A fresh row id, made by the database.
std::string newId();

// HS256 access token for a user, signed with JWT_SECRET. ttlSeconds may be negative (already expired).
std::string accessTokenFor(const std::string& userId, const std::string& role = "authenticated",
                           long long ttlSeconds = 3600, const nlohmann::json& extraClaims = {});

// A REST caller: sends apikey (anon key) and, with a token, "Authorization: Bearer <token>".
struct RestClient {
  std::string token;   // empty: anonymous
  std::string apiKey;  // empty: the anon key

  HttpResponse get(const std::string& pathAndQuery, const HeaderMap& extra = {}) const;
  HttpResponse post(const std::string& pathAndQuery, const nlohmann::json& body, const HeaderMap& extra = {}) const;
  HttpResponse patch(const std::string& pathAndQuery, const nlohmann::json& body, const HeaderMap& extra = {}) const;
  HttpResponse del(const std::string& pathAndQuery, const HeaderMap& extra = {}) const;
  HttpResponse rpc(const std::string& name, const nlohmann::json& args, const HeaderMap& extra = {}) const;
  // Any method; pathAndQuery is relative to /rest/v1/ unless it begins with '/'.
  HttpResponse send(const std::string& method, const std::string& pathAndQuery, const std::string& body,
                    const HeaderMap& extra = {}) const;
};

RestClient anonClient();
RestClient serviceClient();

struct TestMember {
  std::string id;        // auth user id (= profiles.id)
  std::string email;
  std::string password;
  std::string role;      // "admin", "manager" or "worker"
  std::string fullName;
  std::string token;     // a valid access token for this member
  RestClient client() const { return RestClient{token, {}}; }
};

struct TestOrg {
  std::string id;
  std::string name;
  std::vector<TestMember> members;  // in the order of the roles asked for
  const TestMember& admin() const;  // first member with role "admin" (throws when none)
  const TestMember& byRole(const std::string& role, int nth = 0) const;
};

// A new auth user (through the admin endpoint when it exists, else straight into auth.users).
TestMember makeUser(const std::string& fullName = "Test Member");

// A fresh organisation with one member per role given ("admin", "manager", "worker"); every member
// has a profile row in it and an active membership. Each call makes new users with unique emails.
TestOrg makeOrg(const std::vector<std::string>& roles = {"admin", "worker"});

// Adds an existing user to another organisation (membership only; their profile stays where it is).
void addMembership(const std::string& orgId, const std::string& userId, const std::string& role);

// Test tables of a binary's own, built once per version: the first process to take the advisory lock
// runs `sql`, records `version` in `versionTable` and tells the shared gateway to reload; every
// caller then waits (bounded) until the gateway answers 200 on each service-role REST probe.
struct TestSchema {
  long long lockKey = 0;
  std::string versionTable;           // e.g. "pobi_meta.test_schema"
  std::string version;
  std::string sql;
  std::vector<std::string> probes;    // e.g. "test_items?limit=0"
  // Tables every test shares that `sql` ties its own to (a foreign key to public.profiles): each is
  // locked before the build only when it is free, as alterShared does.
  std::vector<std::string> sharedTables;
};
void ensureTestSchema(const TestSchema& schema);

// Random lower-case hex, for unique names.
std::string uniqueSuffix();

}  // namespace pobitest
