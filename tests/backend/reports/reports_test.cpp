// The error-report endpoint in-process: who may post, what is refused, and the stored envelope.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backend/gateway/reports/reports.h"

namespace fs = std::filesystem;
using gw::Request;
using gw::Response;

namespace {

class ReportsEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running side by side out of each
    // other's directory.
    dir = fs::temp_directory_path() / ("pobi-reports-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left. The directory is not
    // created again, so the first accepted report has to make it.
    fs::remove_all(dir);
    // The key that post() presents by default, the directory, and the body limit in bytes: the
    // "too large" case adds 5,000 spaces, which passes 4,096 on its own.
    settings = {"k3y", dir.string(), 4096};
  }
  void TearDown() override { fs::remove_all(dir); }

  // Three lines, each ended by a newline: the envelope's header, the item's header and the event.
  // The id is pasted in unescaped and stands in both header and event, so a bad id is bad in both
  // places.
  static std::string envelope(const std::string& eventId) {
    const std::string event = R"({"event_id":")" + eventId + R"(","tags":{"pobi.what":"x"}})";
    return R"({"event_id":")" + eventId + R"(","dsn":"http://k3y@h/1"})" "\n" R"({"type":"event"})" "\n" + event + "\n";
  }

  // An empty auth leaves the header out altogether, rather than sending it empty.
  Request post(const std::string& body, const std::string& auth = "Sentry sentry_version=7, sentry_key=k3y, sentry_client=pobi/1.0") {
    Request r;
    r.method = "POST";
    r.path = "/api/1/envelope/";
    if (!auth.empty()) r.headers["X-Sentry-Auth"] = auth;
    r.body = body;
    return r;
  }

  // A directory that does not exist counts as empty. The iteration order is unspecified, so
  // comparing the result with a list works for one name at most.
  std::vector<std::string> stored() const {
    std::vector<std::string> names;
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir;
  gw::reports::Settings settings;
};

TEST_F(ReportsEndpoint, StoresTheEnvelopeUnderItsEventId) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  const std::string body = envelope(id);
  const Response r = gw::reports::handle(post(body), settings);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(nlohmann::json::parse(r.body)["id"], id);
  EXPECT_EQ(stored(), std::vector<std::string>{id + ".envelope"});
  // The file has to equal the request body byte for byte; read() opens it in binary mode so that
  // no line ending is changed on the way.
  EXPECT_EQ(read(dir / (id + ".envelope")), body);

  // A UUID with dashes and capitals names the same kind of file; the key may come in the query.
  Request viaQuery = post(envelope("ABCDEF01-2345-6789-ABCD-EF0123456789"), "");
  viaQuery.query = "sentry_key=k3y&sentry_version=7";
  // Without the closing slash the route is the same.
  viaQuery.path = "/api/1/envelope";
  const Response q = gw::reports::handle(viaQuery, settings);
  ASSERT_EQ(q.status, 200) << q.body;
  // The id was sent as ABCDEF01-2345-..., and the file name has it in lower case with the dashes
  // gone: 36 characters become 32.
  EXPECT_TRUE(fs::exists(dir / "abcdef0123456789abcdef0123456789.envelope"));

  // Without an event id the endpoint names it.
  const Response noId = gw::reports::handle(post("{}\n{\"type\":\"event\"}\n{}\n"), settings);
  ASSERT_EQ(noId.status, 200) << noId.body;
  const std::string given = nlohmann::json::parse(noId.body)["id"];
  EXPECT_EQ(given.size(), 32u);
  EXPECT_TRUE(fs::exists(dir / (given + ".envelope")));
}

TEST_F(ReportsEndpoint, RefusalsStoreNothing) {
  const std::string good = envelope("0123456789abcdef0123456789abcdef");
  // Each row spoils one thing in a request that would otherwise be taken, so the status tells
  // which check refused it. "k3yy" begins with the right key and would pass a comparison of
  // prefixes only.
  struct Case {
    const char* name;
    Request request;
    int status;
  } cases[] = {
      {"wrong key", post(good, "Sentry sentry_version=7, sentry_key=k3z"), 401},
      {"longer key", post(good, "Sentry sentry_key=k3yy"), 401},
      {"no key", post(good, ""), 401},
      {"too large", post(good + std::string(5000, ' ')), 413},
      {"header not JSON", post("not json\n{}\n"), 400},
      {"event id with a path", post(envelope("../../../etc/passwd")), 400},
      {"event id too short", post(envelope("abc")), 400},
      {"event id not text", post("{\"event_id\":5}\n{}\n"), 400},
  };
  for (auto& c : cases) EXPECT_EQ(gw::reports::handle(c.request, settings).status, c.status) << c.name;

  Request get = post(good);
  get.method = "GET";
  EXPECT_EQ(gw::reports::handle(get, settings).status, 405);
  Request gzip = post(good);
  gzip.headers["Content-Encoding"] = "gzip";
  EXPECT_EQ(gw::reports::handle(gzip, settings).status, 415);

  // A backend without a report key takes nothing, whatever is presented.
  gw::reports::Settings keyless = settings;
  keyless.publicKey.clear();
  // Both the configured and the presented key are empty here, so a plain comparison would find
  // them equal; the refusal has to come from the missing key itself.
  EXPECT_EQ(gw::reports::handle(post(good, "Sentry sentry_key="), keyless).status, 401);

  // One look at the end covers each refusal above, because keyless is a copy of settings and
  // shares its directory.
  EXPECT_TRUE(stored().empty());
}

TEST(ReportPath, OnlyTheEnvelopeRoute) {
  for (const char* p : {"/api/1/envelope/", "/api/1/envelope", "/api/my-project_2/envelope/"})
    EXPECT_TRUE(gw::reports::isReportPath(p)) << p;
  // The project must be one segment that is neither empty nor "..", and the route must begin the
  // path and end with envelope.
  for (const char* p : {"/api/1/store/", "/api//envelope/", "/api/1/envelope/x", "/api/../envelope/", "/rest/v1/api/1/envelope/", "/api/1"})
    EXPECT_FALSE(gw::reports::isReportPath(p)) << p;
}

}  // namespace
