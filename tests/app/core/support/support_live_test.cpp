// Against the local backend: reading support codes, and reports reaching the backend's report
// endpoint with their tags, user and request trail.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <stdexcept>

#include "app/core/auth/profile.h"
#include "app/core/env/app_config.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/support/support_codes.h"
#include "platform/backend/backend_client.h"
#include "platform/crash/http_breadcrumbs.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/crash/crash_test_support.h"

using namespace app;
using pobitest::run;

namespace {

// Runs the support code and crash reporting paths against a real local backend. Each test gets a
// new team and a client signed in as its admin, whose requests pass through the breadcrumb
// transport. Expected codes come straight from the database, and reports are checked by opening
// the envelope files the backend writes. The crash hub has to be running before the requests whose
// trail is checked, and hub and configuration are global, so both are cleared after each test.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Reads over a direct database connection, so the expected value does not depend on the client
// under test. No row gives an empty optional; the transaction only reads and is never committed.
std::optional<QString> codeOf(const std::string& kind, const std::string& ownerId) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  const auto r = tx.exec_params("select code from public.support_codes where kind = $1 and owner_id = $2::uuid",
                                kind, ownerId);
  if (r.empty()) return std::nullopt;
  return q(r[0][0].as<std::string>());
}

class SupportLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    org = pobitest::makeOrg({"admin", "worker"});
    const auto& env = pobitest::backendEnv();
    pobi::AuthOptions options;
    options.sessionStore = std::make_shared<pobi::MemorySessionStore>();
    // The backend traffic goes through the reporter's HTTP wrapper, as in the app.
    client = std::make_unique<pobi::BackendClient>(q(env.url), q(env.anonKey),
                                                   std::make_shared<pobi::BreadcrumbTransport>(), options);
    // Later reads run as this admin, and what the backend lets that account see is part of what
    // the tests check.
    run(client->auth().signInWithPassword({.email = q(org.admin().email), .password = q(org.admin().password)}));
  }
  void TearDown() override {
    // Runs for tests that never start the hub too, so no test has to track whether it did.
    pobi::stopCrashHub();
    AppConfig::current.reset();
  }

  pobitest::TestOrg org;
  std::unique_ptr<pobi::BackendClient> client;
};

TEST_F(SupportLiveTest, ReadsOwnCodesAndAMembersCode) {
  const auto& admin = org.admin();
  const auto& worker = org.byRole("worker");
  // Without these checks a missing row would give an empty optional on both sides, and the
  // comparisons below would pass without proving anything.
  ASSERT_TRUE(codeOf("user", admin.id));
  ASSERT_TRUE(codeOf("org", org.id));

  const SupportCodes mine = run(fetchMySupportCodes(*client, q(admin.id), q(org.id)));
  EXPECT_EQ(mine.user, codeOf("user", admin.id));
  EXPECT_EQ(mine.org, codeOf("org", org.id));

  EXPECT_EQ(run(fetchMemberSupportCode(*client, q(worker.id))), codeOf("user", worker.id));
  // Another team's member is not ours to see.
  const auto other = pobitest::makeOrg({"admin"});
  EXPECT_EQ(run(fetchMemberSupportCode(*client, q(other.admin().id))), std::nullopt);
  // Nor is another team's code, even when asked for by id.
  const SupportCodes crossed = run(fetchMySupportCodes(*client, q(admin.id), q(other.id)));
  // The two halves of the request are independent: the foreign org yields nothing, yet the own
  // user code still arrives.
  EXPECT_EQ(crossed.user, mine.user);
  EXPECT_EQ(crossed.org, std::nullopt);
}

// The backend names each file after the event id. A file that cannot be opened gives an empty
// object, which the caller reports as a missing envelope.
QJsonObject storedEvent(const QString& dir, const QString& id) {
  QFile f(dir + "/" + id + ".envelope");
  if (!f.open(QIODevice::ReadOnly)) return {};
  const crashtest::SentEnvelope e = crashtest::readEnvelope({}, {}, f.readAll());
  return e.event;
}

