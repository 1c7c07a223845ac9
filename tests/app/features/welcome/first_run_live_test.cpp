// The first run against the local backend: a new person names themselves and creates a team, and
// lands in the manager's shell; another joins with an invite code, only a valid unexpired one, and
// lands in the worker's shell; a new admin invites a housekeeper who joins with the code made in the
// app. The welcome screen's own rules run against the same backend.
#include "app/core/widgets/auth/auth_scaffold.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/onboarding/onboarding_flags.h"
#include "app/core/widgets/orgs/join_sheet.h"
#include "app/core/session/app_providers.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/invite_code_field.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/auth/ui/welcome_screen.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "app/features/people/ui/invite_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/root/app_runner.h"
#include "app/root/shells/shell_frame.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router_view.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::WelcomeScreen;

// Gives an empty string while there is no router view or no page in it, so it can be polled during
// start-up.
QString currentPage(QWidget* root) {
  auto* view = root->findChild<pobi::RouterView*>(QStringLiteral("router-view"));
  return view && view->currentPage() ? view->currentPage()->objectName() : QString();
}

// Polls until `done` holds and returns false once the bound has passed. The caller has to assert
// on the result, as nothing fails here.
bool reaches(const std::function<bool()>& done, int boundMs = 15'000) { return pobitest::waitUntil(done, boundMs); }

// Clicks the centre of the widget that really takes the press: a GlassSheetButton's own press
// area, else a PressFeedback found inside `w`, else `w` itself. A null widget fails the test, but
// the assertion leaves only this helper, so the caller's next lines still run.
void tap(QWidget* w) {
  ASSERT_TRUE(w);
  if (auto* button = qobject_cast<app::GlassSheetButton*>(w)) w = button->press();
  else if (auto* press = w->findChild<app::PressFeedback*>(); press && !qobject_cast<app::PressFeedback*>(w))
    w = press;
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// Finds by object name at any depth and gives null when nothing matches. Hidden widgets are found
// as well; where that matters, use shownIn.
template <typename T = QWidget>
T* findIn(QWidget* root, const QString& key) {
  return root->findChild<T*>(key);
}

// The one of that name that is shown: a desktop page carries its title actions in its pane's title row.
QWidget* shownIn(QWidget* root, const QString& key) {
  for (QWidget* w : root->findChildren<QWidget*>(key))
    if (w->isVisible()) return w;
  return nullptr;
}

// A button that is not there reads as off, just like one that is disabled.
bool mainEnabled(QWidget* root, const QString& key) {
  auto* b = findIn<app::GlassSheetButton>(root, key);
  return b && b->actionEnabled();
}

// No error becomes an empty string, so one comparison can check both the text and its absence.
QString errorShown(WelcomeScreen* w) { return w->error().value_or(QString()); }

// A person with their own device store and a session of a fresh account.
struct Device {
  // Signs up a fresh account with an address made unique by a suffix, so that repeated runs
  // against the same backend do not collide. The client keeps its session in this device's own
  // preferences, which lets several people exist side by side in one test.
  explicit Device(const QString& fullName) {
    const auto& env = pobitest::backendEnv();
    pobi::AuthOptions auth;
    auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
    client = std::make_unique<pobi::BackendClient>(QString::fromStdString(env.url),
                                                   QString::fromStdString(env.anonKey), nullptr, auth);
    // The client is initialised before it is asked to sign anyone up.
    pobitest::run(client->initialize());
    email = QStringLiteral("new-%1@test.pobi.local").arg(QString::fromStdString(pobitest::uniqueSuffix()));
    // The name travels as account data under full_name; the welcome screen's name step later shows
    // it already filled in.
    pobitest::run(client->auth().signUp({.email = email,
                                         .password = QStringLiteral("Pw-first-run-1"),
                                         .data = QJsonObject{{"full_name", fullName}}}));
    // The sign-up must have left a session, because it is read here without a check.
    userId = client->auth().currentSession()->user.id().toStdString();
  }
  // The order of these members matters: `prefs` needs the folder's path, and the client's session
  // store is built over `prefs`. Destruction runs the other way round, so the client goes first
  // and the folder last.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::BackendClient> client;
  QString email;
  std::string userId;
};

using pobitest::superuserValue;

// Writes an invite for a worker who is a housekeeper straight into the database. `extra` is the
// SQL of a set clause, such as "expires_at = now() - interval '1 hour'", and is put into the
// statement as it stands; when empty, the row keeps the table's defaults.
std::string inviteCode(const std::string& orgId, const std::string& extra) {
  std::string code;
  // Takes the first eight characters of the suffix in capitals, the form in which the code field
  // holds a code.
  for (char ch : pobitest::uniqueSuffix())
    if (code.size() < 8) code += char(std::toupper(static_cast<unsigned char>(ch)));
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec_params("insert into public.org_invites (org_id, code, role, is_housekeeper) values ($1, $2, 'worker', true)",
                 orgId, code);
  if (!extra.empty()) tx.exec_params("update public.org_invites set " + extra + " where code = $1", code);
  // Until this commit the app, which has its own connection, could not see the invite.
  tx.commit();
  return code;
}

// Crossing between the phone and the desktop form builds the shell's screens anew: each shot waits
// until `ready` sees them loaded again.
void shoot(QWidget* root, const QString& name, const std::function<bool()>& ready = {}) {
  // Takes the phone size first, then the desktop size; the file name carries both the name and the
  // size, as in welcome-way-390x844-en.
  for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    root->resize(size);
    pobitest::settleView();
    // A `ready` that never holds is reported as a failure, but the picture is still taken.
    if (ready) EXPECT_TRUE(pobitest::waitUntil(ready, 15'000)) << name.toStdString() << " " << size.width();
    pobitest::saveScreenshot(root, QStringLiteral("%1-%2x%3-en").arg(name).arg(size.width()).arg(size.height()));
  }
  // The window is always left at phone size, so a test that goes on in the desktop form must
  // resize again afterwards.
  root->resize(390, 844);
  pobitest::settleView();
}

struct FirstRun : ::testing::Test {
  // Devices outlive the app root: it holds the device's client and preferences until it is gone.
  Device& person(const QString& fullName) { return *devices.emplace_back(std::make_unique<Device>(fullName)); }
  // Starts the app for `d` in a phone-size window. The new root is built before reset deletes the
  // old one, and after that every widget pointer taken from the old root is dead; a test that
  // opens a second device must look its widgets up again.
  void open(Device& d) {
    // The flag is forgotten before the app is built, so that an earlier test in the same process
    // leaves no trace of its intro here.
    app::IntroDone::forgetForTests();
    root.reset(app::buildAppRoot(*d.client, d.prefs, restart));
    root->resize(390, 844);
    root->show();
    root->activateWindow();
    // Typing and focus checks need an active window, so opening waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
  }
  // Null when no welcome screen is in the tree, so tests wait for its page first.
  WelcomeScreen* welcome() const { return root->findChild<WelcomeScreen*>(); }
  bool on(const QString& page) const {
    return reaches([&] { return currentPage(root.get()) == page; });
  }
  // Held through pointers, so a Device reference from person() stays valid when a second device
  // makes the vector grow.
  std::vector<std::unique_ptr<Device>> devices;
  app::SessionRestart restart;
  // Declared last and so destroyed first, while the restart object and the devices it was built
  // with still exist.
  std::unique_ptr<QWidget> root;
};

TEST_F(FirstRun, ANewPersonNamesThemselvesCreatesATeamAndLandsInTheManagersShell) {
  Device& nina = person(QStringLiteral("Nina New"));
  open(nina);
  ASSERT_TRUE(on(QStringLiteral("page-welcome"))) << currentPage(root.get()).toStdString();
  WelcomeScreen* w = welcome();
  ASSERT_TRUE(w);
  shoot(root.get(), QStringLiteral("welcome-way"));

  tap(findIn(w, QStringLiteral("welcome-create")));
  // The confirmation opens outside the welcome screen's own widgets, so it is looked up from the
  // root and not from `w`.
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("create-confirm-yes")) != nullptr; }));
  tap(findIn(root.get(), QStringLiteral("create-confirm-yes")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::name; }));
  EXPECT_FALSE(w->joining());
  // The identity provider's name is there, and the keyboard stays down for it.
  auto* name = findIn<QLineEdit>(w, QStringLiteral("welcome-name"));
  ASSERT_TRUE(name);
  // Nothing has been typed yet: this is the full name given at sign-up.
  EXPECT_EQ(name->text(), QStringLiteral("Nina New"));
  EXPECT_FALSE(name->hasFocus());
  shoot(root.get(), QStringLiteral("welcome-name"));

  tap(findIn(w, QStringLiteral("welcome-name-continue")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::org; }));
  auto* org = findIn<QLineEdit>(w, QStringLiteral("welcome-org-name"));
  // The offscreen platform lets the window go inactive with the sheet; the focus is the window's.
  root->activateWindow();
  ASSERT_TRUE(reaches([&] { return org->hasFocus(); }, 2000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
      << (QApplication::activeWindow() ? "active" : "no active window");
  QTest::keyClicks(org, QStringLiteral("Sunny Flats"));
  shoot(root.get(), QStringLiteral("welcome-org"));
  // The organisation step's button has the same key as the create button of the way step, so this
  // lookup relies on the step that was waited for above.
  tap(findIn(w, QStringLiteral("welcome-create")));

  ASSERT_TRUE(on(QStringLiteral("page-admin"))) << currentPage(root.get()).toStdString();
  // Reads the same preferences that the running app writes to, with no copy in between.
  app::OnboardingFlags flags(nina.prefs);
  EXPECT_TRUE(flags.justCreated());
  EXPECT_TRUE(flags.notifCardPending());
  // Asked of the database directly, past the app: creating a team must make this person an admin
  // and its owner, and store both names.
  EXPECT_EQ(superuserValue("select concat_ws('|', p.role, p.is_owner::text, p.full_name, o.name) from public.profiles p "
                           "join public.organizations o on o.id = p.org_id where p.id = $1",
                           {nina.userId}),
            "admin|true|Nina New|Sunny Flats");
}

TEST_F(FirstRun, AnotherPersonJoinsOnlyWithAValidUnexpiredCodeAndLandsInTheWorkersShell) {
  const auto team = pobitest::makeOrg({"admin"});
  const QString valid = QString::fromStdString(inviteCode(team.id, {}));
  // Differs from the valid code only in having run out an hour ago, so a refusal can come only
  // from its expiry.
  const QString expired = QString::fromStdString(inviteCode(team.id, "expires_at = now() - interval '1 hour'"));
  Device& jo = person(QStringLiteral("Jo Joiner"));
  open(jo);
  ASSERT_TRUE(on(QStringLiteral("page-welcome"))) << currentPage(root.get()).toStdString();
  WelcomeScreen* w = welcome();
  tap(findIn(w, QStringLiteral("welcome-invited")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::name; }));
  EXPECT_TRUE(w->joining());
  tap(findIn(w, QStringLiteral("welcome-name-continue")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::code; }));

  auto* field = findIn<app::InviteCodeField>(w, QStringLiteral("welcome-code"));
  ASSERT_TRUE(field);
  const QString continueKey = QStringLiteral("welcome-code-continue");
  const QString refused = app::AppLocalizations::of().inviteCodeInvalid();
  // A code that was never issued and one that has expired must be refused with the same words, so
  // the screen does not tell the two apart.
  for (const QString& wrong : {QStringLiteral("ZZZZ9999"), expired}) {
    field->input()->clear();
    // Typed in two parts to catch the moment the button comes on: ZZZZ999 leaves it off, and the
    // last 9 turns it on.
    QTest::keyClicks(field->input(), wrong.left(7));
    EXPECT_FALSE(mainEnabled(w, continueKey)) << "seven characters";
    QTest::keyClicks(field->input(), wrong.right(1));
    EXPECT_TRUE(mainEnabled(w, continueKey)) << "eight characters";
    tap(findIn(w, continueKey));
    // The refusal is the server's answer, so it has to be waited for.
    ASSERT_TRUE(reaches([&] { return w->codeInvalid(); })) << wrong.toStdString();
    EXPECT_EQ(errorShown(w), refused);
    EXPECT_FALSE(mainEnabled(w, continueKey)) << "stays off until the code changes";
  }
  shoot(root.get(), QStringLiteral("welcome-code-refused"));
  // Any edit is enough to lift the refusal; the code need not be whole again.
  QTest::keyClick(field->input(), Qt::Key_Backspace);
  EXPECT_FALSE(w->codeInvalid());
  EXPECT_EQ(errorShown(w), QString());

  // Typed in lower case as two groups: the field keeps the bare code in capitals.
  field->input()->clear();
  // For a code ABCD1234 this types abcd-1234, nine characters in all, and the dash must not use up
  // one of the eight places.
  QTest::keyClicks(field->input(), valid.left(4).toLower() + QLatin1Char('-') + valid.right(4).toLower());
  EXPECT_EQ(field->input()->text(), valid);
  tap(findIn(w, continueKey));
  // The join sheet appears only after the server has accepted the code, and, like the
  // confirmation, it is found from the root.
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("welcome-join")) != nullptr; }));
  EXPECT_FALSE(mainEnabled(w, continueKey)) << "off while the join sheet is open";
  auto* chip = findIn<app::JoinChip>(root.get(), QStringLiteral("welcome-join-chip-0"));
  ASSERT_TRUE(chip);
  // The invite is for a worker with housekeeping, so the first chip names the work and not the
  // plain member role.
  EXPECT_EQ(chip->accessibleName(), app::AppLocalizations::of().roleHousekeeper());
  tap(findIn(root.get(), QStringLiteral("welcome-join")));

  ASSERT_TRUE(on(QStringLiteral("page-worker"))) << currentPage(root.get()).toStdString();
  // Has to be read before the quick things are passed, as going through them clears this flag.
  EXPECT_TRUE(app::OnboardingFlags(jo.prefs).justJoined());
  // Organisation, role and kind of work all come from the invite; the name comes from the name
  // step.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id::text, role, is_housekeeper::text, full_name) "
                           "from public.profiles where id = $1",
                           {jo.userId}),
            team.id + "|worker|true|Jo Joiner");

  // Past the tracking notice, the two quick things come before the worker's shell.
  auto* gate = root->findChild<app::TermsGate*>();
  ASSERT_TRUE(gate);
  // A worker is shown the notice, where an admin gets the terms. It is awaited because the gate
  // may still be busy when the page appears.
  ASSERT_TRUE(reaches([&] { return gate->shown() == app::TermsGate::Shown::notice; }));
  auto* notice = findIn(gate, QStringLiteral("legal-notice"));
  // Ticks each agree box in the notice, matched by the start of its name so that their number need
  // not be known, before agreeing.
  for (auto* box : notice->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^agree-box-"))))
    QTest::mouseClick(box, Qt::LeftButton);
  tap(findIn(notice, QStringLiteral("legal-agree")));
  // `child` means that the gate now shows what it was holding back.
  ASSERT_TRUE(reaches([&] { return gate->shown() == app::TermsGate::Shown::child; }));
  auto* quick = findIn(root.get(), QStringLiteral("worker-quick-things"));
  ASSERT_TRUE(quick && quick->isVisible());
  shoot(root.get(), QStringLiteral("worker-quick-things"));
  tap(findIn(quick, QStringLiteral("quick-go")));
  // Waits for both halves of the change, the shell showing and the quick things gone, before the
  // flags are read.
  ASSERT_TRUE(reaches([&] {
    auto* shell = findIn(root.get(), QStringLiteral("worker-shell"));
    return shell && shell->isVisible() && !findIn(root.get(), QStringLiteral("worker-quick-things"));
  }));
  // Going through the quick things uses up both flags, so this person does not count as newly
  // joined the next time.
  EXPECT_FALSE(app::OnboardingFlags(jo.prefs).justJoined());
  EXPECT_FALSE(app::OnboardingFlags(jo.prefs).notifCardPending());
}

