/*
 * Runs a gateway inside the test process, talks to its realtime websocket through a blocking
 * client, and uses both in scenario checks that return what went wrong as text instead of
 * asserting. In WsClient::waitFor a frame goes from a single outstanding read through conversion
 * to object form, then either to the caller or into the kept messages, which later waits search
 * first. The scenarios join channels on such clients, write rows straight to the database and
 * compare what the sockets hear with what was written. Their threads share results and progress
 * under one mutex, with a condition variable pacing the writer. The client has no lock: one thread
 * at a time may use it, apart from interrupt().
 */
#include "tests/backend/realtime/realtime_test_support.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <stdexcept>
#include <thread>

namespace rttest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

RealtimeGateway::RealtimeGateway(int port, const std::function<void(gw::Config&)>& tweak, ListenerHook beforeListenerTakes)
    : gateway_(
          [&tweak](gw::Config& config) {
            config.databaseUrl = pobitest::authenticatorConnectionString("realtime-test");
            config.mailboxDir = (std::filesystem::temp_directory_path() / "realtime-test-mailbox").string();
            config.poolSize = 4;
            // The default argument is an empty std::function, and calling one throws
            // std::bad_function_call.
            if (tweak) tweak(config);
          },
          pobitest::InProcessGateway::Options{.port = port, .realtime = true,
                                              .beforeListenerTakes = std::move(beforeListenerTakes)}) {}

// Built on the first call, with port 0 and the default settings, and kept until the process exits.
// A function-local static is initialised once even when several threads make that first call
// together.
RealtimeGateway& sharedGateway() {
  static RealtimeGateway gateway;
  return gateway;
}

// Owned jointly by the object and the hooks it hands out, so a hook still held by a gateway after
// the object is gone writes to live memory. The mutex guards `taken`. `member` is set in the
// constructor, before a hook can exist, and is only read afterwards, so it needs no lock.
struct AccessRechecksHeard::State {
  std::string member;
  std::mutex mu;
  std::vector<json> taken;
};

AccessRechecksHeard::AccessRechecksHeard(std::string member) : state_(std::make_shared<State>()) {
  state_->member = std::move(member);
}

ListenerHook AccessRechecksHeard::hook() const {
  return [state = state_](const std::string& channel, const std::string& payload) {
    if (channel != "pobi_realtime") return;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so the next line drops it instead of throwing into the code that called the hook.
    const json change = json::parse(payload, nullptr, false);
    if (!change.is_object() || change.value("type", "") == "INSERT") return;
    // Reads one field of a part of the change; a part that is absent or not an object gives an
    // empty name.
    const auto named = [&](const char* part, const char* field) {
      const json p = change.value(part, json::object());
      return p.is_object() ? p.value(field, std::string()) : std::string();
    };
    const std::string table = change.value("table", "");
    std::string member;
    if (table == "profiles") member = named("key", "id");
    else if (table == "chat_members") member = named("key", "user_id");
    else if (table == "org_memberships") member = named("old", "user_id");
    else return;
    // An empty name is recorded, since such a change may concern this member. Only a change that
    // names somebody else is left out.
    if (!member.empty() && member != state->member) return;
    std::lock_guard<std::mutex> lock(state->mu);
    state->taken.push_back(change);
  };
}

// Returns copies, in the order taken. `own` runs while the mutex is held, so it must not call
// takenBesides() or clear() on the same object: std::mutex is not recursive and the call would
// deadlock.
std::vector<json> AccessRechecksHeard::takenBesides(const std::function<bool(const json&)>& own) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  std::vector<json> out;
  for (const json& change : state_->taken)
    if (!own(change)) out.push_back(change);
  return out;
}

void AccessRechecksHeard::clear() {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->taken.clear();
}

std::string topicOf(const std::string& name) { return "realtime:" + name; }

// The format has a fixed width, zero-padded fields, six digits of fraction and UTC, so comparing
// two such strings as text also compares them in time. writtenBefore() relies on this.
std::string dbNow() {
  return pobitest::superuserValue("select to_char(now() at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')");
}

// Compares the commit time as text: "...09:59:59.900000Z" sorts before "...10:00:00.000000Z". A
// message that is no row change, or has no commit time, is not "before", and neither is one with
// exactly the time `since`.
bool writtenBefore(const json& message, const std::string& since) {
  if (message.value("event", "") != "postgres_changes") return false;
  const json data = message.value("payload", json::object()).value("data", json::object());
  const std::string at = data.value("commit_timestamp", "");
  return !at.empty() && at < since;
}

