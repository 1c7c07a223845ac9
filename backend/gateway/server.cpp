#include "backend/gateway/server.h"

#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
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

// Named, not anonymous: the server's Impl holds these.
namespace serving {

// One event loop per thread, each with the connections dealt to it; a request runs on the thread
// that read it, so it costs no hand-off between threads and no wake-up of another. A request that
// takes long would leave the other connections of its loop waiting, so a watcher lends a spare
// thread to a loop whose threads have all been inside requests for a few milliseconds. One more
// loop never runs a request: it accepts, and keeps the websockets, whose messages must never wait.
class Loops {
 public:
  struct Loop {
    asio::io_context io;          // may be run by a spare thread beside its own
    // Makes the loop's event machinery now: made on its first connection it could fail for want of
    // file handles, inside the acceptor's handler.
    asio::steady_timer ready{io};
    std::atomic<int> threads{0};  // running it now
    std::atomic<int> inRequest{0};
    std::atomic<unsigned> entered{0};  // requests begun, so a tick can tell the same ones are still running
    unsigned enteredAtTick = 0;        // the watcher's own
    std::atomic<bool> rescueAsked{false};
  };

  Loops(int loops, int spares) : spares_(std::max(1, spares)) {
    for (int i = 0; i < std::max(1, loops); ++i) loops_.push_back(std::make_unique<Loop>());
  }
  Loop& next() { return *loops_[next_++ % loops_.size()]; }
  Loop& quiet() { return quiet_; }

  void start() {
    guards_.push_back(asio::make_work_guard(quiet_.io));
    threads_.emplace_back([this] { runLoop(quiet_); });
    for (auto& loop : loops_) {
      guards_.push_back(asio::make_work_guard(loop->io));
      ++loop->threads;
      threads_.emplace_back([this, l = loop.get()] { runLoop(*l); });
    }
    for (int i = 0; i < spares_; ++i) threads_.emplace_back([this] { spare(); });
    threads_.emplace_back([this] { watch(); });
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    watcherWake_.notify_all();
    spareWake_.notify_all();
    guards_.clear();
    quiet_.io.stop();
    for (auto& loop : loops_) loop->io.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  // Around a request run on a thread of `loop`.
  void enter(Loop& loop) {
    ++loop.entered;
    ++loop.inRequest;
    if (++running_ == 1 && watcherAsleep_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      watcherAsleep_ = false;
      watcherWake_.notify_one();
    }
  }
  void leave(Loop& loop) {
    --running_;
    --loop.inRequest;
  }

 private:
  static void runLoop(Loop& loop) {
    // A handler that throws must not take the thread, and with it the connections it serves.
    while (true) {
      try {
        loop.io.run();
        return;
      } catch (const std::exception& e) {
        std::cerr << "server: " << e.what() << "\n";
      } catch (...) {
        std::cerr << "server: a handler failed\n";
      }
    }
  }

  // Ticks while any request runs; asleep otherwise, so an idle server wakes no thread.
  void watch() {
    using namespace std::chrono_literals;
    int quiet = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (running_.load() == 0 && ++quiet > 50) {
        watcherAsleep_ = true;
        if (running_.load() == 0) watcherWake_.wait(lock, [&] { return stopping_ || !watcherAsleep_; });
        watcherAsleep_ = false;
        quiet = 0;
        continue;
      }
      if (running_.load() > 0) quiet = 0;
      watcherWake_.wait_for(lock, 2ms, [&] { return stopping_; });
      // Stalled: every thread of the loop was inside a request the whole tick long.
      for (auto& loop : loops_) {
        const unsigned entered = loop->entered.load();
        const bool stalled = loop->inRequest.load() >= loop->threads.load() && entered == loop->enteredAtTick;
        loop->enteredAtTick = entered;
        if (stalled && !loop->rescueAsked.exchange(true)) {
          asks_.push_back(loop.get());
          spareWake_.notify_one();
        }
      }
    }
  }