// Past what stands before a shell the first time: the legal terms (an admin's) or notice (a worker's),
// and the quick things.
void passFirstGates(QWidget* root) {
  // With no gate in the tree this part is skipped without a failure.
  auto* gate = root->findChild<app::TermsGate*>();
  // Waits up to five seconds for the gate to make up its mind. If it already shows its child there
  // is nothing to agree to, and the code goes straight on.
  if (gate && reaches([&] { return gate->shown() != app::TermsGate::Shown::busy; }, 5'000) &&
      gate->shown() != app::TermsGate::Shown::child) {
    // Picks the page by what the gate shows, so one helper serves both admins and workers.
    auto* notice = findIn(gate, gate->shown() == app::TermsGate::Shown::terms ? QStringLiteral("legal-terms")
                                                                                : QStringLiteral("legal-notice"));
    ASSERT_TRUE(notice);
    for (auto* box : notice->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^agree-box-"))))
      QTest::mouseClick(box, Qt::LeftButton);
    tap(findIn(notice, QStringLiteral("legal-agree")));
    ASSERT_TRUE(reaches([&] { return gate->shown() == app::TermsGate::Shown::child; }));
  }
  // Tries both kinds, as the caller does not say whose shell it is. A kind that does not appear
  // costs its wait of 1.5 seconds and is not a failure.
  for (const char* quick : {"worker-quick-things", "admin-quick-things"})
    if (reaches([&] { return findIn(root, QString::fromLatin1(quick)) != nullptr; }, 1'500))
      if (auto* go = findIn(root, QStringLiteral("quick-go"))) tap(go);
}

// Joins the two halves that the tests above cover apart: the code is made in the admin's app and
// read off the screen, then typed in a second person's app, with no invite written to the database
// by hand.
TEST_F(FirstRun, ANewAdminInvitesAHousekeeperWhoJoinsWithTheCodeAndLandsInTheWorkersShell) {
  Device& nina = person(QStringLiteral("Nina New"));
  open(nina);
  ASSERT_TRUE(on(QStringLiteral("page-welcome"))) << currentPage(root.get()).toStdString();
  WelcomeScreen* w = welcome();
  tap(findIn(w, QStringLiteral("welcome-create")));
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("create-confirm-yes")) != nullptr; }));
  tap(findIn(root.get(), QStringLiteral("create-confirm-yes")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::name; }));
  tap(findIn(w, QStringLiteral("welcome-name-continue")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::org; }));
  QTest::keyClicks(findIn<QLineEdit>(w, QStringLiteral("welcome-org-name")), QStringLiteral("Sunny Flats"));
  tap(findIn(w, QStringLiteral("welcome-create")));
  ASSERT_TRUE(on(QStringLiteral("page-admin"))) << currentPage(root.get()).toStdString();
  // The notification question is awaited next, so the terms and quick things have to be out of the
  // way first.
  passFirstGates(root.get());
  // A new admin is asked once about notifications: not now.
  ASSERT_TRUE(reaches([&] { return shownIn(root.get(), QStringLiteral("ask-notif-later")) != nullptr; }));
  tap(shownIn(root.get(), QStringLiteral("ask-notif-later")));

  // The people place of the manager's shell, its add pill, the chooser, then the invite sheet.
  root->resize(1280, 800);
  pobitest::settleView();
  auto* frame = root->findChild<app::ShellFrame*>();
  // The frame may not exist yet when it is first looked for, so each poll looks again and stores
  // what it finds in `frame`.
  ASSERT_TRUE(reaches([&] { return frame != nullptr || (frame = root->findChild<app::ShellFrame*>()) != nullptr; }));
  frame->pick(QStringLiteral("people"));
  // The people count is part of the condition, so the test goes on only when the list's own
  // content is there and not just an empty page.
  ASSERT_TRUE(reaches([&] {
    auto* people = root->findChild<app::AdminPeopleScreen*>();
    return people && people->isVisible() && findIn(root.get(), QStringLiteral("people-count"));
  }));
  ASSERT_TRUE(reaches([&] { return shownIn(root.get(), QStringLiteral("people-add")) != nullptr; }));
  // Looks the count up afresh on each call, as a change of form replaces the widgets and a kept
  // pointer would go stale.
  const auto listed = [&] { return shownIn(root.get(), QStringLiteral("people-count")) != nullptr; };
  shoot(root.get(), QStringLiteral("new-admin-people"), listed);
  // The shot above ended at phone size, so the desktop form is brought back, and its new add
  // button awaited, before the tap.
  root->resize(1280, 800);
  pobitest::settleView();
  ASSERT_TRUE(reaches([&] { return shownIn(root.get(), QStringLiteral("people-add")) != nullptr; }));
  tap(shownIn(root.get(), QStringLiteral("people-add")));
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("add-invite")) != nullptr; }));
  tap(findIn(root.get(), QStringLiteral("add-invite")));
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("invite-housekeeper")) != nullptr; }));
  pobitest::settleView();
  // Choosing housekeeping here is what must come back as is_housekeeper in the worker's profile at
  // the end.
  tap(findIn(root.get(), QStringLiteral("invite-housekeeper")));
  pobitest::settleView();
  tap(findIn(root.get(), QStringLiteral("invite-create")));
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("invite-ready")) != nullptr; }));
  shoot(root.get(), QStringLiteral("new-admin-invite-ready"), [&] {
    // The sheet stays over the people page when the window shrinks to a phone's.
    return listed() && shownIn(root.get(), QStringLiteral("invite-ready")) != nullptr;
  });
  auto* shown = findIn<app::StyledText>(root.get(), QStringLiteral("invite-code"));
  ASSERT_TRUE(shown);
  // The sheet shows the code with a dash, for example ABCD-1234. Without it eight characters must
  // remain, which is what the joining person types.
  const QString code = QString(shown->text()).remove(QLatin1Char('-'));
  ASSERT_EQ(code.size(), 8) << shown->text().toStdString();
  // Nina's organisation id is fetched so that it can be compared with the one on the housekeeper's
  // profile.
  const std::string org = superuserValue("select org_id::text from public.profiles where id = $1", {nina.userId});

  // The housekeeper on a device of their own.
  Device& hanna = person(QStringLiteral("Hanna Housekeeper"));
  // This replaces Nina's app with Hanna's. Nina's device stays in the list, but `frame`, `shown`
  // and the old `w` now point to deleted widgets.
  open(hanna);
  ASSERT_TRUE(on(QStringLiteral("page-welcome"))) << currentPage(root.get()).toStdString();
  // Taken again from the new root for that reason.
  w = welcome();
  tap(findIn(w, QStringLiteral("welcome-invited")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::name; }));
  tap(findIn(w, QStringLiteral("welcome-name-continue")));
  ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::code; }));
  auto* field = findIn<app::InviteCodeField>(w, QStringLiteral("welcome-code"));
  ASSERT_TRUE(field);
  QTest::keyClicks(field->input(), code);
  tap(findIn(w, QStringLiteral("welcome-code-continue")));
  ASSERT_TRUE(reaches([&] { return findIn(root.get(), QStringLiteral("welcome-join")) != nullptr; }));
  tap(findIn(root.get(), QStringLiteral("welcome-join")));
  ASSERT_TRUE(on(QStringLiteral("page-worker"))) << currentPage(root.get()).toStdString();
  passFirstGates(root.get());
  ASSERT_TRUE(reaches([&] {
    auto* shell = findIn(root.get(), QStringLiteral("worker-shell"));
    return shell && shell->isVisible();
  }));
  shoot(root.get(), QStringLiteral("new-admin-housekeeper-joined"));
  // Hanna must be in Nina's own organisation, with the role and work chosen in the invite sheet.
  EXPECT_EQ(superuserValue("select concat_ws('|', org_id::text, role, is_housekeeper::text, full_name) "
                           "from public.profiles where id = $1",
                           {hanna.userId}),
            org + "|worker|true|Hanna Housekeeper");
  // The whole way through, peeking first and then joining, counts as a single use of the code.
  EXPECT_EQ(superuserValue("select uses::text from public.org_invites where code = $1", {code.toStdString()}), "1");
}

