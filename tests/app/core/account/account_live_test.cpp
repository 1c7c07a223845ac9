// The account pages against the local backend: the member's own name, time zone and photo from the
// profile screen; a mobile number added with the code from the dev mailbox; a password change with
// and without proof; a refused deletion that stays refused. Screenshots of the profile and
// manage-account screens.
#include "app/core/session/app_providers.h"
#include "app/core/widgets/auth/add_number_pages.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/avatar.h"
#include "app/core/widgets/auth/change_password_sheet.h"
#include "app/core/widgets/auth/manage_account_screen.h"
#include "app/core/widgets/auth/profile_screen.h"
#include "app/core/auth/sign_in_ways.h"
#include "app/core/data/providers_of.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/sheets/route_transitions.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/root/feature_hooks.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

using namespace app;
using pobi::test::pumpUntil;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// One member's signed-in client and a session container over it.
struct Session {
  // Signs in against the running backend, then builds a container whose client and preferences are
  // this session's own. It returns only after the profile has loaded, so a test starts with a
  // signed-in member whose row is known to exist.
  explicit Session(const pobitest::TestMember& m)
      : client(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr) {
    pobitest::run(client.initialize());
    pobitest::run(client.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs)}});
    (void)profile();
  }
  ~Session() { container->dispose(); }
  Profile profile() {
    // Waits up to 20 seconds. A member without a profile row ends the test with an exception here,
    // not with a puzzling failure in some screen later.
    const ProfileValue p = pobitest::run(container->future(profileProvider), 20'000);
    if (!p) throw std::runtime_error("the member has no profile");
    return *p;
  }

  // The order of these members matters: prefs needs the directory's path, and the container holds
  // the addresses of prefs and client. Members are destroyed in reverse, so the container goes
  // before what it points to.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// A window whose navigator starts on `page`, inside the session's provider scope.
struct Window {
  QWidget window;
  pobi::Navigator* nav;
  // Tests declare the Window after the Session, so its widgets are destroyed while the session's
  // container is still there.
  Window(Session& s, QWidget* page, QSize size = {390, 844}) {
    ProvidersOf::setScope(&window, s.container.get());
    nav = new pobi::Navigator(page, &window);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    window.resize(size);
    window.show();
    pobi::test::settle();
  }
};

template <typename W = QWidget>
W* find(const QString& key) {
  // Searches all top-level windows, as a key may sit in a window other than the test's. The name
  // of a top-level widget itself is not looked at, only those of its descendants. One match per
  // window is checked for visibility, so a key has to be unique within its window.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (W* w = top->findChild<W*>(key); w && w->isVisible()) return w;
  return nullptr;
}

template <typename W = QWidget>
W* waitFor(const QString& key, int boundMs = 10'000) {
  // Pumps events until the widget is visible and gives nullptr when the time runs out, which is
  // why callers assert on the result before using it.
  W* found = nullptr;
  pumpUntil([&] { return (found = find<W>(key)) != nullptr; }, boundMs);
  return found;
}

// Runs every sheet and page motion to its end.
void finishMotion() {
  // Several rounds, because ending one motion can let the next one start or appear; the views
  // settle between rounds.
  for (int round = 0; round < 3; ++round) {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QObject* o : top->findChildren<QObject*>()) {
        if (auto* sheet = qobject_cast<SheetTransition*>(o)) sheet->route()->finishRun();
        if (auto* fade = qobject_cast<FadeScaleTransition*>(o)) fade->progress().finishRun();
      }
    pobitest::settleView();
  }
}

void tap(const QString& key) {
  // Motions end first, so that the click lands where the widget comes to rest and not where it was
  // passing through.
  finishMotion();
  QWidget* w = waitFor(key);
  // A fatal assertion in a helper leaves only the helper. The failure is recorded, but the calling
  // test carries on with its next line.
  ASSERT_NE(w, nullptr) << qPrintable(key);
  // Into the deepest view under the middle, as a pointer would; presses rise from there.
  const QPoint middle(w->width() / 2, w->height() / 2);
  QWidget* under = w->childAt(middle);
  QWidget* target = under ? under : w;
  // The middle is in w's coordinates and the click needs the target's: for a row of 300 by 60 the
  // point (150, 30) becomes (10, 10) in a child placed at (140, 20).
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, middle));
}