  // Runs a stalled loop until one of its other threads is free again.
  void spare() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      spareWake_.wait(lock, [&] { return stopping_ || !asks_.empty(); });
      if (stopping_) return;
      Loop& loop = *asks_.front();
      asks_.pop_front();
      lock.unlock();
      ++loop.threads;
      loop.rescueAsked = false;
      while (!loop.io.stopped() && loop.inRequest.load() >= loop.threads.load() - 1) {
        try {
          loop.io.run_one_for(std::chrono::milliseconds(20));
        } catch (...) {
          std::cerr << "server: a handler failed\n";
        }
      }
      --loop.threads;
      lock.lock();
    }
  }

  Loop quiet_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  size_t next_ = 0;
  const int spares_;
  std::vector<std::thread> threads_;
  std::atomic<int> running_{0};
  std::atomic<bool> watcherAsleep_{false};
  std::mutex mutex_;
  std::condition_variable watcherWake_, spareWake_;
  std::deque<Loop*> asks_;
  bool stopping_ = false;
};

// How many requests run at once, so they never wait on more database connections than there are;
// one that finds every place taken waits its turn and is started when one comes free.
class RequestSlots {
 public:
  using Job = std::function<void()>;  // starts the request on its own connection's strand
  explicit RequestSlots(int limit) : limit_(std::max(1, limit)) {}

  // True when the caller took a place and runs its request now, then calls give().
  bool take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_ >= limit_) return false;
    ++busy_;
    return true;
  }

  // After a failed take(): `later` runs once a place is free (at once if one came free meanwhile).
  void queue(Job later) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (busy_ >= limit_) {
        waiting_.push_back(std::move(later));
        return;
      }
      ++busy_;
    }
    later();
  }

  void give() {
    Job next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.empty()) {
        --busy_;
        if (busy_ == 0) idle_.notify_all();
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    next();  // the place passes to the waiting request
  }

  void waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return busy_ == 0 && waiting_.empty(); });
  }

 private:
  const int limit_;
  int busy_ = 0;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::deque<Job> waiting_;
};