// The screen on its own, over a signed-in session, with the create call replaced where a failure
// must be made.
struct WelcomeAlone : ::testing::Test {
  // Adds the device's client and preferences to whatever the test replaces, so that the screen
  // runs without the app root.
  void makeContainer(std::vector<pobi::Override> overrides = {}) {
    overrides.push_back(app::supabaseClientProvider.overrideWithValue(device.client.get()));
    overrides.push_back(app::sharedPreferencesProvider.overrideWithValue(&device.prefs));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = overrides});
  }
  // The container comes first because the screen is constructed over it. The navigator then takes
  // the screen as its first page and gives the sheets somewhere to open.
  void build(std::vector<pobi::Override> overrides = {}, QSize size = {390, 844}) {
    makeContainer(std::move(overrides));
    screen = new WelcomeScreen(*container);
    nav = std::make_unique<pobi::Navigator>(screen);
    nav->resize(size);
    nav->show();
    nav->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(nav.get()));
    pobitest::settleView();
  }
  // The widgets go before the container they read from is disposed. A test must have called build
  // or makeContainer, since the container is used here without a check; an empty `nav` does no
  // harm.
  ~WelcomeAlone() override {
    nav.reset();
    container->dispose();
  }
  // Works only from the way step, where a newly built screen stands.
  void toStep(WelcomeScreen::Step step) { walkTo(screen, nav.get(), step); }
  // From the way step of `w` (in `root`) to `step`, saving the name on the way.
  static void walkTo(WelcomeScreen* w, QWidget* root, WelcomeScreen::Step step) {
    // `step` is either the code or the organisation step, and both are reached through the name
    // step. Only creating a team asks for confirmation first.
    tap(findIn(w, step == WelcomeScreen::Step::code ? QStringLiteral("welcome-invited") : QStringLiteral("welcome-create")));
    if (step == WelcomeScreen::Step::org) {
      ASSERT_TRUE(reaches([&] { return findIn(root, QStringLiteral("create-confirm-yes")) != nullptr; }));
      tap(findIn(root, QStringLiteral("create-confirm-yes")));
    }
    ASSERT_TRUE(reaches([&] { return w->step() == WelcomeScreen::Step::name; }));
    // Nothing is typed here: the name from sign-up already fills the field and is long enough to
    // be accepted.
    tap(findIn(w, QStringLiteral("welcome-name-continue")));
    // Saving the name goes to the server, so the next step is awaited.
    ASSERT_TRUE(reaches([&] { return w->step() == step; }));
  }
  // From the way step to the open join sheet, with a code that may be used.
  static void openJoin(WelcomeScreen* w, QWidget* root, const QString& code) {
    // Stops with the sheet open and never presses join, so the code is not used up and can serve
    // again.
    walkTo(w, root, WelcomeScreen::Step::code);
    auto* field = findIn<app::InviteCodeField>(w, QStringLiteral("welcome-code"));
    ASSERT_TRUE(field);
    QTest::keyClicks(field->input(), code);
    tap(findIn(w, QStringLiteral("welcome-code-continue")));
    ASSERT_TRUE(reaches([&] { return findIn(root, QStringLiteral("welcome-join")) != nullptr; }));
  }
  // Declared first and so destroyed last, after the container and navigator that work with its
  // client and preferences.
  Device device{QStringLiteral("Al One")};
  std::unique_ptr<pobi::ProviderContainer> container;
  // A plain pointer into the navigator's page; it is not deleted here and must not be used once
  // `nav` is gone.
  WelcomeScreen* screen = nullptr;
  std::unique_ptr<pobi::Navigator> nav;
};

