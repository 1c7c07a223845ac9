// The sign-in pages against the local backend, through the real app root: the router leaves the
// front door once a page signs in.
#include "app/core/session/app_providers.h"
#include "app/root/app_runner.h"
#include "app/core/session/session_restart.h"
#include "app/core/auth/login_id.h"
#include "app/core/session/intro_done.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/otp_code_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/l10n/app_localizations.h"
#include "app/main.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString currentPage(QWidget* root) {
  auto* view = root ? root->findChild<pobi::RouterView*>(QStringLiteral("router-view")) : nullptr;
  return view && view->currentPage() ? view->currentPage()->objectName() : QString();
}

// Event-driven and bounded.
bool waitFor(const std::function<bool()>& done, int boundMs = 15'000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// The newest code the dev mailbox holds for an address or number.
QString lastCode(const QString& to) {
  QDir dir(QString::fromStdString(pobitest::backendEnv().mailboxDir));
  QString newest, code;
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    if (name.startsWith(QLatin1Char('.'))) continue;
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QJsonObject msg = QJsonDocument::fromJson(f.readAll()).object();
    QString target = msg.value(QStringLiteral("to")).toString();
    if ((target == to || QLatin1Char('+') + target == to) && name > newest) {
      newest = name;
      code = msg.value(QStringLiteral("code")).toString();
    }
  }
  return code;
}

// A fresh device: its own preferences, a client with nobody signed in and the app root. Devices
// are never destroyed: requests the app started keep writing to their preferences after a test is
// done with them, as they may in the app, whose preferences last as long as the process.
struct Device;
Device& newDevice(QSize size = {390, 844});

struct Device {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::BackendClient> client;
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root;

