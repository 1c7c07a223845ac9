#include "backend/gateway/server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "backend/gateway/auth/auth.h"
#include "backend/gateway/reports/reports.h"
#include "backend/gateway/functions/functions.h"
#include "backend/gateway/storage/storage.h"

namespace gw {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Gateway::Gateway(Context& ctx, SchemaCache& cache) : ctx_(ctx), rest_(ctx, cache) {}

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

// Pieces of the connection threads, named outside an anonymous namespace because Server::Impl holds them.
namespace serving {

// Places for requests running at once (as many as the database has connections). Requests that
// find none wait in the order they came and a freed place goes straight to the first of them, so
// none is overtaken again and again under load. Taking a free place and giving one back with
// nobody waiting cost no system call.
class RequestSlots {
 public:
  explicit RequestSlots(int places) : free_(std::max(1, places)) {}
  void take() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (free_ > 0 && queue_.empty()) {
      --free_;
      return;
    }
    Waiter me;
    queue_.push_back(&me);
    me.turn.wait(lock, [&] { return me.granted; });
  }
  void give() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.empty()) {
      ++free_;
      return;
    }
    Waiter* next = queue_.front();
    queue_.pop_front();
    next->granted = true;
    next->turn.notify_one();  // under the lock: the waiter may leave, and its condition go, once it is out
  }

 private:
  struct Waiter {
    std::condition_variable turn;
    bool granted = false;
  };
  std::mutex mutex_;
  std::deque<Waiter*> queue_;
  int free_;
};

// A connection's socket, read and written by the one thread that serves it. It blocks, so a read
// costs one system call; each wait is cut off by the socket's own time-outs and a request's whole
// read by its deadline, checked between waits. Beast reads and writes through it as through any
// blocking stream.
class TimedSocket {
 public:
  static constexpr std::chrono::seconds kReadWait{120}, kWriteWait{60};

  explicit TimedSocket(int fd) : fd_(fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval rd{kReadWait.count(), 0}, wr{kWriteWait.count(), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rd, sizeof rd);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wr, sizeof wr);
  }
  void deadlineIn(std::chrono::seconds d) { deadline_ = std::chrono::steady_clock::now() + d; }

  template <class Buffers>
  size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      while (true) {
        if (std::chrono::steady_clock::now() > deadline_) return timedOut(ec);
        ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
        if (n > 0) {
          ec = {};
          return static_cast<size_t>(n);
        }
        if (n == 0) {
          ec = asio::error::eof;
          return 0;
        }
        if (errno == EINTR) continue;
        return failed(ec);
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
      ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      return failed(ec);
    }
  }
  template <class Buffers>
  size_t write_some(const Buffers& buffers) {
    return orThrow([&](beast::error_code& ec) { return write_some(buffers, ec); });
  }

 private:
  // The throwing forms Beast's stream concepts ask for.
  template <class Op>
  static size_t orThrow(Op op) {
    beast::error_code ec;
    size_t n = op(ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  static size_t timedOut(beast::error_code& ec) {
    ec = beast::error::timeout;
    return 0;
  }
  static size_t failed(beast::error_code& ec) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return timedOut(ec);  // the socket's time-out passed
    ec.assign(errno, boost::system::system_category());
    return 0;
  }

  int fd_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kReadWait;
};

}  // namespace serving

using serving::RequestSlots;
using serving::TimedSocket;

// Every HTTP connection has a thread of its own that reads its requests, runs the handler and
// writes the answers: a request wakes only the thread that serves it and nothing is handed between
// threads, and a slow request holds up no other connection. The event loops accept connections and
// carry the websockets.
struct Server::Impl {
  std::vector<std::unique_ptr<asio::io_context>> ios;  // declared first: outlives the sockets and acceptor
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptPause;
  std::chrono::milliseconds acceptBackoff{0};
  std::shared_ptr<ClientSlots> slots = std::make_shared<ClientSlots>(256);
  Handler handler;
  UpgradeHook upgrade;
  size_t maxHeader, maxBody;
  std::unique_ptr<RequestSlots> requests;
  std::vector<std::thread> threads;
  size_t nextIo = 0;

  // Connection threads: their sockets (so stop() can end their waits) and how many still run.
  std::mutex connMutex;
  std::condition_variable connsEnded;
  std::set<int> connSockets;
  int connThreads = 0;
  bool stopping = false;

  Impl() { ios.push_back(std::make_unique<asio::io_context>(1)); }

