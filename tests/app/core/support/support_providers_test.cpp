// The support-code providers over a scripted backend: what they read, for whom, and how long.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUrlQuery>

#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/support/support_codes.h"
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace app;

namespace {

// Values come back fully decoded, so the expectations below can spell filters as plain text, such
// as "eq.w1".
QString queryOf(const pobi::HttpRequest& r, const char* key) {
  return QUrlQuery(r.url).queryItemValue(key, QUrl::FullyDecoded);
}

// The client is handed to containers by address, so it lives in the fixture and outlasts each
// container a test body makes.
struct SupportProvidersTest : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http};
  std::shared_ptr<ProfileValue> profile = std::make_shared<ProfileValue>();

  // Each call gives a new container with nothing cached. The override captures the shared pointer
  // and reads the profile when the provider runs, so a test must assign *profile before the first
  // read.
  std::unique_ptr<pobi::ProviderContainer> container() {
    auto p = profile;
    return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      profileProvider.overrideWith([p](pobi::Ref&) -> QCoro::Task<ProfileValue> { co_return *p; })}});
  }
};

TEST_F(SupportProvidersTest, OwnCodesAreReadForTheMemberAndOrganisationAndAgainAfterASessionReset) {
  auto signedOut = container();
  EXPECT_EQ(pobitest::run(signedOut->future(mySupportCodesProvider)), SupportCodes{});
  // An empty profile yields empty codes without touching the backend.
  EXPECT_TRUE(http->requests.empty()) << "no profile, no request";

  *profile = Profile::fromJson(QJsonObject{{"id", "m1"}, {"org_id", "o1"}, {"role", "worker"}});
  auto c = container();
  http->answer(pobitest::jsonResponse(
      200, R"([{"code":"U1","kind":"user","owner_id":"m1"},{"code":"O1","kind":"org","owner_id":"o1"}])"));
  // The listener stays for the rest of the test, so the second request below comes from the reset
  // and not from the provider losing its last reader.
  auto keep = c->listen(mySupportCodesProvider, [] {});
  // The reply lists the user row first, yet the organisation's code is the first field: rows are
  // matched by kind, not by position.
  EXPECT_EQ(pobitest::run(c->future(mySupportCodesProvider)), (SupportCodes{QString("O1"), QString("U1")}));
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->last().url.path(), "/rest/v1/support_codes");
  // One request fetches both codes, each kind paired with its own owner id.
  EXPECT_EQ(queryOf(http->last(), "or"), "(and(kind.eq.user,owner_id.eq.m1),and(kind.eq.org,owner_id.eq.o1))");

  // The session reset lists them: a new member must not carry the last one's codes.
  resetOrgDataCaches(*c);
  http->answer(pobitest::jsonResponse(200, R"([{"code":"U2","kind":"user","owner_id":"m1"}])"));
  // With no org row in the second reply that field is empty; O1 must not survive from the first.
  EXPECT_EQ(pobitest::run(c->future(mySupportCodesProvider)), (SupportCodes{std::nullopt, QString("U2")}));
  EXPECT_EQ(http->requests.size(), 2u);
}

TEST_F(SupportProvidersTest, AMembersCodeIsReadOnceAndOutlivesItsLastReader) {
  auto c = container();
  http->answer(pobitest::jsonResponse(200, R"([{"code":"W7"}])"));
  {
    // The inner scope ends this listener, leaving the provider without a reader.
    auto reader = c->listen(memberSupportCodeProvider("w1"), [] {});
    EXPECT_EQ(pobitest::run(c->future(memberSupportCodeProvider("w1"))), QString("W7"));
  }
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(queryOf(http->last(), "kind"), "eq.user");
  EXPECT_EQ(queryOf(http->last(), "owner_id"), "eq.w1");
  EXPECT_EQ(queryOf(http->last(), "limit"), "1");

  // Nobody reads it now; a few event-loop turns later it is still there, with its value.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Checked before the read, because reading a dropped provider would build it again and hide the
  // loss.
  ASSERT_TRUE(c->exists(memberSupportCodeProvider("w1")));
  EXPECT_EQ(c->read(memberSupportCodeProvider("w1")).value(), QString("W7"));
  EXPECT_EQ(http->requests.size(), 1u);

  // Another member id is an entry of its own and sends its own request; an empty list means no
  // code, not an error.
  http->answer(pobitest::jsonResponse(200, "[]"));
  EXPECT_EQ(pobitest::run(c->future(memberSupportCodeProvider("w2"))), std::nullopt);
}

}  // namespace
