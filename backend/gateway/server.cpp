#include "backend/gateway/server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/gateway/auth/auth.h"
#include "backend/gateway/loop.h"
#include "backend/gateway/reports/reports.h"
#include "backend/gateway/functions/functions.h"
#include "backend/gateway/storage/storage.h"

namespace gw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Gateway::Gateway(Context& ctx, SchemaCache& cache) : ctx_(ctx), rest_(ctx, cache) {}

bool Gateway::servedOnLoop(const Request& request) {
  const std::string& p = request.path;
  return p == "/health" || p.rfind("/rest/v1/", 0) == 0;
}

Response Gateway::handle(const Request& request) {
  const std::string& p = request.path;
  try {
    if (p == "/health") return Response::json(200, R"({"status":"ok"})");
    if (p.rfind("/rest/v1/", 0) == 0) return rest_.handle(request);
    if (p.rfind("/auth/v1/", 0) == 0) return auth::handle(request, ctx_);
    if (reports::isReportPath(p)) return reports::handle(request, ctx_);
    if (p.rfind("/storage/v1/", 0) == 0) return storage::handle(request, ctx_);
    if (p.rfind("/functions/v1/", 0) == 0) return functions::handle(request, ctx_);
    return Response::json(404, R"({"message":"no route matched with those values"})");
  } catch (const std::exception& e) {
    std::cerr << request.method << " " << p << ": " << e.what() << "\n";
    return Response::json(500, R"({"message":"internal error"})");
  } catch (...) {
    std::cerr << request.method << " " << p << ": failed\n";
    return Response::json(500, R"({"message":"internal error"})");
  }
}

// Open connections per remote address, so one client cannot take every file handle of the process.
class ClientSlots : public std::enable_shared_from_this<ClientSlots> {
 public:
  explicit ClientSlots(int limit) : limit_(limit) {}
  // A slot held for as long as the returned handle lives; none when the address has all of its own.
  std::shared_ptr<void> take(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    int& n = open_[address];
    if (limit_ > 0 && n >= limit_) return nullptr;
    ++n;
    return std::make_shared<Slot>(shared_from_this(), address);
  }

 private:
  struct Slot {
    Slot(std::shared_ptr<ClientSlots> owner, std::string address) : owner(std::move(owner)), address(std::move(address)) {}
    ~Slot() { owner->give(address); }
    std::shared_ptr<ClientSlots> owner;
    std::string address;
  };

  void give(const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(address);
    if (it != open_.end() && --it->second <= 0) open_.erase(it);
  }
  int limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, int> open_;
};

// Pieces of the serving loops, named outside an anonymous namespace because Server::Impl holds them.
namespace serving {

using Clock = std::chrono::steady_clock;

// One HTTP connection, carried by a fiber on one loop; only that loop's thread touches it, or a
// worker while the fiber is parked waiting for it.
struct Connection {
  Connection(asio::io_context& io, tcp::socket socket, std::string peer, std::shared_ptr<void> slot)
      : io(io), socket(std::move(socket)), timer(io), peer(std::move(peer)), slot(std::move(slot)) {}
  asio::io_context& io;
  tcp::socket socket;
  asio::steady_timer timer;  // ends a wait that outlasts its deadline
  std::string peer;
  std::shared_ptr<void> slot;
  std::unique_ptr<loop::Fiber> fiber;
  // The current wait's deadline. The timer stays set across waits and only moves earlier, so most
  // waits cost no timer change; when it fires early it looks again at the wait then running.
  Clock::time_point waitDeadline;
  bool waiting = false;
  bool timerSet = false;
  Clock::time_point timerAt;
  unsigned timerCount = 0;  // tells a replaced timer's late call from the current one
  bool timedOut = false;
};

// The connection's socket as Beast reads and writes it. Each call tries the socket first and only
// waits when it has nothing: on the fiber by parking until the loop sees the socket ready, on a
// worker thread with poll(). A request's whole read has a deadline, and so has each wait to write.
class ConnectionStream {
 public:
  static constexpr std::chrono::seconds kReadWait{120}, kWriteWait{60};

  explicit ConnectionStream(Connection& c) : c_(c), fd_(c.socket.native_handle()) {}
  void deadlineIn(std::chrono::seconds d) { deadline_ = Clock::now() + d; }

