#pragma once
// The socket under a realtime websocket. What is written to it is gathered and goes out with one
// call per turn of the connection's loop, however many messages a change run brings: a call to the
// system for each message is what a flood of changes costs most. Everything written passes through
// the same buffer (handshake, control frames and messages alike), so it leaves in the order written.
// A reader that stops reading has its socket closed once it is too far behind, instead of its backlog
// growing without end.
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace gw::rt {

class GatheredSocket {
 public:
  using socket_type = boost::asio::ip::tcp::socket;
  using executor_type = socket_type::executor_type;
  using next_layer_type = socket_type;
  using lowest_layer_type = socket_type;

  // Bytes a connection may have waiting to go out before it counts as gone: many seconds of a flood.
  static constexpr size_t kMaxBehind = 16 * 1024 * 1024;

  explicit GatheredSocket(socket_type socket) : state_(std::make_shared<State>(std::move(socket))) {}

  executor_type get_executor() { return state_->socket.get_executor(); }
  socket_type& next_layer() { return state_->socket; }
  socket_type& lowest_layer() { return state_->socket; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return state_->socket.async_read_some(buffers, std::forward<Token>(token));
  }

  // Takes all of `buffers` at once; they go out with the loop's next flush.
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [state = state_](auto handler, const Buffers& b) {
          size_t n = 0;
          for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
            boost::asio::const_buffer part = *it;
            state->append(std::string_view(static_cast<const char*>(part.data()), part.size()));
            n += part.size();
          }
          boost::system::error_code ec = state->failed ? boost::asio::error::broken_pipe : boost::system::error_code();
          boost::asio::post(state->socket.get_executor(), boost::beast::bind_handler(std::move(handler), ec, n));
        },
        token, buffers);
  }

  // A text message as a server frame (unmasked, unfragmented), behind what was written before.
  // On the connection's loop only.
  void writeText(std::string_view text) {
    char head[10];
    size_t len = 2;
    head[0] = static_cast<char>(0x81);
    const uint64_t size = text.size();
    if (size < 126) {
      head[1] = static_cast<char>(size);
    } else if (size < 65536) {
      head[1] = 126;
      head[2] = static_cast<char>(size >> 8);
      head[3] = static_cast<char>(size);
      len = 4;
    } else {
      head[1] = 127;
      for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>(size >> (56 - 8 * i));
      len = 10;
    }
    state_->append(std::string_view(head, len));
    state_->append(text);
  }

  bool failed() const { return state_->failed; }

  // Sends what can go now without waiting; the rest stays (closing ends it).
  void flushNow() { state_->send(false); }

 private:
  struct State : std::enable_shared_from_this<State> {
    explicit State(socket_type s) : socket(std::move(s)) {}

    void append(std::string_view bytes) {
      if (failed || bytes.empty()) return;
      if (pending.size() - sent + bytes.size() > kMaxBehind) return fail();
      pending.append(bytes);
      if (!flushQueued && !waiting) {
        flushQueued = true;
        boost::asio::post(socket.get_executor(), [self = shared_from_this()] {
          self->flushQueued = false;
          self->send(true);
        });
      }
    }

    // One call for all that is pending; when the socket is full, waits for it on the loop if `wait`.
    void send(bool wait) {
      while (!failed && !waiting && sent < pending.size()) {
        ssize_t n = ::send(socket.native_handle(), pending.data() + sent, pending.size() - sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
          sent += static_cast<size_t>(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          if (!wait) return;
          waiting = true;
          socket.async_wait(socket_type::wait_write, [self = shared_from_this()](const boost::system::error_code& ec) {
            self->waiting = false;
            if (ec) return self->fail();
            self->send(true);
          });
          return;
        }
        return fail();
      }
      if (sent == pending.size()) {
        pending.clear();
        sent = 0;
        // A flood's buffer is not kept for a quiet connection.
        if (pending.capacity() > 256 * 1024) pending.shrink_to_fit();
      } else if (sent > pending.size() / 2) {
        pending.erase(0, sent);
        sent = 0;
      }
    }

    // The connection is gone or too far behind: its read ends too, and the service lets it go.
    void fail() {
      failed = true;
      pending.clear();
      pending.shrink_to_fit();
      sent = 0;
      boost::system::error_code ignored;
      socket.shutdown(socket_type::shutdown_both, ignored);
    }

    socket_type socket;
    std::string pending;
    size_t sent = 0;  // of pending, already out
    bool flushQueued = false;
    bool waiting = false;  // for the socket to take more
    bool failed = false;
  };

  std::shared_ptr<State> state_;
};

// The websocket's closing: what is pending (the close frame among it) goes if it can, then the
// socket's own closing.
template <class Handler>
void async_teardown(boost::beast::role_type role, GatheredSocket& s, Handler&& handler) {
  s.flushNow();
  boost::beast::websocket::async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

inline void teardown(boost::beast::role_type role, GatheredSocket& s, boost::system::error_code& ec) {
  s.flushNow();
  boost::beast::websocket::teardown(role, s.next_layer(), ec);
}

}  // namespace gw::rt
