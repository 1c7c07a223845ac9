// The same filtered read of 100 rows through the gateway (HTTP keep-alive) and straight through
// libpq, with 1, 8 and 64 clients at once. The libpq reference sends what the gateway sends for it:
// a read-only transaction, the caller's settings and the JSON wrap, in one pipeline, under the
// gateway's own login, over no more connections than the gateway's pool has; a bare query is
// printed beside it, and the gateway's answer that asks no database (its HTTP leg alone). Prints
// requests per second, p50 and p99 of each, and the gateway's ratio. The libpq leg and the gateways
// compared with it run in turns of short slices, so that the order favours none of them.
//   gateway_bench [--reference <pobi-backend of another build>] [--clients <n>]
// With a reference, that build's gateway is measured in the same run, side by side with this one's;
// --clients measures that many clients only (for profiling one case).
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "backend/gateway/jwt.h"
#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "tests/backend/support/backend_support.h"

using Clock = std::chrono::steady_clock;

namespace {

const char* kSetup = R"SQL(
create table if not exists public.bench_rows (
  id integer primary key, grp integer not null, name text not null, qty integer not null,
  created_at timestamptz not null default now());
alter table public.bench_rows enable row level security;
drop policy if exists bench_read on public.bench_rows;
create policy bench_read on public.bench_rows for select to authenticated using (true);
grant select on public.bench_rows to authenticated;
insert into public.bench_rows (id, grp, name, qty)
select i, i % 10, 'row ' || i, i * 3 from generate_series(1, 1000) i on conflict do nothing;
notify pgrst, 'reload schema';
)SQL";

const char* kPath = "/rest/v1/bench_rows";
const char* kQuery = "?select=id,grp,name,qty,created_at&grp=eq.3&order=id&limit=100";
// What the gateway sends for that read.
const char* kSettingsSql =
    "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
    "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
    "set_config('request.method', $4, true), set_config('request.path', $5, true), "
    "set_config('statement_timeout', $6, true), set_config('request.headers', $7, true)";
const char* kRowsSql =
    "SELECT coalesce(json_agg(pgrst_r), '[]'::json)::text, count(*), NULL::text FROM (SELECT \"t0\".\"id\", "
    "\"t0\".\"grp\", \"t0\".\"name\", \"t0\".\"qty\", \"t0\".\"created_at\" FROM \"public\".\"bench_rows\" AS t0 "
    "WHERE \"t0\".\"grp\" = $1::integer ORDER BY \"t0\".\"id\" ASC LIMIT 100) pgrst_r";

// Each compared leg runs kSeconds in all, in kSlices slices taking turns with the others.
const double kSeconds = 3.0;
const int kSlices = 6;
const double kSlice = kSeconds / kSlices;

// Any failed request makes the figures meaningless; the run then ends with an error.
std::atomic<bool> failed{false};


struct Figures {
  double rate = 0;
  double p50 = 0, p99 = 0;  // milliseconds
  double cpuPerRequest = 0;  // microseconds the gateway (or the libpq clients) spent per request
};

// What one or more runs of a leg saw: every request's latency, the time measured and the CPU spent.
struct Tally {
  std::vector<double> latencies;  // milliseconds
  double seconds = 0;
  double cpuSeconds = 0;
  bool withCpu = false;

  void add(Tally&& slice) {
    latencies.insert(latencies.end(), slice.latencies.begin(), slice.latencies.end());
    seconds += slice.seconds;
    cpuSeconds += slice.cpuSeconds;
    withCpu = withCpu || slice.withCpu;
  }
  Figures figures() const {
    auto p = benchsupport::percentiles(latencies);
    Figures f{seconds > 0 ? p.n / seconds : 0, p.p50, p.p99};
    if (withCpu && p.n > 0) f.cpuPerRequest = cpuSeconds * 1e6 / static_cast<double>(p.n);
    return f;
  }
};