TEST_F(WelcomeAlone, NamesAreHeldToTheirRulesAndTheWayBackGoesThroughTheNameStep) {
  // Spaces at the ends do not count: " a " is one letter and is refused, while the two letters of
  // "Al" are enough.
  EXPECT_EQ(WelcomeScreen::nameRule(QStringLiteral(" a ")), app::AppLocalizations::of().welcomeNameError());
  EXPECT_EQ(WelcomeScreen::nameRule(QStringLiteral("Al")), std::nullopt);
  EXPECT_EQ(WelcomeScreen::orgRule(QStringLiteral("  B  ")), app::AppLocalizations::of().welcomeOrgNameError());
  build();
  tap(findIn(screen, QStringLiteral("welcome-invited")));
  ASSERT_TRUE(reaches([&] { return screen->step() == WelcomeScreen::Step::name; }));
  auto* name = findIn<QLineEdit>(screen, QStringLiteral("welcome-name"));
  name->clear();
  name->setFocus();
  // Real key presses are used because they obey the field's length limit: of 61 typed characters
  // the last is dropped.
  QTest::keyClicks(name, QString(61, QLatin1Char('x')));
  EXPECT_EQ(name->text().size(), 60) << "a 61st character cannot be typed";
  name->clear();
  QTest::keyClicks(name, QStringLiteral(" a "));
  tap(findIn(screen, QStringLiteral("welcome-name-continue")));
  EXPECT_EQ(screen->step(), WelcomeScreen::Step::name) << "nothing is saved for one letter";
  // The error belongs to the AuthField around the line edit, so the code climbs through the
  // parents until it meets one, or ends at null.
  auto* field = name->parentWidget();
  while (field && !qobject_cast<app::AuthField*>(field)) field = field->parentWidget();
  ASSERT_TRUE(field);
  EXPECT_EQ(static_cast<app::AuthField*>(field)->error(), app::AppLocalizations::of().welcomeNameError());

  name->clear();
  QTest::keyClicks(name, QStringLiteral("Al"));
  tap(findIn(screen, QStringLiteral("welcome-name-continue")));
  ASSERT_TRUE(reaches([&] { return screen->step() == WelcomeScreen::Step::code; }));
  // Going back takes one step at a time and at once, from code to name to way, and the name typed
  // earlier must still be in its field.
  screen->page()->goBack();
  EXPECT_EQ(screen->step(), WelcomeScreen::Step::name);
  EXPECT_EQ(findIn<QLineEdit>(screen, QStringLiteral("welcome-name"))->text(), QStringLiteral("Al"));
  screen->page()->goBack();
  EXPECT_EQ(screen->step(), WelcomeScreen::Step::way);
  // Back from the way step signs out.
  screen->page()->goBack();
  // Signing out takes a while, unlike the steps before it, so the end of the session is awaited.
  EXPECT_TRUE(reaches([&] { return !device.client->auth().currentSession().has_value(); }));
}

