#pragma once
// The realtime websocket (/realtime/v1/websocket): channels over the Phoenix protocol with row
// changes, presence and broadcast. Row changes come from the "pobi_realtime" notifications that the
// tables' triggers send; each row is read again as every subscriber before it goes out.
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "backend/gateway/context.h"
#include "backend/gateway/schema_cache.h"

namespace gw {

class RealtimeService {
 public:
  RealtimeService(Context& ctx, SchemaCache& cache);
  ~RealtimeService();
  RealtimeService(const RealtimeService&) = delete;
  RealtimeService& operator=(const RealtimeService&) = delete;

  // Starts listening for row changes.
  void start();
  // Stops the listener and the workers and lets go of every connection; call it before the server
  // that owns the sockets goes away.
  void stop();

  // Whether a request path belongs here.
  static bool handles(const std::string& target);
  // Takes over an upgrade request: checks the key, then runs the websocket on the socket. `hold` is
  // kept as long as the connection lives (the server counts connections per client with it).
  void accept(boost::asio::ip::tcp::socket socket, boost::beast::http::request<boost::beast::http::string_body> request,
              std::shared_ptr<void> hold = {});

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace gw
