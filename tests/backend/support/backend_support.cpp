/*
 * Gives tests HTTP and database access to one running backend, and builds users, organisations and
 * tables on top of it. The settings are read from the env file on first use and then shared by the
 * whole process. REST calls pass through RestClient::send and httpRequest down to a SentRequest,
 * which owns one connection for one exchange. The SQL helpers each open their own superuser
 * connection, so they see only what other connections have committed. The fixtures combine both
 * routes and therefore commit their rows before a test calls the gateway.
 */
#include "tests/backend/support/backend_support.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "backend/gateway/jwt.h"

namespace pobitest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

// A non-empty POBI_SOURCE_DIR wins without a check that the env file is there. Otherwise the
// search climbs from the working directory and falls back to that directory when nothing is found.
fs::path repoRoot() {
  if (const char* dir = std::getenv("POBI_SOURCE_DIR"); dir && *dir) return dir;
  for (fs::path p = fs::current_path(); !p.empty(); p = p.parent_path()) {
    if (fs::exists(p / ".local" / "backend" / "env")) return p;
    // The parent of a root path is the root itself, so an empty-path test alone would never end
    // the loop.
    if (p == p.parent_path()) break;
  }
  return fs::current_path();
}

std::string lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

BackendEnv loadEnv() {
  const char* state = std::getenv("POBI_LOCAL_DIR");
  fs::path file = (state && *state ? fs::path(state) : repoRoot() / ".local") / "backend" / "env";
  std::ifstream in(file);
  if (!in) throw std::runtime_error("no backend env at " + file.string() + "; run scripts/backend start");
  BackendEnv env;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    // An empty line has no '=', so the first test skips it before line[0] is looked at.
    if (eq == std::string::npos || line[0] == '#') continue;
    // Only the first '=' splits the line, so a value may contain more of them, as base64 padding
    // does. A key given twice keeps its last value.
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    // One matching pair of quotes is stripped: 'abc' becomes abc. The size test keeps a lone quote
    // character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    env.raw[key] = value;
  }
  env.url = env.all("BACKEND_URL");
  env.anonKey = env.all("ANON_KEY");
  env.serviceKey = env.all("SERVICE_KEY");
  env.jwtSecret = env.all("JWT_SECRET");
  env.pgHost = env.all("PGHOST");
  env.pgPort = env.all("PGPORT");
  env.pgDatabase = env.all("PGDATABASE");
  env.pgUser = env.all("PGUSER");
  env.mailboxDir = env.all("MAILBOX_DIR");
  std::string hostPort = env.url.substr(env.url.find("://") + 3);
  auto colon = hostPort.rfind(':');
  env.host = hostPort.substr(0, colon);
  env.port = std::stoi(hostPort.substr(colon + 1));
  return env;
}

}  // namespace

std::string BackendEnv::all(const std::string& key) const {
  auto it = raw.find(key);
  return it == raw.end() ? std::string() : it->second;
}

std::string BackendEnv::superuserConnectionString() const {
  return "host=" + pgHost + " port=" + pgPort + " dbname=" + pgDatabase + " user=" + pgUser;
}