TEST_F(WelcomeAlone, ARetryAfterALostAnswerSendsTheSameRequestIdAndAnOwnersOnlyRefusalIsNamed) {
  QStringList ids;
  int calls = 0;
  // Stands in for the server: it notes each request id, fails the first call as a lost connection,
  // and refuses the second as coming from someone who is not an owner.
  app::CreateOrganisation create = [&](QString, std::optional<QString>,
                                       std::optional<QString> requestId) -> QCoro::Task<QString> {
    ids << requestId.value_or(QString());
    if (++calls == 1) throw pobi::TransportException(QStringLiteral("SocketException: Connection refused"));
    throw pobi::PostgrestException(QStringLiteral("Only owners"), QStringLiteral("P0001"), QJsonValue::Null,
                                   QStringLiteral("pobi_not_owner"));
    // Not reached, as both calls throw, but it makes the lambda a coroutine, so the errors come
    // out when the task is awaited and not at the call itself.
    co_return QString();
  };
  build({app::createOrganisationProvider.overrideWithValue(create)});
  toStep(WelcomeScreen::Step::org);
  QTest::keyClicks(findIn<QLineEdit>(screen, QStringLiteral("welcome-org-name")), QStringLiteral("Co Ltd"));
  tap(findIn(screen, QStringLiteral("welcome-create")));
  // An error alone is not enough: the screen must also have stopped being busy, or the next tap
  // could come too early.
  ASSERT_TRUE(reaches([&] { return !screen->busy() && screen->error(); }));
  EXPECT_EQ(errorShown(screen), app::AppLocalizations::of().loginOffline());
  tap(findIn(screen, QStringLiteral("welcome-create")));
  // The first error may still be standing and the screen idle just after the tap, so the count
  // makes sure that the second call has really been made.
  ASSERT_TRUE(reaches([&] { return calls == 2 && !screen->busy(); }));
  EXPECT_EQ(errorShown(screen), app::AppLocalizations::of().orgCreateOwnersOnly());
  ASSERT_EQ(ids.size(), 2);
  // The same id on both tries is what lets a server recognise the retry of a request whose answer
  // was lost, and not create a second team.
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(ids[0], screen->requestId());
  // The flag may be set only by a creation that succeeded.
  EXPECT_FALSE(app::OnboardingFlags(device.prefs).justCreated());
  screen->page()->goBack();
  EXPECT_EQ(screen->step(), WelcomeScreen::Step::name) << "back from the organisation goes to the name";
}