// Runs `clients` loops of `once` for `seconds`; each loop gets its own state from `open`.
template <typename State>
Tally measure(int clients, double seconds, const std::function<std::unique_ptr<State>()>& open,
              const std::function<bool(State&)>& once) {
  std::vector<std::vector<double>> latencies(clients);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  Clock::time_point until;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto state = open();
      ++ready;
      while (!go) std::this_thread::yield();
      while (!failed && Clock::now() < until) {
        auto t0 = Clock::now();
        if (!once(*state)) {
          failed = true;
          return;
        }
        latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
    });
  }
  while (ready < clients && !failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  until = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  go = true;
  for (auto& t : threads) t.join();
  Tally t;
  for (auto& l : latencies) t.latencies.insert(t.latencies.end(), l.begin(), l.end());
  t.seconds = seconds;
  return t;
}

// A keep-alive HTTP client that reads each answer in as few system calls as it arrives in: large
// reads, the body's end found from Content-Length, so the client's own cost stays small beside the
// gateway's.
class HttpClient {
 public:
  explicit HttpClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      std::perror("connect");
      failed = true;
    }
    buffer_.resize(256 * 1024);
  }
  ~HttpClient() { ::close(fd_); }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void setRequest(std::string request) { request_ = std::move(request); }

  // Sends the request and reads the whole answer; its status, or 0 when the connection failed.
  int ask(std::string* body = nullptr) {
    for (size_t sent = 0; sent < request_.size();) {
      ssize_t n = ::send(fd_, request_.data() + sent, request_.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return 0;
      sent += static_cast<size_t>(n);
    }
    size_t have = 0, headEnd = std::string::npos, total = 0;
    while (true) {
      if (have == buffer_.size()) buffer_.resize(buffer_.size() * 2);
      ssize_t n = ::recv(fd_, buffer_.data() + have, buffer_.size() - have, 0);
      if (n <= 0) return 0;
      have += static_cast<size_t>(n);
      if (headEnd == std::string::npos) {
        std::string_view seen(buffer_.data(), have);
        auto end = seen.find("\r\n\r\n");
        if (end == std::string_view::npos) continue;
        headEnd = end + 4;
        auto length = contentLength(seen.substr(0, end));
        if (!length) return 0;  // every answer measured here carries its length
        total = headEnd + *length;
      }
      if (have >= total) break;
    }
    if (have != total) return 0;  // nothing else was asked for
    if (body) body->assign(buffer_.data() + headEnd, total - headEnd);
    std::string_view head(buffer_.data(), headEnd);
    auto space = head.find(' ');
    return space == std::string_view::npos ? 0 : std::atoi(buffer_.data() + space + 1);
  }

 private:
  static std::optional<size_t> contentLength(std::string_view head) {
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
      std::string_view line = head.substr(at + 2, head.find("\r\n", at + 2) - (at + 2));
      static constexpr std::string_view name = "content-length:";
      if (line.size() <= name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) continue;
      return static_cast<size_t>(std::strtoull(std::string(line.substr(name.size())).c_str(), nullptr, 10));
    }
    return std::nullopt;
  }

  int fd_ = -1;
  std::string request_;
  std::vector<char> buffer_;
};

Tally gatewayTally(int port, int clients, double seconds, const std::string& token, const std::string& target) {
  const auto& env = pobitest::backendEnv();
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + env.anonKey +
                              "\r\nAuthorization: Bearer " + token + "\r\nConnection: keep-alive\r\n\r\n";
  return measure<HttpClient>(
      clients, seconds,
      [&] {
        auto c = std::make_unique<HttpClient>(port);
        c->setRequest(request);
        return c;
      },
      [](HttpClient& c) {
        std::string body;
        int status = c.ask(&body);
        if (status == 200) return true;
        std::fprintf(stderr, "gateway answered %d: %s\n", status, body.c_str());
        return false;
      });
}

struct PgClient {
  PGconn* pg = nullptr;
  ~PgClient() {
    if (pg) PQfinish(pg);
  }
};