// The context comes first because the stream is built on it, and destruction runs in reverse, so
// the stream goes before its context. The context runs only inside the client's own waits, so a
// read left pending at destruction never calls its handler on a dead Impl.
struct WsClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
  // A read under way, maybe begun by a wait that ran out: the next wait goes on with it, since a
  // cancelled read would end the websocket.
  bool reading = false;
  // Set by the completion handler once the read under way has ended, well or badly; readError
  // means something only from then on. `reading` stays true until a wait has collected that
  // result.
  bool read = false;
  beast::error_code readError;
};

// Connecting and the handshake both block and throw on failure. The key goes into the query as it
// is, so it must need no percent-encoding. Only the exact text "2.0.0" turns on the array form.
WsClient::WsClient(int port, const std::string& apiKey, const std::string& vsn)
    : impl_(std::make_unique<Impl>()), arrays_(vsn == "2.0.0") {
  auto& lowest = beast::get_lowest_layer(impl_->ws);
  lowest.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/realtime/v1/websocket?apikey=" + apiKey + "&vsn=" + vsn);
  impl_->ws.text(true);
}

WsClient::~WsClient() { close(); }

// Ends the TCP connection without a websocket closing handshake, so to the gateway the client
// simply disappears. Errors land in `ec` and are ignored, because the peer may already have gone
// and the destructor calls this too.
void WsClient::close() {
  if (!impl_->ws.is_open()) return;
  beast::error_code ec;
  beast::get_lowest_layer(impl_->ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(impl_->ws).socket().close(ec);
}

// Shuts the descriptor down but does not close it, so its number cannot be reused under the thread
// that is waiting. That thread's read then completes with an error, and the stream's own state is
// touched only there.
void WsClient::interrupt() {
  ::shutdown(beast::get_lowest_layer(impl_->ws).socket().native_handle(), SHUT_RDWR);
}

void WsClient::send(const json& message) {
  if (arrays_ && message.is_object()) {
    // A part the caller left out goes as null, keeping the five positions fixed. The contains()
    // check is needed because operator[] on a const json must not be given a missing key.
    auto part = [&](const char* name) { return message.contains(name) ? message[name] : json(nullptr); };
    sendText(json::array({part("join_ref"), part("ref"), part("topic"), part("event"), part("payload")}).dump());
    return;
  }
  impl_->ws.write(asio::buffer(message.dump()));
}

void WsClient::sendText(const std::string& text) { impl_->ws.write(asio::buffer(text)); }

// Refs count up from "1" on each client and go out as strings, the form in which reply() compares
// them. An empty joinRef is sent as null, for messages that belong to no join.
std::string WsClient::push(const std::string& topic, const std::string& event, const json& payload,
                           const std::string& joinRef) {
  std::string ref = std::to_string(++ref_);
  json m = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
  m["join_ref"] = joinRef.empty() ? json(nullptr) : json(joinRef);
  send(m);
  return ref;
}

// Kept messages are searched in order of arrival before the socket is touched. The deadline is
// fixed once, before the loop, so messages that do not match use up the bound and do not extend
// it.
json WsClient::waitFor(const std::function<bool(const json&)>& match, int boundMs) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (match(*it)) {
      json found = *it;
      kept_.erase(it);
      return found;
    }
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (true) {
    // Beast allows one read at a time on a stream, so a new one starts only when no earlier wait
    // left its read pending.
    if (!impl_->reading) {
      impl_->reading = true;
      impl_->read = false;
      impl_->ws.async_read(impl_->buffer, [impl = impl_.get()](beast::error_code ec, std::size_t) {
        impl->readError = ec;
        impl->read = true;
      });
    }
    // A context that ran out of work in an earlier wait stays stopped, and run_until would return
    // at once without this restart.
    impl_->io.restart();
    impl_->io.run_until(deadline);
    // `reading` is still true here, which is how the next wait knows to go on with this read.
    if (!impl_->read) throw std::runtime_error("no matching message in time");
    impl_->reading = false;
    if (impl_->readError) throw std::runtime_error("websocket closed: " + impl_->readError.message());
    json m = json::parse(beast::buffers_to_string(impl_->buffer.data()));
    // Beast appends each message to the buffer, so without this the next parse would see two
    // messages run together.
    impl_->buffer.consume(impl_->buffer.size());
    if (m.is_array() && m.size() == 5)
      m = json{{"join_ref", m[0]}, {"ref", m[1]}, {"topic", m[2]}, {"event", m[3]}, {"payload", m[4]}};
    // Tested after the conversion from the array form, so callers write their match for objects
    // under both wire versions.
    if (match(m)) return m;
    kept_.push_back(std::move(m));
  }
}

