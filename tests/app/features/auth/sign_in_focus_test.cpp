// Keyboard focus on the sign-in pages: a page gives the focus its field names when it opens, and
// after a failure the focus goes back to the field the member fixes, never on to a link or a back
// button that Enter would then press.
#include "app/core/session/app_providers.h"
#include "app/core/ui/fields/otp_code_field.h"
#include "app/core/ui/paint/focus_ring.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The pages over a backend that answers as told, one turn later, as a network would.
struct Rig {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;
  Rig() {
    http->yieldFirst = true;
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(&prefs), supabaseClientProvider.overrideWithValue(&client)}});
  }
};

void show(QWidget* page, QSize size) {
  page->resize(size);
  page->show();
  QApplication::setActiveWindow(page);
  pobitest::settleView();
}

TEST(SignInFocus, ThePasswordPageFocusesItsFieldOnEverySize) {
  PasswordLock::forgetForTests();
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    Rig rig;
    PasswordPage page(*rig.container, {LoginIdKind::phone, "+447700900123"}, "+44 7700 900123");
    show(&page, size);
    ASSERT_TRUE(pobitest::waitUntil([&] { return QApplication::focusWidget() != nullptr; }, 1000)) << size.width();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "password-field") << size.width();
    EXPECT_FALSE(FocusRing::showsOn(QApplication::focusWidget())) << "the focus a page gives shows no ring";
  }
}

// Asking for the username field puts the typing in it; from there the keyboard walks the page with
// the ring on every stop, and a field that shows the ring takes what is typed.
TEST(SignInFocus, TheUsernameFieldTakesTheFocusAndTabKeepsTheRing) {
  FocusRing::install();
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    Rig rig;
    LoginScreen page(*rig.container);
    show(&page, size);
    page.switchMode();
    auto* field = page.findChild<QLineEdit*>(QStringLiteral("login-identifier"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(pobitest::waitUntil([&] { return field->hasFocus(); }, 1000)) << "focused on arrival";
    EXPECT_FALSE(FocusRing::showsOn(field)) << "the focus a page gives shows no ring";
    QList<QWidget*> stops;
    for (int tab = 1; tab <= 4; ++tab) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      pobitest::settleView();
      QWidget* now = QApplication::focusWidget();
      ASSERT_NE(now, nullptr) << "Tab " << tab;
      EXPECT_TRUE(FocusRing::shown()) << "Tab " << tab << " on " << now->objectName().toStdString();
      stops << now;
    }
    // Back to the field with the ring on it: typing goes in.
    for (int back = 0; back < 8 && QApplication::focusWidget() != field; ++back)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(FocusRing::shown());
    QTest::keyClicks(field, QStringLiteral("ann.b"));
    EXPECT_EQ(field->text(), QStringLiteral("ann.b"));
  }
}

TEST(SignInFocus, AFailureGivesTheFocusBackToTheFieldToFix) {
  PasswordLock::forgetForTests();
  struct Case {
    const char* what;
    std::function<QWidget*(Rig&)> make;
    const char* field;  // the object name of the part that takes the typing
    pobi::HttpResponse answer;
    // Does what fails; gives back the view it clicked, if any (a click may take the focus).
    std::function<QWidget*(QWidget* page, QWidget* field)> act;
  };
  const auto type = [](const char* text) {
    return [text](QWidget*, QWidget* field) -> QWidget* {
      QTest::keyClicks(field, QString::fromLatin1(text));
      QTest::keyClick(field, Qt::Key_Return);
      return nullptr;
    };
  };
  const auto codePage = [](Rig& r) -> QWidget* {
    return new CodePage(*r.container, {.create = true, .firstTime = true, .identifier = "+447700900123", .isPhone = true});
  };
  const Case cases[] = {
      {"a wrong code", codePage, "otp-input",
       pobitest::jsonResponse(403, R"({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})"),
       [](QWidget*, QWidget* field) -> QWidget* {
         QTest::keyClicks(field, QStringLiteral("123456"));
         return nullptr;
       }},
      {"a resend", codePage, "otp-input", pobitest::jsonResponse(200, "{}"),
       [](QWidget* page, QWidget*) -> QWidget* {
         auto* resend = page->findChild<QWidget*>(QStringLiteral("code-resend"));
         QTest::mouseClick(resend, Qt::LeftButton, {}, resend->rect().center());
         return resend;
       }},
      {"a refused password",
       [](Rig& r) -> QWidget* { return new PasswordPage(*r.container, {LoginIdKind::phone, "+447700900123"}, "+44 7700 900123"); },
       "password-field",
       pobitest::jsonResponse(400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})"),
       type("not-my-password")},
      {"a failed sign-in step",
       [](Rig& r) -> QWidget* {
         auto* screen = new LoginScreen(*r.container);
         screen->switchMode();
         return screen;
       },
       "login-identifier", pobitest::jsonResponse(500, R"({"message":"the database is down"})"), type("ann.b")},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.http->handler = [&c](const pobi::HttpRequest&) { return c.answer; };
    std::unique_ptr<QWidget> page(c.make(rig));
    show(page.get(), QSize(390, 844));
    auto* field = page->findChild<QLineEdit*>(QString::fromLatin1(c.field));
    ASSERT_NE(field, nullptr) << c.what;
    field->setFocus();
    QList<QPointer<QWidget>> visited;
    const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
      if (now) visited << now;
    });
    QWidget* clicked = c.act(page.get(), field);
    ASSERT_TRUE(pobitest::waitUntil([&] { return !rig.http->requests.empty(); }, 2000)) << c.what;
    pobitest::waitUntil([&] { return QApplication::focusWidget() == field; }, 2000);
    pobitest::settleView();
    QObject::disconnect(watch);
    EXPECT_EQ(QApplication::focusWidget(), field) << c.what;
    for (const auto& w : visited) {
      if (!w || w == field || w == clicked) continue;
      EXPECT_EQ(w->objectName(), "held-focus") << c.what << ": the focus went by " << w->objectName().toStdString();
    }
    EXPECT_FALSE(FocusRing::showsOn(field)) << c.what << ": no keyboard was used to move it";
  }
}

}  // namespace
