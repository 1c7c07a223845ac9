// The HTTP front under pressure: one client cannot hold every connection, and running out of file
// handles waits for them to come back instead of spinning.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "backend/gateway/loop.h"
#include "backend/gateway/server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct RunningServer {
  explicit RunningServer(int perClient)
      : server("127.0.0.1", 0, [](const gw::Request&) { return gw::Response::json(200, "{}"); }, 8192, 8192) {
    server.setConnectionsPerClient(perClient);
    server.start(1, 2);
  }
  gw::Server server;
};

// A client connection that keeps its socket between requests.
struct Client {
  asio::io_context io;
  tcp::socket socket{io};
  int port;
  explicit Client(int port, bool connectNow = true) : port(port) {
    if (connectNow) connect();
  }
  void connect() { socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}); }
  // The status of one request, or 0 when the server closed the connection without an answer.
  int ask(const std::string& path = "/x") {
    http::request<http::empty_body> req{http::verb::get, path, 11};
    req.set(http::field::host, "127.0.0.1");
    beast::error_code ec;
    http::write(socket, req, ec);
    if (ec) return 0;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res, ec);
    return ec ? 0 : static_cast<int>(res.result_int());
  }
};

TEST(ServerLimits, OneClientHoldsNoMoreConnectionsThanItsShare) {
  std::signal(SIGPIPE, SIG_IGN);  // the refused connection is closed under the client's feet
  RunningServer s(3);
  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Client>(s.server.port()));
    ASSERT_EQ(held.back()->ask(), 200) << "connection " << i;
  }
  Client extra(s.server.port());
  EXPECT_EQ(extra.ask(), 0) << "a fourth connection was served";
  EXPECT_EQ(held.front()->ask(), 200) << "the held connections still work";

  // A closed connection gives its place back.
  held.pop_back();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (status != 200 && std::chrono::steady_clock::now() < deadline) {
    Client again(s.server.port());
    status = again.ask();
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200);
}

// Requests run on the threads that read them, a bounded number at a time: one that takes long holds
// up no other connection, and one that finds every place taken is answered once a place frees.
TEST(ServerLimits, ASlowRequestHoldsUpNoOtherAndAWaitingOneIsAnsweredInTurn) {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> slowStarted{0};
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request& r) {
        if (r.path == "/slow") {
          ++slowStarted;
          std::unique_lock<std::mutex> lock(mutex);
          released.wait(lock, [&] { return open; });
        }
        return gw::Response::json(200, "{}");
      },
      8192, 8192);
  server.start(1, 2);
  auto waitFor = [](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  auto askLater = [&](const std::string& path) {
    return std::async(std::launch::async, [port = server.port(), path] { return Client(port).ask(path); });
  };

  auto first = askLater("/slow");
  waitFor([&] { return slowStarted == 1; });
  ASSERT_EQ(slowStarted, 1);
  EXPECT_EQ(Client(server.port()).ask(), 200) << "a quick request waited for a slow one on another connection";

  auto second = askLater("/slow");
  waitFor([&] { return slowStarted == 2; });
  auto waiting = askLater("/x");  // every place is taken now
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "more requests ran at once than the server allows";
  {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
  }
  released.notify_all();
  EXPECT_EQ(waiting.get(), 200);
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  server.stop();
}

// Every connection has a thread of its own: stopping ends the ones that wait for their next request
// at once, and the one still running a request after its answer.
TEST(ServerLimits, StoppingEndsIdleConnectionsAtOnceAndARunningRequestIsAnswered) {
  std::atomic<bool> slowStarted{false};
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request& r) {
        if (r.path == "/slow") {
          slowStarted = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return gw::Response::json(200, "{}");
      },
      8192, 8192);
  server.start(1, 2);
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<Client>(server.port()));
    ASSERT_EQ(idle.back()->ask(), 200);
  }
  auto slow = std::async(std::launch::async, [port = server.port()] { return Client(port).ask("/slow"); });
  while (!slowStarted) std::this_thread::sleep_for(std::chrono::milliseconds(2));

  const auto t0 = std::chrono::steady_clock::now();
  server.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << "stop waited on idle connections";
  EXPECT_EQ(slow.get(), 200) << "the running request lost its answer";
  for (auto& c : idle) EXPECT_EQ(c->ask(), 0) << "an idle connection outlived the server";
}