  template <class Buffers>
  size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      // On the loop, asio tries the socket itself before it waits: one call to the system, not two.
      if (loop::current()) return readOnLoop(b, ec);
      while (true) {
        ssize_t n = ::recv(fd_, b.data(), b.size(), MSG_DONTWAIT);
        if (n > 0) {
          ec = {};
          return static_cast<size_t>(n);
        }
        if (n == 0) {
          ec = asio::error::eof;
          return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return failed(ec);
        if (!ready(false, deadline_)) return waitFailed(ec);
      }
    }
    ec = {};
    return 0;
  }
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    return orThrow([&](beast::error_code& ec) { return read_some(buffers, ec); });
  }

  template <class Buffers>
  size_t write_some(const Buffers& buffers, beast::error_code& ec) {
    iovec parts[16];
    int count = 0;
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers) && count < 16; ++it) {
      asio::const_buffer b = *it;
      if (b.size() == 0) continue;
      parts[count++] = iovec{const_cast<void*>(b.data()), b.size()};
    }
    ec = {};
    if (count == 0) return 0;
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = static_cast<size_t>(count);
    while (true) {
      ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return failed(ec);
      if (!ready(true, Clock::now() + kWriteWait)) return waitFailed(ec);
    }
  }
  template <class Buffers>
  size_t write_some(const Buffers& buffers) {
    return orThrow([&](beast::error_code& ec) { return write_some(buffers, ec); });
  }

 private:
  // Reads through the loop: it reads as soon as its readiness events say so, sparing a call to the
  // system to ask for them again.
  size_t readOnLoop(asio::mutable_buffer b, beast::error_code& ec) {
    if (Clock::now() >= deadline_) {
      timeUp();
      return waitFailed(ec);
    }
    loop::Fiber* self = loop::current();
    armTimer(deadline_);
    size_t n = 0;
    beast::error_code got;
    c_.socket.async_read_some(b, [&](const beast::error_code& e, size_t read) {
      got = e;
      n = read;
      self->resume();
    });
    loop::park();
    disarmTimer();
    if (c_.timedOut) return waitFailed(ec);
    if (got == asio::error::operation_aborted) got = asio::error::eof;  // called off by stop()
    ec = got;
    return n;
  }
  void armTimer(Clock::time_point deadline) {
    c_.waitDeadline = deadline;
    c_.waiting = true;
    if (!c_.timerSet || c_.timerAt > deadline) setTimer(c_, deadline);
  }
  void disarmTimer() { c_.waiting = false; }
  static void setTimer(Connection& c, Clock::time_point at) {
    c.timerSet = true;
    c.timerAt = at;
    const unsigned mine = ++c.timerCount;
    Connection* p = &c;
    c.timer.expires_at(at);
    c.timer.async_wait([p, mine](const beast::error_code& ec) {
      if (ec || p->timerCount != mine) return;  // replaced, or the connection is gone
      p->timerSet = false;
      if (!p->waiting) return;  // the next wait sets it again
      if (Clock::now() < p->waitDeadline) return setTimer(*p, p->waitDeadline);
      p->timedOut = true;
      beast::error_code ignored;
      p->socket.cancel(ignored);
    });
  }

  // Until the socket is ready; false when the deadline passed (timedOut) or the wait was called off.
  bool ready(bool write, Clock::time_point deadline) {
    if (Clock::now() >= deadline) return timeUp();
    loop::Fiber* self = loop::current();
    if (!self) {
      pollfd p{fd_, static_cast<short>(write ? POLLOUT : POLLIN), 0};
      while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left)));
        if (n > 0) return true;
        if (n == 0) return timeUp();
        if (errno != EINTR) return false;
      }
    }
    armTimer(deadline);
    bool ok = false;
    c_.socket.async_wait(write ? tcp::socket::wait_write : tcp::socket::wait_read,
                         [&ok, self](const beast::error_code& ec) {
                           ok = !ec;
                           self->resume();
                         });
    loop::park();
    disarmTimer();
    return ok && !c_.timedOut;
  }
  bool timeUp() {
    c_.timedOut = true;
    return false;
  }
  // The throwing forms Beast's stream concepts ask for.
  template <class Op>
  static size_t orThrow(Op op) {
    beast::error_code ec;
    size_t n = op(ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  size_t waitFailed(beast::error_code& ec) {
    ec = c_.timedOut ? beast::error_code(beast::error::timeout) : beast::error_code(asio::error::eof);
    return 0;
  }
  static size_t failed(beast::error_code& ec) {
    ec.assign(errno, boost::system::system_category());
    return 0;
  }

  Connection& c_;
  int fd_;
  Clock::time_point deadline_ = Clock::now() + kReadWait;
};

// Threads for the handlers that block (sign-in hashing, files, services on their own connections),
// as many as may run at once. Requests wait in the order they came.
class Workers {
 public:
  void start(int count) {
    for (int i = 0; i < std::max(1, count); ++i)
      threads_.emplace_back([this] {
        while (true) {
          std::function<void()> job;
          {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
          }
          job();
        }
      });
  }
  void post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }
  // Runs what is queued, then ends the threads.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace serving

using serving::Connection;
using serving::ConnectionStream;

// A thread per core, each with its own event loop. A connection stays on the loop it was given and
// runs there as a fiber; requests the loop may serve itself (their database waits park the fiber)
// are answered on that thread with nothing handed between threads. Handlers that block run on
// the workers while the fiber waits. The loops carry the websockets too.
struct Server::Impl {
  // As much as a thread gets: the handlers were written for threads. Only pages used take memory.
  static constexpr size_t kFiberStack = 8 * 1024 * 1024;

  std::vector<std::unique_ptr<asio::io_context>> ios;  // declared first: outlives the sockets and acceptor
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptPause;
  std::chrono::milliseconds acceptBackoff{0};
  std::shared_ptr<ClientSlots> slots = std::make_shared<ClientSlots>(256);
  Handler handler;
  std::function<bool(const Request&)> onLoop;
  UpgradeHook upgrade;
  size_t maxHeader, maxBody;
  serving::Workers workers;
  std::vector<std::thread> threads;
  size_t nextIo = 0;

  // Each loop's connections, touched on that loop's thread only.
  std::vector<std::unordered_map<Connection*, std::shared_ptr<Connection>>> conns;
  // Connections not yet ended, so stop() can wait for them.
  std::mutex liveMutex;
  std::condition_variable allEnded;
  int live = 0;
  std::atomic<bool> stopping{false};

  Impl() { ios.push_back(std::make_unique<asio::io_context>(1)); }

  size_t loopOf(asio::io_context& io) const {
    for (size_t i = 0; i < ios.size(); ++i)
      if (ios[i].get() == &io) return i;
    return 0;
  }

  void accept() {
    asio::io_context& target = *ios[nextIo++ % ios.size()];
    acceptor->async_accept(target, [this, &target](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
      if (ec) {
        // Out of file handles or memory: the connection stays queued and another accept would fail at
        // once, so wait (longer each time) for handles to come free instead of spinning.
        acceptBackoff = std::min(std::chrono::milliseconds(1000),
                                 std::max(std::chrono::milliseconds(10), acceptBackoff * 2));
        if (acceptBackoff == std::chrono::milliseconds(10)) std::cerr << "accept: " << ec.message() << "\n";
        acceptPause->expires_after(acceptBackoff);
        acceptPause->async_wait([this](beast::error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      acceptBackoff = std::chrono::milliseconds(0);
      beast::error_code pe;
      auto peer = socket.remote_endpoint(pe);
      std::string address = pe ? std::string() : peer.address().to_string();
      auto slot = slots->take(address);
      if (!slot) {
        socket.close(pe);  // this address has all the connections it may have
      } else {
        socket.set_option(tcp::no_delay(true), ec);
        {
          std::lock_guard<std::mutex> lock(liveMutex);
          ++live;
        }
        auto c = std::make_shared<Connection>(target, std::move(socket), std::move(address), std::move(slot));
        asio::post(target, [this, c] { begin(c); });
      }
      accept();
    });
  }

  // On the connection's loop: its fiber starts.
  void begin(const std::shared_ptr<Connection>& c) {
    auto& mine = conns[loopOf(c->io)];
    mine[c.get()] = c;
    if (stopping) return end(c.get());
    beast::error_code ec;
    c->socket.native_non_blocking(true, ec);
    try {
      c->fiber = std::make_unique<loop::Fiber>(
          [this, raw = c.get()] {
            try {
              converse(*raw);
            } catch (const std::exception& e) {
              std::cerr << "connection: " << e.what() << "\n";
            }
            asio::post(raw->io, [this, raw] { end(raw); });  // runs once the fiber is off its stack
          },
          kFiberStack);
    } catch (const std::exception& e) {
      std::cerr << "connection: " << e.what() << "\n";
      return end(c.get());
    }
    c->fiber->resume();
  }

  // On the connection's loop, never on its fiber: the connection closes and goes.
  void end(Connection* c) {
    auto& mine = conns[loopOf(c->io)];
    auto it = mine.find(c);
    if (it == mine.end()) return;
    auto keep = std::move(it->second);
    mine.erase(it);
    beast::error_code ec;
    if (c->socket.is_open()) {
      c->socket.shutdown(tcp::socket::shutdown_send, ec);
      c->socket.close(ec);
    }
    keep.reset();  // the fiber's stack and the client's slot go with it
    std::lock_guard<std::mutex> lock(liveMutex);
    if (--live == 0) allEnded.notify_all();
  }

  // Runs `job` on a worker while the connection's fiber waits.
  void onWorker(Connection& c, const std::function<void()>& job) {
    loop::Fiber* self = loop::current();
    workers.post([&job, &c, self] {
      job();
      loop::wake(c.io, self);
    });
    loop::park();
  }

  Response run(const Request& req) {
    try {
      return handler(req);
    } catch (...) {
      return Response::json(500, R"({"message":"internal error"})");
    }
  }

  // One connection's requests, in turn, until it closes, fails, times out or becomes a websocket.
  void converse(Connection& c) {
    ConnectionStream io(c);
    beast::flat_buffer buffer;
    while (true) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(maxHeader));
      parser.body_limit(maxBody);
      io.deadlineIn(ConnectionStream::kReadWait);
      beast::error_code ec;
      http::read(io, buffer, parser, ec);
      if (ec == http::error::body_limit) return answerError(io, 413, R"({"message":"Payload too large"})");
      if (ec == http::error::header_limit)
        return answerError(io, 431, R"({"message":"Request header fields too large"})");
      if (ec) {
        if (ec.category() == beast::error_code(http::error::bad_method).category() && ec != http::error::end_of_stream)
          return answerError(io, 400, R"({"message":"Bad request"})");
        return;
      }
      auto msg = parser.release();
      const bool keepAlive = msg.keep_alive();
      const unsigned version = msg.version() ? msg.version() : 11;
      if (upgrade.take && beast::websocket::is_upgrade(msg) && upgrade.claims(std::string(msg.target()))) {
        // The websocket service owns the socket from here; the fiber ends with nothing left to close.
        upgrade.take(std::move(c.socket), std::move(msg), std::move(c.slot));
        return;
      }

      Request req;
      req.method = std::string(msg.method_string());
      std::string target(msg.target());
      auto q = target.find('?');
      req.path = percentDecode(target.substr(0, q), false);
      if (q != std::string::npos) req.query = target.substr(q + 1);
      for (auto& f : msg) req.headers[std::string(f.name_string())] = std::string(f.value());
      req.body = std::move(msg.body());
      req.peer = c.peer;

      Response resp;
      const bool here = onLoop && onLoop(req);
      if (here)
        resp = run(req);
      else
        onWorker(c, [&] { resp = run(req); });

      const bool head = req.method == "HEAD";
      bool sent;
      if (resp.stream && !head) {
        // A streamed answer is made as it is written, by code that may block: on a worker.
        onWorker(c, [&] { sent = writeStreamed(io, resp, version, keepAlive); });
      } else {
        auto out = makeResponse(std::move(resp), head, version, keepAlive);
        http::write(io, out, ec);
        sent = !ec;
      }
      if (!sent || !keepAlive || stopping) return;
    }
  }

  void answerError(ConnectionStream& io, int status, const std::string& body) {
    auto out = makeResponse(Response::json(status, body), false, 11, false);
    beast::error_code ec;
    http::write(io, out, ec);
  }
  static http::response<http::string_body> makeResponse(Response resp, bool head, unsigned version, bool keepAlive) {
    http::response<http::string_body> out;
    out.version(version);
    out.result(static_cast<unsigned>(resp.status));
    for (auto& [k, v] : resp.headers) out.set(k, v);
    size_t len = resp.body.size();
    out.body() = head ? std::string() : std::move(resp.body);
    out.keep_alive(keepAlive);
    out.prepare_payload();
    if (head) out.content_length(len);
    return out;
  }

  // A chunked answer written piece by piece as the handler makes it.
  static bool writeStreamed(ConnectionStream& io, Response& resp, unsigned version, bool keepAlive) {
    http::response<http::empty_body> head{static_cast<http::status>(resp.status), version};
    for (auto& [k, v] : resp.headers) head.set(k, v);
    head.chunked(true);
    head.keep_alive(keepAlive);
    http::response_serializer<http::empty_body> sr{head};
    beast::error_code ec;
    http::write_header(io, sr, ec);
    bool ok = !ec;
    auto writeChunk = [&](const std::string& data) {
      if (ok && !data.empty()) {
        asio::write(io, http::make_chunk(asio::buffer(data)), ec);
        ok = !ec;
      }
      return ok;
    };
    try {
      resp.stream(writeChunk);
    } catch (const std::exception& e) {
      std::cerr << "streamed answer failed: " << e.what() << "\n";
      ok = false;  // the head is out; cutting the connection is the only way left to say so
    }
    if (ok) {
      asio::write(io, http::make_chunk_last(), ec);
    }
    return ok && !ec;
  }
};

Server::Server(const std::string& host, int port, Handler handler, size_t maxHeaderBytes, size_t maxBodyBytes)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->maxHeader = maxHeaderBytes;
  impl_->maxBody = maxBodyBytes;
  tcp::endpoint ep(asio::ip::make_address(host), static_cast<unsigned short>(port));
  impl_->acceptor = std::make_unique<tcp::acceptor>(*impl_->ios.front());
  impl_->acceptPause = std::make_unique<asio::steady_timer>(*impl_->ios.front());
  impl_->acceptor->open(ep.protocol());
  impl_->acceptor->set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor->bind(ep);
  impl_->acceptor->listen(asio::socket_base::max_listen_connections);
}

Server::~Server() { stop(); }

int Server::port() const { return impl_->acceptor->local_endpoint().port(); }

void Server::setUpgradeHook(UpgradeHook hook) { impl_->upgrade = std::move(hook); }

void Server::setConnectionsPerClient(int limit) { impl_->slots = std::make_shared<ClientSlots>(limit); }

void Server::setLoopRoutes(std::function<bool(const Request&)> servedOnLoop) {
  impl_->onLoop = std::move(servedOnLoop);
}

void Server::start(int ioThreads, int requestsAtOnce) {
  while (impl_->ios.size() < static_cast<size_t>(std::max(1, ioThreads)))
    impl_->ios.push_back(std::make_unique<asio::io_context>(1));
  impl_->conns.resize(impl_->ios.size());
  impl_->workers.start(requestsAtOnce);
  for (auto& io : impl_->ios) impl_->guards.push_back(asio::make_work_guard(*io));
  impl_->accept();
  const int loops = static_cast<int>(impl_->ios.size());
  for (auto& io : impl_->ios)
    impl_->threads.emplace_back([ctx = io.get(), loops] {
      loop::enterLoop(*ctx, loops);
      // A handler that throws must not take the thread, and with it every connection it serves.
      while (true) {
        try {
          ctx->run();
          return;
        } catch (const std::exception& e) {
          std::cerr << "server: " << e.what() << "\n";
        } catch (...) {
          std::cerr << "server: a handler failed\n";
        }
      }
    });
}

void Server::onEveryLoop(std::function<void()> task) {
  for (auto& io : impl_->ios)
    asio::post(*io, [io = io.get(), task] {
      // The fiber goes once it is off its own stack.
      auto fiber = std::make_shared<std::unique_ptr<loop::Fiber>>();
      *fiber = std::make_unique<loop::Fiber>(
          [io, task, fiber] {
            try {
              task();
            } catch (const std::exception& e) {
              std::cerr << "server: " << e.what() << "\n";
            }
            asio::post(*io, [fiber] { fiber->reset(); });
          },
          Impl::kFiberStack);
      (*fiber)->resume();
    });
}

void Server::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  asio::post(*impl_->ios.front(), [this] {
    beast::error_code ec;
    impl_->acceptor->close(ec);
    impl_->acceptPause->cancel();
  });
  // Connections waiting for a request end now; one that is running a request ends after its answer.
  impl_->stopping = true;
  for (size_t i = 0; i < impl_->ios.size(); ++i)
    asio::post(*impl_->ios[i], [this, i] {
      for (auto& [c, keep] : impl_->conns[i]) {
        beast::error_code ec;
        if (c->socket.is_open()) c->socket.shutdown(tcp::socket::shutdown_receive, ec);
      }
    });
  {
    std::unique_lock<std::mutex> lock(impl_->liveMutex);
    impl_->allEnded.wait(lock, [&] { return impl_->live == 0; });
  }
  impl_->workers.stop();
  impl_->guards.clear();
  for (auto& io : impl_->ios) io->stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace gw
