// The chat at size. A team channel of 100,000 messages: the newest page opened as a member reads it,
// then 20 pages back, each before the oldest of the last (the time of each page, and that no message
// was dropped or repeated). Then a burst: 1,000 messages from 20 senders at once, delivered on the
// chat's private channel to 50 subscribers (p50 and p99 from each send to each delivery, and what was
// still undelivered 5 s after the last send).
//   chat_bench [--reference <pobi-backend of another build>]
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gateway_pair.h"
#include "tests/backend/realtime/realtime_test_support.h"
#include "tests/backend/support/backend_support.h"

using rttest::json;
using Clock = std::chrono::steady_clock;

namespace {

// The test data is written once as superuser, and the measured traffic then goes through a
// gateway's port with members' own tokens. Each call to measure pages back with one reader, joins
// the subscribers, and only then starts the senders. Senders and subscribers share nothing but
// message ids: one side notes when an id was sent, the other when it arrived, and the two are
// matched after the burst. Both times come from one steady clock in one process, so their
// difference is a true latency.
const char* kSelect =
    "id,org_id,channel_id,sender_id,body,attachment_path,attachment_thumb_path,attachment_is_video,mentions,"
    "created_at,deleted_at,kind,payload,closed_at,closed_by,reply_to,chat_reactions(id,message_id,user_id,emoji)";

double msSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The minimal preference keeps the inserted row out of a POST's answer, so a send is not charged
// for reading its row back. The GETs carry the same headers.
pobitest::HttpResponse call(int port, const std::string& method, const std::string& target, const std::string& token,
                            const std::string& body = {}) {
  return pobitest::httpRequestTo("127.0.0.1", port, method, target,
                                 {{"apikey", pobitest::backendEnv().anonKey},
                                  {"Authorization", "Bearer " + token},
                                  {"Content-Type", "application/json"},
                                  {"Prefer", "return=minimal"}},
                                 body);
}

// One subscriber of the chat's channel on a websocket and thread of its own.
class Listener {
 public:
  // The join is answered before the constructor returns, so a Listener that exists is already
  // subscribed. A refused join throws before the thread starts, and since the destructor does not
  // run then, no unstarted thread is joined.
  Listener(int port, const std::string& name, const std::string& channel, const std::string& token)
      : ws_(port, pobitest::backendEnv().anonKey), topic_(rttest::topicOf(name)) {
    const json change = {{"event", "INSERT"}, {"schema", "public"}, {"table", "chat_messages"},
                         {"filter", "channel_id=eq." + channel}};
    const json reply = ws_.join(name, {{"private", true}, {"postgres_changes", json::array({change})}}, token);
    if (reply["status"] != "ok") throw std::runtime_error("join refused: " + reply.dump());
    thread_ = std::thread([this] {
      try {
        while (true) {
          // The wait is a day long so that a quiet channel does not end the loop; an exception is
          // its only way out.
          const json m = ws_.next(topic_, "postgres_changes", 24 * 3600 * 1000);
          // Taken before the lock, so that waiting for a reader of the map does not count as
          // delivery time.
          const auto at = Clock::now();
          std::lock_guard<std::mutex> lock(mu_);
          // emplace keeps the first arrival of an id, so a message delivered twice changes neither
          // its time nor the count.
          arrivals_.emplace(m["payload"]["data"]["record"]["id"].get<std::string>(), at);
        }
      } catch (const std::exception&) {
      }
    });
  }
  // The interrupt has to come before the join: the thread sits in a wait of up to a day and would
  // hold up the destructor.
  ~Listener() {
    ws_.interrupt();
    thread_.join();
  }
  size_t received() {
    std::lock_guard<std::mutex> lock(mu_);
    return arrivals_.size();
  }
  // Hands out a copy made under the lock, since the thread may still be adding arrivals while the
  // caller walks through them.
  std::map<std::string, Clock::time_point> arrivals() {
    std::lock_guard<std::mutex> lock(mu_);
    return arrivals_;
  }