// Checks that Enter keeps to the same limit as the button: seven characters send nothing, and the
// eighth makes Enter work.
TEST_F(WelcomeAlone, EnterOnAWholeCodeSendsIt) {
  const auto team = pobitest::makeOrg({"admin"});
  const QString valid = QString::fromStdString(inviteCode(team.id, {}));
  build();
  toStep(WelcomeScreen::Step::code);
  auto* field = findIn<app::InviteCodeField>(screen, QStringLiteral("welcome-code"));
  field->input()->setFocus();
  QTest::keyClicks(field->input(), valid.left(7));
  QTest::keyClick(field->input(), Qt::Key_Return);
  // Gives a wrongly sent request the chance to show itself before the screen is checked for being
  // busy.
  pobitest::settleView();
  EXPECT_FALSE(screen->busy()) << "seven characters are not sent";
  QTest::keyClicks(field->input(), valid.right(1));
  QTest::keyClick(field->input(), Qt::Key_Return);
  // This link belongs to the join sheet, so finding it shows that the code was sent and accepted.
  EXPECT_TRUE(reaches([&] { return findIn(nav.get(), QStringLiteral("welcome-check-code")) != nullptr; }));
}

TEST_F(WelcomeAlone, TheCheckCodeLinkPutsTheFocusBackInTheCodeField) {
  const auto team = pobitest::makeOrg({"admin"});
  const QString valid = QString::fromStdString(inviteCode(team.id, {}));
  build();
  toStep(WelcomeScreen::Step::code);
  auto* field = findIn<app::InviteCodeField>(screen, QStringLiteral("welcome-code"));
  field->input()->setFocus();
  QTest::keyClicks(field->input(), valid);
  tap(findIn(screen, QStringLiteral("welcome-code-continue")));
  ASSERT_TRUE(reaches([&] { return findIn(nav.get(), QStringLiteral("welcome-check-code")) != nullptr; }));
  // Takes the way out of the sheet for someone who wants to look at the code again, in place of
  // joining.
  tap(findIn(nav.get(), QStringLiteral("welcome-check-code")));
  pobitest::settleView();
  // Closing the sheet can leave the window inactive, and a field has focus only in an active one.
  nav->activateWindow();
  ASSERT_TRUE(reaches([&] { return field->input()->hasFocus(); }, 3000));
  // The button was off while the sheet was open; with the whole code still in the field it must be
  // on again.
  EXPECT_TRUE(mainEnabled(screen, QStringLiteral("welcome-code-continue")));
  // Looking at an invite is not using it: the count rises only on joining.
  EXPECT_EQ(superuserValue("select uses::text from public.org_invites where code = $1", {valid.toStdString()}), "0");
}

