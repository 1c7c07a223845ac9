// The people screens against the local backend: the list as an admin and a manager see it, an
// invite made through the app, member administration through the app's repository, and the
// screenshots of the list, the invites and a profile.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/people/data/invites.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/failure_reason.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/widgets/people/person_pieces.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/features/chat/ui/channel_info_screen.h"
#include "app/features/chat/ui/open_chat.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "app/features/people/ui/message_person.h"
#include "app/features/people/ui/open_person.h"
#include "app/features/people/ui/invites_screen.h"
#include "app/features/people/ui/person_actions.h"
#include "app/features/people/ui/person_editor_sheet.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include <gtest/gtest.h>

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using pobi::test::pumpUntil;

namespace {

// The backend helpers speak std::string and the app QString; fromStdString reads the bytes as
// UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A member signed in on a device of their own.
struct Signed {
  // The order matters: the client is initialised and signed in before the container is built
  // around it, and the constructor waits for the profile, so a test can build a screen on the
  // container straight away. The sign-in uses the email held in `m`, so it has to happen before a
  // test changes that email on the backend.
  explicit Signed(const pobitest::TestMember& m)
      : client(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr) {
    pobitest::run(client.initialize());
    pobitest::run(client.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs)}});
    (void)pobitest::run(container->future(profileProvider), 20'000);
  }
  // The overrides hold plain pointers to `client` and `prefs`. Disposing in the destructor's body
  // ends the container's work while both members still exist.
  ~Signed() { container->dispose(); }
  // Invalidating first makes the read go back to the backend. Without it, a test that has just
  // changed a member could be given the list read before the change.
  QList<Profile> people() {
    invalidatePeopleFrom(*container);
    return pobitest::run(container->future(allPeopleProvider), 20'000);
  }

  // The declaration order carries meaning: `prefs` is built from the path of `dir`, and members
  // are destroyed in reverse, so the container goes first, then the client, the prefs and at last
  // the directory.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

// isVisible() is true only when the ancestors are shown too, so a widget on a covered or closed
// page counts as not shown. Just the first widget with the key is looked at; PeoplePage::shownOf
// goes through all the matches.
QWidget* findShown(QWidget* root, const QString& key) {
  QWidget* w = root->findChild<QWidget*>(key);
  return w && w->isVisible() ? w : nullptr;
}

// Needs an organisation of at least four members, in the order admin, manager, worker, worker,
// because it picks them by index. The names, the title and the pay fields written here are what
// the tests below look for on screen, so a change here has to be carried over to them.
void fillOrg(const pobitest::TestOrg& org) {
  pobitest::asSuperuser("update public.profiles set full_name = 'Ana Admin', hourly_rate = 16 where id = $1",
                        {org.members[0].id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Manager', title = 'Operations' where id = $1",
                        {org.members[1].id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Hanna Housekeeper', is_housekeeper = true, "
                        "pay_basis = 'per_day' where id = $1",
                        {org.members[2].id});
  // Otto is inactive, yet he still counts in the list's "4 PEOPLE".
  pobitest::asSuperuser("update public.profiles set full_name = 'Otto Odd', is_handyman = true, active = false "
                        "where id = $1",
                        {org.members[3].id});
}

TEST(PeopleLive, AnAdminSeesPayAndOpenInvitesAManagerNeither) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  fillOrg(org);
  Signed admin(org.members[0]);
  // The note is given with spaces around it to show that it comes back trimmed: " Jo " becomes
  // "Jo". The invite is made before the screens are built, since the admin's list has to show the
  // card for waiting invites.
  NewInvite asked{.role = QStringLiteral("worker"), .isHousekeeper = true, .maxUses = 3, .note = QStringLiteral(" Jo ")};
  const Invite made = pobitest::run(admin.container->read(createInviteProvider)(asked), 20'000);
  EXPECT_EQ(made.code.size(), 8);
  EXPECT_EQ(made.note, QStringLiteral("Jo"));

  // `member` is a reference into `org.members`, so the table is valid as long as `org` is.
  // `seesPay` stands for both things the roles differ in, the pay on a row and the invites card.
  struct Case {
    const char* who;
    const pobitest::TestMember& member;
    bool seesPay;
  } cases[] = {{"admin", org.members[0], true}, {"manager", org.members[1], false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    Signed s(c.member);
    AdminPeopleScreen screen(*s.container);
    screen.resize(390, 844);
    screen.show();
    ASSERT_TRUE(pumpUntil([&] { return screen.findChild<QWidget*>(QStringLiteral("people-count")) != nullptr; }, 20'000));
    EXPECT_EQ(qobject_cast<StyledText*>(screen.findChild<QWidget*>(QStringLiteral("people-count")))->text(),
              QStringLiteral("4 PEOPLE"));
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("people-pay-") + q(org.members[2].id)) != nullptr, c.seesPay);
    // For the admin the wait ends as soon as the card appears. For the manager it has to run its
    // full three seconds, because an absence can be shown only by waiting; a longer limit would
    // make that case slower by as much.
    const bool card = pumpUntil(
        [&] { return screen.findChild<QWidget*>(QStringLiteral("people-invites-waiting")) != nullptr; }, 3'000);
    EXPECT_EQ(card, c.seesPay) << "the invites card";
    // "Hana" lacks one n, so it is not part of "Hanna Housekeeper" or of the other names. With no
    // plain match, the list has to offer the near one.
    screen.setQuery(QStringLiteral("Hana"));
    pobi::test::settle();
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("people-did-you-mean")) != nullptr);
    // The query is cleared before the roles are set, so the role filter alone decides what the
    // list shows when the way back to everyone is looked for.
    screen.setQuery({});
    screen.setRoles({RoleFilter::owners});
    pobi::test::settle();
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("people-show-everyone")) != nullptr);
  }
}

// A manager reads the address of a worker on her page, as the server hands it to him; an admin's
// details stay private to him.
TEST(PeopleLive, AManagerReadsAWorkersAddressOnHerPageAndNoAdminsDetails) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  Signed manager(org.members[1]);
  sheettest::Window window;
  // Gathers the text of each StyledText below a row, so the check does not depend on which of them
  // carries the address. On failure the same list is printed, joined by bars.
  auto texts = [](QWidget* row) {
    QStringList out;
    for (auto* text : row->findChildren<StyledText*>()) out << text->text();
    return out;
  };
  [[maybe_unused]] auto hers = window.nav->pushPage(new PersonProfileScreen(*manager.container, q(org.members[2].id)));
  QWidget* email = nullptr;
  // The predicate also assigns: when the wait succeeds, `email` holds the widget that was found,
  // so it need not be looked up again.
  ASSERT_TRUE(pumpUntil([&] { return (email = findShown(&window.window, QStringLiteral("profile-email"))) != nullptr; },
                        20'000));
  EXPECT_TRUE(texts(email).contains(q(org.members[2].email))) << texts(email).join(QStringLiteral(" | ")).toStdString();
  // The lookups search the whole window, so her page has to be gone before the admin's opens.
  // Otherwise her email row could be found and taken for his.
  window.nav->pop();
  sheettest::finishMotion(window.nav);

  [[maybe_unused]] auto admins =
      window.nav->pushPage(new PersonProfileScreen(*manager.container, q(org.members[0].id)));
  // Waiting for the private notice first gives the next check its worth: before the page has
  // loaded, no email row would be there either.
  ASSERT_TRUE(pumpUntil([&] { return findShown(&window.window, QStringLiteral("profile-details-private")) != nullptr; },
                        20'000));
  EXPECT_EQ(findShown(&window.window, QStringLiteral("profile-email")), nullptr);
}

TEST(PeopleLive, AdministrationThroughTheAppAndAManagersRefusalInWords) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  Signed admin(org.members[0]);
  const QString worker = q(org.members[2].id);
  PeopleRepository repo = admin.container->read(peopleRepositoryProvider);
  // Three separate writes, read back together below. The last flag returns as isHandyman(), and
  // the title's outer spaces are dropped on the way, " Night lead " becoming "Night lead".
  pobitest::run(repo.updateProfile(worker, AppRole::manager, false, true), 20'000);
  pobitest::run(repo.setTitle(worker, QStringLiteral(" Night lead ")), 20'000);
  pobitest::run(repo.setActive(worker, false), 20'000);
  // people() reads afresh, so these values come from the backend and not from what the repository
  // was given. The member was just made inactive and must still be in the list, which the ASSERT
  // relies on.
  const QList<Profile> people = admin.people();
  auto it = std::find_if(people.begin(), people.end(), [&](const Profile& p) { return p.id() == worker; });
  ASSERT_NE(it, people.end());
  EXPECT_EQ(it->role(), AppRole::manager);
  EXPECT_TRUE(it->isHandyman());
  EXPECT_EQ(it->title(), QStringLiteral("Night lead"));
  EXPECT_FALSE(it->active());

  Signed manager(org.members[1]);
  PeopleRepository managers = manager.container->read(peopleRepositoryProvider);
  // The call must throw: reaching the line after it records a failure. Only PeopleException is
  // caught, so an error of another type fails the test rather than passing for the refusal. The
  // sentence is compared after failureReason has turned the exception into words.
  try {
    pobitest::run(managers.setActive(q(org.members[0].id), false), 20'000);
    ADD_FAILURE() << "a manager paused an admin";
  } catch (const PeopleException& e) {
    EXPECT_EQ(failureReason(AppLocalizations::of(), e), QStringLiteral("Only an admin can do that."));
  }

  // Removal differs from setActive(false) above: after that the worker was still listed, after
  // this a fresh read must no longer hold the id.
  pobitest::run(repo.removeFromOrg(worker), 20'000);
  const QList<Profile> after = admin.people();
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const Profile& p) { return p.id() == worker; }));
}

// Keeps the copied text in memory, so a test can read what the app copied and the machine's own
// clipboard stays untouched.
struct FakeClipboard : pobi::Clipboard {
  void setText(const QString& t) override { text_ = t; }
  [[nodiscard]] QString text() const override { return text_; }
  QString text_;
};

// Lets a test poll a coroutine: `out` stays empty until the task has finished, then holds its
// result. The shared pointer is a parameter by value, so the coroutine's frame keeps the slot
// alive even if the test has already returned. When T is itself an optional, the outer one says
// "finished" and the inner one is the answer.
template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
  *out = co_await std::move(task);
}

// The member signs in with a username only, as an account the office made.
void makeUsernameAccount(const pobitest::TestMember& m, const QString& name) {
  // The name goes into both tables, as the local part of the login email and as the profile's
  // username. Changing one alone would leave a member whose login and shown name differ.
  pobitest::asSuperuser("update auth.users set email = $2 || '@' || public.username_domain() where id = $1",
                        {m.id, name.toStdString()});
  pobitest::asSuperuser("update public.profiles set username = $2 where id = $1", {m.id, name.toStdString()});
}

QLineEdit* entry(QWidget* root, const char* key) { return root->findChild<QLineEdit*>(QString::fromLatin1(key)); }

TEST(PeopleLive, ANewPasswordFromTheMenuSignsTheMemberOutAndIsCopiedAndTheEditorSetsAUsername) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  const auto& worker = org.members[1];
  const QString name = QStringLiteral("w") + q(pobitest::uniqueSuffix());
  // Signed in before the account is rewritten, because Signed uses the email in `worker`, which
  // the next call replaces. This sign-in also creates the session that the password reset has to
  // end.
  Signed signedIn(worker);
  makeUsernameAccount(worker, name);
  Signed admin(org.members[0]);
  // A session must exist at the start. Without this check the "0" expected after the reset could
  // be true for the wrong reason.
  ASSERT_NE(pobitest::superuserValue("select count(*) from auth.sessions where user_id = $1", {worker.id}), "0");
  auto clipboard = std::make_shared<FakeClipboard>();
  pobi::Device::instance().setClipboard(clipboard);
  const auto people = admin.people();
  const Profile member = *std::find_if(people.begin(), people.end(), [&](const Profile& p) { return p.id() == q(worker.id); });

  sheettest::Window window;
  // Cancelling sends nothing.
  auto cancelled = std::make_shared<std::optional<bool>>();
  // A QCoro task runs at once up to its first suspension, so the prompt is already opening when
  // the call returns; finishMotion then brings it to rest. The answer arrives in `cancelled` after
  // the tap.
  [[maybe_unused]] auto first = keep(resetPersonPassword(window.base, *admin.container, member), cancelled);
  sheettest::finishMotion(window.nav);
  sheettest::tap(window.window.findChild<QWidget*>(QStringLiteral("sheet-prompt-cancel")));
  ASSERT_TRUE(pumpUntil([&] { return cancelled->has_value(); }, 20'000));
  EXPECT_NE(pobitest::superuserValue("select count(*) from auth.sessions where user_id = $1", {worker.id}), "0");

  auto answered = std::make_shared<std::optional<bool>>();
  [[maybe_unused]] auto second = keep(resetPersonPassword(window.base, *admin.container, member), answered);
  sheettest::finishMotion(window.nav);
  QWidget* prompt = sheettest::top<QWidget>(window.nav);
  ASSERT_NE(prompt, nullptr);
  QLineEdit* field = entry(prompt, "person-password-field");
  ASSERT_NE(field, nullptr);
  // Read before the save is tapped, since the prompt and its field go away with it. The same text
  // is then compared with the clipboard and used for signing in.
  const QString offered = field->text();
  EXPECT_EQ(offered.size(), 12);
  sheettest::tap(prompt->findChild<QWidget*>(QStringLiteral("sheet-prompt-save")));
  ASSERT_TRUE(pumpUntil([&] { return answered->has_value(); }, 20'000));
  // The first star opens the shared pointer, the second the optional. An answer of false is thus
  // told apart from no answer yet, which the wait above has ruled out.
  EXPECT_EQ(**answered, false) << "nothing the profile shows changed";
  EXPECT_EQ(clipboard->text(), offered);
  EXPECT_EQ(pobitest::superuserValue("select count(*) from auth.sessions where user_id = $1", {worker.id}), "0");
  // A separate client proves that the offered password is the one the backend now accepts. It
  // shares nothing with `signedIn`, whose sessions have just been counted as gone.
  pobi::BackendClient fresh(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr);
  pobitest::run(fresh.initialize());
  EXPECT_NO_THROW(pobitest::run(fresh.auth().signInWithPassword(
      {.email = name + QStringLiteral("@users.pobi.local"), .password = offered})));
  // The device outlives this test, so the fake is taken out again once the copied text has been
  // checked.
  pobi::Device::instance().setClipboard(nullptr);

  // The admin's menu on the member's profile offers the new password.
  [[maybe_unused]] auto profile = window.nav->pushPage(new PersonProfileScreen(*admin.container, q(worker.id)));
  QWidget* menu = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (menu = findShown(&window.window, QStringLiteral("profile-menu"))) != nullptr; }, 20'000));
  sheettest::tap(menu->findChild<PressFeedback*>());
  sheettest::finishMotion(window.nav);
  QWidget* choices = sheettest::top<QWidget>(window.nav);
  ASSERT_NE(choices, nullptr);
  EXPECT_NE(choices->findChild<QWidget*>(QStringLiteral("profile-menu-password")), nullptr);
  // Two pages lie above the base, the menu's choices and the profile, so two pops are needed. The
  // editor below is opened only after the navigator is back at depth 0; with a page left over,
  // top() and the pops in `save` could meet the wrong one.
  window.nav->pop();
  sheettest::finishMotion(window.nav);
  window.nav->pop();
  sheettest::finishMotion(window.nav);
  ASSERT_TRUE(pumpUntil([&] { return window.nav->depth() == 0; }));

  // The editor sends a changed username, normalised; one typed as it is stored is not sent, so a
  // member who made their own account keeps theirs without a refusal.
  auto save = [&](const Profile& who, const QString& typed) {
    // Opens the editor on `who`, types the username and saves. The result is an empty string when
    // the sheet closed with an answer, else the sheet's error. After an error the sheet is popped
    // here, so the next call starts from the bare page.
    auto saved = std::make_shared<std::optional<std::optional<bool>>>();
    [[maybe_unused]] auto editing = keep(showPersonEditorSheet(window.base, *admin.container, who), saved);
    sheettest::finishMotion(window.nav);
    QWidget* top = sheettest::top<QWidget>(window.nav);
    // The top of the navigator may be the sheet itself or a frame around it, so both are tried.
    auto* sheet = top ? qobject_cast<PersonEditorSheet*>(top) ? qobject_cast<PersonEditorSheet*>(top)
                                                               : top->findChild<PersonEditorSheet*>()
                      : nullptr;
    EXPECT_NE(sheet, nullptr);
    if (!sheet) return QString();
    entry(sheet, "person-username")->setText(typed);
    sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("person-editor-save")));
    // `saved` is tested first on purpose: once the answer is in, the sheet may already be gone,
    // and the short circuit keeps busy() and error() from being called on it. An error counts only
    // when the sheet is no longer busy.
    pumpUntil([&] { return saved->has_value() || (!sheet->busy() && sheet->error()); }, 20'000);
    const QString error = saved->has_value() ? QString() : sheet->error().value_or(QString());
    if (!saved->has_value()) pobi::Navigator::of(sheet)->pop();
    sheettest::finishMotion(window.nav);
    return error;
  };
  const QString renamed = QStringLiteral("jo.") + q(pobitest::uniqueSuffix());
  // Typed in capitals with spaces around it, the name has to arrive trimmed and in lower case: "
  // JO.7F " would be stored as "jo.7f".
  EXPECT_EQ(save(member, QStringLiteral("  ") + renamed.toUpper() + QStringLiteral(" ")), QString());
  EXPECT_EQ(pobitest::superuserValue("select username from public.profiles where id = $1", {worker.id}),
            renamed.toStdString());
  // An empty username is refused with a message in the sheet. `member` is still the profile read
  // before the rename, which makes no difference to this check.
  EXPECT_EQ(save(member, QString()), QStringLiteral("Enter a username"));

  const auto& own = org.members[2];
  // Only the profile's username is written, and the login email stays as makeOrg left it. That
  // makes this worker one whose login is her own, unlike the first, whose email was built from the
  // name.
  pobitest::asSuperuser("update public.profiles set username = 'ann.' || $2 where id = $1", {own.id, pobitest::uniqueSuffix()});
  const auto after = admin.people();
  const Profile ann = *std::find_if(after.begin(), after.end(), [&](const Profile& p) { return p.id() == q(own.id); });
  // Trimmed and lowered, the typed text equals the stored name, so the save passes. A name that
  // really differs, as in the next check, is refused because the login is not one made from a
  // username.
  EXPECT_EQ(save(ann, QStringLiteral(" ") + ann.username()->toUpper() + QStringLiteral("  ")), QString());
  EXPECT_EQ(save(ann, QStringLiteral("ann.other")), AppLocalizations::of().peopleNotYourLogin());
}

// A worker opens the team chat's member list, taps a manager, views him (the peek, as workers get)
// and messages him from there: a direct chat is made on the backend and opens.
TEST(PeopleLive, AWorkerViewsAManagerFromTheTeamChatAndMessagesHimFromThePeek) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  fillOrg(org);
  // The team chat's id is asked of the database, since the screen is opened on a channel directly
  // and not through a chat list.
  const QString general = q(pobitest::committedValue("select pobi_meta.chat_general_of($1::uuid)::text", {org.id}));
  const QString manager = q(org.members[1].id);
  Signed worker(org.members[2]);
  // These two hooks live outside the container and are shared by the process. They are set before
  // the screen is built, as the taps below depend on them, and emptied at the end so later tests
  // do not inherit them.
  setPersonOpener(openPerson);
  personMessenger() = messagePerson;
  sheettest::Window window;
  ProvidersOf::setScope(&window.window, worker.container.get());
  auto* info = new ChannelInfoScreen(*worker.container, general);
  auto* l = new QVBoxLayout(window.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(info);
  FrameRow* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    // The row alone is not enough: it must also have its press target, which the next step
    // activates.
    row = info->findChild<FrameRow*>(QStringLiteral("chat-info-member-") + manager);
    return row && row->press();
  }, 20'000));
  row->press()->activate();
  PressFeedback* view = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    // Motion is finished on each round of the wait, because the sheet may start to open only after
    // some rounds. More than one widget can carry the key, so the visible one is taken, either as
    // the press target itself or through the one inside it.
    sheettest::finishMotion(window.nav);
    for (auto* w : window.window.findChildren<QWidget*>(QStringLiteral("chat-member-profile")))
      if (w->isVisible()) view = qobject_cast<PressFeedback*>(w) ? qobject_cast<PressFeedback*>(w) : w->findChild<PressFeedback*>();
    return view != nullptr;
  }, 5'000));
  view->activate();
  QWidget* message = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(window.nav);
    message = window.window.findChild<QWidget*>(QStringLiteral("person-peek-message"));
    return message && message->isVisible();
  }, 5'000)) << "a worker gets the peek, with a message button for an active manager";
  auto* role = window.window.findChild<StyledText*>(QStringLiteral("person-peek-role"));
  ASSERT_TRUE(role);
  // The text joins the role with the title fillOrg gave Max, so it fails if either is left out.
  EXPECT_EQ(role->text(), QStringLiteral("Manager · Operations"));
  sheettest::tap(message);
  QString dm;
  ASSERT_TRUE(pumpUntil([&] {
    // Joining chat_members twice finds a direct chat that has both people in it. coalesce turns
    // "no such row" into an empty string, so the wait goes on until the chat exists and the app
    // has that same id open.
    dm = q(pobitest::superuserValue(
        "select coalesce((select c.id::text from public.chat_channels c join public.chat_members a on a.channel_id = c.id "
        "and a.user_id = $2::uuid join public.chat_members b on b.channel_id = c.id and b.user_id = $3::uuid "
        "where c.org_id = $1::uuid and c.kind = 'dm' limit 1), '')",
        {org.id, org.members[1].id, org.members[2].id}));
    return !dm.isEmpty() && chatIsOpen(dm);
  }, 20'000)) << "the direct chat is made and opened";
  setPersonOpener({});
  personMessenger() = {};
}

// The backend turns down a direct chat between two workers: the failure toast, its reason line the
// backend's own sentence, and no chat is made.
TEST(PeopleLive, AWorkersDirectChatWithAnotherWorkerIsTurnedDownInWordsThatSayWhy) {
  const auto org = pobitest::makeOrg({"admin", "worker", "worker"});
  Signed worker(org.members[1]);
  sheettest::Window window;
  window.window.show();
  ProvidersOf::setScope(&window.window, worker.container.get());
  [[maybe_unused]] auto messaging = messagePerson(window.base, *worker.container, q(org.members[2].id));
  // Gives an empty string while there is no toast or no such text in it. The wait can therefore
  // poll it from the start, before the refusal has come back.
  const auto toastText = [&](const char* key) {
    ToastBar* bar = ToastHost::of(window.base)->current();
    auto* text = bar ? bar->findChild<StyledText*>(QString::fromLatin1(key)) : nullptr;
    return text ? text->text() : QString();
  };
  ASSERT_TRUE(pumpUntil([&] { return !toastText("toast-title").isEmpty(); }, 20'000));
  EXPECT_EQ(toastText("toast-title"), AppLocalizations::of().chatActionFailed());
  EXPECT_EQ(toastText("toast-line"), QStringLiteral("Workers do not open direct chats with each other."));
  // The toast alone would not show that nothing was written, so the organisation's direct chats
  // are counted in the database too.
  EXPECT_EQ(pobitest::superuserValue("select count(*) from public.chat_channels where org_id = $1 and kind = 'dm'",
                                     {org.id}),
            "0");
}

TEST(PeopleLive, Screenshots) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  fillOrg(org);
  Signed admin(org.members[0]);
  (void)pobitest::run(admin.container->read(createInviteProvider)(
                          NewInvite{.role = QStringLiteral("worker"), .isHousekeeper = true, .maxUses = 1}),
                      20'000);
  // Each call builds a new tree, with the navigator holding a detail host around a named empty
  // widget. That name is how `open` finds the place to push from.
  auto build = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, admin.container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("shot-list"));
    l->addWidget(new pobi::Navigator(new DetailHost(list, LumoGlyph::peopleGroup, QString()), root));
    return root;
  };
  // A shell's place stands in a titled page; a person opens as a detail.
  auto open = [&](std::function<QWidget*()> make, std::function<QString()> title, QString waitFor) {
    return [make, title, waitFor](QWidget* root) {
      // An empty `title` function chooses the detail, a set one the titled page: the invites pass
      // a title, the profile passes {}. The three values are captured by copy because this lambda
      // is used after `open` has returned.
      QWidget* list = root->findChild<QWidget*>(QStringLiteral("shot-list"));
      if (title) (void)pushPage(list, make(), namedTitle(title()));
      else (void)pushDetail(list, make(), QStringLiteral("shot"));
      pumpUntil([&] { return findShown(root, waitFor) != nullptr; }, 20'000);
      sheettest::finishMotion(root->findChild<pobi::Navigator*>());
    };
  };
  pobi::ProviderContainer& c = *admin.container;
  const QString hanna = q(org.members[2].id);
  // The list as a shell shows a place: in a titled page filling the stage.
  auto buildList = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, admin.container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new PushedPage(&AppLocalizations::peopleScreenTitle, new AdminPeopleScreen(c)),
                                     root));
    return root;
  };
  // The picture is taken once the invites card is shown, so it holds the invite created at the top
  // of the test.
  auto settled = [](QWidget* root) {
    pumpUntil([&] { return findShown(root, QStringLiteral("people-invites-waiting")) != nullptr; }, 20'000);
    sheettest::finishMotion(root->findChild<pobi::Navigator*>());
  };
  // The count is of the shots returned, five for each name. A change in the number of variants has
  // to be followed in every such check in this file.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("people-list"), buildList, settled).size(), 5);
  // Opened from the list, a person stands beside it on a desktop, under the list's title row, and
  // their row stays marked.
  auto openHanna = [&](QWidget* root) {
    settled(root);
    QWidget* row = root->findChild<QWidget*>(QStringLiteral("person-") + hanna);
    ASSERT_NE(row, nullptr);
    row->findChild<PressFeedback*>()->activate();
    pumpUntil([&] { return findShown(root, QStringLiteral("profile-details")) != nullptr; }, 20'000);
    sheettest::finishMotion(root->findChild<pobi::Navigator*>());
    // Below 1000 pixels the checks for a list beside the person do not apply, so narrow variants
    // stop here once the profile is shown.
    if (root->width() < 1000) return;
    EXPECT_NE(findShown(root, QStringLiteral("pane-title-row")), nullptr);
    EXPECT_NE(findShown(root, QStringLiteral("people-search-box")), nullptr) << "the list stays beside the person";
    // The mark is the row's direct parent. If another widget came between them, the cast would
    // give null and the ASSERT would stop the check.
    auto* mark = qobject_cast<SelectedRowMark*>(row->parentWidget());
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->marked());
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("people-list-open"), buildList, openHanna).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("people-invites"), build,
                                    open([&] { return new InvitesScreen(c); },
                                         [] { return AppLocalizations::of().invitesTitle(); },
                                         QStringLiteral("invites-scroll")))
                .size(),
            5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-profile"), build,
                                    open([&] { return new PersonProfileScreen(c, hanna); }, {},
                                         QStringLiteral("profile-details")))
                .size(),
            5);

  // The editor with the username field, and the new password prompt, over a plain page.
  const auto people = admin.people();
  const Profile hannaProfile = *std::find_if(people.begin(), people.end(), [&](const Profile& p) { return p.id() == hanna; });
  // A bare page under a navigator, so the picture holds the sheet and nothing that has to load
  // behind it.
  auto buildNav = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, admin.container.get());
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new QWidget, root));
    return root;
  };
  // The navigator itself is handed over as the place to open from. The sheets are left unanswered:
  // the callers drop the task with (void), since the picture needs the sheet open and not its
  // result.
  auto sheetOf = [&](std::function<void(QWidget*)> show) {
    return [show](QWidget* root) {
      auto* nav = root->findChild<pobi::Navigator*>();
      show(nav);
      sheettest::finishMotion(nav);
    };
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-editor"), buildNav, sheetOf([&](QWidget* nav) {
              (void)showPersonEditorSheet(nav, c, hannaProfile);
            })).size(),
            5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-new-password"), buildNav, sheetOf([&](QWidget* nav) {
              (void)resetPersonPassword(nav, c, hannaProfile);
            })).size(),
            5);
  // The add-someone chooser with both ways: each card's line is read whole, in a card as in a sheet.
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("add-person-chooser"), buildNav, sheetOf([&](QWidget* nav) {
              (void)showAddPersonChooser(nav, true);
            })).size(),
            5);
}

