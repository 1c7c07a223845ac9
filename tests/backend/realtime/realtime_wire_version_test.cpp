// The two frame shapes of the websocket: objects by default and under vsn 1.0.0, arrays
// [join_ref, ref, topic, event, payload] under vsn 2.0.0.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using rttest::json;

// A bare socket that speaks whatever version it asked for; "" asks for none.
class FrameClient {
 public:
  // Connects and upgrades inside the constructor, blocking, so a test holds an open socket or an
  // exception. A refused upgrade makes handshake throw, which is why the refused version further
  // down is asked for over plain HTTP instead.
  FrameClient(int port, const std::string& vsn) {
    beast::get_lowest_layer(ws_).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    std::string target = "/realtime/v1/websocket?apikey=" + pobitest::backendEnv().anonKey;
    if (!vsn.empty()) target += "&vsn=" + vsn;
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
    ws_.text(true);
  }

  void send(const json& frame) { ws_.write(asio::buffer(frame.dump())); }

  // The first frame that matches; throws once the bound has passed.
  json until(const std::function<bool(const json&)>& match, int boundMs = 5000) {
    // One deadline covers the whole wait: a stream of frames that do not match cannot extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
      bool done = false;
      beast::error_code error;
      ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
        error = ec;
        done = true;
      });
      // The context counts as stopped once a run has finished its work, and would return at once
      // without this restart before the next read.
      io_.restart();
      io_.run_until(deadline);
      // The read is still pending and its handler writes to the locals error and done. Cancelling
      // and then running the context to its end lets the handler finish before the throw takes
      // those locals away.
      if (!done) {
        beast::get_lowest_layer(ws_).cancel();
        io_.restart();
        io_.run();
        throw std::runtime_error("no matching frame in time");
      }
      if (error) throw std::runtime_error("websocket closed: " + error.message());
      json frame = json::parse(beast::buffers_to_string(buffer_.data()));
      // A frame that does not match is dropped for good here, so successive calls to until must
      // ask for frames in the order in which they arrive.
      buffer_.consume(buffer_.size());
      if (match(frame)) return frame;
    }
  }

 private:
  // Must stay declared before ws_, which is built from it and has to be destroyed first.
  asio::io_context io_;
  beast::websocket::stream<beast::tcp_stream> ws_{io_};
  beast::flat_buffer buffer_;
};

TEST(RealtimeWireVersion, VersionTwoSpeaksArraysBothWays) {
  FrameClient ws(rttest::sharedGateway().port(), "2.0.0");
  const std::string topic = rttest::topicOf("v2-" + pobitest::uniqueSuffix());
  // Every frame the server sends on this socket must be an array of five.
  auto arrayWith = [](int slot, const json& value) {
    // The expectation runs on skipped frames too, so an object-shaped frame fails the test even
    // when a later one matches. The same check is repeated in the return so that f[slot] is not
    // reached on a frame of another shape. Slots count from 0: 1 is the ref, 3 the event.
    return [slot, value](const json& f) {
      EXPECT_TRUE(f.is_array() && f.size() == 5) << f.dump();
      return f.is_array() && f.size() == 5 && f[slot] == value;
    };
  };

  // The presence key "me" chosen here is the name under which the tracked entry appears in the
  // diff's joins below.
  ws.send(json::array({"1", "1", topic, "phx_join", {{"config", {{"presence", {{"key", "me"}}}}}}}));
  json joined = ws.until(arrayWith(1, "1"));
  EXPECT_EQ(joined[0], "1");
  EXPECT_EQ(joined[2], topic);
  EXPECT_EQ(joined[3], "phx_reply");
  EXPECT_EQ(joined[4]["status"], "ok") << joined.dump();
  // A push to the channel carries its join ref in the first slot.
  EXPECT_EQ(ws.until(arrayWith(3, "presence_state"))[0], "1");

  ws.send(json::array({nullptr, "2", "phoenix", "heartbeat", json::object()}));
  // The whole array is compared: the null join ref comes back as null, since a heartbeat belongs
  // to no channel.
  EXPECT_EQ(ws.until(arrayWith(1, "2")),
            json::array({nullptr, "2", "phoenix", "phx_reply", {{"status", "ok"}, {"response", json::object()}}}));

  // Keeps the join ref "1" of the channel joined above and takes a fresh ref, "3". Waiting by
  // event rather than by ref passes over a reply to this push, should one come first.
  ws.send(json::array({"1", "3", topic, "presence", {{"type", "presence"}, {"event", "track"}, {"payload", {{"v", 2}}}}}));
  json diff = ws.until(arrayWith(3, "presence_diff"));
  EXPECT_EQ(diff[2], topic);
  EXPECT_EQ(diff[4]["joins"]["me"]["metas"][0]["v"], 2) << diff.dump();
}

TEST(RealtimeWireVersion, ObjectsWithoutAVersionAndUnknownVersionsRefused) {
  int port = rttest::sharedGateway().port();
  for (const std::string vsn : {"", "1.0.0"}) {
    FrameClient ws(port, vsn);
    ws.send({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", json::object()}, {"ref", "7"}, {"join_ref", nullptr}});
    // The default json() is null, so an object without a ref is passed over instead of throwing.
    json reply = ws.until([](const json& f) { return f.is_object() && f.value("ref", json()) == "7"; });
    EXPECT_EQ(reply["payload"]["status"], "ok") << vsn;
  }
  auto res = pobitest::httpRequestTo("127.0.0.1", port, "GET",
                                     "/realtime/v1/websocket?apikey=" + pobitest::backendEnv().anonKey + "&vsn=3.0.0",
                                     {{"Connection", "Upgrade"},
                                      {"Upgrade", "websocket"},
                                      {"Sec-WebSocket-Version", "13"},
                                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}});
  EXPECT_EQ(res.status, 400) << res.body;
}

}  // namespace
