// Whatever a client sends, the socket answers and the gateway stays up: fields of the wrong type get
// an error reply, frames that are not JSON are passed over.
#include <gtest/gtest.h>

#include "tests/backend/realtime/realtime_test_support.h"

namespace {

using rttest::json;
using rttest::topicOf;

// Sends bad frames over one socket at a time and follows them with a heartbeat, whose ok shows
// that the socket and the gateway outlived the frame. Well-formed JSON with wrong field types must
// be answered under its own ref; text that is no protocol message gets no such check, so there the
// heartbeat is the main evidence. The label passed along names the frame in a failure.
void expectHeartbeat(rttest::WsClient& ws, const std::string& after) {
  std::string hb = ws.push("phoenix", "heartbeat", json::object());
  EXPECT_EQ(ws.reply(hb)["payload"]["status"], "ok") << "no heartbeat after " << after;
}

TEST(RealtimeMalformed, WrongTypesGetAnErrorReplyAndTheSocketGoesOn) {
  rttest::WsClient ws(rttest::sharedGateway().port(), pobitest::backendEnv().anonKey);
  const std::string joined = "malformed-" + pobitest::uniqueSuffix();
  // The last three cases aim at this joined topic, so their errors come from the bad field and not
  // from an unmatched topic.
  ASSERT_EQ(ws.join(joined, json::object())["status"], "ok");
  const std::string topic = topicOf(joined);
  // Takes the whole payload and not just its config, so that a case can also spoil config itself
  // or the access token beside it.
  auto join = [](const json& payload) { return json{{"event", "phx_join"}, {"payload", payload}}; };
  struct Case {
    const char* what;
    json frame;  // topic and ref are added unless the frame sets them
  } cases[] = {
      {"private as text", join({{"config", {{"private", "yes"}}}})},
      {"broadcast.self as text", join({{"config", {{"broadcast", {{"self", "no"}}}}}})},
      {"broadcast as a list", join({{"config", {{"broadcast", json::array()}}}})},
      {"change event as a number",
       join({{"config", {{"postgres_changes", json::array({{{"event", 5}, {"schema", "public"}, {"table", "profiles"}}})}}}})},
      {"change table as a number", join({{"config", {{"postgres_changes", json::array({{{"table", 7}}})}}}})},
      {"changes as an object", join({{"config", {{"postgres_changes", {{"table", "profiles"}}}}}})},
      {"presence key as a number", join({{"config", {{"presence", {{"key", 1}}}}}})},
      {"config as a list", join({{"config", json::array()}})},
      {"access token as a number", join({{"access_token", 42}})},
      {"payload as text", {{"event", "phx_join"}, {"payload", "x"}}},
      {"event as a number", {{"event", 7}, {"payload", json::object()}}},
      {"topic as a number", {{"topic", 9}, {"event", "phx_join"}, {"payload", json::object()}}},
      {"presence event as a number", {{"topic", topic}, {"event", "presence"}, {"payload", {{"event", 5}}}}},
      {"presence payload as text",
       {{"topic", topic}, {"event", "presence"}, {"payload", {{"event", "track"}, {"payload", "here"}}}}},
      {"token update as an object", {{"topic", topic}, {"event", "access_token"}, {"payload", {{"access_token", json::object()}}}}},
  };
  int n = 0;
  for (auto& c : cases) {
    json frame = c.frame;
    const std::string ref = "bad-" + std::to_string(++n);
    // A topic set by the case stays, even the number 9; the others get their own, such as
    // malformed-case-1 for the first.
    if (!frame.contains("topic")) frame["topic"] = topicOf("malformed-case-" + std::to_string(n));
    frame["ref"] = ref;
    frame["join_ref"] = ref;
    ws.send(frame);
    // The reply is found by ref, so a frame whose topic or event is unusable must still have its
    // ref read and echoed.
    json reply = ws.reply(ref);
    EXPECT_EQ(reply["payload"]["status"], "error") << c.what << ": " << reply.dump();
    EXPECT_TRUE(reply["payload"]["response"]["reason"].is_string()) << c.what;
    expectHeartbeat(ws, c.what);
  }
  // The channel joined first is still there: the bad token update did not end it.
  std::string leave = ws.push(topic, "phx_leave", json::object());
  EXPECT_EQ(ws.reply(leave)["payload"]["status"], "ok");
}

TEST(RealtimeMalformed, FramesThatAreNotProtocolMessagesArePassedOver) {
  rttest::WsClient ws(rttest::sharedGateway().port(), pobitest::backendEnv().anonKey);
  // One JSON value and then more after a NUL byte is not one JSON value.
  std::string trailing = R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"after-nul"})";
  // Appended as a single char, because a C string literal would end at the NUL and add nothing.
  trailing += '\0';
  trailing += "trailing";
  // "[1,2,3]" and "null" are valid JSON but not objects. The last frame is valid too: 100000
  // arrays inside one another, which tests nesting depth and not syntax.
  const std::string frames[] = {
      "not json", trailing, "[1,2,3]", "null", std::string(100000, '[') + std::string(100000, ']'),
  };
  for (const auto& text : frames) {
    ws.sendText(text);
    // Forty characters are enough to tell the frames apart and keep the 200000-byte one out of the
    // failure message.
    expectHeartbeat(ws, text.substr(0, 40));
  }
  // The part before the NUL is a complete heartbeat, so a parser that stopped there would have
  // answered it. The timeout's exception is the expected result.
  EXPECT_THROW(ws.reply("after-nul", 200), std::runtime_error) << "a frame with bytes after a NUL was read";
}

}  // namespace