TEST_F(SupportLiveTest, ReportsAreStoredByTheBackendAndNoiseIsNot) {
  const auto& env = pobitest::backendEnv();
  const QString dsn = q(env.all("REPORT_DSN"));
  const QString dir = q(env.all("REPORTS_DIR"));
  ASSERT_FALSE(dsn.isEmpty());
  ASSERT_FALSE(dir.isEmpty());

  // The configuration has to be in place before runApp, which takes the report address from it. No
  // sender is passed this time, so events really go out.
  AppConfig::current = AppConfig{q(env.url), q(env.anonKey), std::nullopt, dsn};
  bool ran = false;
  run(CrashReporting::runApp([&] { ran = true; }));
  ASSERT_TRUE(ran);
  pobi::CrashClient* hub = pobi::crashHub();
  ASSERT_NE(hub, nullptr);
  // Attached before the first report, as a spy only records signals emitted after it was created.
  QSignalSpy delivered(hub, &pobi::CrashClient::eventSent);
  QSignalSpy dropped(hub, &pobi::CrashClient::eventDropped);

  const auto& admin = org.admin();
  const Profile me = Profile::fromJson(QJsonObject{{"id", q(admin.id)}, {"org_id", q(org.id)}, {"role", "admin"}});
  CrashReporting::identify(me);
  // Besides supplying the tags, this request runs while the hub is up and leaves the breadcrumb
  // looked for further down; the sign-in in SetUp came too early for that.
  const SupportCodes codes = run(fetchMySupportCodes(*client, q(admin.id), q(org.id)));
  CrashReporting::setSupportCodes(codes.user, codes.org);

  // Unique to this run, so envelopes left by earlier runs cannot match the text searches below.
  const QString marker = q("m" + pobitest::uniqueSuffix());
  CrashReporting::report("live noise", pobi::TransportException("SocketException: Connection refused " + marker));
  // Checked without waiting: the drop is signalled within the report call itself.
  EXPECT_EQ(dropped.size(), 1);
  CrashReporting::report("live check", std::runtime_error(("boom " + marker).toStdString()));
  // Delivery needs the event loop, which wait runs for up to ten seconds. The signal carries the
  // event id first and the HTTP status second.
  ASSERT_TRUE(delivered.wait(10'000));
  const QString id = delivered[0][0].toString();
  EXPECT_EQ(delivered[0][1].toInt(), 200);

  const QJsonObject event = storedEvent(dir, id);
  ASSERT_FALSE(event.isEmpty()) << "no stored envelope for " << id.toStdString();
  const QJsonObject tags = event.value("tags").toObject();
  EXPECT_EQ(tags.value("pobi.what").toString(), "live check");
  EXPECT_EQ(tags.value("org_id").toString(), q(org.id));
  EXPECT_EQ(tags.value("role").toString(), "admin");
  // The question mark makes a missing code fail, since an absent tag reads as an empty string and
  // would otherwise equal an empty fallback.
  EXPECT_EQ(tags.value("user_code").toString(), codes.user.value_or("?"));
  EXPECT_EQ(tags.value("org_code").toString(), codes.org.value_or("?"));
  EXPECT_EQ(event.value("user").toObject().value("id").toString(), q(admin.id));
  const QJsonObject exception = event.value("exception").toObject().value("values").toArray().at(0).toObject();
  EXPECT_EQ(exception.value("value").toString(), "boom " + marker);

  // The backend requests of this test left breadcrumbs, without their queries.
  bool sawCodesRead = false;
  for (const auto& c : event.value("breadcrumbs").toObject().value("values").toArray()) {
    const QString url = c.toObject().value("data").toObject().value("url").toString();
    EXPECT_FALSE(url.contains('?')) << url.toStdString();
    // Also keeps the loop honest: with no breadcrumbs at all the query check would pass without
    // having looked at anything.
    sawCodesRead = sawCodesRead || url.endsWith("/rest/v1/support_codes");
  }
  EXPECT_TRUE(sawCodesRead);

  // Nothing stored carries the dropped event.
  for (const QString& name : QDir(dir).entryList({"*.envelope"}, QDir::Files)) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(("Connection refused " + marker).toUtf8())) << name.toStdString();
  }
}

TEST_F(SupportLiveTest, TheBackendRefusesAWrongReportKey) {
  const auto& env = pobitest::backendEnv();
  const auto dsn = pobi::Dsn::parse(q(env.all("REPORT_DSN")));
  // Starts from the working address and changes only the key, so the refusal can be put down to
  // nothing else.
  pobi::Dsn wrong = dsn;
  wrong.publicKey = "not-the-key";
  // The options take the address as text, so it is put together again as scheme, key, host, port
  // and project.
  const QString wrongText = wrong.scheme + "://" + wrong.publicKey + "@" + wrong.host + ":" +
                            QString::number(wrong.port) + "/" + wrong.projectId;
  // A client of its own, apart from the global hub, so neither AppConfig nor runApp is involved.
  pobi::CrashClient reporter(pobi::CrashOptions{.dsn = wrongText});
  QSignalSpy delivered(&reporter, &pobi::CrashClient::eventSent);
  const QString id = reporter.captureMessage("should not be kept");
  ASSERT_TRUE(delivered.wait(10'000));
  // eventSent fires for a refused event as well; only the status tells the two apart, so waiting
  // for the signal alone would not prove acceptance.
  EXPECT_EQ(delivered[0][1].toInt(), 401);
  EXPECT_FALSE(QFile::exists(q(env.all("REPORTS_DIR")) + "/" + id + ".envelope"));
}

}  // namespace
