// A sign-in page closed while its password is still being checked: the answer that comes later
// touches nothing of the page (no try counted for it, no error line written into it).
#include "app/core/auth/sign_in_memory.h"
#include "app/core/session/app_providers.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace app;

namespace {

// A backend that answers one turn later, as a network would.
struct LateAnswerRig {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;
  LateAnswerRig() {
    http->yieldFirst = true;
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs), supabaseClientProvider.overrideWithValue(&client)}});
  }
};

TEST(SignInClosedPage, AnAnswerAfterThePageWentTouchesNothingOfIt) {
  const auto wrong = pobitest::jsonResponse(400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})");
  const auto down = pobitest::jsonResponse(500, R"({"message":"the database is down"})");
  struct Case {
    const char* what;
    std::function<QWidget*(LateAnswerRig&)> make;
    const char* field;
    pobi::HttpResponse answer;
  };
  const auto passwordPage = [](LateAnswerRig& r) -> QWidget* {
    return new PasswordPage(*r.container, {LoginIdKind::email, "ann@x.org"}, "ann@x.org");
  };
  const auto welcomeBack = [](LateAnswerRig& r) -> QWidget* {
    rememberSignedIn(r.prefs);
    rememberLastSignIn(r.prefs, {"Ann", SignInWay::password, "ann@x.org", false}, "u-1");
    return new LoginScreen(*r.container);
  };
  const Case cases[] = {
      {"the password page, a wrong password", passwordPage, "password-field", wrong},
      {"the password page, a failure", passwordPage, "password-field", down},
      {"the remembered account, a wrong password", welcomeBack, "login-password-field", wrong},
      {"the remembered account, a failure", welcomeBack, "login-password-field", down},
  };
  for (const Case& c : cases) {
    PasswordLock::forgetForTests();
    LateAnswerRig rig;
    QPointer<QWidget> page(c.make(rig));
    // The page goes just before its answer comes back.
    rig.http->handler = [&](const pobi::HttpRequest&) {
      delete page.data();
      return c.answer;
    };
    page->resize(390, 844);
    page->show();
    auto* field = page->findChild<QLineEdit*>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr) << c.what;
    QTest::keyClicks(field, QStringLiteral("not-my-password"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(pobitest::waitUntil([&] { return page.isNull(); }, 2000)) << c.what;
    // The answer lands on the turns after; nothing of the page may be touched then.
    QTest::qWait(100);
    EXPECT_EQ(rig.http->requests.size(), 1u) << c.what;
    EXPECT_EQ(PasswordLock::instance().tries(), 0) << c.what << ": a wrong password counted for a page that went";
  }
}

}  // namespace
