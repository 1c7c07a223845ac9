#include "backend/gateway/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>
#include <mutex>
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

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<void> slot, asio::thread_pool& workers, const Handler& handler,
          size_t maxHeader, size_t maxBody, const UpgradeHook& upgrade)
      : stream_(std::move(socket)), slot_(std::move(slot)), workers_(workers), handler_(handler), maxHeader_(maxHeader),
        maxBody_(maxBody), upgrade_(upgrade) {}

  void run() {
    // Non-blocking for good: a worker writes the answer straight away when the socket takes it, and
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
      beast::error_code nb;
      stream_.socket().non_blocking(false, nb);  // the new owner may answer with a plain blocking write
      upgrade_.take(stream_.release_socket(), std::move(msg), std::move(slot_));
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
    beast::error_code pe;
    auto ep = stream_.socket().remote_endpoint(pe);
    if (!pe) req.peer = ep.address().to_string();
    asio::post(workers_, [self = shared_from_this(), req = std::move(req)]() mutable {
      // The worker pool ends the process on an escaped exception; a request that fails costs only
      // its own connection.
      try {
        self->serve(req);
      } catch (...) {
        std::cerr << req.method << " " << req.path << ": the answer could not be written\n";
        asio::post(self->stream_.get_executor(), [self] { self->close(); });
      }
    });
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
      asio::post(stream_.get_executor(),
                 [self = shared_from_this(), sent] { sent && self->keepAlive_ ? self->read() : self->close(); });
      return;
    }
    writeFromWorker(std::move(resp), head);
  }

  // The worker writes the answer itself while the socket takes it without waiting, and starts the
  // next read itself (nothing else touches the connection meanwhile), so no other thread is woken
  // for it; a client slow to take the answer is left to the I/O thread, under the usual write
  // timeout, so no worker ever waits on a peer.
  void writeFromWorker(Response resp, bool head) {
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
      asio::post(stream_.get_executor(), [self] { self->close(); });
      return;
    }
    asio::post(stream_.get_executor(), [self, out, sr] {
      self->stream_.expires_after(std::chrono::seconds(60));
      http::async_write(self->stream_, *sr, [self, out, sr](beast::error_code ec, std::size_t) {
        self->afterWrite(ec);
      });
    });
  }

  // A chunked answer written piece by piece from the worker; nothing else uses the socket meanwhile.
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
  std::shared_ptr<void> slot_;
  asio::thread_pool& workers_;
  const Handler& handler_;
  size_t maxHeader_, maxBody_;
  const UpgradeHook& upgrade_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

}  // namespace

// Each I/O thread runs its own io_context and owns the connections dealt to it, so a read that
// completes never wakes another I/O thread; the acceptor lives on the first one.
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
  std::unique_ptr<asio::thread_pool> workers;
  std::vector<std::thread> threads;
  size_t nextIo = 0;

  Impl() { ios.push_back(std::make_unique<asio::io_context>(1)); }

  void accept() {
    auto& io = *ios[nextIo++ % ios.size()];
    acceptor->async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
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
      auto slot = slots->take(pe ? std::string() : peer.address().to_string());
      if (!slot) {
        socket.close(pe);  // this address has all the connections it may have
      } else {
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<Session>(std::move(socket), std::move(slot), *workers, handler, maxHeader, maxBody, upgrade)
            ->run();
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

void Server::start(int ioThreads, int workerThreads) {
  impl_->workers = std::make_unique<asio::thread_pool>(std::max(1, workerThreads));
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
  if (impl_->workers) impl_->workers->join();
  impl_->guards.clear();
  for (auto& io : impl_->ios) io->stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
}

}  // namespace gw