// An admin of two organisations brings the other's members in through the repository; refusals
// keep the server's words.
TEST(PeopleLive, TheRepositoryListsAndAttachesTheMembersOfTheAdminsOtherOrganisation) {
  const auto here = pobitest::makeOrg({"admin", "worker"});
  const auto elsewhere = pobitest::makeOrg({"admin", "worker"});
  // The caller has to be an admin in both organisations before he signs in. Without this
  // membership there would be no other organisation whose members he could bring in.
  pobitest::addMembership(elsewhere.id, here.members[0].id, "admin");
  const auto& hanna = elsewhere.members[1];
  // With no full name, the username is what is left to tell her by. The list has to hand the null
  // over as an empty string and not fail on it.
  pobitest::asSuperuser("update public.profiles set full_name = null, username = 'h' || $2 where id = $1",
                        {hanna.id, pobitest::uniqueSuffix()});
  Signed admin(here.members[0]);
  PeopleRepository repo = admin.container->read(peopleRepositoryProvider);
  const QList<AttachablePerson> listed = pobitest::run(repo.listAttachable(), 20'000);
  const auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& p) { return p.id == q(hanna.id); });
  ASSERT_NE(found, listed.end());
  EXPECT_EQ(found->fullName, QString()) << "none sent";
  EXPECT_TRUE(found->username.startsWith(QLatin1Char('h')));
  // The other organisation now has three members: its own admin, Hanna and the caller. The caller
  // is not offered to himself, which leaves two.
  EXPECT_EQ(listed.size(), 2) << "and the other organisation's admin";

  pobitest::run(repo.attachExisting(q(hanna.id), AppRole::worker, true, false), 20'000);
  const QList<AttachablePerson> after = pobitest::run(repo.listAttachable(), 20'000);
  // Attaching takes her off the list of people who can still be attached. The second attempt below
  // goes around that list on purpose, so that the backend has to refuse it.
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const auto& p) { return p.id == q(hanna.id); }));
  try {
    pobitest::run(repo.attachExisting(q(hanna.id), AppRole::worker, true, false), 20'000);
    ADD_FAILURE() << "attached twice";
  } catch (const PeopleException& e) {
    EXPECT_EQ(failureReason(AppLocalizations::of(), e), QStringLiteral("They are already in this organisation."));
  }
}