// On a phone-size window the confirmation grows to hold its text and both buttons; on a desktop
// window the confirmation and the join sheet open as centred cards.
TEST_F(WelcomeAlone, ItsSheetsFitOnAPhoneAndAreCentredCardsOnADesktop) {
  const auto team = pobitest::makeOrg({"admin"});
  const QString valid = QString::fromStdString(inviteCode(team.id, {}));
  build();
  tap(findIn(screen, QStringLiteral("welcome-create")));
  ASSERT_TRUE(reaches([&] { return findIn(nav.get(), QStringLiteral("create-confirm-yes")) != nullptr; }));
  // Sizes and visible parts are measured below, so the opening movement has to be over first.
  sheettest::finishMotion(nav.get());
  pobitest::settleView();
  // The open sheet is the navigator's top route, and its form and content tell how it was laid
  // out.
  pobi::Route* route = nav->top();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->sheetForm(), pobi::SheetForm::Bottom);
  auto* sheet = qobject_cast<app::LiquidGlassSheet*>(route->content());
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->room()->overflowing()) << "the sheet is as tall as what it holds";
  for (const char* key : {"create-confirm-code", "create-confirm-yes"}) {
    auto* button = findIn<app::GlassSheetButton>(nav.get(), QString::fromLatin1(key));
    ASSERT_TRUE(button) << key;
    // The visible region equals the button's full rectangle only if no parent clips it and nothing
    // covers its edges.
    EXPECT_EQ(button->press()->visibleRegion().boundingRect(), button->press()->rect()) << key << " shows whole";
  }
  // Closes the sheet without confirming, which leaves the screen on the way step for the next tap.
  nav->pop();
  sheettest::finishMotion(nav.get());

  nav->resize(1280, 800);
  pobitest::settleView();
  tap(findIn(screen, QStringLiteral("welcome-create")));
  ASSERT_TRUE(reaches([&] { return findIn(nav.get(), QStringLiteral("create-confirm-yes")) != nullptr; }));
  // The same confirmation, opened by the same button, takes its form from the window's size at the
  // time.
  EXPECT_EQ(nav->top()->sheetForm(), pobi::SheetForm::Card);
  EXPECT_TRUE(qobject_cast<app::DesktopCard*>(nav->top()->content()));
  nav->pop();
  sheettest::finishMotion(nav.get());
  pobitest::settleView();

  // The way step, where this walk has to begin, is still the current one because both
  // confirmations were dismissed unanswered.
  openJoin(screen, nav.get(), valid);
  EXPECT_EQ(nav->top()->sheetForm(), pobi::SheetForm::Card);
  EXPECT_TRUE(qobject_cast<app::DesktopCard*>(nav->top()->content()));
}