void type(const QString& key, const QString& text) {
  finishMotion();
  auto* edit = waitFor<QLineEdit>(key);
  ASSERT_NE(edit, nullptr) << qPrintable(key);
  edit->setFocus();
  // The keys are added to the text the field already holds, so a field that is filled twice has to
  // be cleared in between.
  QTest::keyClicks(edit, text);
}

// The title of the toast on screen, or empty.
QString toastShown() {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* t : top->findChildren<StyledText*>(QStringLiteral("toast-title")))
      if (t->isVisible()) return t->text();
  return {};
}

QString subtitleOf(const QString& rowKey) {
  QWidget* row = find(rowKey);
  // A missing row and a row without a subtitle both give an empty string, so this can be polled
  // while the screen is still being built.
  if (!row) return {};
  auto* sub = row->findChild<StyledText*>(QStringLiteral("row-subtitle"));
  return sub ? sub->text() : QString();
}

nlohmann::json lastMail(const std::string& to) {
  nlohmann::json found;
  std::string newest;
  for (const auto& entry : std::filesystem::directory_iterator(pobitest::backendEnv().mailboxDir)) {
    const std::string name = entry.path().filename().string();
    // Entries whose name starts with a dot, or that are not .json files, are passed over.
    if (entry.path().extension() != ".json" || name[0] == '.') continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, an unparsable file yields a discarded value, which is not an
    // object and so fails the test below.
    const nlohmann::json msg = nlohmann::json::parse(in, nullptr, false);
    // The newest message is the one with the greatest file name, so this relies on mailbox names
    // that sort in order of time. With no mail for the recipient the result is a null JSON value.
    if (msg.is_object() && msg.value("to", "") == to && name > newest) {
      newest = name;
      found = msg;
    }
  }
  return found;
}

std::string one(const std::string& sql, const std::string& param) {
  auto db = pobitest::superuser();
  // Each call has its own transaction, so a polling test sees what the backend has committed since
  // the last look. Nothing is written, so there is no commit.
  pqxx::work tx(*db);
  // Throws unless the query gives exactly one row, so a missing member is an error and not an
  // empty answer.
  const pqxx::row r = tx.exec_params1(sql, param);
  // SQL null and an empty text both come back as "", which lets tests wait for a column to be
  // filled or cleared with empty().
  return r[0].is_null() ? std::string() : r[0].c_str();
}

QByteArray pngOf(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 120, 60));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Takes the place of the photo picker and answers at once. The image is larger than the stored
// size and the name has a space and brackets, so that both the shrinking and the renaming have
// something to do.
QCoro::Task<std::optional<PickedPhoto>> pickedPng(QWidget*) {
  PickedPhoto photo;
  photo.name = QStringLiteral("my photo (1).PNG");
  photo.bytes = pngOf(1200, 800);
  photo.mimeType = QStringLiteral("image/png");
  co_return photo;
}