// Presses a view through its press target.
void press(QWidget* w) {
  // In a helper, ASSERT_NE returns from the helper alone; the test is marked as failed but goes
  // on. The widget itself is tried as press target, then the first one inside it, and a plain tap
  // is the last resort.
  ASSERT_NE(w, nullptr);
  auto* target = qobject_cast<PressFeedback*>(w);
  if (!target) target = w->findChild<PressFeedback*>();
  if (target) target->activate();
  else sheettest::tap(w);
}

// The people list in a titled page, as a shell shows it, with the sheets opening over it.
struct PeoplePage {
  explicit PeoplePage(pobi::ProviderContainer& c) {
    // The scope is set on the root before the pages are built below it. The size at the end is a
    // phone's, so a person opens over the list and not beside it.
    ProvidersOf::setScope(&root, &c);
    auto* l = new QVBoxLayout(&root);
    l->setContentsMargins(0, 0, 0, 0);
    screen = new AdminPeopleScreen(c);
    nav = new pobi::Navigator(new PushedPage(&AppLocalizations::peopleScreenTitle, screen), &root);
    // As the router does: a push or pop takes the toasts away.
    AppFeedback::observe(nav);
    l->addWidget(nav);
    root.resize(390, 844);
    root.show();
  }
  // Taps the add pill; the chooser once shown.
  QWidget* chooser() {
    // Returns null if the pill or the chooser does not appear in time, which callers check. The
    // chooser is looked for afresh after each round of finished motion, since it opens with an
    // animation.
    QWidget* pill = nullptr;
    pumpUntil([&] { return (pill = findShown(&root, QStringLiteral("people-add"))) != nullptr; }, 20'000);
    if (!pill) return nullptr;
    press(pill);
    QWidget* shown = nullptr;
    pumpUntil([&] {
      sheettest::finishMotion(nav);
      return (shown = shownOf<QWidget>(QStringLiteral("add-person-chooser"))) != nullptr;
    }, 20'000);
    return shown;
  }
  template <typename T>
  T* shownOf(const QString& key = {}) {
    // Goes through all the matches and returns the first visible one. A page lying under another
    // may hold a widget with the same key, and findChild could stop at that hidden one. An empty
    // key matches by type alone.
    for (T* w : root.findChildren<T*>(key))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // The root owns the navigator, and through it the screen, by Qt's parent tree. The two pointers
  // are there for reaching them and must not be deleted.
  QWidget root;
  AdminPeopleScreen* screen;
  pobi::Navigator* nav;
};

TEST(PeopleLive, AnAdminOfTwoOrganisationsAddsAMemberOfTheOtherWhoJoinsTheTeamInHerRoleAndGetsHerZone) {
  const auto here = pobitest::makeOrg({"admin", "worker"});
  const auto elsewhere = pobitest::makeOrg({"admin", "worker"});
  const auto& hanna = elsewhere.members[1];
  pobitest::asSuperuser("update public.profiles set full_name = 'Hanna Elsewhere' where id = $1", {hanna.id});
  Signed admin(here.members[0]);
  PeoplePage page(*admin.container);
  QWidget* chooser = page.chooser();
  ASSERT_NE(chooser, nullptr);
  // First the other side of the rule: with a single organisation there is nobody to bring in, so
  // the choice is not offered.
  EXPECT_EQ(findShown(chooser, QStringLiteral("add-from-others")), nullptr) << "an admin of one organisation";
  page.nav->pop();
  sheettest::finishMotion(page.nav);

  pobitest::addMembership(elsewhere.id, here.members[0].id, "admin");
  // The membership was written straight into the database, so the container still holds the list
  // it read before. Without the invalidation the second chooser would look like the first.
  admin.container->invalidate(myMembershipsProvider);
  chooser = page.chooser();
  ASSERT_NE(chooser, nullptr);
  QWidget* others = findShown(chooser, QStringLiteral("add-from-others"));
  press(others);
  PersonEditorSheet* sheet = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (sheet = page.shownOf<PersonEditorSheet>()) != nullptr;
  }, 20'000));
  // The role is chosen before the person, because picking a person in the list attaches her at
  // once and closes the sheet. A role set later would come too late.
  sheet->findChild<QWidget*>(QStringLiteral("role-manager"))->findChild<PressFeedback*>()->activate();
  pobi::test::settle();
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("attach-choose")));
  PressFeedback* item = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (item = page.shownOf<PressFeedback>(QStringLiteral("picker-item-") + q(hanna.id))) != nullptr;
  }, 20'000));
  item->activate();
  // Once the sheet has gone, its word of success stands on the page (read as it comes: it leaves
  // on its own while the team reloads).
  QString said;
  QWidget* row = nullptr;
  // The wait does two jobs. It waits for her row, and on the way it notes the first toast title
  // seen after the sheet has closed. Reading the toast after the wait could find it already gone.
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    ToastBar* toast = ToastHost::of(&page.root)->current();
    if (said.isEmpty() && page.nav->depth() == 0 && toast && toast->isVisible() && !toast->leaving())
      if (auto* title = toast->findChild<StyledText*>(QStringLiteral("toast-title"))) said = title->text();
    return (row = findShown(page.screen, QStringLiteral("person-") + q(hanna.id))) != nullptr;
  }, 20'000)) << "she shows in the team";
  EXPECT_EQ(page.nav->depth(), 0) << "the sheet closed";
  EXPECT_EQ(said.toStdString(), "Added to this organisation.");
  // Read without invalidating, unlike Signed::people(): the app has to have refreshed the team by
  // itself after attaching her.
  const QList<Profile> team = pobitest::run(admin.container->future(allPeopleProvider), 20'000);
  const auto her = std::find_if(team.begin(), team.end(), [&](const Profile& p) { return p.id() == q(hanna.id); });
  ASSERT_NE(her, team.end());
  EXPECT_EQ(her->role(), AppRole::manager);
  EXPECT_EQ(her->orgId(), q(here.id));

  // Her zone, set in the editor, is saved though she works elsewhere.
  auto saved = std::make_shared<std::optional<std::optional<bool>>>();
  [[maybe_unused]] auto editing = keep(showPersonEditorSheet(page.nav, *admin.container, *her), saved);
  QWidget* zone = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (zone = page.shownOf<QWidget>(QStringLiteral("person-zone"))) != nullptr;
  }, 20'000));
  zone->findChild<PressFeedback*>()->activate();
  PressFeedback* lisbon = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (lisbon = page.shownOf<PressFeedback>(QStringLiteral("picker-item-Europe/Lisbon"))) != nullptr;
  }, 20'000));
  lisbon->activate();
  QWidget* save = nullptr;
  // The save button is handed out only once the editor reports Lisbon as its zone. Tapping sooner
  // could save the form with the zone it had before.
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    auto* editor = page.shownOf<PersonEditorSheet>();
    save = editor && editor->zone() == QStringLiteral("Europe/Lisbon")
               ? editor->findChild<QWidget*>(QStringLiteral("person-editor-save"))
               : nullptr;
    return save != nullptr;
  }, 20'000));
  sheettest::tap(save);
  ASSERT_TRUE(pumpUntil([&] { return saved->has_value(); }, 20'000)) << page.shownOf<PersonEditorSheet>()->error().value_or("").toStdString();
  EXPECT_EQ(**saved, true);
  // The zone is stored on her profile, the role on her membership here. The second check shows
  // that saving the editor left her a manager.
  EXPECT_EQ(pobitest::superuserValue("select timezone from public.profiles where id = $1", {hanna.id}), "Europe/Lisbon");
  EXPECT_EQ(pobitest::superuserValue("select role from public.org_memberships where org_id = $1 and user_id = $2",
                                     {here.id, hanna.id}),
            "manager");
}

// Whether the open profile shows the warning tag "Inactive": true or false once a profile is shown,
// none while the page shows none (or only that the person is gone).
std::optional<bool> profileInactive(QWidget* root) {
  // Three answers are needed because the page goes through a loading state. A profile counts only
  // when it is visible and its details are shown; until then the result is nullopt, which equals
  // neither true nor false, so waits written as `== false` do not end too early.
  for (PersonProfileScreen* p : root->findChildren<PersonProfileScreen*>()) {
    if (!p->isVisible() || !findShown(p, QStringLiteral("profile-details"))) continue;
    for (PersonTagLine* line : p->findChildren<PersonTagLine*>())
      for (const PersonTag& tag : line->tags())
        if (tag.warning && tag.text == AppLocalizations::of().peopleInactive()) return true;
    return false;
  }
  return std::nullopt;
}

// Sofia works for the owner's other organisation and was added here. Deactivated from her profile,
// she stays on the team with the inactive tag and her profile stays open on her; Reactivate brings
// her back.
TEST(PeopleLive, APersonAddedFromElsewhereAndDeactivatedStaysOnTheTeamAsInactiveAndComesBack) {
  const auto here = pobitest::makeOrg({"admin", "worker"});
  const auto seaside = pobitest::makeOrg({"admin", "worker"});
  const auto& sofia = seaside.members[1];
  pobitest::asSuperuser("update public.profiles set full_name = 'Sofia Reyes' where id = $1", {sofia.id});
  pobitest::addMembership(seaside.id, here.members[0].id, "admin");
  Signed admin(here.members[0]);
  pobi::ProviderContainer& c = *admin.container;
  // Added through the repository, since the way through the sheets has its own test. The page is
  // built afterwards, so its first load already contains her.
  pobitest::run(c.read(peopleRepositoryProvider).attachExisting(q(sofia.id), AppRole::worker, true, false), 20'000);

  PeoplePage page(c);
  QWidget* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (row = findShown(page.screen, QStringLiteral("person-") + q(sofia.id))); },
                        20'000));
  row->findChild<PressFeedback*>()->activate();
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return profileInactive(&page.root) == false;
  }, 20'000));
  press(page.shownOf<QWidget>(QStringLiteral("profile-menu")));
  QWidget* item = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (item = page.shownOf<QWidget>(QStringLiteral("profile-menu-active"))) != nullptr;
  }, 20'000));
  press(item);
  QWidget* yes = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (yes = page.shownOf<QWidget>(QStringLiteral("sheet-confirm-yes"))) != nullptr;
  }, 20'000));
  // The question has to end by saying the step can be undone. It is read before the tap, while the
  // sheet is still open.
  EXPECT_TRUE(page.shownOf<StyledText>(QStringLiteral("sheet-confirm-message"))
                  ->text()
                  .endsWith(QStringLiteral("You can reactivate them any time.")));
  sheettest::tap(yes);
  EXPECT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return profileInactive(&page.root) == true;
  }, 20'000)) << "her profile shows her, inactive";
  // An empty state on show would mean that the profile treats her as gone. Paused is not removed,
  // so none may be visible.
  EXPECT_EQ(page.shownOf<AppEmptyState>(), nullptr) << "not gone from the organisation";
  // The state is read from her membership in this organisation, so it is this one, and not her
  // place in the other, that was paused.
  EXPECT_EQ(pobitest::superuserValue("select active::text from public.org_memberships where org_id = $1 and "
                                     "user_id = $2",
                                     {here.id, sofia.id}),
            "false");
  page.nav->pop();
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return findShown(page.screen, QStringLiteral("person-") + q(sofia.id)) != nullptr;
  }, 20'000)) << "she stays on the team";

  // The list and her profile beside it, as the office sees her now.
  auto buildList = [&](const pobitest::ShotVariant&) {
    // Each variant gets a tree of its own on the same container. `page` stays alive beside them
    // and is used again after the pictures.
    auto* root = new QWidget;
    ProvidersOf::setScope(root, &c);
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new PushedPage(&AppLocalizations::peopleScreenTitle, new AdminPeopleScreen(c)),
                                     root));
    return root;
  };
  auto openSofia = [&](QWidget* root) {
    QWidget* shown = nullptr;
    pumpUntil([&] { return (shown = findShown(root, QStringLiteral("person-") + q(sofia.id))) != nullptr; }, 20'000);
    ASSERT_NE(shown, nullptr);
    shown->findChild<PressFeedback*>()->activate();
    // Waits for either state and then checks which one it is, so a wrong tag is reported as a
    // wrong value and not as a wait that ran out.
    pumpUntil([&] { return profileInactive(root).has_value(); }, 20'000);
    sheettest::finishMotion(root->findChild<pobi::Navigator*>());
    EXPECT_EQ(profileInactive(root), true);
  };
  auto listed = [&](QWidget* root) {
    pumpUntil([&] { return findShown(root, QStringLiteral("person-") + q(sofia.id)) != nullptr; }, 20'000);
    sheettest::finishMotion(root->findChild<pobi::Navigator*>());
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("people-paused-from-elsewhere-list"), buildList, listed).size(), 5);
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("people-paused-from-elsewhere"), buildList, openSofia).size(), 5);

  // Reactivate asks nothing and brings her back.
  page.root.findChild<QWidget*>(QStringLiteral("person-") + q(sofia.id))->findChild<PressFeedback*>()->activate();
  // The profile is opened anew from the list and must first be seen as inactive. Otherwise the
  // wait for "active again" could be met by a state that was there before the press.
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return profileInactive(&page.root) == true;
  }, 20'000));
  press(page.shownOf<QWidget>(QStringLiteral("profile-menu")));
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return (item = page.shownOf<QWidget>(QStringLiteral("profile-menu-active"))) != nullptr;
  }, 20'000));
  // She still belongs to the other organisation, so the menu offers to take her out of this one
  // but not to delete her.
  EXPECT_NE(page.shownOf<QWidget>(QStringLiteral("profile-menu-remove-org")), nullptr) << "she keeps her other one";
  EXPECT_EQ(page.shownOf<QWidget>(QStringLiteral("profile-menu-delete")), nullptr);
  // No confirmation is answered here, in contrast to deactivating: the press on the menu item is
  // enough, and the wait below goes straight to the new state.
  press(item);
  EXPECT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.nav);
    return profileInactive(&page.root) == false;
  }, 20'000)) << "active again";
  EXPECT_EQ(pobitest::superuserValue("select active::text from public.org_memberships where org_id = $1 and "
                                     "user_id = $2",
                                     {here.id, sofia.id}),
            "true");
}

