// The client's storage and functions calls against a gateway in this process (fixture "backend").
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>

#include <future>

#include <gtest/gtest.h>

#include "backend/gateway/functions/functions.h"
#include "platform/backend/backend_client.h"
#include "tests/backend/storage/storage_fixture.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::run;

namespace {

// A bare GET without key or token: what it can read, the link itself must give access to. The URL
// is taken by value because the coroutine outlives the call expression, and nam has to live until
// the reply is finished.
QCoro::Task<QByteArray> fetchWithoutSession(QNetworkAccessManager* nam, QUrl url) {
  QNetworkReply* reply = nam->get(QNetworkRequest(url));
  co_await reply;
  QByteArray body = reply->readAll();
  // Deleted later and not at once, because the coroutine may have been resumed from a signal of
  // this very reply.
  reply->deleteLater();
  co_return body;
}

class LiveStorageAndFunctions : public ::testing::Test {
 protected:
  // The buckets are prepared before the gateway starts, and one gateway serves the whole suite.
  // The tests stay apart through the new organisation and client made in SetUp().
  static void SetUpTestSuite() {
    storagetest::ensureTestBuckets();
    gw_ = new storagetest::TestGateway();
  }
  static void TearDownTestSuite() { delete gw_; }

  void SetUp() override {
    org = pobitest::makeOrg({"admin"});
    AuthOptions options;
    options.sessionStore = std::make_shared<MemorySessionStore>();
    client = std::make_unique<BackendClient>(QString::fromStdString(gw_->url()),
                                             QString::fromStdString(pobitest::backendEnv().anonKey),
                                             std::make_shared<QNetworkTransport>(&nam), options);
    run(client->auth().signInWithPassword({.email = QString::fromStdString(org.admin().email),
                                           .password = QString::fromStdString(org.admin().password)}));
    folder = QString::fromStdString(org.admin().id);
  }

  static storagetest::TestGateway* gw_;
  // Declared before client, whose transport holds a pointer to it, so it is destroyed after the
  // client.
  QNetworkAccessManager nam;
  pobitest::TestOrg org;
  std::unique_ptr<BackendClient> client;
  QString folder;
};

storagetest::TestGateway* LiveStorageAndFunctions::gw_ = nullptr;

TEST_F(LiveStorageAndFunctions, StorageRoundTrip) {
  auto avatars = client->storage().from("avatars");
  // The capitals, the double underscore and the digits must survive unchanged; the listing below
  // compares the name letter by letter.
  const QString path = folder + "/1700000000000-my_photo__1_.JPG";
  const FileOptions png{.contentType = QStringLiteral("image/png")};
  EXPECT_EQ(run(avatars.upload(path, "one", png)), "avatars/" + path);
  try {
    // The path is taken and upsert is not set, so the upload is refused with 409. The same call
    // with upsert then replaces the content, and the download gives "two".
    run(avatars.upload(path, "two", png));
    FAIL() << "a second upload without upsert must be refused";
  } catch (const StorageException& e) {
    EXPECT_EQ(e.statusCode, QStringLiteral("409"));
  }
  run(avatars.upload(path, "two", {.contentType = QStringLiteral("image/png"), .upsert = true}));
  EXPECT_EQ(run(avatars.download(path)), "two");

  const QString link = run(avatars.createSignedUrl(path, 3600));
  // An assertion and not an expectation, because the next step fetches the link: it has to be a
  // full address on this test's gateway.
  ASSERT_TRUE(link.startsWith(QString::fromStdString(gw_->url()) + "/storage/v1/object/sign/avatars/")) << link.toStdString();
  EXPECT_EQ(run(fetchWithoutSession(&nam, QUrl(link))), "two");
  // A missing file does not fail the batch. The answers come in the order asked for, with a usable
  // link in the first and an error text in the second.
  auto links = run(avatars.createSignedUrls({path, folder + "/missing.png"}, 60));
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(run(fetchWithoutSession(&nam, QUrl(links[0].signedUrl))), "two");
  EXPECT_FALSE(links[1].error.isEmpty());

  const QString copied = folder + "/copied.png";
  // The copy goes to another bucket, so the listing of avatars below still holds a single file.
  EXPECT_EQ(run(avatars.copy(path, copied, QString::fromLatin1(storagetest::kCopiesBucket))),
            QString::fromLatin1(storagetest::kCopiesBucket) + "/" + copied);
  EXPECT_EQ(run(client->storage().from(storagetest::kCopiesBucket).download(copied)), "two");

  auto listed = run(avatars.list(folder));
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].name, "1700000000000-my_photo__1_.JPG");
  EXPECT_FALSE(listed[0].isFolder());
  // The type is the one declared at upload; the .JPG ending would suggest image/jpeg.
  EXPECT_EQ(listed[0].metadata.value("mimetype").toString(), "image/png");

  auto removed = run(avatars.remove({path}));
  ASSERT_EQ(removed.size(), 1);
  EXPECT_TRUE(run(avatars.list(folder)).isEmpty());
  try {
    run(avatars.download(path));
    FAIL() << "the object is gone";
  } catch (const StorageException& e) {
    EXPECT_EQ(e.statusCode, QStringLiteral("404"));
  }
}