  void accept() {
    acceptor->async_accept(*ios.front(), [this](beast::error_code ec, tcp::socket socket) {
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
        const bool v6 = !pe && peer.address().is_v6();
        serve(socket.release(pe), v6, std::move(address), std::move(slot));
      }
      accept();
    });
  }

  // Starts the thread of an accepted connection; the thread owns the socket from here on.
  void serve(int fd, bool v6, std::string peer, std::shared_ptr<void> slot) {
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(connMutex);
      if (stopping) {
        ::close(fd);
        return;
      }
      connSockets.insert(fd);
      ++connThreads;
    }
    try {
      std::thread([this, fd, v6, peer = std::move(peer), slot = std::move(slot)]() mutable {
        try {
          converse(fd, v6, peer, std::move(slot));
        } catch (const std::exception& e) {
          std::cerr << "connection: " << e.what() << "\n";
          closeSocket(fd);
        } catch (...) {
          closeSocket(fd);
        }
        std::lock_guard<std::mutex> lock(connMutex);
        if (--connThreads == 0) connsEnded.notify_all();  // the last touch of the server
      }).detach();
    } catch (const std::system_error& e) {  // no thread to be had: the connection is refused
      std::cerr << "connection thread: " << e.what() << "\n";
      closeSocket(fd);
      std::lock_guard<std::mutex> lock(connMutex);
      if (--connThreads == 0) connsEnded.notify_all();
    }
  }

  // Forgets the socket before closing it, so stop() never shuts down a handle number reused since.
  void forget(int fd) {
    std::lock_guard<std::mutex> lock(connMutex);
    connSockets.erase(fd);
  }
  void closeSocket(int fd) {
    forget(fd);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  // One connection's requests, in turn, until it closes, fails, times out or becomes a websocket.
  void converse(int fd, bool v6, const std::string& peer, std::shared_ptr<void> slot) {
    TimedSocket io(fd);
    beast::flat_buffer buffer;
    while (true) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(maxHeader));
      parser.body_limit(maxBody);
      io.deadlineIn(TimedSocket::kReadWait);
      beast::error_code ec;
      http::read(io, buffer, parser, ec);
      if (ec == http::error::body_limit) return answerError(io, fd, 413, R"({"message":"Payload too large"})");
      if (ec == http::error::header_limit)
        return answerError(io, fd, 431, R"({"message":"Request header fields too large"})");
      if (ec) {
        if (ec.category() == beast::error_code(http::error::bad_method).category() && ec != http::error::end_of_stream)
          return answerError(io, fd, 400, R"({"message":"Bad request"})");
        return closeSocket(fd);
      }
      auto msg = parser.release();
      const bool keepAlive = msg.keep_alive();
      const unsigned version = msg.version() ? msg.version() : 11;
      if (upgrade.take && beast::websocket::is_upgrade(msg) && upgrade.claims(std::string(msg.target())))
        return handOver(fd, v6, std::move(msg), std::move(slot));

      Request req;
      req.method = std::string(msg.method_string());
      std::string target(msg.target());
      auto q = target.find('?');
      req.path = percentDecode(target.substr(0, q), false);
      if (q != std::string::npos) req.query = target.substr(q + 1);
      for (auto& f : msg) req.headers[std::string(f.name_string())] = std::string(f.value());
      req.body = std::move(msg.body());
      req.peer = peer;

      Response resp;
      requests->take();
      try {
        resp = handler(req);
      } catch (...) {
        resp = Response::json(500, R"({"message":"internal error"})");
      }
      requests->give();

      const bool head = req.method == "HEAD";
      bool sent;
      if (resp.stream && !head) {
        sent = writeStreamed(io, resp, version, keepAlive);
      } else {
        auto out = makeResponse(std::move(resp), head, version, keepAlive);
        http::write(io, out, ec);
        sent = !ec;
      }
      if (!sent || !keepAlive) return closeSocket(fd);
    }
  }

  void answerError(TimedSocket& io, int fd, int status, const std::string& body) {
    auto out = makeResponse(Response::json(status, body), false, 11, false);
    beast::error_code ec;
    http::write(io, out, ec);
    closeSocket(fd);
  }

  // The socket goes to the websocket service on one of the event loops, still blocking: the new
  // owner may answer with a plain write. Its time-outs go; the service keeps its own.
  void handOver(int fd, bool v6, http::request<http::string_body> msg, std::shared_ptr<void> slot) {
    forget(fd);
    timeval none{0, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    asio::io_context* io;
    {
      std::lock_guard<std::mutex> lock(connMutex);
      io = ios[nextIo++ % ios.size()].get();
    }
    tcp::socket socket(*io);
    beast::error_code ec;
    socket.assign(v6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
      ::close(fd);
      return;
    }
    auto moved = std::make_shared<std::pair<tcp::socket, http::request<http::string_body>>>(std::move(socket),
                                                                                            std::move(msg));
    asio::post(*io, [this, moved, slot = std::move(slot)]() mutable {
      upgrade.take(std::move(moved->first), std::move(moved->second), std::move(slot));
    });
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
  static bool writeStreamed(TimedSocket& io, Response& resp, unsigned version, bool keepAlive) {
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

void Server::start(int ioThreads, int requestsAtOnce) {
  impl_->requests = std::make_unique<RequestSlots>(requestsAtOnce);
  while (impl_->ios.size() < static_cast<size_t>(std::max(1, ioThreads)))
    impl_->ios.push_back(std::make_unique<asio::io_context>(1));
  for (auto& io : impl_->ios) impl_->guards.push_back(asio::make_work_guard(*io));
  impl_->accept();
  for (auto& io : impl_->ios)
    impl_->threads.emplace_back([ctx = io.get()] {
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

void Server::stop() {
  if (!impl_ || impl_->threads.empty()) return;
  asio::post(*impl_->ios.front(), [this] {
    beast::error_code ec;
    impl_->acceptor->close(ec);
    impl_->acceptPause->cancel();
  });
  {
    // Connections waiting for a request end now; one that is running a request ends after it.
    std::unique_lock<std::mutex> lock(impl_->connMutex);
    impl_->stopping = true;
    for (int fd : impl_->connSockets) ::shutdown(fd, SHUT_RD);
    impl_->connsEnded.wait(lock, [&] { return impl_->connThreads == 0; });
  }
  impl_->guards.clear();
  for (auto& io : impl_->ios) io->stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace gw