std::unique_ptr<PgClient> openPg(bool prepare) {
  auto c = std::make_unique<PgClient>();
  // The gateway's own login: it may only become the caller's role.
  const auto& env = pobitest::backendEnv();
  const std::string conninfo =
      "host=" + env.pgHost + " port=" + env.pgPort + " dbname=" + env.pgDatabase + " user=authenticator";
  c->pg = PQconnectdb(conninfo.c_str());
  if (PQstatus(c->pg) != CONNECTION_OK) {
    std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c->pg));
    failed = true;
    return c;
  }
  PQclear(PQexec(c->pg, "set time zone 'UTC'"));
  if (prepare) {
    PQclear(PQprepare(c->pg, "settings", kSettingsSql, 7, nullptr));
    PQclear(PQprepare(c->pg, "rows", kRowsSql, 1, nullptr));
  }
  PQclear(PQexec(c->pg, prepare ? "set role none" : "set role authenticated"));
  PQclear(PQprepare(c->pg, "bare",
                    "select id, grp, name, qty, created_at from public.bench_rows where grp = $1 order by id limit 100",
                    1, nullptr));
  return c;
}

// Connections shared by the clients of a libpq run when there are more clients than the gateway has
// connections; otherwise each client keeps its own.
class PgPool {
 public:
  PgPool(int clients, bool prepare) : shared_(clients > benchsupport::kGatewayPoolSize) {
    if (shared_)
      for (int i = 0; i < benchsupport::kGatewayPoolSize; ++i) idle_.push_back(openPg(prepare));
  }
  bool shared() const { return shared_; }
  std::unique_ptr<PgClient> take() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return c;
  }
  void give(std::unique_ptr<PgClient> c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.push_back(std::move(c));
    }
    freed_.notify_one();
  }

 private:
  const bool shared_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PgClient>> idle_;
};

// A client's connection for one request: its own, or one borrowed from the shared pool.
struct PgSeat {
  PgPool* pool;
  std::unique_ptr<PgClient> own;
};

double ownCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

Tally libpqTally(int clients, double seconds, bool prepare, const std::function<bool(PGconn*)>& once) {
  PgPool pool(clients, prepare);
  const double before = ownCpuSeconds();
  Tally t = measure<PgSeat>(
      clients, seconds,
      [&] {
        auto seat = std::make_unique<PgSeat>(PgSeat{&pool, nullptr});
        if (!pool.shared()) seat->own = openPg(prepare);
        return seat;
      },
      [&](PgSeat& seat) {
        if (seat.own) return once(seat.own->pg);
        auto c = pool.take();
        bool ok = once(c->pg);
        pool.give(std::move(c));
        return ok;
      });
  // The clients' own CPU (libpq's side of each round trip), to set beside the gateway's.
  t.cpuSeconds = ownCpuSeconds() - before;
  t.withCpu = true;
  return t;
}

// BEGIN READ ONLY, the caller's settings, the wrapped read and COMMIT, in one round trip.
Tally libpqSameSqlTally(int clients, double seconds, const std::string& claims, const std::string& sub) {
  const std::string headers = R"({"x-forwarded-for":"127.0.0.1"})";
  return libpqTally(clients, seconds, true, [&](PGconn* pg) {
    const char* settings[] = {"authenticated", claims.c_str(), sub.c_str(), "GET", kPath, "8000", headers.c_str()};
    const char* rows[] = {"3"};
    if (PQenterPipelineMode(pg) != 1) return false;
    PQsendQueryParams(pg, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQsendQueryPrepared(pg, "settings", 7, settings, nullptr, nullptr, 0);
    PQsendQueryPrepared(pg, "rows", 1, rows, nullptr, nullptr, 0);
    PQsendQueryParams(pg, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
    PQpipelineSync(pg);
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      PGresult* r = PQgetResult(pg);
      if (!r || PQresultStatus(r) == PGRES_FATAL_ERROR) ok = false;
      if (i == 2 && ok && std::strlen(PQgetvalue(r, 0, 0)) < 1000) ok = false;
      if (r) PQclear(r);
      while (PGresult* rest = PQgetResult(pg)) PQclear(rest);
    }
    PGresult* sync = PQgetResult(pg);
    if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) ok = false;
    if (sync) PQclear(sync);
    PQexitPipelineMode(pg);
    if (!ok) std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(pg));
    return ok;
  });
}