// Requests the loop serves itself run on it and wait by parking: one waiting holds up no other
// connection of its only loop, blocking ones go to the workers, and stopping waits for a parked one
// to be answered.
TEST(ServerLoops, AParkedRequestHoldsUpNoOtherAndStopWaitsForItsAnswer) {
  int pipeFds[2];  // a socket pair: what the loop watches is a socket, as a database connection is
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeFds), 0);
  std::atomic<bool> parked{false};
  std::mutex seenMutex;
  std::vector<std::pair<std::string, bool>> seen;  // path, ran on a loop fiber
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request& r) {
        {
          std::lock_guard<std::mutex> lock(seenMutex);
          seen.emplace_back(r.path, gw::loop::current() != nullptr);
        }
        if (r.path == "/loop/wait") {
          gw::loop::Watch input(pipeFds[0]);
          parked = true;
          if (!input.wait(false)) return gw::Response::json(500, "{}");
          char byte;
          if (::read(pipeFds[0], &byte, 1) != 1) return gw::Response::json(500, "{}");
        }
        return gw::Response::json(200, "{}");
      },
      8192, 8192);
  server.setLoopRoutes([](const gw::Request& r) { return r.path.rfind("/loop/", 0) == 0; });
  server.start(1, 1);

  auto waiting = std::async(std::launch::async, [port = server.port()] { return Client(port).ask("/loop/wait"); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!parked && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(parked);
  EXPECT_EQ(Client(server.port()).ask("/loop/quick"), 200) << "a parked request held up its loop";
  EXPECT_EQ(Client(server.port()).ask("/blocking"), 200);

  auto stopped = std::async(std::launch::async, [&] { server.stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "stop did not wait for the parked request";
  ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
  EXPECT_EQ(waiting.get(), 200) << "the parked request lost its answer";
  stopped.get();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);

  std::lock_guard<std::mutex> lock(seenMutex);
  using Seen = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(seen, (Seen{{"/loop/wait", true}, {"/loop/quick", true}, {"/blocking", false}}));
}

// A wait for an answer still to come sees one that came before it, even once the loop has seen it
// arrive with nobody waiting, and one that comes while the fiber is parked.
TEST(ServerLoops, AWaitForArrivalSeesWhatCameBeforeItAndWhileParked) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::atomic<bool> waiting{false};
  gw::Server server(
      "127.0.0.1", 0,
      [&](const gw::Request&) {
        gw::loop::Watch input(fds[0]);
        if (::write(fds[1], "a", 1) != 1) return gw::Response::json(500, "{}");
        // A turn of the loop, long enough for it to look at its sockets while nobody waits on this one.
        asio::steady_timer turn(*gw::loop::currentLoop(), std::chrono::milliseconds(5));
        turn.async_wait([self = gw::loop::current()](const beast::error_code&) { self->resume(); });
        gw::loop::park();
        char bytes[2];
        if (!input.waitForArrival() || ::read(fds[0], bytes, 2) != 1)
          return gw::Response::json(500, R"({"step":"first"})");
        waiting = true;  // the next byte comes from the test, while this fiber is parked or about to be
        if (!input.waitForArrival() || ::read(fds[0], bytes, 2) != 1)
          return gw::Response::json(500, R"({"step":"second"})");
        return gw::Response::json(200, "{}");
      },
      8192, 8192);
  server.setLoopRoutes([](const gw::Request&) { return true; });
  server.start(1, 1);

  auto answer = std::async(std::launch::async, [port = server.port()] { return Client(port).ask("/arrive"); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!waiting && std::chrono::steady_clock::now() < deadline &&
         answer.wait_for(std::chrono::milliseconds(2)) == std::future_status::timeout) {
  }
  const bool sawFirst = waiting;
  // The second byte; when the first was missed, it wakes that wait instead, which then fails.
  ASSERT_EQ(::write(fds[1], "b", 1), 1);
  const bool answered = answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!answered) (void)!::write(fds[1], "cc", 2);  // releases a fiber still waiting, so the server can stop
  EXPECT_TRUE(sawFirst) << "what came before the wait was missed";
  EXPECT_TRUE(answered) << "a parked fiber missed what came";
  EXPECT_EQ(answer.get(), 200);
  server.stop();
  ::close(fds[0]);
  ::close(fds[1]);
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

TEST(ServerLimits, RunningOutOfFileHandlesWaitsInsteadOfSpinning) {
  RunningServer s(0);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  size_t open = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
  rlimit tight = before;
  tight.rlim_cur = open + 32;
  Client waiting(s.server.port(), false);  // its event loop takes its handles now
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Take every handle left but one; the client's socket takes that one, so the server's accept fails.
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  ::close(fillers.back());
  fillers.pop_back();
  waiting.connect();

  const double cpu = cpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double spent = cpuSeconds() - cpu;

  for (int fd : fillers) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_LT(spent, 0.25) << "the accept loop kept a core busy while out of file handles";
  EXPECT_EQ(waiting.ask(), 200) << "the queued connection was served once handles came back";
}

}  // namespace