// Every connection's handlers run on its strand, whichever thread of the loop picks them up.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::string peer, std::shared_ptr<void> slot, Loops& loops, Loops::Loop& loop,
          RequestSlots& requests, const Handler& handler, size_t maxHeader, size_t maxBody, const UpgradeHook& upgrade)
      : stream_(std::move(socket)), peer_(std::move(peer)), slot_(std::move(slot)), loops_(loops), loop_(loop),
        requests_(requests), handler_(handler), maxHeader_(maxHeader), maxBody_(maxBody), upgrade_(upgrade) {}

  asio::any_io_executor executor() { return stream_.get_executor(); }

  void run() {
    // Non-blocking for good: the answer is written straight away when the socket takes it, and
    // switching the mode for every answer costs two system calls.
    beast::error_code ec;
    stream_.socket().non_blocking(true, ec);
    read();
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(maxHeader_));
    parser_->body_limit(maxBody_);
    stream_.expires_after(std::chrono::seconds(120));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
        ec == asio::error::eof) {
      close();
      return;
    }
    if (ec == http::error::body_limit) {
      respondError(413, R"({"message":"Payload too large"})");
      return;
    }
    if (ec == http::error::header_limit) {
      respondError(431, R"({"message":"Request header fields too large"})");
      return;
    }
    if (ec) {
      if (ec.category() == beast::error_code(http::error::bad_method).category())
        respondError(400, R"({"message":"Bad request"})");
      else
        close();
      return;
    }
    auto msg = parser_->release();
    keepAlive_ = msg.keep_alive();
    version_ = msg.version();
    if (upgrade_.take && beast::websocket::is_upgrade(msg) && upgrade_.claims(std::string(msg.target()))) {
      // Over to the loop that runs no requests, so no message waits behind one.
      beast::error_code moved;
      const auto protocol = stream_.socket().local_endpoint(moved).protocol();
      const auto handle = moved ? -1 : stream_.release_socket().release(moved);
      if (moved || handle < 0) {
        close();
        return;
      }
      tcp::socket socket(asio::make_strand(loops_.quiet().io));
      if (socket.assign(protocol, handle, moved)) {
        ::close(handle);
        return;
      }
      socket.non_blocking(false, moved);  // the new owner may answer with a plain blocking write
      upgrade_.take(std::move(socket), std::move(msg), std::move(slot_));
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
    req.peer = peer_;
    if (requests_.take()) {
      serveOnce(req);
      return;
    }
    requests_.queue([self = shared_from_this(), req = std::move(req)]() mutable {
      asio::post(self->stream_.get_executor(), [self, req = std::move(req)] { self->serveOnce(req); });
    });
  }

  // Runs a request that holds a place, then gives the place on. A request that fails costs only its
  // own connection, never the thread that ran it.
  void serveOnce(const Request& req) {
    loops_.enter(loop_);
    try {
      serve(req);
    } catch (...) {
      std::cerr << req.method << " " << req.path << ": the answer could not be written\n";
      close();
    }
    loops_.leave(loop_);
    requests_.give();
  }

  void serve(const Request& req) {
    Response resp;
    try {
      resp = handler_(req);
    } catch (...) {
      resp = Response::json(500, R"({"message":"internal error"})");
    }
    bool head = req.method == "HEAD";
    if (resp.stream && !head) {
      bool sent = writeStreamed(resp);
      sent && keepAlive_ ? read() : close();
      return;
    }
    writeAnswer(std::move(resp), head);
  }

  // The answer is written at once while the socket takes it without waiting, and the next read
  // starts right away; a client slow to take the answer gets an asynchronous write under the usual
  // write timeout, so no request place is held waiting on a peer.
  void writeAnswer(Response resp, bool head) {
    auto out = makeResponse(std::move(resp), head);
    auto sr = std::make_shared<http::response_serializer<http::string_body>>(*out);
    auto& sock = stream_.socket();
    beast::error_code ec;
    http::write(sock, *sr, ec);
    auto self = shared_from_this();
    if (!ec && sr->is_done()) {
      keepAlive_ ? read() : close();
      return;
    }
    if (ec && ec != asio::error::would_block) {
      close();
      return;
    }
    stream_.expires_after(std::chrono::seconds(60));
    http::async_write(stream_, *sr, [self, out, sr](beast::error_code ec, std::size_t) { self->afterWrite(ec); });
  }

  // A chunked answer written piece by piece while its request holds its place; nothing else uses the
  // socket meanwhile.
  bool writeStreamed(Response& resp) {
    struct Blocking {  // the pieces are written with waits, then the socket goes back to not waiting
      tcp::socket& sock;
      explicit Blocking(tcp::socket& s) : sock(s) {
        beast::error_code ec;
        sock.non_blocking(false, ec);
      }
      ~Blocking() {
        beast::error_code ec;
        sock.non_blocking(true, ec);
      }
    } blocking(stream_.socket());
    http::response<http::empty_body> head{static_cast<http::status>(resp.status), version_ ? version_ : 11};
    for (auto& [k, v] : resp.headers) head.set(k, v);
    head.chunked(true);
    head.keep_alive(keepAlive_);
    http::response_serializer<http::empty_body> sr{head};
    auto& sock = stream_.socket();
    beast::error_code ec;
    http::write_header(sock, sr, ec);
    bool ok = !ec;
    auto writeChunk = [&](const std::string& data) {
      if (ok && !data.empty()) {
        asio::write(sock, http::make_chunk(asio::buffer(data)), ec);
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
    if (ok) asio::write(sock, http::make_chunk_last(), ec);
    return ok && !ec;
  }

  void respondError(int status, const std::string& body) {
    keepAlive_ = false;
    write(Response::json(status, body), false);
  }

  std::shared_ptr<http::response<http::string_body>> makeResponse(Response resp, bool head) {
    auto out = std::make_shared<http::response<http::string_body>>();
    out->version(version_ ? version_ : 11);
    out->result(static_cast<unsigned>(resp.status));
    for (auto& [k, v] : resp.headers) out->set(k, v);
    size_t len = resp.body.size();
    out->body() = head ? std::string() : std::move(resp.body);
    out->keep_alive(keepAlive_);
    out->prepare_payload();
    if (head) out->content_length(len);
    return out;
  }

  void write(Response resp, bool head) {
    auto out = makeResponse(std::move(resp), head);
    stream_.expires_after(std::chrono::seconds(60));
    http::async_write(stream_, *out,
                      [self = shared_from_this(), out](beast::error_code ec, std::size_t) { self->afterWrite(ec); });
  }

  void afterWrite(beast::error_code ec) {
    if (ec || !keepAlive_) {
      close();
      return;
    }
    read();
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  std::string peer_;
  std::shared_ptr<void> slot_;
  Loops& loops_;
  Loops::Loop& loop_;
  RequestSlots& requests_;
  const Handler& handler_;
  size_t maxHeader_, maxBody_;
  const UpgradeHook& upgrade_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

}  // namespace serving

using serving::Loops;
using serving::RequestSlots;
using serving::Session;

// The acceptor lives on the quiet loop and deals each connection to the next loop in turn, on a
// strand of its own there (a spare thread may run that loop too).
struct Server::Impl {
  std::unique_ptr<Loops> loops;  // declared first: outlives the sockets and acceptor
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptPause;
  std::chrono::milliseconds acceptBackoff{0};
  std::shared_ptr<ClientSlots> slots = std::make_shared<ClientSlots>(256);
  Handler handler;
  UpgradeHook upgrade;
  size_t maxHeader, maxBody;
  std::unique_ptr<RequestSlots> requests;
  bool started = false;

  void accept() {
    Loops::Loop& loop = loops->next();
    acceptor->async_accept(asio::make_strand(loop.io), [this, &loop](beast::error_code ec, tcp::socket socket) {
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
      auto peerEndpoint = socket.remote_endpoint(pe);
      std::string peer = pe ? std::string() : peerEndpoint.address().to_string();
      auto slot = slots->take(peer);
      if (!slot) {
        socket.close(pe);  // this address has all the connections it may have
      } else {
        socket.set_option(tcp::no_delay(true), ec);
        auto session = std::make_shared<Session>(std::move(socket), std::move(peer), std::move(slot), *loops, loop,
                                                 *requests, handler, maxHeader, maxBody, upgrade);
        asio::post(session->executor(), [session] { session->run(); });
      }
      accept();
    });
  }
};

Server::Server(const std::string& host, int port, Handler handler, size_t maxHeaderBytes, size_t maxBodyBytes)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->maxHeader = maxHeaderBytes;
  impl_->maxBody = maxBodyBytes;
  impl_->loops = std::make_unique<Loops>(1, 1);  // dealt again by start()
  tcp::endpoint ep(asio::ip::make_address(host), static_cast<unsigned short>(port));
  impl_->acceptor = std::make_unique<tcp::acceptor>(impl_->loops->quiet().io);
  impl_->acceptor->open(ep.protocol());
  impl_->acceptor->set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor->bind(ep);
  impl_->acceptor->listen(asio::socket_base::max_listen_connections);
}

Server::~Server() { stop(); }

int Server::port() const { return impl_->acceptor->local_endpoint().port(); }

void Server::setUpgradeHook(UpgradeHook hook) { impl_->upgrade = std::move(hook); }

void Server::setConnectionsPerClient(int limit) { impl_->slots = std::make_shared<ClientSlots>(limit); }

void Server::start(int spareThreads, int requestThreads) {
  const int running = std::max(1, requestThreads);
  impl_->requests = std::make_unique<RequestSlots>(running);
  // A loop per request place; the bound socket moves over to the first of them.
  auto protocol = impl_->acceptor->local_endpoint().protocol();
  auto bound = impl_->acceptor->release();
  impl_->acceptor.reset();
  impl_->loops = std::make_unique<Loops>(running, spareThreads);
  auto strand = asio::make_strand(impl_->loops->quiet().io);  // the acceptor and its pause timer never run at once
  impl_->acceptor = std::make_unique<tcp::acceptor>(strand, protocol, bound);
  impl_->acceptPause = std::make_unique<asio::steady_timer>(strand);
  asio::post(strand, [impl = impl_.get()] { impl->accept(); });
  impl_->loops->start();
  impl_->started = true;
}

void Server::stop() {
  if (!impl_ || !impl_->started) return;
  impl_->started = false;
  asio::post(impl_->acceptor->get_executor(), [impl = impl_.get()] {
    beast::error_code ec;
    impl->acceptor->close(ec);
    impl->acceptPause->cancel();
  });
  impl_->requests->waitIdle();  // requests already read are answered
  impl_->loops->stop();
}

}  // namespace gw