Figures libpqBareFigures(int clients) {
  return libpqTally(clients, kSeconds, false, [](PGconn* pg) {
    const char* values[] = {"3"};
    PGresult* r = PQexecPrepared(pg, "bare", 1, values, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 100;
    PQclear(r);
    return ok;
  }).figures();
}

void print(const char* what, const Figures& f, const Figures& reference) {
  std::printf("  %-28s %7.0f req/s  p50 %6.2f ms  p99 %6.2f ms  libpq/this %5.2fx", what, f.rate, f.p50, f.p99,
              reference.rate / (f.rate > 0 ? f.rate : 1));
  if (f.cpuPerRequest > 0) std::printf("  CPU %4.0f us/req", f.cpuPerRequest);
  std::printf("\n");
}

// User and system time a process has used so far, in seconds.
double processCpuSeconds(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field && i <= 15; ++i)
    if (i >= 14) ticks += std::stod(field);  // utime, stime
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A gateway's run with the CPU its process spent in it.
Tally gatewayTallyWithCpu(const pobitest::GatewayProcess& g, int clients, double seconds, const std::string& token,
                          const std::string& target = std::string(kPath) + kQuery) {
  const double before = processCpuSeconds(g.pid());
  Tally t = gatewayTally(g.port(), clients, seconds, token, target);
  t.cpuSeconds = processCpuSeconds(g.pid()) - before;
  t.withCpu = true;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec(kSetup);
    tx.commit();
  }
  auto user = pobitest::makeUser("Bench");
  auto gateways = benchsupport::startGateways(argc, argv);
  auto& current = *gateways.current;
  auto& reference = gateways.reference;
  // Wait for the catalogue reload, bounded.
  for (auto* g : {&current, reference.get()}) {
    if (!g) continue;
    for (int i = 0; i < 1000; ++i)
      if (pobitest::httpRequestTo("127.0.0.1", g->port(), "GET", std::string(kPath) + "?limit=1",
                                  {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + user.token}})
              .status == 200)
        break;
  }
  auto verified = gw::verifyJwt(user.token, pobitest::backendEnv().jwtSecret, std::time(nullptr));
  const std::string claims = verified.claims ? verified.claims->dump() : "{}";

  std::vector<int> counts = {1, 8, 64};
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--clients") == 0) counts = {std::max(1, std::atoi(argv[i + 1]))};

  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  for (int clients : counts) {
    std::printf("%d client%s (libpq over %d connections):\n", clients, clients == 1 ? "" : "s",
                std::min(clients, benchsupport::kGatewayPoolSize));
    // The compared legs take turns in short slices, each leg in each place of the order as often as
    // the others, so that none is favoured by running first, last or just after another.
    enum Leg { kLibpq, kMine, kTheirs };
    std::vector<Leg> legs = {kLibpq, kMine};
    if (reference) legs.push_back(kTheirs);
    Tally tallies[3];
    for (int slice = 0; slice < kSlices; ++slice) {
      for (size_t k = 0; k < legs.size(); ++k) {
        // Rotating, and every other slice reversed: over 2 x legs slices each order pair comes up alike.
        size_t at = (k + static_cast<size_t>(slice / 2)) % legs.size();
        if (slice % 2) at = legs.size() - 1 - at;
        const Leg leg = legs[at];
        if (leg == kLibpq) tallies[kLibpq].add(libpqSameSqlTally(clients, kSlice, claims, user.id));
        if (leg == kMine) tallies[kMine].add(gatewayTallyWithCpu(current, clients, kSlice, user.token));
        if (leg == kTheirs) tallies[kTheirs].add(gatewayTallyWithCpu(*reference, clients, kSlice, user.token));
      }
    }
    Figures sameSql = tallies[kLibpq].figures();
    Figures mine = tallies[kMine].figures();
    std::optional<Figures> theirs;
    if (reference) theirs = tallies[kTheirs].figures();
    Figures bare = libpqBareFigures(clients);
    print("libpq, the gateway's SQL", sameSql, sameSql);
    print("gateway, this build", mine, sameSql);
    if (theirs) print("gateway, reference build", *theirs, sameSql);
    print("libpq, the bare query", bare, sameSql);
    // What the HTTP leg costs by itself: the gateway's answer that asks no database.
    print("gateway, no database", gatewayTallyWithCpu(current, clients, kSeconds, user.token, "/health").figures(),
          sameSql);
    std::fflush(stdout);
  }
  std::printf("load after:  %s\n", benchsupport::loadAverage().c_str());
  return failed ? 1 : 0;
}