bool WsClient::readText(std::string& text) {
  beast::error_code ec;
  // An earlier waitFor that ran out may have left a read pending, and a second one must not be
  // started beside it. That read is finished here, one handler at a time and without a deadline,
  // until its completion sets `read`.
  if (impl_->reading) {
    impl_->io.restart();
    while (!impl_->read && impl_->io.run_one() > 0) {
    }
    impl_->reading = false;
    ec = impl_->readError;
  } else {
    impl_->ws.read(impl_->buffer, ec);
  }
  if (ec) return false;
  text = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.consume(impl_->buffer.size());
  return true;
}

// The event is compared first, so `ref` is looked up only on replies.
json WsClient::reply(const std::string& ref, int boundMs) {
  return waitFor([&](const json& m) { return m["event"] == "phx_reply" && m["ref"] == ref; }, boundMs);
}

json WsClient::next(const std::string& topic, const std::string& event, int boundMs) {
  return waitFor([&](const json& m) { return m["topic"] == topic && m["event"] == event; }, boundMs);
}

// The time left is worked out again after each dropped change: with a bound of 5000, an old change
// arriving after 1200 ms leaves 3800 for the next. Once the bound is spent, 0 is passed, so
// changes already kept are still looked at before the wait throws.
json WsClient::nextChange(const std::string& topic, const std::string& since, int boundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (true) {
    const auto left = deadline - std::chrono::steady_clock::now();
    json m = next(topic, "postgres_changes",
                  std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
    if (!writtenBefore(m, since)) return m;
  }
}

json WsClient::join(const std::string& name, const json& config, const std::string& accessToken) {
  json payload = {{"config", config}};
  if (!accessToken.empty()) payload["access_token"] = accessToken;
  // A join names itself, with ref and join_ref the same. push() raises ref_ before using it, so
  // ref_ + 1 is the ref it will choose: with ref_ at 4, both become "5". Nothing may be pushed
  // between these two lines.
  std::string ref = std::to_string(ref_ + 1);
  push(topicOf(name), "phx_join", payload, ref);
  return reply(ref)["payload"];
}

// Sends the upgrade as an ordinary HTTP request, so a refusal comes back as a status to compare,
// where the WsClient constructor would throw.
int upgradeStatus(int port, const std::string& apiKey) {
  auto res = pobitest::httpRequestTo("127.0.0.1", port, "GET", "/realtime/v1/websocket?apikey=" + apiKey + "&vsn=1.0.0",
                                     {{"Connection", "Upgrade"},
                                      {"Upgrade", "websocket"},
                                      {"Sec-WebSocket-Version", "13"},
                                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
  return res.status;
}

// Runs one writer thread and two socket threads for each port. Foreign rows are collected and
// returned, while an error in a thread is stored and rethrown after all of them have been joined,
// so an empty answer means that the whole run was completed.
std::vector<std::string> rowsOfAnotherOrgAcrossRejoins(const std::vector<int>& ports, int rounds) {
  const auto first = pobitest::makeOrg({"worker"});
  const auto second = pobitest::makeOrg({"worker"});
  const auto& firstWorker = first.members[0];
  const std::string& secondToken = second.members[0].token;
  // A place where the first's worker counts three items, through the procedure the app calls.
  const std::string place = pobitest::committedValue(
      "insert into public.stock_locations (org_id, name, audience) values ($1, 'rejoin ' || gen_random_uuid(), "
      "'both') returning id",
      {first.id});
  json counted = json::array();
  for (int i = 0; i < 3; ++i) {
    const std::string item = pobitest::committedValue(
        "insert into public.stock_items (org_id, name) values ($1, 'rejoin ' || gen_random_uuid()) returning id",
        {first.id});
    pobitest::asSuperuser("insert into public.stock_location_items (org_id, location_id, item_id) values ($1, $2, $3)",
                          {first.id, place, item});
    counted.push_back(item);
  }
  // The rows come through every path a check takes: by organisation with the rule asked per row
  // (work_pauses) or once (the stock tables), with a filter, and member by member (notifications).
  // Both filter on the first organisation, as the hostile second would.
  auto binding = [&](const char* event, const char* table, bool filtered) {
    json b = {{"event", event}, {"schema", "public"}, {"table", table}};
    if (filtered) b["filter"] = "org_id=eq." + first.id;
    return b;
  };
  const json config = {{"postgres_changes", json::array({binding("INSERT", "work_pauses", false),
                                                         binding("*", "stock_counts", false),
                                                         binding("*", "stock_items", true),
                                                         binding("*", "notifications", true)})}};
  // Rows of the first in one transaction, `pauses` of them paused work, a few of the other tables.
  auto firstRows = [&](pqxx::connection& db, int pauses, int n) {
    pqxx::work tx(db);
    tx.exec_params("insert into public.work_pauses (org_id) select $1::uuid from generate_series(1, $2)", first.id,
                   pauses);
    tx.exec_params("insert into public.stock_items (org_id, name) select $1::uuid, 'rejoin ' || gen_random_uuid() "
                   "from generate_series(1, $2)",
                   first.id, 1 + n % 3);
    tx.exec_params("insert into public.notifications (org_id, user_id, type, title) select $1::uuid, $2::uuid, "
                   "'rejoin', 'n' from generate_series(1, $3)",
                   first.id, firstWorker.id, 1 + n % 3);
    tx.commit();
  };

  // Guards strays, failure, done and steps, which the socket threads and the writer share.
  std::mutex mu;
  std::vector<std::string> strays;
  std::exception_ptr failure;
  bool done = false;
  int steps = 0;  // joins and leaves answered, on every socket
  std::condition_variable stepped;
  auto step = [&] {
    {
      std::lock_guard<std::mutex> lock(mu);
      ++steps;
    }
    stepped.notify_all();
  };
  // The backlog the lanes work through changes all the time, around every join's answer: a commit
  // of the first's rows for each step the sockets take, never far ahead of them.
  std::thread writer([&] {
    try {
      auto db = pobitest::superuser();
      for (int n = 0;; ++n) {
        {
          std::unique_lock<std::mutex> lock(mu);
          // Commit n waits until n steps have been taken: commit 0 goes at once, commit 1 after
          // the first answered join, and so on. The writer is thus at most one commit ahead of the
          // sockets' progress.
          stepped.wait(lock, [&] { return done || n <= steps; });
          if (done) return;
        }
        firstRows(*db, 1 + n % 5, n);
      }
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mu);
      if (!failure) failure = std::make_exception_ptr(std::runtime_error(std::string("writer: ") + e.what()));
    }
  });
  auto run = [&](int port, int n, const std::string& vsn) {
    WsClient ws(port, pobitest::backendEnv().anonKey, vsn);
    // A pqxx connection must not be used by two threads at once, so each socket thread opens its
    // own, as the writer does.
    auto db = pobitest::superuser();
    const std::string topic = topicOf("rejoin-" + std::to_string(n) + "-" + first.id);
    // Counts saved by the first's worker: three changes in one transaction.
    auto count = [&](int round) {
      json counts = json::array();
      for (auto& item : counted) counts.push_back({{"item_id", item}, {"quantity", round}});
      const auto r = pobitest::httpRequestTo(
          "127.0.0.1", port, "POST", "/rest/v1/rpc/save_stock_counts_v1",
          {{"apikey", pobitest::backendEnv().anonKey}, {"Authorization", "Bearer " + firstWorker.token},
           {"Content-Type", "application/json"}},
          json{{"p_location", place}, {"p_counts", counts}}.dump());
      if (r.status != 204 && r.status != 200) throw std::runtime_error("counts refused: " + r.body);
    };
    // A burst of the first's rows, of a size that changes from round to round.
    auto burst = [&](int round) {
      // Between 1 and 120 pauses: round 3 on socket 2 gives (111 + 22) % 120 = 13, so 14 rows. The
      // socket number makes the sockets' bursts differ within a round.
      firstRows(*db, 1 + (round * 37 + n * 11) % 120, round + n);
      count(round);
    };
    // From the answer to the second's join to the answer to its leave, every row heard must be the
    // second's, whatever join it names.
    bool secondHolds = false;
    // Both serve only the error text: where the thread was, and which row it was still waiting
    // for.
    std::string stage, marker;
    auto readUntil = [&](const std::function<bool(const json&)>& stop) {
      while (true) {
        json m;
        try {
          // Matching everything takes messages in order of arrival and keeps none back, so rows
          // that come in while an answer is awaited also pass the check below. The 20 seconds
          // apply to each message, not to the whole of readUntil.
          m = ws.waitFor([](const json&) { return true; }, 20000);
        } catch (const std::exception& e) {
          throw std::runtime_error(stage + (marker.empty() ? "" : ", waiting for " + marker) + ": " + e.what());
        }
        if (secondHolds && m.value("event", "") == "postgres_changes") {
          const json& data = m["payload"]["data"];
          // A deleted row is described by old_record, any other change by record. A row without an
          // org_id counts as a stray, since the empty default never equals the second's id.
          const json& row = data.value("type", "") == "DELETE" ? data["old_record"] : data["record"];
          if (row.value("org_id", "") != second.id) {
            std::lock_guard<std::mutex> lock(mu);
            strays.push_back(data.dump());
          }
        }
        if (stop(m)) return m;
      }
    };
    auto answered = [](const std::string& ref) {
      // The ref is read as json, not as a string, because value() with a string default throws
      // when the key holds null. It is captured by copy, since the returned lambda may outlive the
      // argument.
      return [ref](const json& m) { return m.value("event", "") == "phx_reply" && m.value("ref", json()) == ref; };
    };
    // Goes through send() and not join(), so that the scenario can choose the refs and use one a
    // second time. Refs such as "a0" cannot collide with the plain numbers that push() gives out.
    auto sendJoin = [&](const std::string& token, const std::string& ref) {
      ws.send({{"topic", topic}, {"event", "phx_join"}, {"payload", {{"config", config}, {"access_token", token}}},
               {"ref", ref}, {"join_ref", ref}});
    };
    auto joined = [&](const std::string& ref) {
      const json reply = readUntil(answered(ref));
      if (reply["payload"].value("status", "") != "ok") throw std::runtime_error("join refused: " + reply.dump());
      step();
    };
    for (int round = 0; round < rounds; ++round) {
      stage = vsn + " round " + std::to_string(round);
      const std::string firstRef = "a" + std::to_string(round);
      sendJoin(firstWorker.token, firstRef);
      joined(firstRef);
      burst(round);
      const std::string left = ws.push(topic, "phx_leave", json::object(), firstRef);
      // As clients do it: after the leave's answer, right behind the leave, or with the refs of the
      // join it left.
      const int way = round % 3;
      if (way != 1) {
        readUntil(answered(left));
        step();
      }
      const std::string secondRef = way == 2 ? firstRef : "b" + std::to_string(round);
      sendJoin(secondToken, secondRef);
      joined(secondRef);
      // Set only after the join's answer has been read, so rows of the first that arrive ahead of
      // it are not counted as strays.
      secondHolds = true;
      burst(round + 1);
      // Rows come in commit order: once the second's own row is in, all before it have been heard.
      marker = pobitest::committedValue("insert into public.work_pauses (org_id) values ($1) returning id",
                                        {second.id});
      readUntil([&](const json& m) {
        return m.value("event", "") == "postgres_changes" && m["payload"]["data"]["record"].value("id", "") == marker;
      });
      // The rows that arrive while this leave is being answered are still checked; secondHolds is
      // dropped only afterwards.
      readUntil(answered(ws.push(topic, "phx_leave", json::object(), secondRef)));
      secondHolds = false;
      marker.clear();
    }
  };
  std::vector<std::thread> sockets;
  for (size_t i = 0; i < ports.size(); ++i)
    for (const char* vsn : {"1.0.0", "2.0.0"})
      sockets.emplace_back([&, i, vsn, n = static_cast<int>(sockets.size())] {
        // An exception that left the thread's function would end the whole process, so it is
        // stored for the calling thread. The first one is kept, as later ones may only follow from
        // it.
        try {
          run(ports[i], n, vsn);
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> lock(mu);
          if (!failure)
            failure = std::make_exception_ptr(
                std::runtime_error("socket " + std::to_string(i) + " " + vsn + ": " + e.what()));
        }
      });
  // The order matters: the sockets finish first, then `done` is set under the mutex so that a
  // writer about to wait cannot miss it, then the writer is woken and joined. Rethrowing comes
  // last, because destroying a thread that is still joinable terminates the process.
  for (auto& t : sockets) t.join();
  {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
  }
  stepped.notify_all();
  writer.join();
  if (failure) std::rethrow_exception(failure);
  return strays;
}

// The numbers written rise with the commit order, so each value heard tells which transaction left
// the row that way. A reader remembers the highest so far and takes a lower one as out of order:
// 12 after 13 is a fault, while 13 after 13 is another row of the same transaction.
std::vector<std::string> rowsOutOfCommitOrderBehindABacklog(const std::vector<int>& ports, int rounds) {
  constexpr int kItems = 50, kBacklogCommits = 4, kBacklogRows = 150;
  const auto org = pobitest::makeOrg({"admin"});
  const auto& admin = org.admin();
  auto db = pobitest::superuser();
  std::string place, shift;
  {
    pqxx::work tx(*db);
    place = tx.exec_params("insert into public.stock_locations (org_id, name, audience) values ($1, 'order ' || "
                           "gen_random_uuid(), 'both') returning id",
                           org.id)[0][0].c_str();
    // One statement makes the items, places them and gives each a count of 0. The parts of such a
    // statement do not see each other's table changes, so the ids are handed on through
    // `returning`.
    tx.exec_params("with items as (insert into public.stock_items (org_id, name) select $1::uuid, 'order ' || "
                   "gen_random_uuid() from generate_series(1, $3) returning id), placed as (insert into "
                   "public.stock_location_items (org_id, location_id, item_id) select $1::uuid, $2::uuid, id from "
                   "items returning item_id) insert into public.stock_counts (org_id, location_id, item_id, quantity) "
                   "select $1::uuid, $2::uuid, item_id, 0 from placed",
                   org.id, place, kItems);
    shift = tx.exec_params("insert into public.shifts (org_id, worker_id, clock_in_at, clock_out_at, status) values "
                           "($1, $2, now() - interval '2 hours', now() - interval '1 hour', 'completed') returning id",
                           org.id, admin.id)[0][0].c_str();
    tx.commit();
  }
  // Transaction `t` (1 to 4) of round `r` counts every item r * 10 + t; the third writes 10 r + 3 on the
  // shift. A round ends with a paused work that names it.
  auto written = [](int r, int t) { return r * 10 + t; };
  // Turns a number back into its origin: 23 is transaction 3 of round 2, and 0 is the count from
  // the setup, since t is never 0.
  auto describe = [](int n) {
    return n % 10 == 0 ? std::string("the first count")
                       : "transaction " + std::to_string(n % 10) + " of round " + std::to_string(n / 10);
  };
  auto binding = [](const char* event, const char* table) {
    return json{{"event", event}, {"schema", "public"}, {"table", table}};
  };
  const json config = {{"postgres_changes", json::array({binding("*", "stock_counts"), binding("*", "shifts"),
                                                         binding("INSERT", "work_pauses")})}};

  std::mutex mu;
  std::condition_variable heard;
  std::vector<std::string> problems;
  std::vector<int> ended;   // by socket: the last round whose end it heard
  std::vector<bool> gone;  // by socket: it stopped reading
  struct Socket {
    std::unique_ptr<WsClient> ws;
    std::string topic, label;
  };
  std::vector<Socket> sockets;
  for (size_t i = 0; i < ports.size(); ++i)
    for (const char* vsn : {"1.0.0", "2.0.0"}) {
      Socket s{std::make_unique<WsClient>(ports[i], pobitest::backendEnv().anonKey, vsn),
               "order-" + std::to_string(sockets.size()) + "-" + org.id,
               "the socket of vsn " + std::string(vsn) + " on port " + std::to_string(ports[i])};
      const json reply = s.ws->join(s.topic, config, admin.token);
      if (reply.value("status", "") != "ok") throw std::runtime_error("join refused: " + reply.dump());
      // join() adds the "realtime:" prefix itself, so the short name is replaced by the full topic
      // only after it.
      s.topic = topicOf(s.topic);
      s.ws->next(s.topic, "system");
      sockets.push_back(std::move(s));
    }
  // One below the -1 of the opening end, so waitForEnds(-1) holds round 0 back until the sockets
  // have heard that end.
  ended.assign(sockets.size(), -2);
  gone.assign(sockets.size(), false);
  auto endRound = [&](pqxx::connection& c, int r) {
    pqxx::work tx(c);
    tx.exec_params("insert into public.work_pauses (org_id, ended_by) values ($1, $2)", org.id,
                   "order end " + std::to_string(r));
    tx.commit();
  };
  endRound(*db, -1);  // what came before the sockets joined is heard before the first round

  std::vector<std::thread> readers;
  for (size_t n = 0; n < sockets.size(); ++n)
    readers.emplace_back([&, n] {
      Socket& s = sockets[n];
      // Starts below 0, so the counts of 0 from the setup pass as in order if they are heard.
      int highest = -1, out = 0;
      std::string firstOut;
      std::map<std::string, int> counts;  // by item: the count last heard
      int shiftNote = -1;
      // Called on both ways out of the reader, with an empty text when all went well. Setting
      // `gone` lets the writer stop waiting for this socket.
      auto stop = [&](const std::string& why) {
        std::lock_guard<std::mutex> lock(mu);
        if (!why.empty()) problems.push_back(s.label + ": " + why);
        gone[n] = true;
        heard.notify_all();
      };
      try {
        // `r` moves only when the end of a round is heard, so the loop runs until the last round's
        // end has come in.
        for (int r = -2; r < rounds - 1;) {
          const json m = s.ws->waitFor([](const json&) { return true; }, 30000);
          if (m.value("topic", "") != s.topic || m.value("event", "") != "postgres_changes") continue;
          const json& data = m["payload"]["data"];
          const json& row = data["record"];
          const std::string table = data.value("table", "");
          int got = -1;
          if (table == "stock_counts" && row.value("location_id", "") == place) {
            got = row.value("quantity", -1);
            counts[row.value("item_id", "")] = got;
          } else if (table == "shifts" && row.value("id", "") == shift && row["manager_note"].is_string()) {
            // The note is compared with the counts on the same scale: 23 belongs after the 22s and
            // before the 24s of round 2. The is_string() test passes over the shift while it has
            // no note.
            got = shiftNote = std::stoi(row["manager_note"].get<std::string>());
          } else if (table == "work_pauses" && row.value("org_id", "") == org.id && row["ended_by"].is_string() &&
                     row["ended_by"].get<std::string>().rfind("order end ", 0) == 0) {
            // "order end " is 10 characters long, so "order end 7" gives 7 and the opening "order
            // end -1" gives -1, for which there is nothing to check.
            r = std::stoi(row["ended_by"].get<std::string>().substr(10));
            if (r >= 0) {
              std::string missed;
              for (auto& [item, count] : counts)
                if (count != written(r, 4)) missed = "the last count of an item it heard was " + describe(count);
              if (counts.size() != static_cast<size_t>(kItems)) missed = "it heard no count of some items";
              if (shiftNote != written(r, 3)) missed += (missed.empty() ? "" : ", ") + std::string("it missed the shift");
              if (!missed.empty()) {
                std::lock_guard<std::mutex> lock(mu);
                problems.push_back(s.label + ": by the end of round " + std::to_string(r) + " " + missed);
              }
            }
            std::lock_guard<std::mutex> lock(mu);
            ended[n] = r;
            heard.notify_all();
            continue;
          }
          // Other rows, such as the backlog's pauses, carry no number and say nothing about the
          // order.
          if (got < 0) continue;
          if (got < highest && out++ == 0)
            firstOut = "it heard " + table + " as " + describe(got) + " left it after a row as " +
                       describe(highest) + " left it";
          highest = std::max(highest, got);
        }
        stop(out ? firstOut + " (" + std::to_string(out) + " rows out of order in all)" : "");
      } catch (const std::exception& e) {
        stop(std::string("it stopped: ") + e.what());
      }
    });
  auto waitForEnds = [&](int r) {
    std::unique_lock<std::mutex> lock(mu);
    // A reader that has stopped is not waited for. The result is ignored, so after 60 seconds the
    // next round starts anyway and the readers report what they missed.
    heard.wait_for(lock, std::chrono::seconds(60), [&] {
      for (size_t n = 0; n < ended.size(); ++n)
        if (!gone[n] && ended[n] < r) return false;
      return true;
    });
  };
  try {
    for (int r = 0; r < rounds; ++r) {
      // Keeps one round under way at a time. Otherwise a row read late could already show a count
      // of the next round, and the check at the round's end would take it for a missed one.
      waitForEnds(r - 1);
      // The backlog: a burst of rows that every socket hears, ahead of the four transactions.
      for (int c = 0; c < kBacklogCommits; ++c) {
        pqxx::work tx(*db);
        tx.exec_params("insert into public.work_pauses (org_id) select $1::uuid from generate_series(1, $2)", org.id,
                       kBacklogRows);
        tx.commit();
      }
      for (int t = 1; t <= 4; ++t) {
        pqxx::work tx(*db);
        // The rows of one transaction a round are written inside a savepoint, as a procedure's are
        // that catches its errors.
        const bool inner = t == r % 4 + 1;
        if (inner) tx.exec("savepoint counted");
        tx.exec_params("update public.stock_counts set quantity = $2 where location_id = $1", place, written(r, t));
        if (t == 3)
          tx.exec_params("update public.shifts set manager_note = $2 where id = $1", shift,
                         std::to_string(written(r, t)));
        if (inner) tx.exec("release savepoint counted");
        tx.commit();
      }
      endRound(*db, r);
    }
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lock(mu);
    problems.push_back(std::string("the writer stopped: ") + e.what());
    // No further end will be written, so the readers are woken from their waits instead of sitting
    // out their 30 seconds. Each then reports that it stopped.
    for (auto& s : sockets) s.ws->interrupt();
  }
  for (auto& t : readers) t.join();
  return problems;
}

std::string nulJoinsBesideAListener(int port) {
  const auto listened = pobitest::makeOrg({"worker"});
  const auto hostile = pobitest::makeOrg({"worker"});
  const std::string& token = hostile.members[0].token;
  // Built from a length and a character, because a string made from the literal "\0" would be
  // empty.
  const std::string nul(1, '\0');
  WsClient ws(port, pobitest::backendEnv().anonKey);
  auto pauses = [](const std::string& filter) {
    json c = {{"event", "INSERT"}, {"schema", "public"}, {"table", "work_pauses"}};
    if (!filter.empty()) c["filter"] = filter;
    return json{{"postgres_changes", json::array({c})}};
  };
  const std::string name = "nul-" + listened.id;
  // The listener joins first, on the same socket that then carries the bad joins, so a gateway
  // that closed the socket or dropped its channels over one of them would be noticed at the end.
  if (ws.join(name, pauses(""), listened.members[0].token)["status"] != "ok") return "the listener was refused";
  ws.next(topicOf(name), "system");
  struct Case {
    const char* what;
    std::string topic;
    json payload;
  };
  const std::vector<Case> cases{
      {"a filter value", topicOf("nul-filter-" + hostile.id),
       {{"config", pauses("org_id=eq." + hostile.id + nul + "y")}, {"access_token", token}}},
      {"a topic", topicOf("presence:" + hostile.id) + nul + "x",
       {{"config", {{"private", true}, {"presence", {{"key", "k"}}}}}, {"access_token", token}}},
      {"a presence key", topicOf("nul-key-" + hostile.id),
       {{"config", {{"presence", {{"key", "k" + nul + "x"}}}}}, {"access_token", token}}},
      {"a token", topicOf("nul-token-" + hostile.id), {{"config", pauses("")}, {"access_token", token + nul + "x"}}},
  };
  for (const Case& c : cases) {
    const json reply = ws.reply(ws.push(c.topic, "phx_join", c.payload));
    // Being refused is not enough: the reason must name U+0000, so a join turned down on other
    // grounds counts as a failure too.
    if (reply["payload"].value("status", "") != "error" ||
        reply["payload"]["response"].value("reason", "").find("U+0000") == std::string::npos)
      return std::string("a join with U+0000 in ") + c.what + " was answered " + reply.dump();
  }
  const std::string row =
      pobitest::committedValue("insert into public.work_pauses (org_id) values ($1) returning id", {listened.id});
  try {
    // next() searches the kept messages first, so a change that came in among the join answers is
    // found here and reported as the wrong row. A closed socket and a wait that ran out both end
    // in the catch below.
    const json heard = ws.next(topicOf(name), "postgres_changes", 10000);
    if (heard["payload"]["data"]["record"].value("id", "") != row) return "the listener heard " + heard.dump();
  } catch (const std::exception&) {
    return "the listener heard nothing of its organisation's row";
  }
  return "";
}

}  // namespace rttest
