// The same filtered read of 100 rows, through the gateway (HTTP keep-alive) and straight through
// libpq, one client at a time and with 8 at once. Prints requests per second of both and their
// ratio, one line for each number of clients, and the machine's load around the runs.
#include <utility>  // before Boost.Asio: its awaitable header needs std::exchange

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/backend/support/backend_support.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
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

const double kSeconds = 3.0;

// Any failed request makes the figures meaningless; the run then ends with an error.
std::atomic<bool> failed{false};

double gatewayRate(int clients, const std::string& token) {
  const auto& env = pobitest::backendEnv();
  std::atomic<long> done{0};
  auto until = Clock::now() + std::chrono::duration<double>(kSeconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      socket.connect({asio::ip::make_address(env.host), static_cast<unsigned short>(env.port)});
      boost::beast::flat_buffer buffer;
      http::request<http::empty_body> req{http::verb::get, "/rest/v1/bench_rows?select=id,grp,name,qty,created_at&grp=eq.3&order=id&limit=100", 11};
      req.set(http::field::host, env.host);
      req.set("apikey", env.anonKey);
      req.set(http::field::authorization, "Bearer " + token);
      req.keep_alive(true);
      while (Clock::now() < until) {
        http::write(socket, req);
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        if (res.result_int() != 200) {
          std::fprintf(stderr, "gateway answered %u: %s\n", res.result_int(), res.body().c_str());
          failed = true;
          return;
        }
        ++done;
      }
    });
  }
  for (auto& t : threads) t.join();
  return done / kSeconds;
}

double libpqRate(int clients) {
  std::atomic<long> done{0};
  auto until = Clock::now() + std::chrono::duration<double>(kSeconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      auto db = pobitest::superuser();
      db->prepare("q", "select id, grp, name, qty, created_at from public.bench_rows where grp = $1 order by id limit 100");
      while (Clock::now() < until) {
        pqxx::nontransaction tx(*db);
        auto r = tx.exec_prepared("q", 3);
        if (r.size() != 100) {
          std::fprintf(stderr, "libpq read %zu rows instead of 100\n", r.size());
          failed = true;
          return;
        }
        ++done;
      }
    });
  }
  for (auto& t : threads) t.join();
  return done / kSeconds;
}

}  // namespace

int main() {
  {
    auto db = pobitest::superuser();
    pqxx::work tx(*db);
    tx.exec(kSetup);
    tx.commit();
  }
  auto user = pobitest::makeUser("Bench");
  // Wait for the catalogue reload, bounded.
  for (int i = 0; i < 1000; ++i)
    if (user.client().get("bench_rows?limit=1").status == 200) break;
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  for (int clients : {1, 8}) {
    double viaGateway = gatewayRate(clients, user.token);
    double direct = libpqRate(clients);
    std::printf("%-10s gateway %6.0f req/s, libpq %6.0f req/s, libpq/gateway %.2fx\n",
                clients == 1 ? "sequential" : "8 clients", viaGateway, direct,
                direct / (viaGateway > 0 ? viaGateway : 1));
    std::fflush(stdout);
  }
  std::printf("load after:  %s\n", benchsupport::loadAverage().c_str());
  return failed ? 1 : 0;
}
