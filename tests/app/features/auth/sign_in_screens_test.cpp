// The sign-in screen's choice of face and title, and every sign-in page in each window size, theme
// and writing direction.
#include "app/core/session/app_providers.h"
#include "app/core/auth/password_gate.h"
#include "app/core/auth/sign_in_memory.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_kit.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/screenshots.h"

using namespace app;

namespace {

// Checks which face the login screen opens on for what a device remembers, and takes pictures of
// the sign-in pages. Each test writes to the preferences or the container first and builds the
// screen afterwards, then reads the face, the title and the back button from the widgets on show.
// Two tests need no screen: they check how a remembered identifier becomes a login id and how it
// is written on the card. The container uses the address of `prefs`, so the order of the members
// matters.
struct Screens {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::ProviderContainer> container = std::make_unique<pobi::ProviderContainer>(
      pobi::ProviderContainer::Options{.overrides = {sharedPreferencesProvider.overrideWithValue(&prefs)}});
};

// The title of the face on show (a face that just left goes at the next turn of the event loop).
QString titleOf(QWidget* w) {
  // Faces out of sight may still be among the children, so the first visible title counts. With
  // none visible the result is empty, which fails the comparison with any real title.
  for (auto* title : w->findChildren<StyledText*>(QStringLiteral("auth-title")))
    if (title->isVisibleTo(w)) return title->text();
  return {};
}

TEST(LoginScreenFaces, TheFaceTitleAndBackButtonFollowWhatTheDeviceKnows) {
  const AppLocalizations& t = AppLocalizations::of();
  const LastSignIn byPassword{"Ann", SignInWay::password, "ann@x.org", false};
  const LastSignIn byGoogle{"Gil", SignInWay::google, "", false};
  struct Case {
    const char* what;
    // `before`, `last` and `exit` are set separately, so a case can have a past sign-in without a
    // remembered account; an empty optional means nothing is written.
    bool before;
    std::optional<LastSignIn> last;
    std::optional<WelcomeExit> exit;
    LoginScreen::Face face;
    QString title;
    bool back;
  } cases[] = {
      {"a fresh device", false, std::nullopt, std::nullopt, LoginScreen::Face::signIn, t.signInTitle(), false},
      {"somebody signed in before", true, std::nullopt, std::nullopt, LoginScreen::Face::signIn, t.authWelcomeBack(), false},
      {"getting started from the intro", false, std::nullopt, WelcomeExit::started, LoginScreen::Face::signIn,
       t.signInTitleNew(), false},
      {"a remembered password sign-in", true, byPassword, std::nullopt, LoginScreen::Face::welcomeBack,
       t.welcomeBackName("Ann"), false},
      {"a remembered provider sign-in while its door is off", true, byGoogle, std::nullopt, LoginScreen::Face::signIn,
       t.authWelcomeBack(), false},
  };
  for (const auto& c : cases) {
    Screens s;
    if (c.before) rememberSignedIn(s.prefs);
    if (c.last) rememberLastSignIn(s.prefs, *c.last, "u-1");
    // Unlike the two memories above, this is kept in the container and not in the preferences.
    if (c.exit) s.container->notifier(welcomeExitProvider).set(*c.exit);
    LoginScreen screen(*s.container);
    screen.resize(390, 844);
    screen.show();
    EXPECT_EQ(screen.face(), c.face) << c.what;
    EXPECT_EQ(titleOf(&screen), c.title) << c.what;
    bool back = false;
    // Ors over all buttons of that name, since one on a hidden face must not count as shown.
    for (auto* b : screen.findChildren<QAbstractButton*>(QStringLiteral("auth-back"))) back = back || b->isVisibleTo(&screen);
    EXPECT_EQ(back, c.back) << c.what;
  }
}

TEST(LoginScreenFaces, UsingAnotherAccountAndComingBack) {
  Screens s;
  rememberSignedIn(s.prefs);
  // The name is left empty on purpose: the account is still offered back, but there is nobody to
  // greet by name.
  rememberLastSignIn(s.prefs, {"", SignInWay::password, "+447700900123", true}, "u-1");
  LoginScreen screen(*s.container);
  screen.show();
  ASSERT_EQ(screen.face(), LoginScreen::Face::welcomeBack);
  EXPECT_EQ(titleOf(&screen), AppLocalizations::of().authWelcomeBack()) << "no name: the plain greeting";
  screen.useAnother(true);
  EXPECT_EQ(screen.face(), LoginScreen::Face::signIn);
  // The device has signed in before, yet the title is the plain one and not the welcome back of
  // the case table: asking for another account decides it.
  EXPECT_EQ(titleOf(&screen), AppLocalizations::of().signInTitle());
  QAbstractButton* back = nullptr;
  for (auto* b : screen.findChildren<QAbstractButton*>(QStringLiteral("auth-back")))
    if (b->isVisibleTo(&screen)) back = b;
  // Stays null when no visible back button is found, and the click below needs one.
  ASSERT_NE(back, nullptr);
  back->click();
  EXPECT_EQ(screen.face(), LoginScreen::Face::welcomeBack);
}

TEST(LoginScreenFaces, TheRememberedIdentifierSignsInAsItsKind) {
  struct Case {
    LastSignIn last;
    LoginId id;
  } cases[] = {
      {{"", SignInWay::password, "+447700900123", true}, {LoginIdKind::phone, "+447700900123"}},
      {{"", SignInWay::password, "Ann@X.org", false}, {LoginIdKind::email, "ann@x.org"}},
      {{"", SignInWay::password, "ann.b", false}, {LoginIdKind::username, authEmailFor("ann.b")}},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginScreen::idOf(c.last), c.id) << c.last.identifier.toStdString();
}

// The remembered number on the welcome-back card keeps its order inside Arabic: left to right,
// isolated; an address or a provider line is shown as it is.
TEST(LoginScreenFaces, TheRememberedNumberReadsLeftToRightIsolated) {
  // U+2066 opens a left-to-right isolate and U+2069 closes it. Of +447700900123 the country code
  // and the last four digits, 0123, stay readable. The six digits between, 770090, become five
  // dots in groups of two and three, so the dots do not tell how many digits are hidden.
  EXPECT_EQ(WelcomeBackCard::identityLine({"", SignInWay::password, "+447700900123", true}),
            QStringLiteral("\u2066+44 \u2022\u2022 \u2022\u2022\u2022 0123\u2069"));
  EXPECT_EQ(WelcomeBackCard::identityLine({"", SignInWay::password, "ann@x.org", false}), QStringLiteral("ann@x.org"));
}

TEST(SignInScreens, Screenshots) {
  // The lock is shared by the whole process, so tries counted by an earlier test could otherwise
  // show on the password page.
  PasswordLock::forgetForTests();
  Screens s;
  // The maker runs anew for each picture, so no page carries its state into the next. Each name
  // gives 5 variants and 3 further languages, 8 pictures in all; a smaller count means that some
  // were not saved.
  auto shoot = [&](const QString& name, const std::function<QWidget*()>& make) {
    const QStringList paths = pobitest::shootVariants(name, [&](const pobitest::ShotVariant&) { return make(); });
    EXPECT_EQ(paths.size(), 5) << name.toStdString();
    const QStringList longer =
        pobitest::shootLanguages(name, {"fr", "it", "pt"}, [&](const pobitest::ShotVariant&) { return make(); });
    EXPECT_EQ(longer.size(), 3) << name.toStdString();
  };
  // Nothing is remembered in `s`, so the login screen opens on its sign-in face. The pages up to
  // the new password share this one device, and none of the makers writes to its preferences.
  shoot("sign-in-face", [&] { return new LoginScreen(*s.container); });
  shoot("sign-in-password", [&] {
    return new PasswordPage(*s.container, {LoginIdKind::phone, "+447700900123"}, "+44 7700 900123");
  });
  shoot("sign-in-code", [&] {
    return new CodePage(*s.container, {.create = true, .firstTime = true, .identifier = "+447700900123", .isPhone = true});
  });
  shoot("sign-in-forgot-number", [&] { return new ForgotPasswordPage(*s.container, {LoginIdKind::phone, "+447700900123"}); });
  shoot("sign-in-by-username", [&] {
    auto* screen = new LoginScreen(*s.container);
    screen->switchMode();
    return screen;
  });
  shoot("sign-in-forgot-address", [&] { return new ForgotPasswordPage(*s.container, {LoginIdKind::email, "ann@x.org"}); });
  shoot("sign-in-forgot-username", [&] {
    return new ForgotPasswordPage(*s.container, {LoginIdKind::username, authEmailFor("ann.b")});
  });
  shoot("sign-in-new-password", [&] { return new NewPasswordScreen(*s.container); });
  // A second device, so that the remembered account does not reach the pages taken from `s`.
  Screens back;
  rememberSignedIn(back.prefs);
  rememberLastSignIn(back.prefs, {"Ann", SignInWay::password, "+447700900123", true}, "u-1");
  shoot("sign-in-welcome-back", [&] {
    // Written inside the maker and not once before it: with eight screens built, only the first
    // would find the notice.
    rememberForcedSignOut(back.prefs, "inactive");  // the screen shows it once, then forgets it
    return new LoginScreen(*back.container);
  });
}

}  // namespace