  explicit Device(QSize size) {
    const auto& env = pobitest::backendEnv();
    pobi::AuthOptions auth;
    auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
    client = std::make_unique<pobi::BackendClient>(QString::fromStdString(env.url), QString::fromStdString(env.anonKey),
                                                   nullptr, auth);
    pobitest::run(client->initialize());
    app::IntroDone::forgetForTests();
    app::PasswordLock::forgetForTests();
    root.reset(app::buildAppRoot(*client, prefs, restart));
    root->resize(size);
    root->show();
  }
  bool on(const QString& page, int boundMs = 30'000) {
    return waitFor([&] { return currentPage(root.get()) == page; }, boundMs);
  }
  template <typename T>
  T* find(const QString& name = {}) {
    T* found = nullptr;
    waitFor([&] {
      for (T* w : root->findChildren<T*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    }, 20'000);  // a page may wait for the backend's answer on a busy machine
    return found;
  }
  // Types into the visible field of that name and presses Enter.
  void submit(const QString& field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void click(const QString& door) {
    auto* d = find<QAbstractButton>(door);
    ASSERT_NE(d, nullptr) << door.toStdString();
    d->click();
  }
  // A device nobody signed in on opens on the welcome intro: past it as a returning member, or as a
  // newcomer with "Get started".
  void pastIntro(bool newHere = false) {
    auto* intro = find<QWidget>(QStringLiteral("welcome-intro"));
    ASSERT_NE(intro, nullptr);
    if (newHere) {
      auto* start = intro->findChild<app::GlassSheetButton*>(QStringLiteral("intro-get-started"));
      ASSERT_NE(start, nullptr);
      QTest::mouseClick(start->press(), Qt::LeftButton, {}, start->press()->rect().center());
    } else {
      click(QStringLiteral("intro-have-account"));
    }
  }
};

// The page at both window sizes; the window keeps its size afterwards.
Device& newDevice(QSize size) {
  static std::vector<Device*> devices;
  for (Device* d : devices) d->root->hide();
  devices.push_back(new Device(size));
  return *devices.back();
}

void shot(QWidget* root, const QString& name) {
  const QSize before = root->size();
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    pobitest::saveScreenshot(root, QStringLiteral("sign-in-%1-%2x%3").arg(name).arg(size.width()).arg(size.height()), size);
  }
  root->resize(before);
}

TEST(SignInLive, EachRoleSignsInWithItsPasswordAndLandsOnItsShell) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  struct Case {
    const char* role;
    const char* shell;
  } cases[] = {{"admin", "page-admin"}, {"manager", "page-admin"}, {"worker", "page-worker"}};
  for (const auto& c : cases) {
    Device& d = newDevice(c.role == std::string("worker") ? QSize(1280, 800) : QSize(390, 844));
    ASSERT_TRUE(d.on("page-login")) << currentPage(d.root.get()).toStdString();
    d.pastIntro();
    if (c.role == std::string("admin")) shot(d.root.get(), "sign_in_face");
    d.click("login-mode");
    const auto& m = org.byRole(c.role);
    d.submit("login-identifier", QString::fromStdString(m.email));
    ASSERT_NE(d.find<app::PasswordPage>(), nullptr) << c.role;
    if (c.role == std::string("admin")) shot(d.root.get(), "password_page");
    d.submit("password-field", QString::fromStdString(m.password));
    EXPECT_TRUE(d.on(c.shell)) << c.role << " is on " << currentPage(d.root.get()).toStdString();
  }
}

// A username account with a confirmed number, as each member of the demo team is: each way its
// details are printed signs in when typed as printed, the username and its e-mail address (any case)
// in the username field, the number in either field.
TEST(SignInLive, AUsernameAccountSignsInWithItsUsernameItsAddressOrItsNumber) {
  const auto org = pobitest::makeOrg({"admin"});
  const auto& m = org.admin();
  const QString username = QStringLiteral("ann.") + QString::fromStdString(pobitest::uniqueSuffix());
  const QString address = username + QLatin1Char('@') + QLatin1String(app::kUsernameDomain);
  const QString digits = QStringLiteral("4478") + QString::number(QRandomGenerator::global()->bounded(10'000'000, 99'999'999));
  const QString spaced = QStringLiteral("+44 ") + digits.mid(2, 4) + QLatin1Char(' ') + digits.mid(6);
  pobitest::asSuperuser("update auth.users set email = $1, phone = $2, phone_confirmed_at = now() where id = $3::uuid",
                        {address.toStdString(), digits.toStdString(), m.id});
  pobitest::asSuperuser("update public.profiles set username = $1 where id = $2::uuid", {username.toStdString(), m.id});
  struct Case {
    const char* what;
    bool usernameField;
    QString typed;
  } cases[] = {
      {"the username", true, username},
      {"its e-mail address in capitals", true, address.toUpper()},
      {"the number in the username field", true, spaced},
      {"the number", false, spaced},
  };
  for (const auto& c : cases) {
    Device& d = newDevice();
    ASSERT_TRUE(d.on("page-login")) << c.what;
    d.pastIntro();
    if (c.usernameField) d.click("login-mode");
    d.submit(c.usernameField ? "login-identifier" : "phone-national", c.typed);
    ASSERT_NE(d.find<app::PasswordPage>(), nullptr) << c.what;
    d.submit("password-field", QString::fromStdString(m.password));
    EXPECT_TRUE(d.on("page-admin")) << c.what << ": on " << currentPage(d.root.get()).toStdString();
  }
}

TEST(SignInLive, TheFifthWrongPasswordInARowLocksPasswordSignIn) {
  const auto org = pobitest::makeOrg({"worker"});
  const auto& m = org.byRole("worker");
  Device& d = newDevice();
  ASSERT_TRUE(d.on("page-login"));
  d.pastIntro();
  d.click("login-mode");
  d.submit("login-identifier", QString::fromStdString(m.email));
  auto* page = d.find<app::PasswordPage>();
  ASSERT_NE(page, nullptr);
  auto* field = d.find<QLineEdit>("password-field");
  const app::AppLocalizations& t = app::AppLocalizations::of();
  auto shownError = [page] {
    auto* line = page->findChild<app::FieldErrorLine*>();
    return line && line->isVisible() ? line->text() : QString();
  };
  app::PasswordLock& lock = app::PasswordLock::instance();
  for (int i = 1; i <= 5; ++i) {
    d.submit("password-field", "wrong-" + QString::number(i));
    ASSERT_TRUE(waitFor([&] { return field->isEnabled() && (lock.tries() == i || lock.locked()); }))
        << "try " << i << ": " << shownError().toStdString();
    if (i < 5) {
      // The count moves as the answer lands; the error line follows it on the next turn.
      EXPECT_TRUE(waitFor([&] { return shownError() == t.passwordWrong(); })) << "try " << i << ": " << shownError().toStdString();
    }
  }
  ASSERT_TRUE(lock.locked());
  // A busy machine may already have counted a second of the minute away.
  EXPECT_GE(lock.lockLeft(), 55);
  // The error line follows the lock on the next turn, and counts down by the second.
  EXPECT_TRUE(waitFor([&] {
    const int left = lock.lockLeft();
    return shownError() == t.passwordLocked(left) || shownError() == t.passwordLocked(left + 1);
  })) << shownError().toStdString();
  auto* submit = d.find<app::GlassSheetButton>("login-submit");
  ASSERT_NE(submit, nullptr);
  field->setText(QString::fromStdString(m.password));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(submit->actionEnabled()) << "the right password waits for the lock too";
  shot(d.root.get(), "password_locked");
  EXPECT_EQ(currentPage(d.root.get()), "page-login");
}

TEST(SignInLive, AForgottenPasswordIsResetByAnEmailedCode) {
  const auto org = pobitest::makeOrg({"manager"});
  const auto& m = org.byRole("manager");
  const QString email = QString::fromStdString(m.email);
  Device& d = newDevice();
  ASSERT_TRUE(d.on("page-login"));
  d.pastIntro();
  d.click("login-mode");
  d.submit("login-identifier", email);
  ASSERT_NE(d.find<app::PasswordPage>(), nullptr);
  d.click("login-forgot");
  ASSERT_NE(d.find<app::ForgotPasswordPage>(), nullptr);
  shot(d.root.get(), "forgot_password");
  d.submit("forgot-id", QString());  // the address is already there
  // Held weakly: events run for seconds (the mailbox, the shots) before the code is typed.
  QPointer<app::CodePage> code = d.find<app::CodePage>();
  ASSERT_FALSE(code.isNull());
  QString sent;
  ASSERT_TRUE(waitFor([&] { return !(sent = lastCode(email)).isEmpty(); }));
  shot(d.root.get(), "code_page");
  ASSERT_FALSE(code.isNull()) << "the code page went before its code came";
  QTest::keyClicks(code->codeField()->input(), sent);
  ASSERT_TRUE(d.on("page-new-password")) << currentPage(d.root.get()).toStdString();
  shot(d.root.get(), "new_password");
  const QString fresh = QStringLiteral("a-new-one-") + QString::fromStdString(pobitest::uniqueSuffix()).left(6);
  d.submit("new-password", fresh);
  d.submit("new-password-again", fresh);
  EXPECT_TRUE(d.on("page-admin")) << currentPage(d.root.get()).toStdString();

  // The new password is the one that signs in now.
  Device& again = newDevice();
  ASSERT_TRUE(again.on("page-login"));
  pobitest::run(again.client->auth().signInWithPassword({.email = email, .password = fresh}));
  EXPECT_TRUE(again.on("page-admin"));
}

TEST(SignInLive, ANewNumberGetsAFirstCodeAndIsAskedForAPassword) {
  Device& d = newDevice({1280, 800});
  ASSERT_TRUE(d.on("page-login"));
  d.pastIntro(true);
  // A British mobile number nobody uses yet.
  const QString number = QStringLiteral("+4478") + QString::number(QRandomGenerator::global()->bounded(10'000'000, 99'999'999));
  d.submit("phone-national", number);
  QPointer<app::CodePage> code = d.find<app::CodePage>();
  ASSERT_FALSE(code.isNull());
  EXPECT_NE(d.find<QWidget>("code-first-time"), nullptr);
  QString sent;
  ASSERT_TRUE(waitFor([&] { return !(sent = lastCode(number)).isEmpty(); }));
  ASSERT_FALSE(code.isNull()) << "the code page went before its code came";
  QTest::keyClicks(code->codeField()->input(), sent);
  EXPECT_TRUE(d.on("page-new-password")) << currentPage(d.root.get()).toStdString();
}


// After a password sign-in and a sign-out the device offers the same account back; a forced
// sign-out's notice shows on that visit only.
TEST(SignInLive, TheRememberedAccountComesBackWithItsPasswordAndTheNoticeShowsOnce) {
  const auto org = pobitest::makeOrg({"worker"});
  const auto& m = org.byRole("worker");
  Device& d = newDevice();
  ASSERT_TRUE(d.on("page-login"));
  d.pastIntro();
  d.click("login-mode");
  d.submit("login-identifier", QString::fromStdString(m.email));
  ASSERT_NE(d.find<app::PasswordPage>(), nullptr);
  d.submit("password-field", QString::fromStdString(m.password));
  ASSERT_TRUE(d.on("page-worker"));
  ASSERT_TRUE(waitFor([&] { return app::lastSignIn(d.prefs).has_value(); }));
  const auto remembered = app::lastSignIn(d.prefs);
  EXPECT_EQ(remembered->identifier, QString::fromStdString(m.email));
  EXPECT_FALSE(d.prefs.getString(QString::fromLatin1(app::kLastSignInKey))->contains(QString::fromStdString(m.password)))
      << "the memory holds no secret";

  app::rememberForcedSignOut(d.prefs, QStringLiteral("removed"));
  pobitest::run(d.client->auth().signOut());
  ASSERT_TRUE(d.on("page-login"));
  auto* screen = d.find<app::LoginScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->face(), app::LoginScreen::Face::welcomeBack);
  EXPECT_NE(d.find<QWidget>("front-door-notice"), nullptr);
  EXPECT_NE(d.find<QWidget>("welcome-back-card"), nullptr);
  shot(d.root.get(), "welcome_back");
  EXPECT_TRUE(waitFor([&] { return !app::forcedSignOutReason(d.prefs).has_value(); })) << "read once, then forgotten";

  d.submit("login-password-field", QString::fromStdString(m.password));
  EXPECT_TRUE(d.on("page-worker")) << currentPage(d.root.get()).toStdString();
}

}  // namespace
