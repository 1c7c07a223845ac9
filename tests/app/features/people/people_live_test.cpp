// The people screens against the local backend: the list as an admin and a manager see it, an
// invite made through the app, member administration through the app's repository, and the
// screenshots of the list, the invites and a profile.
#include "app/core/session/app_providers.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_kinds.h"
#include "app/core/util/failure_reason.h"
#include "app/features/people/data/invites.h"
#include "app/features/people/data/people_repository.h"
#include "app/features/people/ui/admin_people_screen.h"
#include "app/features/people/ui/invites_screen.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/navigator.h"
#include "tests/backend/support/backend_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include <gtest/gtest.h>

#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using pobi::test::pumpUntil;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A member signed in on a device of their own.
struct Signed {
  explicit Signed(const pobitest::TestMember& m)
      : client(q(pobitest::backendEnv().url), q(pobitest::backendEnv().anonKey), nullptr) {
    pobitest::run(client.initialize());
    pobitest::run(client.auth().signInWithPassword({.email = q(m.email), .password = q(m.password)}));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs)}});
    (void)pobitest::run(container->future(profileProvider), 20'000);
  }
  ~Signed() { container->dispose(); }
  QList<Profile> people() {
    invalidatePeopleFrom(*container);
    return pobitest::run(container->future(allPeopleProvider), 20'000);
  }

  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client;
  std::unique_ptr<pobi::ProviderContainer> container;
};

QWidget* findShown(QWidget* root, const QString& key) {
  QWidget* w = root->findChild<QWidget*>(key);
  return w && w->isVisible() ? w : nullptr;
}

void fillOrg(const pobitest::TestOrg& org) {
  pobitest::asSuperuser("update public.profiles set full_name = 'Ana Admin', hourly_rate = 16 where id = $1",
                        {org.members[0].id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Max Manager', title = 'Operations' where id = $1",
                        {org.members[1].id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Hanna Housekeeper', is_housekeeper = true, "
                        "pay_basis = 'per_day' where id = $1",
                        {org.members[2].id});
  pobitest::asSuperuser("update public.profiles set full_name = 'Otto Odd', is_handyman = true, active = false "
                        "where id = $1",
                        {org.members[3].id});
}

TEST(PeopleLive, AnAdminSeesPayAndOpenInvitesAManagerNeither) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  fillOrg(org);
  Signed admin(org.members[0]);
  NewInvite asked{.role = QStringLiteral("worker"), .isHousekeeper = true, .maxUses = 3, .note = QStringLiteral(" Jo ")};
  const Invite made = pobitest::run(admin.container->read(createInviteProvider)(asked), 20'000);
  EXPECT_EQ(made.code.size(), 8);
  EXPECT_EQ(made.note, QStringLiteral("Jo"));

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
    const bool card = pumpUntil(
        [&] { return screen.findChild<QWidget*>(QStringLiteral("people-invites-waiting")) != nullptr; }, 3'000);
    EXPECT_EQ(card, c.seesPay) << "the invites card";
    screen.setQuery(QStringLiteral("Hana"));
    pobi::test::settle();
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("people-did-you-mean")) != nullptr);
    screen.setQuery({});
    screen.setRoles({RoleFilter::owners});
    pobi::test::settle();
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("people-show-everyone")) != nullptr);
  }
}

TEST(PeopleLive, AdministrationThroughTheAppAndAManagersRefusalInWords) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  Signed admin(org.members[0]);
  const QString worker = q(org.members[2].id);
  PeopleRepository repo = admin.container->read(peopleRepositoryProvider);
  pobitest::run(repo.updateProfile(worker, AppRole::manager, false, true), 20'000);
  pobitest::run(repo.setTitle(worker, QStringLiteral(" Night lead ")), 20'000);
  pobitest::run(repo.setActive(worker, false), 20'000);
  const QList<Profile> people = admin.people();
  auto it = std::find_if(people.begin(), people.end(), [&](const Profile& p) { return p.id() == worker; });
  ASSERT_NE(it, people.end());
  EXPECT_EQ(it->role(), AppRole::manager);
  EXPECT_TRUE(it->isHandyman());
  EXPECT_EQ(it->title(), QStringLiteral("Night lead"));
  EXPECT_FALSE(it->active());

  Signed manager(org.members[1]);
  PeopleRepository managers = manager.container->read(peopleRepositoryProvider);
  try {
    pobitest::run(managers.setActive(q(org.members[0].id), false), 20'000);
    ADD_FAILURE() << "a manager paused an admin";
  } catch (const PeopleException& e) {
    EXPECT_EQ(failureReason(AppLocalizations::of(), e), QStringLiteral("Only an admin can do that."));
  }

  pobitest::run(repo.removeFromOrg(worker), 20'000);
  const QList<Profile> after = admin.people();
  EXPECT_TRUE(std::none_of(after.begin(), after.end(), [&](const Profile& p) { return p.id() == worker; }));
}

TEST(PeopleLive, Screenshots) {
  const auto org = pobitest::makeOrg({"admin", "manager", "worker", "worker"});
  fillOrg(org);
  Signed admin(org.members[0]);
  (void)pobitest::run(admin.container->read(createInviteProvider)(
                          NewInvite{.role = QStringLiteral("worker"), .isHousekeeper = true, .maxUses = 1}),
                      20'000);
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
      QWidget* list = root->findChild<QWidget*>(QStringLiteral("shot-list"));
      if (title) (void)pushPage(list, make(), title());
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
    l->addWidget(new pobi::Navigator(new PushedPage(AppLocalizations::of().peopleScreenTitle(), new AdminPeopleScreen(c)),
                                     root));
    return root;
  };
  auto settled = [](QWidget* root) {
    pumpUntil([&] { return findShown(root, QStringLiteral("people-invites-waiting")) != nullptr; }, 20'000);
    sheettest::finishMotion(root->findChild<pobi::Navigator*>());
  };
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
    if (root->width() < 1000) return;
    EXPECT_NE(findShown(root, QStringLiteral("pane-title-row")), nullptr);
    EXPECT_NE(findShown(root, QStringLiteral("people-search-box")), nullptr) << "the list stays beside the person";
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
}

}  // namespace