TEST_F(WelcomeAlone, ScreenshotsOfItsSheets) {
  const auto team = pobitest::makeOrg({"admin"});
  const QString valid = QString::fromStdString(inviteCode(team.id, {}));
  // Only the container is made here, as each shot needs a screen and navigator of its own; the
  // shots share the container and its session.
  makeContainer();
  WelcomeScreen* shown = nullptr;
  // Lightened as every routed page is in the app.
  auto build = [&](const pobitest::ShotVariant&) -> QWidget* {
    shown = new WelcomeScreen(*container);
    auto* nav = new pobi::Navigator(shown);
    app::RenderLite::mark(nav, 1, false);
    return nav;
  };
  // Each picture starts from a new screen on the way step and is taken after the action has opened
  // the sheet. The size of the result checks that all five variants were made.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("welcome-create-confirm"), build,
                                    [&](QWidget* root) {
                                      tap(findIn(shown, QStringLiteral("welcome-create")));
                                      EXPECT_TRUE(reaches([&] {
                                        return findIn(root, QStringLiteral("create-confirm-yes")) != nullptr;
                                      }));
                                    })
                .size(),
            5);
  // One code is enough for all five, since openJoin stops before joining and the invite stays
  // unused.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("welcome-join-sheet"), build,
                                    [&](QWidget* root) { openJoin(shown, root, valid); })
                .size(),
            5);
}

}  // namespace