const BackendEnv& backendEnv() {
  // Initialisation of a local static is thread-safe and happens once. If loadEnv throws, the
  // static stays uninitialised and the next call reads the file again.
  static const BackendEnv env = loadEnv();
  return env;
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  // SentRequest::answer stores names in lower case, so lowering the asked name is enough to match
  // any spelling.
  auto it = headers.find(lower(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

nlohmann::json HttpResponse::json() const { return nlohmann::json::parse(body); }

std::string HttpResponse::errorField(const char* key) const {
  // With exceptions turned off, a body that is not JSON parses to a discarded value, which is not
  // an object and so gives "" like a missing field.
  const auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_object() || !parsed.contains(key) || !parsed[key].is_string()) return "";
  return parsed[key].get<std::string>();
}

// The socket refers to io, so io must be declared first: it is then built before the socket and
// destroyed after it. Holding both behind a pointer keeps their addresses fixed when a SentRequest
// is moved.
struct SentRequest::Impl {
  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  bool head = false;
};

SentRequest::SentRequest(const std::string& host, int port, const std::string& method, const std::string& target,
                         const HeaderMap& headers, const std::string& body)
    : impl_(std::make_unique<Impl>()) {
  // make_address takes a numeric IP address and throws on a host name; nothing is resolved here.
  impl_->socket.connect({asio::ip::make_address(host), static_cast<unsigned short>(port)});
  impl_->head = method == "HEAD";
  http::request<http::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(http::field::host, host + ":" + std::to_string(port));
  // set replaces a field of the same name, so a caller can override the Host header written above.
  for (auto& [k, v] : headers) req.set(k, v);
  if (!body.empty() && headers.find("Content-Type") == headers.end())
    req.set(http::field::content_type, "application/json");
  req.body() = body;
  req.keep_alive(false);
  // Derives Content-Length from the body, so it has to come after the body is assigned.
  req.prepare_payload();
  http::write(impl_->socket, req);
}

// These are defined here because unique_ptr needs the complete Impl to destroy it.
SentRequest::~SentRequest() = default;
SentRequest::SentRequest(SentRequest&&) noexcept = default;
SentRequest& SentRequest::operator=(SentRequest&&) noexcept = default;

HttpResponse SentRequest::answer() {
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Lifts Beast's default limit on body size, so that large downloads can be read whole.
  parser.body_limit(boost::none);
  // An answer to HEAD may announce a Content-Length without sending a body; unless told to skip
  // it, the parser would wait for those bytes.
  parser.skip(impl_->head);
  http::read(impl_->socket, buffer, parser);
  auto& res = parser.get();
  HttpResponse out;
  out.status = static_cast<int>(res.result_int());
  // A header that the server repeats keeps only its last value, because the map holds one entry
  // per name.
  for (auto& f : res) out.headers[lower(std::string(f.name_string()))] = std::string(f.value());
  out.body = res.body();
  beast::error_code ec;
  // The answer is already complete, so an error here, for instance because the peer has closed
  // first, is dropped.
  impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  return out;
}

HttpResponse httpRequestTo(const std::string& host, int port, const std::string& method, const std::string& target,
                           const HeaderMap& headers, const std::string& body) {
  return SentRequest(host, port, method, target, headers, body).answer();
}

HttpResponse httpRequest(const std::string& method, const std::string& target, const HeaderMap& headers,
                         const std::string& body) {
  const auto& env = backendEnv();
  return httpRequestTo(env.host, env.port, method, target, headers, body);
}

std::unique_ptr<pqxx::connection> superuser() {
  return std::make_unique<pqxx::connection>(backendEnv().superuserConnectionString());
}

// The statement must return exactly one row, or exec_params1 throws. The transaction is never
// committed, so anything the statement writes is rolled back on return; committedValue is the
// variant that keeps it.
std::string superuserValue(const std::string& sql, const std::vector<std::string>& args) {
  auto db = superuser();
  pqxx::work tx(*db);
  auto r = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  return r[0].is_null() ? "<null>" : r[0].c_str();
}

bool lastSeenStamped(const std::string& userId, int boundMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  // The stamp is read before the clock is checked, so even a bound of 0 gets one look. Each round
  // is a new transaction and so sees stamps committed since the last one.
  while (true) {
    if (superuserValue("select (last_seen_at is not null)::text from public.profiles where id = $1", {userId}) ==
        "true")
      return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void asSuperuser(const std::string& sql, const std::vector<std::string>& args) {
  auto db = superuser();
  pqxx::work tx(*db);
  tx.exec_params(sql, pqxx::prepare::make_dynamic_params(args));
  // Without the commit, the transaction's destructor would roll the statement back.
  tx.commit();
}

void alterShared(const std::string& lock, const std::vector<std::string>& statements) {
  auto db = superuser();
  // An error leaves the try block and destroys tx, which rolls everything back and frees the
  // connection for the next attempt. The statements therefore take effect together or not at all,
  // and each attempt runs them from the first.
  for (int attempt = 0;; ++attempt) {
    try {
      pqxx::work tx(*db);
      // While it waits, every new statement on the table queues behind it: the table's lock is taken
      // at once or not at all, and the table is left to the others between tries. A lock timeout
      // alone is not enough: a database whose clock is faked (on-day) never fires its timers, and
      // the change then waited in the queue for as long as any writer before it.
      tx.exec("lock table " + lock + " nowait");
      // Limits the wait for further locks that the statements themselves need. Such a timeout also
      // reports 55P03, so it leads to another attempt too.
      tx.exec("set local lock_timeout = '20ms'");
      for (const std::string& sql : statements) tx.exec(sql);
      tx.commit();
      return;
    } catch (const pqxx::sql_error& e) {
      // 600 pauses of 200 ms make about two minutes of retrying; after that, the lock error
      // reaches the caller. Other SQL errors are rethrown at once.
      if (e.sqlstate() != "55P03" || attempt >= 600) throw;  // lock_not_available: try again shortly
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

std::string committedValue(const std::string& sql, const std::vector<std::string>& args) {
  auto db = superuser();
  pqxx::work tx(*db);
  auto r = tx.exec_params1(sql, pqxx::prepare::make_dynamic_params(args));
  std::string value = r[0].is_null() ? "<null>" : r[0].c_str();
  tx.commit();
  return value;
}

std::string newId() { return superuserValue("select gen_random_uuid()"); }

std::string accessTokenFor(const std::string& userId, const std::string& role, long long ttlSeconds,
                           const nlohmann::json& extraClaims) {
  long long now = static_cast<long long>(std::time(nullptr));
  nlohmann::json claims = {{"sub", userId}, {"role", role}, {"aud", "authenticated"}, {"iat", now},
                           {"exp", now + ttlSeconds}};
  // The default argument is a null JSON value and is skipped. Extra claims are written last, so
  // they can replace sub, role or exp as well as add new ones.
  if (extraClaims.is_object())
    for (auto& [k, v] : extraClaims.items()) claims[k] = v;
  return gw::signJwt(claims, backendEnv().jwtSecret);
}

HttpResponse RestClient::send(const std::string& method, const std::string& pathAndQuery, const std::string& body,
                              const HeaderMap& extra) const {
  HeaderMap h;
  h["apikey"] = apiKey.empty() ? backendEnv().anonKey : apiKey;
  if (!token.empty()) h["Authorization"] = "Bearer " + token;
  for (auto& [k, v] : extra) h[k] = v;
  // "profiles?select=id" becomes "/rest/v1/profiles?select=id", while "/auth/v1/admin/users" is
  // sent as it is.
  std::string target = !pathAndQuery.empty() && pathAndQuery[0] == '/' ? pathAndQuery : "/rest/v1/" + pathAndQuery;
  return httpRequest(method, target, h, body);
}

HttpResponse RestClient::get(const std::string& p, const HeaderMap& extra) const { return send("GET", p, "", extra); }
HttpResponse RestClient::post(const std::string& p, const nlohmann::json& b, const HeaderMap& extra) const {
  return send("POST", p, b.dump(), extra);
}
HttpResponse RestClient::patch(const std::string& p, const nlohmann::json& b, const HeaderMap& extra) const {
  return send("PATCH", p, b.dump(), extra);
}
HttpResponse RestClient::del(const std::string& p, const HeaderMap& extra) const { return send("DELETE", p, "", extra); }
HttpResponse RestClient::rpc(const std::string& name, const nlohmann::json& args, const HeaderMap& extra) const {
  return send("POST", "rpc/" + name, args.dump(), extra);
}

RestClient anonClient() { return RestClient{}; }
// The service key serves as both bearer token and apikey; with the token alone, send would fill in
// the anon key.
RestClient serviceClient() { return RestClient{backendEnv().serviceKey, backendEnv().serviceKey}; }

std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned long long seed = std::random_device{}() ^ static_cast<unsigned long long>(std::time(nullptr));
  // The seed separates processes and the atomic counter separates calls, including calls from
  // several threads: each call starts its generator 7919 further on. Twelve hex digits carry 48
  // bits.
  std::mt19937_64 rng(seed + counter++ * 7919ULL);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 12; ++i) s.push_back(hex[rng() % 16]);
  return s;
}

void ensureTestSchema(const TestSchema& schema) {
  static std::set<std::string> done;
  // Skips both the build and the probes once this process has seen this version served.
  if (done.count(schema.versionTable + "\n" + schema.version)) return;
  auto db = superuser();
  for (int attempt = 0;; ++attempt) {
    try {
      // The advisory lock lasts until the transaction ends, so a second process waits here and
      // then finds the version row already committed. When a shared table is busy, the rollback
      // releases the advisory lock too, and another process may build in the meantime.
      pqxx::work tx(*db);
      // Test processes run in parallel; one of them builds the schema.
      tx.exec_params("select pg_advisory_xact_lock($1)", schema.lockKey);
      tx.exec("create table if not exists " + schema.versionTable + " (version text primary key)");
      auto have = tx.exec_params("select 1 from " + schema.versionTable + " where version = $1", schema.version);
      if (have.empty()) {
        // A build waiting for a shared table would hold every statement on it up behind it.
        for (const std::string& table : schema.sharedTables)
          tx.exec("lock table " + table + " in share row exclusive mode nowait");
        // This also runs when the table records a different version, so the script has to cope
        // with tables left by an earlier build. The old version row is replaced in the same
        // transaction, and PostgreSQL delivers the notification only on commit, when the new
        // tables are visible.
        tx.exec(schema.sql);
        tx.exec("delete from " + schema.versionTable);
        tx.exec_params("insert into " + schema.versionTable + " values ($1)", schema.version);
        tx.exec("notify pgrst, 'reload schema'");
      }
      tx.commit();
      break;
    } catch (const pqxx::sql_error& e) {
      if (e.sqlstate() != "55P03" || attempt >= 600) throw;  // lock_not_available: try again shortly
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  // The gateway reloads its catalogue on the notification; wait for it, bounded.
  auto svc = serviceClient();
  // One deadline covers all the probes together, not ten seconds for each.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto& probe : schema.probes) {
    while (true) {
      auto res = svc.get(probe);
      if (res.status == 200) break;
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the gateway never served " + probe + ": " + res.body);
    }
  }
  // Recorded only after every probe has answered; if one times out, a later call finds the version
  // row, skips the build and waits again.
  done.insert(schema.versionTable + "\n" + schema.version);
}

TestMember makeUser(const std::string& fullName) {
  TestMember m;
  m.fullName = fullName;
  m.email = "t" + uniqueSuffix() + "@test.pobi.local";
  m.password = "Pw-" + uniqueSuffix();
  nlohmann::json body = {{"email", m.email},
                         {"password", m.password},
                         {"email_confirm", true},
                         {"user_metadata", {{"full_name", fullName}}}};
  auto svc = serviceClient();
  auto res = svc.send("POST", "/auth/v1/admin/users", body.dump());
  if (res.status == 200 || res.status == 201) {
    m.id = res.json().at("id").get<std::string>();
  } else if (res.status == 404) {
    // No admin endpoint in this build: the row alone is enough for tests that sign their own tokens.
    auto db = superuser();
    pqxx::work tx(*db);
    // Committed at once, so that the gateway and other connections can see the user. The password
    // is not stored on this path.
    m.id = tx.exec_params1("insert into auth.users (email) values ($1) returning id::text", m.email)[0].c_str();
    tx.commit();
  } else {
    throw std::runtime_error("creating a test user failed: " + std::to_string(res.status) + " " + res.body);
  }
  // The token is signed locally rather than obtained by logging in, so it is made the same way on
  // both paths.
  m.token = accessTokenFor(m.id);
  return m;
}

const TestMember& TestOrg::byRole(const std::string& role, int nth) const {
  // nth counts from 0 and drops only on members whose role matches. With admin, worker, worker,
  // byRole("worker", 1) passes the first worker and returns the second. The reference points into
  // members and lives no longer than that vector's elements.
  for (auto& m : members)
    if (m.role == role && nth-- == 0) return m;
  throw std::runtime_error("no member with role " + role);
}

const TestMember& TestOrg::admin() const { return byRole("admin"); }

void addMembership(const std::string& orgId, const std::string& userId, const std::string& role) {
  auto db = superuser();
  pqxx::work tx(*db);
  // Adding the same user again is no error: the existing membership takes the new role and becomes
  // active again.
  tx.exec_params("insert into public.org_memberships (org_id, user_id, role) values ($1, $2, $3) "
                 "on conflict (org_id, user_id) do update set role = excluded.role, active = true",
                 orgId, userId, role);
  tx.commit();
}

TestOrg makeOrg(const std::vector<std::string>& roles) {
  TestOrg org;
  org.name = "Test Org " + uniqueSuffix();
  std::vector<TestMember> members;
  for (size_t i = 0; i < roles.size(); ++i) {
    // The number is the position in the whole list, so {"admin", "worker"} gives "admin 1" and
    // "worker 2".
    TestMember m = makeUser(roles[i] + " " + std::to_string(i + 1));
    m.role = roles[i];
    members.push_back(m);
  }
  // The users already exist by now, made outside this transaction. The organisation, profiles and
  // memberships appear together on commit; if an insert fails, none of them remain, but the users
  // do.
  auto db = superuser();
  pqxx::work tx(*db);
  org.id = tx.exec_params1("insert into public.organizations (name) values ($1) returning id::text", org.name)[0].c_str();
  for (auto& m : members) {
    tx.exec_params("insert into public.profiles (id, org_id, full_name, contact_email, role) values ($1, $2, $3, $4, $5)",
                   m.id, org.id, m.fullName, m.email, m.role);
    tx.exec_params("insert into public.org_memberships (org_id, user_id, role) values ($1, $2, $3)", org.id, m.id,
                   m.role);
  }
  tx.commit();
  org.members = members;
  return org;
}

}  // namespace pobitest
