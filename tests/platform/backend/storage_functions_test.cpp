// The storage and functions clients without a network: the event reader, and how refusals and
// requests are shaped.
#include <gtest/gtest.h>

#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::run;

namespace {

QList<SseEvent> readAll(const QList<QByteArray>& pieces) {
  SseParser parser;
  QList<SseEvent> out;
  // One parser takes the pieces in turn, so a line or an event split between two of them has to be
  // kept until the rest arrives. finish() then gives out an event that no blank line has closed.
  for (const auto& p : pieces) out += parser.feed(p);
  out += parser.finish();
  return out;
}

TEST(SseParser, SameEventsWhereverTheStreamIsCut) {
  // Mixes CRLF and LF line ends, a comment line, a field without a space after the colon, and an
  // end without a blank line.
  const QByteArray stream =
      ": keep-alive\r\n\r\nevent: progress\r\ndata: {\"step\":1}\r\n\r\nid: 7\ndata:two\ndata:  lines\n\n"
      "data: last without blank line";
  // Runs from 0 to the full size inclusive, so either piece is empty once, and some cuts fall
  // between a CR and its LF.
  for (int cut = 0; cut <= stream.size(); ++cut) {
    auto events = readAll({stream.left(cut), stream.mid(cut)});
    ASSERT_EQ(events.size(), 3) << cut;
    EXPECT_EQ(events[0].event, "progress");
    EXPECT_EQ(events[0].data, "{\"step\":1}");
    EXPECT_EQ(events[1].event, "");
    // Data lines are joined by a newline, and one space after the colon is dropped: "data:two"
    // gives "two" and "data:  lines" gives " lines".
    EXPECT_EQ(events[1].data, "two\n lines");
    EXPECT_EQ(events[1].id, "7");
    EXPECT_EQ(events[2].data, "last without blank line");
    EXPECT_EQ(events[2].id, "7") << "the last id carries over";
  }
}

TEST(SseParser, EventsWithoutDataAreDropped) {
  // The first block has a name and the second an id, but neither has a data line, so no event
  // comes out.
  EXPECT_TRUE(readAll({"event: ping\n\nid: 1\n\n"}).isEmpty());
}

class ClientShapes : public ::testing::Test {
 protected:
  std::shared_ptr<pobitest::FakeTransport> transport = std::make_shared<pobitest::FakeTransport>();
  // The base address ends in a slash, and the request addresses checked below still have a single
  // one after the host. The answer must be queued in transport before the call that takes it.
  BackendClient client{QStringLiteral("http://backend.test/"), QStringLiteral("anon-key"), transport};
};

TEST_F(ClientShapes, UploadSendsTheOptionsAndARefusalCarriesTheStatus) {
  transport->answer(pobitest::jsonResponse(200, R"({"Key":"avatars/u1/a b.png","Id":"x"})"));
  // The leading slash and the doubled one are cleaned away: "/u1//a b.png" is sent as
  // u1/a%20b.png, with the space encoded.
  EXPECT_EQ(run(client.storage().from("avatars").upload("/u1//a b.png", "bytes",
                                                        {.contentType = QStringLiteral("image/png")})),
            "avatars/u1/a b.png");
  const auto& sent = transport->last();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.url.toEncoded(), "http://backend.test/storage/v1/object/avatars/u1/a%20b.png");
  // The call set just the content type, so the cache time and x-upsert are the defaults of
  // FileOptions.
  EXPECT_EQ(sent.header("Cache-Control"), "max-age=3600");
  EXPECT_EQ(sent.header("x-upsert"), "false");
  EXPECT_EQ(sent.header("Content-Type"), "image/png");
  EXPECT_EQ(sent.header("apikey"), "anon-key");

  transport->answer(pobitest::jsonResponse(409, R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})"));
  try {
    run(client.storage().from("avatars").upload("u1/a.png", "bytes"));
    FAIL() << "expected a refusal";
  } catch (const StorageException& e) {
    EXPECT_EQ(e.statusCode, QStringLiteral("409"));
    EXPECT_EQ(e.error, QStringLiteral("Duplicate"));
    EXPECT_EQ(e.message, "The resource already exists");
  }
  // A refusal that is not the service's JSON still carries the HTTP status.
  pobi::HttpResponse gateway;
  gateway.status = 502;
  // With no JSON to read a code from, 502 is turned into the string "502", so callers can look at
  // the same field in both cases.
  gateway.body = "Bad Gateway";
  transport->answer(gateway);
  try {
    run(client.storage().from("avatars").download("u1/a.png"));
    FAIL() << "expected a refusal";
  } catch (const StorageException& e) {
    EXPECT_EQ(e.statusCode, QStringLiteral("502"));
  }
}

TEST_F(ClientShapes, FunctionRefusalCarriesStatusAndAnswer) {
  transport->answer(pobitest::jsonResponse(409, R"({"error":"taken"})"));
  try {
    run(client.functions().invoke("claim-username", QJsonObject{{"username", "ann"}}));
    FAIL() << "expected a refusal";
  } catch (const FunctionException& e) {
    EXPECT_EQ(e.status, 409);
    // The refusal's body is kept as parsed JSON, so a caller can tell reasons apart by the "error"
    // word and not by the status alone.
    EXPECT_EQ(e.details.toObject().value("error").toString(), "taken");
  }
  EXPECT_EQ(transport->last().url.toEncoded(), "http://backend.test/functions/v1/claim-username");
  EXPECT_EQ(transport->last().body, R"({"username":"ann"})");
}

}  // namespace