TEST(PeopleLive, AddingFromOtherOrganisationsScreenshots) {
  // The caller must be an admin elsewhere too, or there would be nobody to pick. The two workers
  // there give the picker one person with a username and a known name, and one for whom only the
  // name is set here.
  const auto here = pobitest::makeOrg({"admin", "worker"});
  const auto elsewhere = pobitest::makeOrg({"admin", "worker", "worker"});
  pobitest::addMembership(elsewhere.id, here.members[0].id, "admin");
  pobitest::asSuperuser("update public.profiles set full_name = 'Hanna Elsewhere', username = 'hanna.' || $2 "
                        "where id = $1",
                        {elsewhere.members[1].id, pobitest::uniqueSuffix()});
  pobitest::asSuperuser("update public.profiles set full_name = 'Otto Seaside' where id = $1", {elsewhere.members[2].id});
  Signed admin(here.members[0]);
  pobi::ProviderContainer& c = *admin.container;
  auto buildNav = [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    ProvidersOf::setScope(root, &c);
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new pobi::Navigator(new QWidget, root));
    return root;
  };
  auto editor = [&](QWidget* root) {
    // With no profile given, the editor opens for someone new; this is the same sheet that the
    // menu opens on an existing person.
    auto* nav = root->findChild<pobi::Navigator*>();
    (void)showPersonEditorSheet(nav, c, std::nullopt);
    sheettest::finishMotion(nav);
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-editor-new"), buildNav, editor).size(), 5);
  auto picker = [&](QWidget* root) {
    // Builds on the step before: the sheet is opened and at rest, then its chooser is tapped. The
    // picture waits for Hanna's row, as the people on offer have to come from the backend first,
    // and the motion is finished once more after she appears.
    editor(root);
    auto* nav = root->findChild<pobi::Navigator*>();
    sheettest::tap(findShown(root, QStringLiteral("attach-choose")));
    pumpUntil([&] {
      sheettest::finishMotion(nav);
      return findShown(root, QStringLiteral("picker-item-") + q(elsewhere.members[1].id)) != nullptr;
    }, 20'000);
    sheettest::finishMotion(nav);
  };
  EXPECT_EQ(pobitest::shootVariants(QStringLiteral("person-attach-picker"), buildNav, picker).size(), 5);
}

}  // namespace