 private:
  rttest::WsClient ws_;
  std::string topic_;
  std::mutex mu_;
  std::map<std::string, Clock::time_point> arrivals_;
  std::thread thread_;
};

void measure(const char* label, int port, const pobitest::TestOrg& org, const std::string& channel) {
  std::printf("%s\n", label);
  const auto& reader = org.members[1];

  // Paging back through the 100,000.
  std::vector<double> pages;
  // Compared with `rows` at the end: fewer distinct ids than rows means that a page repeated a
  // message. A full run is 21 pages of 50, so 1,050 of each.
  std::set<std::string> seen;
  size_t rows = 0;
  std::string before;
  for (int page = 0; page <= 20; ++page) {
    std::string target = std::string("/rest/v1/chat_messages?select=") + kSelect + "&channel_id=eq." + channel +
                         "&order=created_at.desc&limit=50";
    // Strictly earlier, so the row the cursor came from is not read again. The filled messages lie
    // one second apart, so none of them shares its time with another.
    if (!before.empty()) target += "&created_at=lt." + before;
    const auto t0 = Clock::now();
    const auto r = call(port, "GET", target, reader.token);
    pages.push_back(msSince(t0, Clock::now()));
    if (r.status != 200) {
      std::printf("  page %d answered %d: %s\n", page, r.status, r.body.c_str());
      return;
    }
    const json list = r.json();
    for (const auto& m : list) seen.insert(m["id"].get<std::string>());
    rows += list.size();
    // The order is newest first, so the last row is the page's oldest. This needs a page with rows
    // in it; the 21 pages take 1,050 of the 100,000.
    before = list.back()["created_at"].get<std::string>();
    // A bare plus in a query string can be read as a space, which would spoil the time's offset:
    // +00:00 goes out as %2B00:00.
    if (auto plus = before.find('+'); plus != std::string::npos) before.replace(plus, 1, "%2B");
  }
  std::printf("  newest page: %.1f ms; 20 pages back: p50 %.1f ms, worst %.1f ms; %zu rows, %zu distinct\n", pages[0],
              benchsupport::percentiles(std::vector<double>(pages.begin() + 1, pages.end())).p50,
              *std::max_element(pages.begin() + 1, pages.end()), rows, seen.size());
  std::fflush(stdout);

  // The burst.
  std::vector<std::unique_ptr<Listener>> listeners;
  // All 50 have joined before the first send, so no message can miss a subscriber for being early.
  // Each uses its own member's token and its own topic name.
  for (size_t i = 0; i < 50; ++i)
    listeners.push_back(std::make_unique<Listener>(port, "chat-" + channel + "-" + std::to_string(i + 1), channel,
                                                   org.members[i].token));
  // Ids made beforehand, as devices make theirs.
  std::vector<std::string> ids;
  {
    const std::string all =
        pobitest::superuserValue("select string_agg(gen_random_uuid()::text, ',') from generate_series(1, 1000)");
    // An id is 36 characters and a comma follows it, hence steps of 37: the first starts at 0, the
    // second at 37, the last at 36,963.
    for (size_t at = 0; at < all.size(); at += 37) ids.push_back(all.substr(at, 36));
  }
  std::mutex mu;
  std::map<std::string, Clock::time_point> sent;
  std::vector<std::thread> senders;
  std::atomic<int> refused{0};
  const auto start = Clock::now();
  for (int s = 0; s < 20; ++s)
    senders.emplace_back([&, s] {
      for (int k = 0; k < 50; ++k) {
        // Each sender has its own block of 50: sender 3 at k = 7 takes id 157, and sender 19 ends
        // on id 999.
        const std::string id = ids[size_t(s * 50 + k)];
        const auto t0 = Clock::now();
        {
          // Held for the map alone and released before the request, otherwise the 20 senders would
          // post one after another.
          std::lock_guard<std::mutex> lock(mu);
          sent.emplace(id, t0);
        }
        const json row = {{"id", id}, {"org_id", org.id}, {"channel_id", channel}, {"sender_id", org.members[s].id},
                          {"body", "burst " + std::to_string(k)}};
        if (call(port, "POST", "/rest/v1/chat_messages", org.members[s].token, row.dump()).status != 201) ++refused;
      }
    });
  for (auto& t : senders) t.join();
  const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The senders are joined, so `sent` is read without its lock from here on. Refused messages are
  // in it too: 1,000 messages to 50 subscribers make 50,000 expected deliveries, whatever was
  // refused.
  const size_t expected = sent.size() * listeners.size();
  const auto until = Clock::now() + std::chrono::seconds(5);
  auto total = [&] {
    size_t got = 0;
    for (auto& l : listeners) got += l->received();
    return got;
  };
  while (Clock::now() < until && total() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One sample for each message at each subscriber. Arrivals with an id that this burst did not
  // send are left out.
  std::vector<double> latencies;
  for (auto& l : listeners)
    for (auto& [id, at] : l->arrivals())
      if (auto it = sent.find(id); it != sent.end()) latencies.push_back(msSince(it->second, at));
  const auto p = benchsupport::percentiles(latencies);
  // With 49,500 of 50,000 deliveries matched, the undelivered share prints as 1.0 %.
  std::printf("  burst of %zu messages from 20 senders in %.1f s (%d refused) to 50 subscribers: p50 %.1f ms, p99 %.1f"
              " ms; undelivered 5 s after the last send: %.1f %%\n",
              sent.size(), sendSeconds, refused.load(), p.p50, p.p99,
              expected ? 100.0 * double(expected - latencies.size()) / double(expected) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // All 50 subscribe, the first 20 also send, the second reads the pages, and the admin is the
  // sender of the filled messages.
  std::vector<std::string> roles(50, "worker");
  roles[0] = "admin";
  std::printf("making a team of %zu members...\n", roles.size());
  std::fflush(stdout);
  const auto org = pobitest::makeOrg(roles);
  const std::string channel =
      pobitest::superuserValue("select id from public.chat_channels where org_id = $1 and kind = 'general'", {org.id});
  std::printf("writing 100,000 messages...\n");
  std::fflush(stdout);
  // The times start a year ago and run for 100,000 seconds, a little under 28 hours, so each
  // message has a time of its own for the paging to go by.
  pobitest::asSuperuser(
      "insert into public.chat_messages (id, org_id, channel_id, sender_id, body, created_at) "
      "select gen_random_uuid(), $1, $2, $3, 'message ' || g, now() - interval '1 year' + g * interval '1 second' "
      "from generate_series(1, 100000) g",
      {org.id, channel, org.members[0].id});
  // Refreshes the planner's statistics after the bulk insert, so that query plans do not rest on
  // row counts from before it.
  pobitest::asSuperuser("analyze public.chat_messages");
  auto gateways = benchsupport::startGateways(argc, argv);
  std::printf("load before: %s\n", benchsupport::loadAverage().c_str());
  measure("this build:", gateways.current->port(), org, channel);
  // Runs after the first measurement, not beside it, so the two builds do not compete for the
  // machine.
  if (gateways.reference) measure("reference build:", gateways.reference->port(), org, channel);
  std::printf("load after:  %s\n", benchsupport::loadAverage().c_str());
  return 0;
}