TEST_F(LiveStorageAndFunctions, InvokeAnswersAndRefusals) {
  // The name goes in with two spaces and comes back with one, so the answer shows the handler's
  // work and not an echo of the request.
  auto answer = run(client->functions().invoke("claim-username", QJsonObject{{"action", "set_name"}, {"full_name", "Ann  Lee"}}));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.data.toObject().value("full_name").toString(), "Ann Lee");

  try {
    // The fixture's member signed in with an e-mail address, and for such an account the function
    // refuses a user name with has_email.
    run(client->functions().invoke("claim-username", QJsonObject{{"username", "ann_lee"}}));
    FAIL() << "an e-mail account keeps its address";
  } catch (const FunctionException& e) {
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.details.toObject().value("error").toString(), "has_email");
  }
  try {
    run(client->functions().invoke("no-such-function"));
    FAIL() << "unknown functions are refused";
  } catch (const FunctionException& e) {
    EXPECT_EQ(e.status, 404);
  }
}

// The handler waits for the client to have seen the first event before it sends the second.
TEST_F(LiveStorageAndFunctions, StreamedInvokeDeliversEventsAsTheyCome) {
  // Two signals in opposite directions: the client sets firstSeen, and the handler reports in
  // waited whether that came in time. Both are shared pointers because the registered handler
  // keeps its copies after this test has returned. A promise can be set once and give out one
  // future, so the handler is good for one call.
  auto firstSeen = std::make_shared<std::promise<void>>();
  auto waited = std::make_shared<std::promise<bool>>();
  gw::functions::registry().add("client-stream", [firstSeen, waited](gw::functions::FunctionCall& call) {
    std::string sub = call.caller.userId;
    return gw::functions::sseReply([firstSeen, waited, sub](gw::functions::SseWriter& out) {
      out.send("hello " + sub, "greeting");
      // If the first event were held back until the answer was complete, this wait would run out
      // after 10 seconds and store false, and the stream would still end. The client's bound of 20
      // seconds is longer, so the test then fails on waited and not on its own time-out.
      waited->set_value(firstSeen->get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready);
      out.send("bye");
    });
  });

  QList<SseEvent> events;
  bool released = false;
  auto response = run(client->functions().invokeStreamed("client-stream", QJsonObject{},
                                                        [&](const SseEvent& e) {
                                                          events.append(e);
                                                          // The callback runs again for "bye", and setting the
                                                          // promise a second time would throw.
                                                          if (!released) {
                                                            released = true;
                                                            firstSeen->set_value();
                                                          }
                                                        }),
                      20'000);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(waited->get_future().get()) << "the first event only arrived with the whole answer";
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].event, "greeting");
  // The id was put in by the handler from its caller, so the client's session reached the
  // function.
  EXPECT_EQ(events[0].data, QString::fromStdString("hello " + org.admin().id));
  EXPECT_EQ(events[1].data, "bye");
}

}  // namespace
