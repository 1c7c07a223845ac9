// Breadcrumbs from backend traffic and from navigation.
#include <gtest/gtest.h>

#include <QLabel>

#include "platform/backend/errors.h"
#include "platform/crash/crash_client.h"
#include "platform/crash/http_breadcrumbs.h"
#include "platform/crash/navigation_breadcrumbs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/crash/crash_test_support.h"

using namespace pobi;

namespace {

// Scheme, host, port and path survive, so a crumb still tells which endpoint was called. The first
// case loses its signing token, the third both user:pw and the fragment.
TEST(BreadcrumbUrl, DropsQueryFragmentAndCredentials) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://h:1/storage/v1/object/sign/proofs/a.jpg?token=eyJsecret", "http://h:1/storage/v1/object/sign/proofs/a.jpg"},
      {"https://h/rest/v1/flats?select=id,name&org_id=eq.5", "https://h/rest/v1/flats"},
      {"https://user:pw@h/auth/v1/token#frag", "https://h/auth/v1/token"},
      {"https://h/functions/v1/ai-assistant", "https://h/functions/v1/ai-assistant"},
  };
  for (const auto& c : cases) EXPECT_EQ(breadcrumbUrl(QUrl(c.in)), c.out) << c.in;
}

TEST(BreadcrumbTransport, RecordsEveryRequestAndPassesAnswersAndFailuresThrough) {
  auto inner = std::make_shared<pobitest::FakeTransport>();
  std::vector<Breadcrumb> crumbs;
  // The third argument looks up the client that would take events. A null one must not stop crumbs
  // from being recorded.
  BreadcrumbTransport transport(inner, [&](Breadcrumb b) { crumbs.push_back(std::move(b)); },
                                [] { return static_cast<CrashClient*>(nullptr); });

  inner->answer(pobitest::jsonResponse(200, R"([{"id":1}])"));
  HttpRequest get;
  get.url = QUrl("http://h/rest/v1/flats?select=id&token=abc");
  get.setHeader("apikey", "k");
  const HttpResponse ok = pobitest::run(transport.send(get));
  EXPECT_EQ(ok.body, R"([{"id":1}])");
  EXPECT_EQ(inner->last().url, get.url);  // the request itself goes out unchanged
  EXPECT_EQ(inner->last().header("apikey"), QByteArray("k"));

  inner->answer(pobitest::jsonResponse(503, "{}"));
  HttpRequest post;
  post.method = "POST";
  post.url = QUrl("http://h/rest/v1/rpc/finish_flat_v1");
  EXPECT_EQ(pobitest::run(transport.send(post)).status, 503);

  // The failure text carries a full URL with its token, so a crumb that copied the text as it
  // stands would be caught by the last check of this test.
  inner->answer([](const HttpRequest&) -> HttpResponse {
    throw TransportException("SocketException: Connection refused (http://h/storage?token=abc)");
  });
  EXPECT_THROW(pobitest::run(transport.send(get)), TransportException);

  // One crumb for each send, in order: the 200, the 503 and the refused connection.
  ASSERT_EQ(crumbs.size(), 3u);
  EXPECT_EQ(crumbs[0].type, "http");
  EXPECT_EQ(crumbs[0].data.value("method").toString(), "GET");
  EXPECT_EQ(crumbs[0].data.value("url").toString(), "http://h/rest/v1/flats");
  EXPECT_EQ(crumbs[0].data.value("status_code").toInt(), 200);
  EXPECT_EQ(crumbs[1].data.value("method").toString(), "POST");
  EXPECT_EQ(crumbs[1].data.value("status_code").toInt(), 503);
  EXPECT_EQ(crumbs[1].level, "error");
  // No answer arrived, so there is no status to record; the key is absent rather than 0.
  EXPECT_FALSE(crumbs[2].data.contains("status_code"));
  // Searches the whole JSON of each crumb, not just its url: the token came in through the query
  // of get and through the exception's text.
  for (const auto& c : crumbs) EXPECT_FALSE(QJsonDocument(c.toJson()).toJson().contains("token")) << c.message.toStdString();
}

TEST(BreadcrumbTransport, ServerErrorsBecomeEventsOnlyWhenAsked) {
  // The same 502 is sent with the option off and on; only the number of envelopes may differ.
  for (bool capture : {false, true}) {
    std::vector<crashtest::SentEnvelope> sent;
    // The sender writes into sent through a bare pointer, so sent is declared first and outlives
    // the client. Nothing is posted to the address given here.
    CrashClient client(CrashOptions{.dsn = "http://k@127.0.0.1:1/1", .captureFailedRequests = capture},
                       std::make_unique<crashtest::RecordingSender>(&sent));
    auto inner = std::make_shared<pobitest::FakeTransport>();
    BreadcrumbTransport transport(inner, [&](Breadcrumb b) { client.addBreadcrumb(std::move(b)); },
                                  [&] { return &client; });
    inner->answer(pobitest::jsonResponse(502, "{}"));
    HttpRequest r;
    r.url = QUrl("http://h/rest/v1/x");
    pobitest::run(transport.send(r));
    EXPECT_EQ(sent.size(), capture ? 1u : 0u);
    // The crumb is there in both runs, so the trail does not depend on captureFailedRequests.
    EXPECT_EQ(client.scope().breadcrumbs.size(), 1u);
  }
}

TEST(NavigationBreadcrumbs, RouterLocationsWithoutQueryAndNavigatorPushesAndPops) {
  std::vector<Breadcrumb> crumbs;
  NavigationBreadcrumbs observer([&](Breadcrumb b) { crumbs.push_back(std::move(b)); });

  Router router({{"/login", [](const RouteState&) { return new QWidget; }, {}},
                 {"/admin", [](const RouteState&) { return new QWidget; }, {}}});
  observer.observe(&router);
  router.go("/login");
  // The invite must not reach the trail: the crumb for this step reads "/admin" alone.
  router.go("/admin?invite=SECRET");

  // The base page is in place before observe is called and makes no crumb of its own. It has no
  // route name, so the first push reports it as "(base)".
  Navigator navigator(new QLabel("base"));
  observer.observe(&navigator);
  navigator.pushRoute(new QLabel("detail"), {.name = "flat-detail"});
  navigator.pushRoute(new QLabel("sheet"), {.kind = RouteKind::Sheet, .name = "pick-day"});
  // For a pop, "from" is the page that leaves and "to" the one it uncovers: pick-day, then
  // flat-detail.
  navigator.pop();

  // Two router moves, two pushes and one pop. Both sources feed the same sink, so the indexes
  // below follow the order of the calls above.
  ASSERT_EQ(crumbs.size(), 5u);
  for (const auto& c : crumbs) EXPECT_EQ(c.type, "navigation");
  auto data = [&](int i, const char* k) { return crumbs[i].data.value(k).toString(); };
  EXPECT_EQ(data(0, "to"), "/login");
  EXPECT_EQ(data(1, "from"), "/login");
  EXPECT_EQ(data(1, "to"), "/admin");
  EXPECT_EQ(data(2, "state"), "didPush");
  EXPECT_EQ(data(2, "from"), "(base)");
  EXPECT_EQ(data(2, "to"), "flat-detail");
  EXPECT_EQ(data(3, "from"), "flat-detail");
  EXPECT_EQ(data(3, "to"), "pick-day");
  EXPECT_EQ(data(4, "state"), "didPop");
  EXPECT_EQ(data(4, "from"), "pick-day");
  EXPECT_EQ(data(4, "to"), "flat-detail");
}

}  // namespace
