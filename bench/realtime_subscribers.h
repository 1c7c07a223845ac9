#pragma once
// What the realtime benches share: a table of their own whose changes are announced, members who
// subscribe to their organisation's inserts on websockets of their own, and inserts through REST.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;
using rttest::json;

inline const char* kSetup = R"SQL(
create table if not exists public.bench_changes (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.organizations (id) on delete cascade,
  note text,
  created_at timestamptz not null default now());
create index if not exists bench_changes_org_idx on public.bench_changes (org_id);
alter table public.bench_changes enable row level security;
drop policy if exists bench_changes_read on public.bench_changes;
create policy bench_changes_read on public.bench_changes for select to authenticated
  using (org_id = public.current_org_id());
drop policy if exists bench_changes_add on public.bench_changes;
create policy bench_changes_add on public.bench_changes for insert to authenticated
  with check (org_id = public.current_org_id());
grant select, insert on public.bench_changes to authenticated;
select pobi_meta.realtime_watch('public.bench_changes');
notify pgrst, 'reload schema';
)SQL";


inline double msSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}


// One subscriber: its own websocket and thread, noting when each row id arrives.
class Subscriber {
 public:
  Subscriber(int port, const std::string& name, const std::string& orgId, const std::string& token)
      : ws_(port, pobitest::backendEnv().anonKey), topic_(rttest::topicOf(name)) {
    json change = {{"event", "INSERT"}, {"schema", "public"}, {"table", "bench_changes"}, {"filter", "org_id=eq." + orgId}};
    json reply = ws_.join(name, {{"postgres_changes", json::array({change})}}, token);
    if (reply["status"] != "ok") throw std::runtime_error("join refused: " + reply.dump());
    thread_ = std::thread([this] { run(); });
  }
  ~Subscriber() {
    ws_.interrupt();
    thread_.join();
  }
  bool has(const std::string& id) {
    std::lock_guard<std::mutex> lock(mu_);
    fold();
    return arrivals_.count(id) > 0;
  }
  size_t received() {
    std::lock_guard<std::mutex> lock(mu_);
    fold();
    return arrivals_.size();
  }
  std::map<std::string, Clock::time_point> arrivals() {
    std::lock_guard<std::mutex> lock(mu_);
    fold();
    return arrivals_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    arrivals_.clear();
    unsorted_.clear();
  }

 private:
  // Reads without a bound until interrupted. The row's id is found in the text rather than by
  // reading the whole message: a hundred readers parsing every change would measure themselves.
  void run() {
    const std::string topic = "\"topic\":" + json(topic_).dump();
    static const std::string record = "\"record\":{", id = "\"id\":";
    std::string text;
    while (ws_.readText(text)) {
      auto at = Clock::now();
      if (text.find("\"postgres_changes\"") == std::string::npos || text.find(topic) == std::string::npos) continue;
      size_t r = text.find(record);
      size_t i = r == std::string::npos ? r : text.find(id, r);
      if (i == std::string::npos) continue;
      i += id.size();
      while (i < text.size() && text[i] == ' ') ++i;
      if (i >= text.size() || text[i++] != '"') continue;
      size_t end = text.find('"', i);
      if (end == std::string::npos) continue;
      std::lock_guard<std::mutex> lock(mu_);
      unsorted_.emplace_back(text.substr(i, end - i), at);
    }
  }

  // Arrivals are sorted into the map when asked for, not as they come: a hundred readers each
  // keeping a map of thousands of ids would cost more than the gateway they measure. The first
  // arrival of an id counts, as before.
  void fold() {
    for (auto& [id, at] : unsorted_) arrivals_.emplace(std::move(id), at);
    unsorted_.clear();
  }

  rttest::WsClient ws_;
  std::string topic_;
  std::mutex mu_;
  std::map<std::string, Clock::time_point> arrivals_;
  std::vector<std::pair<std::string, Clock::time_point>> unsorted_;  // in the order read
  std::thread thread_;
};

// Inserts one row through REST; returns its id, or "" when refused.
inline std::string insertRow(int port, const std::string& orgId, const std::string& token) {
  auto res = pobitest::httpRequestTo("127.0.0.1", port, "POST", "/rest/v1/bench_changes?select=id",
                                     {{"apikey", pobitest::backendEnv().anonKey},
                                      {"Authorization", "Bearer " + token},
                                      {"Content-Type", "application/json"},
                                      {"Prefer", "return=representation"}},
                                     json{{"org_id", orgId}}.dump());
  if (res.status != 201) {
    std::fprintf(stderr, "insert answered %d: %s\n", res.status, res.body.c_str());
    return {};
  }
  return res.json()[0]["id"].get<std::string>();
}

inline bool waitUntil(const std::function<bool()>& done, int boundMs) {
  auto until = Clock::now() + std::chrono::milliseconds(boundMs);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Waits (bounded) for row `id` to reach every subscriber, then notes each one's time since `sent`;
// the ones it did not reach count as missing.
inline void noteDeliveries(const std::vector<std::unique_ptr<Subscriber>>& subs, const std::string& id,
                           Clock::time_point sent, int boundMs, std::vector<double>& latencies, int& missing) {
  waitUntil([&] { return std::all_of(subs.begin(), subs.end(), [&](auto& s) { return s->has(id); }); }, boundMs);
  for (auto& s : subs) {
    auto a = s->arrivals();
    auto it = a.find(id);
    if (it == a.end())
      ++missing;
    else
      latencies.push_back(msSince(sent, it->second));
  }
}

// Makes the bench table (again: it is kept as it is).
inline void setUpBenchTable() {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec(kSetup);
  tx.commit();
}

}  // namespace benchsupport
