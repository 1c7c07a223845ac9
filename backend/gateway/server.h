#pragma once
// The HTTP/1.1 front: accepts connections on loopback and spreads them over a thread per core, each
// with its own event loop. A connection reads its requests with size limits, and answers the ones
// its loop serves itself on that thread; handlers that block run on workers, so a slow one stalls
// no other connection.
#include <functional>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"
#include "backend/gateway/rest.h"
#include "backend/gateway/schema_cache.h"

namespace gw {

using Handler = std::function<Response(const Request&)>;

// Routes a request to its service by path prefix.
class Gateway {
 public:
  Gateway(Context& ctx, SchemaCache& cache);
  Response handle(const Request& request);
  // Requests whose handlers only wait through the serving loop: they are answered on it.
  static bool servedOnLoop(const Request& request);

 private:
  Context& ctx_;
  RestService rest_;
};

// A websocket upgrade for a path it claims is handed over with its socket, before any handler sees it;
// `hold` counts the connection against its client's limit for as long as it is kept.
struct UpgradeHook {
  std::function<bool(const std::string& target)> claims;
  std::function<void(boost::asio::ip::tcp::socket, boost::beast::http::request<boost::beast::http::string_body>,
                     std::shared_ptr<void> hold)>
      take;
};

class Server {
 public:
  // Binds at once (port 0 picks a free one); serving starts with start().
  Server(const std::string& host, int port, Handler handler, size_t maxHeaderBytes, size_t maxBodyBytes);
  ~Server();
  int port() const;
  // `ioThreads` event loops carry the connections and websockets; at most `requestsAtOnce` blocking
  // handlers run at a time, the others wait in turn.
  void start(int ioThreads, int requestsAtOnce);
  // Requests answered on their connection's loop, by handlers that only wait through it (see loop.h);
  // all others go to the workers. Before start().
  void setLoopRoutes(std::function<bool(const Request&)> servedOnLoop);
  void setUpgradeHook(UpgradeHook hook);  // before start()
  // Open connections (websockets included) one remote address may have; more are closed at once.
  void setConnectionsPerClient(int limit);  // before start(); 0 = no limit
  // Runs `task` once on every loop, each on a fiber of its own, so it may wait as requests do.
  // After start().
  void onEveryLoop(std::function<void()> task);
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gw