TEST(AccountLive, ProfileScreenChangesNameZoneAndPhoto) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  Session s(m);
  auto* screen = new ProfileScreen(nullptr, pickedPng);
  Window w(s, screen);
  ASSERT_NE(waitFor(QStringLiteral("profile-menu")), nullptr);
  EXPECT_NE(find(QStringLiteral("profile-photo-set")), nullptr);
  EXPECT_EQ(find(QStringLiteral("profile-photo-remove")), nullptr) << "nothing to remove without a photo";

  // Own name: blanks and a tab between the words collapse; the header shows it.
  const std::optional<QString> cleaned = cleanOwnName(QStringLiteral("  Ana\tLima  "));
  ASSERT_EQ(cleaned, QStringLiteral("Ana Lima"));
  pobitest::run(saveOwnName(*s.container, *cleaned), 20'000);
  EXPECT_EQ(one("select full_name from public.profiles where id = $1::uuid", m.id), "Ana Lima");
  // The name shown while saving is an override; if it stayed, the screen would hide later changes
  // to the row.
  EXPECT_EQ(s.container->read(ownNameOverrideProvider), std::nullopt) << "the override goes once the row is back";
  // Polled, because the header follows the container's new value only after events have run.
  EXPECT_TRUE(pumpUntil([] { return subtitleOf(QStringLiteral("profile-name")) == QStringLiteral("Ana Lima"); }, 5000));

  // Time zone through the picker; picking the same one again writes nothing.
  tap(QStringLiteral("profile-works-in"));
  type(QStringLiteral("picker-search"), QStringLiteral("lisbon"));
  tap(QStringLiteral("picker-item-Europe/Lisbon"));
  EXPECT_TRUE(pumpUntil([&] { return one("select timezone from public.profiles where id = $1::uuid", m.id) == "Europe/Lisbon"; },
                        10'000));
  EXPECT_TRUE(pumpUntil([] { return subtitleOf(QStringLiteral("profile-works-in")) == QStringLiteral("Europe/Lisbon"); }, 5000));

  // A photo: shrunk, stored under the member's folder, and the pills follow.
  tap(QStringLiteral("profile-photo-set"));
  // The tap returns before the upload is over, so the row is watched until it names a file.
  ASSERT_TRUE(pumpUntil([&] { return !one("select avatar_url from public.profiles where id = $1::uuid", m.id).empty(); },
                        20'000));
  const QString path = q(one("select avatar_url from public.profiles where id = $1::uuid", m.id));
  EXPECT_TRUE(path.startsWith(q(m.id) + QLatin1Char('/'))) << qPrintable(path);
  // The space and the two brackets each became an underscore: "my photo (1)" turns into
  // "my_photo__1_".
  EXPECT_TRUE(path.contains(QStringLiteral("my_photo__1_"))) << qPrintable(path);
  const QByteArray stored = pobitest::run(s.client.storage().from(QStringLiteral("avatars")).download(path), 20'000);
  const QImage image = QImage::fromData(stored);
  ASSERT_FALSE(image.isNull());
  // The picked image was 1200 by 800, so its longer side is reduced to 512 and the other follows.
  EXPECT_EQ(std::max(image.width(), image.height()), 512);
  ASSERT_NE(waitFor(QStringLiteral("profile-photo-remove")), nullptr);

  // Removing asks first, then clears the row.
  tap(QStringLiteral("profile-photo-remove"));
  // tap() waits for the confirm button, so the sheet needs no wait of its own.
  tap(QStringLiteral("sheet-confirm-yes"));
  EXPECT_TRUE(pumpUntil([&] { return one("select avatar_url from public.profiles where id = $1::uuid", m.id).empty(); },
                        20'000));
  EXPECT_TRUE(pumpUntil([] { return find(QStringLiteral("profile-photo-remove")) == nullptr; }, 5000));
}

TEST(AccountLive, AddNumberWithTheTextedCode) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  Session s(m);
  // The country list is another view's; here it answers with Great Britain.
  setCountryPicker([](QWidget*, PhoneCountry, QList<PhoneCountry>) -> QCoro::Task<std::optional<PhoneCountry>> {
    co_return PhoneCountry{QStringLiteral("GB")};
  });
  auto* screen = new ManageAccountScreen();
  Window w(s, screen);
  EXPECT_EQ(subtitleOf(QStringLiteral("account-phone-change")), QStringLiteral("Not set up yet"));

  tap(QStringLiteral("account-phone-change"));
  ASSERT_NE(waitFor(QStringLiteral("add-number-page")), nullptr);
  tap(QStringLiteral("phone-country"));
  pobi::test::settle();
  std::string digits;
  // Makes five digits from the unique suffix, so that runs are unlikely to share a number.
  // Character codes are taken modulo 10: 'a' is 97 and gives 7, '3' is 51 and gives 1.
  for (char c : pobitest::uniqueSuffix())
    if (digits.size() < 5) digits += char('0' + (unsigned char)c % 10);
  type(QStringLiteral("phone-national"), QStringLiteral("07400 1") + q(digits));
  tap(QStringLiteral("add-number-send"));
  ASSERT_NE(waitFor(QStringLiteral("add-number-code-page"), 20'000), nullptr);
  // The international form drops the leading zero: with the digits 12345, "07400 112345" typed
  // under Great Britain becomes "+447400112345".
  const std::string number = "+4474001" + digits;
  const nlohmann::json mail = lastMail(number);
  ASSERT_EQ(mail.value("type", ""), "phone_change") << mail.dump();
  EXPECT_EQ(one("select coalesce(phone, '') from auth.users where id = $1::uuid", m.id), "")
      << "the number is not the account's before its code";

  type(QStringLiteral("otp-input"), q(mail["code"].get<std::string>()));
  ASSERT_NE(waitFor(QStringLiteral("add-number-done-page"), 20'000), nullptr);
  // The users table holds the number without its plus sign, so one is put in front before
  // comparing.
  EXPECT_EQ("+" + one("select phone from auth.users where id = $1::uuid", m.id), number);
  tap(QStringLiteral("add-number-done"));
  EXPECT_TRUE(pumpUntil([&] { return w.nav->depth() == 0; }, 5000)) << "Done closes the pages";
  EXPECT_TRUE(pumpUntil([] { return find(QStringLiteral("way-connected")) != nullptr; }, 10'000))
      << "the mobile row shows the number as connected";
  // The picker is set for the whole process, so it is put back for the tests that follow.
  setCountryPicker({});
}

TEST(AccountLive, PasswordChangeNeedsTheCurrentPassword) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  Session s(m);
  const auto gateway = s.container->read(passwordGatewayProvider);
  // Asks the gateway directly first, to pin down the exception type that the sheet turns into its
  // message.
  EXPECT_THROW(pobitest::run(gateway->changePassword(QStringLiteral("not-it"), QStringLiteral("brand-new-1"))),
               WrongPasswordException);

  // Through the sheet: the right current password, then the new one signs in and the account says
  // it has a password.
  auto* page = new QWidget;
  Window w(s, page);
  // The sheet's task runs while the test types into it, and open->done tells when it has closed.
  // The page is passed as a parameter because a coroutine copies its parameters into its frame,
  // while captures would die with the temporary lambda at the end of this statement.
  auto open = pobi::test::watchTask([](QWidget* p) -> QCoro::Task<bool> {
    co_await showChangePasswordSheet(p);
    co_return true;
  }(page));
  type(QStringLiteral("change-password-current"), QStringLiteral("wrong-one"));
  type(QStringLiteral("change-password-new"), QStringLiteral("brand-new-1"));
  type(QStringLiteral("change-password-repeat"), QStringLiteral("brand-new-1"));
  tap(QStringLiteral("change-password-save"));
  auto* error = waitFor<StyledText>(QStringLiteral("change-password-error"), 20'000);
  ASSERT_NE(error, nullptr);
  // The error label can be there before it has its text, so the wording is polled as well.
  EXPECT_TRUE(pumpUntil([&] { return error->text() == QStringLiteral("The current password is not right."); }, 20'000));

  auto* current = waitFor<QLineEdit>(QStringLiteral("change-password-current"));
  ASSERT_NE(current, nullptr);
  // Without this the right password would be typed after "wrong-one". The other two fields are not
  // typed again, so the sheet has to keep them after a refusal.
  current->clear();
  type(QStringLiteral("change-password-current"), q(m.password));
  tap(QStringLiteral("change-password-save"));
  ASSERT_TRUE(pumpUntil([&] { return open->done; }, 20'000));
  EXPECT_TRUE(pumpUntil([] { return toastShown() == QStringLiteral("Password changed."); }, 5000));
  // A second client with no session of its own shows that the backend takes the new password,
  // whatever the first client still holds.
  pobi::BackendClient fresh(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr);
  pobitest::run(fresh.initialize());
  EXPECT_NO_THROW(pobitest::run(fresh.auth().signInWithPassword({.email = q(m.email), .password = QStringLiteral("brand-new-1")})));
  EXPECT_EQ(one("select raw_user_meta_data->>'has_password' from auth.users where id = $1::uuid", m.id), "true");

  // Without proof the service refuses to set a password on an old sign-in.
  auto db = pobitest::superuser();
  {
    // Moves the start of all the member's sessions back by an hour, the one just opened by the
    // fresh client included, so none counts as a recent sign-in. The commit is needed, since an
    // uncommitted transaction is rolled back.
    pqxx::work tx(*db);
    tx.exec_params("update auth.sessions set created_at = now() - interval '1 hour' where user_id = $1::uuid", m.id);
    tx.commit();
  }
  EXPECT_ANY_THROW(pobitest::run(fresh.auth().updateUser({.password = QStringLiteral("another-one-2")})));
}

// A trigger that refuses every update of one member's profile row, as a database in trouble would.
struct RefuseProfileUpdates {
  // The trigger fires for every row but raises only for this member, so other tests on the same
  // database can go on updating profiles. "pobi_meta." has ten characters, so fn.substr(10) is the
  // bare name: a trigger's name cannot carry a schema.
  explicit RefuseProfileUpdates(const std::string& memberId) : fn("pobi_meta.refuse_" + pobitest::uniqueSuffix().substr(0, 8)) {
    pobitest::alterShared("public.profiles in share row exclusive mode",
                          {"create function " + fn + "() returns trigger language plpgsql as $$ begin if new.id = '" +
                               memberId + "'::uuid then raise exception 'disk trouble'; end if; return new; end $$",
                           "create trigger " + fn.substr(10) + " before update on public.profiles for each row execute function " +
                               fn + "()"});
  }
  // The trigger goes first, because the database will not drop a function that a trigger still
  // uses. Being a destructor, this also runs when an assertion leaves the test early.
  ~RefuseProfileUpdates() {
    pobitest::alterShared("public.profiles in access exclusive mode",
                          {"drop trigger " + fn.substr(10) + " on public.profiles", "drop function " + fn + "()"});
  }
  std::string fn;
};

TEST(AccountLive, ARefusedDeletionShowsFailureAndKeepsTheMemberSignedIn) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("worker");
  Session s(m);
  auto* screen = new ManageAccountScreen();
  Window w(s, screen);
  {
    // The block keeps the trigger in place until the screen reports nothing pending. Were it
    // dropped sooner, a late update could succeed and the deletion would no longer be refused.
    RefuseProfileUpdates refuse(m.id);
    tap(QStringLiteral("manage-delete"));
    tap(QStringLiteral("sheet-confirm-yes"));
    EXPECT_TRUE(pumpUntil([] { return !toastShown().isEmpty(); }, 20'000));
    EXPECT_TRUE(pumpUntil([&] { return screen->pending() == ManageAccountScreen::Pending::none; }, 20'000));
  }
  EXPECT_FALSE(toastShown().isEmpty());
  EXPECT_NE(s.client.auth().currentSession(), std::nullopt) << "still signed in";
  // Both rows are checked, as a deletion that stopped halfway could leave the sign-in or the
  // profile marked while the other is untouched.
  EXPECT_EQ(one("select (deleted_at is null)::text from auth.users where id = $1::uuid", m.id), "true");
  EXPECT_EQ(one("select active::text from public.profiles where id = $1::uuid", m.id), "true");
}

TEST(AccountLive, Screenshots) {
  const auto org = pobitest::makeOrg({"admin", "worker"});
  const auto& m = org.byRole("admin");
  Session s(m);
  // A fixed name in place of the generated one keeps the pictures the same from run to run.
  pobitest::run(saveOwnName(*s.container, QStringLiteral("Maya Okafor")), 20'000);
  // The rows that open other features' screens are there, as in the running app.
  app::installFeatureHooks();
  // Opened as the app opens them: the profile with pushPage from a split page's list (into the
  // detail pane on a desktop, over the page on a phone), manage account from the profile's menu.
  auto build = [&](const pobitest::ShotVariant&) {
    // Each shot gets a new widget tree, but all of them share one session, so the member signs in
    // only once.
    auto* root = new QWidget;
    ProvidersOf::setScope(root, s.container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("shot-list"));
    l->addWidget(new pobi::Navigator(new DetailHost(list, LumoGlyph::person, QString()), root));
    return root;
  };
  auto openProfile = [](QWidget* root) {
    // The named list is the starting point because pushPage() works from a widget inside the page
    // that opens the next one.
    auto* list = root->findChild<QWidget*>(QStringLiteral("shot-list"));
    (void)pushPage(list, new ProfileScreen(), &AppLocalizations::accountProfile);
    pumpUntil([] { return find(QStringLiteral("profile-menu")) != nullptr; }, 10'000);
    finishMotion();
  };
  auto openManageAccount = [&](QWidget* root) {
    // Goes through the profile, so this shot also depends on its menu row leading to manage
    // account.
    openProfile(root);
    tap(QStringLiteral("profile-manage-account"));
    pumpUntil([] { return find(QStringLiteral("account-phone-section")) != nullptr; }, 10'000);
    finishMotion();
  };
  // The counts make a variant that was skipped fail the test: five per screen here, and one per
  // language below.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("profile-screen"), build, openProfile).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("manage-account-screen"), build, openManageAccount).size(), 5);
  EXPECT_EQ(pobitest::shootLanguages(QStringLiteral("profile-screen"), {"fr", "it", "pt"}, build, openProfile).size(), 3);
  EXPECT_EQ(pobitest::shootLanguages(QStringLiteral("manage-account-screen"), {"fr", "it", "pt"}, build,
                                     openManageAccount)
                .size(),
            3);
}

}  // namespace
