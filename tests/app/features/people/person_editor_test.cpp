// The person editor and the profile over a fake backend whose answers can be held back: the zone a
// member works in, a save that outlives its sheet, a title shown while it saves, and the profile's
// rows for each viewer.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/data/row_cache.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/pride/data/pride_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/support/support_codes.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/people/ui/person_editor_sheet.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/surface_wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScrollArea>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/ui/behaviour/foot_clear.h"
#include <gtest/gtest.h>

namespace person_editor_test {

using namespace app;
using sheettest::pumpUntil;

// Holds back the answer to requests whose path ends with `held` until `release`.
class HeldTransport : public pobitest::FakeTransport {
 public:
  // Single shot, so one `release` gives one timeout.
  HeldTransport() { gate_.setSingleShot(true); }
  // The request is taken by value, so the coroutine still owns it after the wait. A held request
  // reaches the base class, and with it the handler, only once the gate opens; a test can
  // therefore change the handler while the request waits and have the new answer used.
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    if (!held.isEmpty() && request.url.path().endsWith(held)) {
      // Counts requests that were held and is not lowered on release. Tests poll it for 1 to know
      // that the call has left the sheet but has no answer yet.
      ++waiting;
      co_await qCoro(&gate_, &QTimer::timeout);
    }
    co_return co_await FakeTransport::send(std::move(request));
  }
  // `held` is cleared first so that later requests to the same path go straight through. The timer
  // fires from the event loop, so the held call resumes when the test next pumps events, not
  // inside this function.
  void release() {
    held.clear();
    gate_.start(0);
  }
  [[nodiscard]] bool sent(const QString& tail) const {
    return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.url.path().endsWith(tail); });
  }
  // Gives the first request that matches, or an empty object if there is none. A value read from
  // that is an empty string, so a comparison with a real one fails instead of crashing.
  [[nodiscard]] QJsonObject bodyOf(const QString& tail) const {
    for (const auto& r : requests)
      if (r.url.path().endsWith(tail)) return QJsonDocument::fromJson(r.body).object();
    return {};
  }

  QString held;
  int waiting = 0;

 private:
  QTimer gate_;
};

// The id, organisation and role are inserted last, so they win over the same keys in `more`.
Profile person(const char* id, const char* role, QJsonObject more = {}) {
  more.insert(QStringLiteral("id"), QString::fromLatin1(id));
  more.insert(QStringLiteral("org_id"), QStringLiteral("o1"));
  more.insert(QStringLiteral("role"), QString::fromLatin1(role));
  return Profile::fromJson(more);
}

const Profile kAdmin = person("a1", "admin", {{"full_name", "Ada Admin"}});
const Profile kManager = person("m1", "manager", {{"full_name", "Max Manager"}});

// Measured from the top of `root`, so widgets in different nested parents can be compared. A
// missing widget gives -1.
int topOf(QWidget* root, const char* key) {
  QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(key));
  return w ? w->mapTo(root, QPoint()).y() : -1;
}

// The window is declared after the container and the client, so it is destroyed before them and
// its widgets never outlive what they were given.
struct EditorSave : ::testing::Test {
  std::shared_ptr<HeldTransport> http = std::make_shared<HeldTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> container;
  sheettest::Window w;
  std::shared_ptr<pobi::test::Outcome<std::optional<bool>>> outcome;
  // A QPointer, because the tests close sheets while a save runs: it turns null when the widget is
  // destroyed, which is both what they wait for and what keeps them from touching a dead sheet.
  QPointer<PersonEditorSheet> sheet;

  // Without a member the sheet opens in its other form, for bringing in somebody from another
  // organisation. The viewer is the admin in both cases.
  void open(std::optional<Profile> member) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                      supabaseClientProvider.overrideWithValue(&client),
                      prideOnProvider.overrideWithValue(false)}});
    outcome = pobi::test::watchTask(showPersonEditorSheet(w.base, *container, std::move(member)));
    sheettest::finishMotion(w.nav);
    for (auto* s : w.window.findChildren<PersonEditorSheet*>())
      if (s->isVisible()) sheet = s;
  }
  void pressSave() { sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("person-editor-save"))); }
};

TEST_F(EditorSave, TheZoneStandsBeforeTheAccessLevelAndThePickedOneIsSavedWithTheMember) {
  open(person("w1", "worker", {{"full_name", "Hannah Price"}, {"username", "hannah"}}));
  ASSERT_TRUE(sheet);
  pobitest::settleView();
  EXPECT_LT(topOf(sheet, "person-job-handyman"), topOf(sheet, "person-zone"));
  // The birthday block may be absent, as pride is off in `open`; a missing one counts as 0, the
  // top of the sheet, so the order still holds.
  EXPECT_LT(topOf(sheet, "my-birthday") < 0 ? 0 : topOf(sheet, "my-birthday"), topOf(sheet, "person-zone"));
  EXPECT_LT(topOf(sheet, "person-zone"), topOf(sheet, "role-worker"));

  auto* zone = sheet->findChild<QWidget*>(QStringLiteral("person-zone"));
  ASSERT_TRUE(zone);
  auto* press = zone->findChild<PressFeedback*>();
  ASSERT_TRUE(press);
  // The member has no zone of their own, and the row says so by naming the organisation's.
  EXPECT_EQ(press->accessibleName(), QStringLiteral("Same as the organisation"));
  press->activate();
  PressFeedback* lisbon = nullptr;
  // The picker slides in after the tap, so each round finishes running motion and looks again
  // until the item exists.
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(w.nav);
    lisbon = w.window.findChild<PressFeedback*>(QStringLiteral("picker-item-Europe/Lisbon"));
    return lisbon != nullptr;
  }));
  lisbon->activate();
  // Checks the sheet's own state before saving, so a failure here points at the picker and one at
  // the end of the test points at the request.
  ASSERT_TRUE(pumpUntil([&] { return sheet && sheet->zone() == QStringLiteral("Europe/Lisbon"); }));
  sheettest::finishMotion(w.nav);
  // As a Tab onto it reveals it: clear of the sheet's foot.
  ASSERT_TRUE(revealClearOfFoot(sheet->findChild<QWidget*>("person-zone")));
  pobitest::settleView();
  pobitest::saveScreenshot(&w.window, QStringLiteral("person-editor-zone"));
  pressSave();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 4000));
  EXPECT_EQ(http->bodyOf("/rpc/admin_update_member")["p_timezone"].toString(), QStringLiteral("Europe/Lisbon"));
}

// Escape and a tap beside the sheet wait for the save; a sheet torn down anyway (its screen closed)
// still sends the rest of the save for the member it was opened for.
TEST_F(EditorSave, ASaveKeepsItsSheetOpenAndFinishesForTheRightMemberWhenTheSheetGoes) {
  // Holds the first call of the save. The pay terms and the prices come after it, so at the moment
  // the sheet is destroyed most of the work is still to be sent.
  http->held = QStringLiteral("/rpc/admin_update_member");
  open(person("w1", "worker", {{"full_name", "Hannah Price"}, {"username", "hannah"}}));
  ASSERT_TRUE(sheet);
  pressSave();
  ASSERT_TRUE(pumpUntil([&] { return http->waiting == 1; }, 4000));
  EXPECT_TRUE(sheet->busy());

  // maybePop is the polite way out, which the busy sheet may refuse. The returned task is kept in
  // a variable so that it lives through the checks below.
  auto asking = w.nav->maybePop();
  pobi::test::settle();
  sheettest::finishMotion(w.nav);
  EXPECT_TRUE(sheet && sheet->isVisible()) << "the sheet stays while it saves";
  EXPECT_FALSE(outcome->done);

  // pop does not ask, and so stands for the screen being closed from outside while the save is
  // still waiting.
  ASSERT_TRUE(w.nav->pop());
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(w.nav);
    // Widgets closed by the navigator are deleted later, through a posted event. Sending these
    // events here makes sure the sheet is really destroyed before the answer is released, which is
    // the case under test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sheet.isNull();
  }));
  http->release();
  // Returns the query of the price delete, or an empty string while it has not been sent. This is
  // the last step for a member not paid per flat, so once it appears the whole save has run.
  const auto deleted = [&] {
    for (const auto& r : http->requests)
      if (r.method == "DELETE" && r.url.path().endsWith("/housekeeper_type_rates")) return r.url.query();
    return QString();
  };
  ASSERT_TRUE(pumpUntil([&] { return !deleted().isEmpty(); }, 4000));
  // All three requests must name w1. The ids have to come from what the save took with it at the
  // start, as there is no sheet left to ask.
  EXPECT_EQ(http->bodyOf("/rpc/admin_update_member")["p_user_id"].toString(), QStringLiteral("w1"));
  EXPECT_EQ(http->bodyOf("/rpc/set_pay_terms_v2")["p_user_id"].toString(), QStringLiteral("w1"));
  EXPECT_TRUE(deleted().contains(QStringLiteral("user_id=eq.w1"))) << deleted().toStdString();
}

// The title of the toast on screen, over a sheet or on the page.
QString toastNow(QWidget* place) {
  QWidget* bar = AppFeedback::overSheetToast();
  if (!bar) bar = ToastHost::of(place)->current();
  auto* title = bar ? bar->findChild<StyledText*>(QStringLiteral("toast-title")) : nullptr;
  return title ? title->text() : QString();
}

// Opened without a member, the sheet brings somebody in from the admin's other organisations.
TEST_F(EditorSave, WithNobodyLeftItSaysSoAndStaysOpenAndAPickedPersonJoinsInTheChosenRoleAndWork) {
  // The handler captures this by reference. It is empty for the first tap and filled before the
  // second, so the same request first finds nobody and later two people.
  QJsonArray people;
  http->handler = [&](const pobi::HttpRequest& r) {
    if (!r.url.path().endsWith("/functions/v1/admin-users")) return pobitest::jsonResponse(200, "[]");
    // Listing and attaching share one path and differ only in the body's action, so the answer is
    // chosen from the body.
    if (QJsonDocument::fromJson(r.body)["action"] == QLatin1String("list_attachable"))
      return pobitest::jsonResponse(200, QJsonDocument(QJsonObject{{"people", people}}).toJson());
    return pobitest::jsonResponse(200, R"({"ok":true})");
  };
  // As the router does: a push or pop takes the toasts away, those over a sheet too.
  AppFeedback::observe(w.nav);
  open(std::nullopt);
  ASSERT_TRUE(sheet);
  // The username and zone fields belong to editing a member, so their absence shows that the other
  // form of the sheet is up.
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("person-username")), nullptr);
  EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("person-zone")), nullptr);
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("attach-choose")));
  ASSERT_TRUE(pumpUntil([&] { return !toastNow(&w.window).isEmpty(); }, 4000));
  EXPECT_EQ(toastNow(&w.window), AppFeedback::split(QStringLiteral("Everyone from your other organisations is already here.")).title);
  pobi::test::settle();
  // Finding nobody is not an end: the sheet must be idle again, so that the second tap below can
  // work.
  EXPECT_TRUE(sheet && sheet->isVisible() && !sheet->busy());
  EXPECT_FALSE(outcome->done);

  // The second person has no full name, which makes their row fall back to the username.
  people = {QJsonObject{{"id", "p1"}, {"full_name", "Ann Smith"}, {"username", "ann.smith"}},
            QJsonObject{{"id", "p2"}, {"username", "bo"}}};
  // Role and work are set before a person is picked, because the pick itself sends the request and
  // closes the sheet.
  sheet->findChild<QWidget*>(QStringLiteral("role-manager"))->findChild<PressFeedback*>()->activate();
  pobi::test::settle();
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("person-job-housekeeper")));
  pobi::test::settle();
  sheettest::tap(sheet->findChild<QWidget*>(QStringLiteral("attach-choose")));
  PressFeedback* ann = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(w.nav);
    ann = w.window.findChild<PressFeedback*>(QStringLiteral("picker-item-p1"));
    return ann != nullptr;
  }, 4000));
  // Collects the visible texts only, so a hidden second line does not count. This is how "bo" is
  // shown to appear once and not as both name and username.
  const auto textsOf = [](QWidget* row) {
    QStringList out;
    if (row)
      for (auto* t : row->findChildren<StyledText*>())
        if (t->isVisibleTo(row)) out << t->text();
    return out;
  };
  EXPECT_EQ(textsOf(ann), (QStringList{"Ann Smith", "ann.smith"}));
  EXPECT_EQ(textsOf(w.window.findChild<PressFeedback*>(QStringLiteral("picker-item-p2"))), QStringList{"bo"})
      << "the username alone, once";
  ann->activate();
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }, 4000));
  EXPECT_EQ(outcome->value, std::optional<bool>(true));
  // Searches by action, because the two listing requests went to the same path before this one.
  const QJsonObject sent = [&] {
    for (const auto& r : http->requests)
      if (QJsonDocument::fromJson(r.body)["action"] == QLatin1String("attach")) return QJsonDocument::fromJson(r.body).object();
    return QJsonObject();
  }();
  // QJsonObject keeps its keys sorted, so equal objects give equal compact text whatever order
  // they were written in. Comparing the whole text also catches a field too many, which checks of
  // single fields would miss.
  const QString wanted = QString::fromUtf8(
      QJsonDocument(QJsonObject{{"action", "attach"}, {"user_id", "p1"}, {"role", "manager"}, {"is_housekeeper", true},
                                {"is_handyman", false}})
          .toJson(QJsonDocument::Compact));
  EXPECT_EQ(QJsonDocument(sent).toJson(QJsonDocument::Compact).toStdString(), wanted.toStdString());
  // Said on the page that stays, not over the sheet that went.
  EXPECT_EQ(AppFeedback::overSheetToast(), nullptr);
  EXPECT_EQ(toastNow(&w.window), AppFeedback::split(QStringLiteral("Added to this organisation.")).title);
}

// The profile over fixed providers, inside a window with a navigator.
struct ProfilePage {
  // The row cache is overridden with an empty optional for each page, so rows come from the given
  // providers alone. The constructor returns once the details are there, or when the wait runs
  // out.
  ProfilePage(std::vector<pobi::Override> overrides, const QString& id, int width = 390) : window(width, 844) {
    overrides.push_back(rowCacheProvider.overrideWithValue(std::optional<RowCache>()));
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = std::move(overrides)});
    ProvidersOf::setScope(&window.window, container.get());
    screen = new PersonProfileScreen(*container, id);
    auto* l = new QVBoxLayout(window.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    pumpUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("profile-details")) != nullptr; });
  }
  // Each row's title with its value, as shown now.
  [[nodiscard]] QHash<QString, QString> rows() const {
    QHash<QString, QString> out;
    // Takes the first two texts of a row as title and value and skips rows with fewer. If two rows
    // had the same title, the later one would win.
    for (auto* row : screen->findChildren<FrameRow*>()) {
      const QList<StyledText*> texts = row->findChildren<StyledText*>();
      if (texts.size() >= 2) out.insert(texts[0]->text(), texts[1]->text());
    }
    return out;
  }
  sheettest::Window window;
  std::unique_ptr<pobi::ProviderContainer> container;
  PersonProfileScreen* screen = nullptr;
};

TEST(PersonProfileRows, EachViewerReadsTheRowsTheirRoleGives) {
  // An organisation whose day differs from the device's, so the two cannot be mistaken.
  const QString before = OrgClock::timezone();
  const QDate deviceDay = QDate::currentDate();
  // The first zone is 14 hours ahead of UTC and the second 12 behind, as the sign in Etc names is
  // reversed. At 26 hours apart they never share a date, so at least one differs from the
  // device's. At noon UTC on the 10th it is 02:00 on the 11th in the first and midnight of the
  // 10th in the second.
  for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+12"}) {
    OrgClock::setTimezone(QString::fromLatin1(zone));
    if (OrgClock::today() != deviceDay) break;
  }
  ASSERT_NE(OrgClock::today(), deviceDay);
  // Noon yesterday by the organisation's clock, then written to the row in UTC. Both the joining
  // day and today count, which gives the 2 expected below.
  const QDateTime joined(OrgClock::today().addDays(-1), QTime(12, 0), QTimeZone(OrgClock::timezone().toLatin1()));
  const Profile worker = person("w1", "worker",
                                {{"full_name", "Hannah Price"}, {"is_housekeeper", true}, {"pay_basis", "per_flat"},
                                 {"language", "de"}, {"contact_email", "hannah@example.test"},
                                 {"member_since", joined.toUTC().toString(Qt::ISODate)}});
  // Builds the same worker's profile for a given viewer. Only the viewer changes between calls, so
  // a difference in rows can only come from the role.
  const auto page = [&](const Profile& viewer) {
    return std::make_unique<ProfilePage>(
        std::vector<pobi::Override>{
            profileProvider.overrideWithValue(ProfileValue(viewer)),
            allPeopleProvider.overrideWithValue(QList<Profile>{worker, kManager, kAdmin}),
            orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{worker, kManager, kAdmin})),
            typeRatesProvider(QStringLiteral("w1")).overrideWithValue(QHash<QString, qint64>{{"t1", 1400}}),
            memberSupportCodeProvider(QStringLiteral("w1")).overrideWithValue(std::optional<QString>("PB-7Q2K")),
            prideOnProvider.overrideWithValue(false)},
        QStringLiteral("w1"));
  };
  const auto admin = page(kAdmin);
  // Some rows are filled after the page is built, so the snapshot is taken only once this late one
  // is there.
  ASSERT_TRUE(pumpUntil([&] { return admin->rows().contains(QStringLiteral("Support ID")); }));
  const QHash<QString, QString> seen = admin->rows();
  EXPECT_EQ(seen.value("Their own prices"), QStringLiteral("Their own prices")) << "paid per flat, with prices";
  EXPECT_EQ(seen.value("Days in the system"), QStringLiteral("2")) << "joined yesterday, by the organisation's day";
  EXPECT_EQ(seen.value("Language"), QStringLiteral("Deutsch"));
  EXPECT_EQ(seen.value("Support ID"), QStringLiteral("PB-7Q2K"));
  EXPECT_EQ(seen.value("Email"), QStringLiteral("hannah@example.test"));

  const auto manager = page(kManager);
  EXPECT_EQ(manager->rows().value("Email"), QStringLiteral("hannah@example.test")) << "the office reads the address";
  // A manager reads the contact address but not the pay, although the worker has pay data and the
  // providers would hand it over.
  EXPECT_FALSE(manager->rows().contains(QStringLiteral("Pay basis")));
  // The zone is shared by the whole process, so it is put back for the tests that follow.
  OrgClock::setTimezone(before);
}

TEST(PersonProfileRows, OnesOwnEntryOffersMyMonthsWhilePrideIsOn) {
  // Runs both ways, so the row must be there with pride on and gone with it off. Progress, badges
  // and streaks are given as empty values, so the page has nothing to fetch for them.
  for (const bool pride : {true, false}) {
    ProfilePage own({profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                     allPeopleProvider.overrideWithValue(QList<Profile>{kAdmin}),
                     orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{kAdmin})),
                     memberSupportCodeProvider(QStringLiteral("a1")).overrideWithValue(std::optional<QString>()),
                     prideOnProvider.overrideWithValue(pride),
                     progressProvider(QStringLiteral("a1")).overrideWithValue(std::optional<BadgeProgress>()),
                     badgesProvider(QStringLiteral("a1")).overrideWithValue(QList<EarnedBadge>{}),
                     streaksProvider(QStringLiteral("a1")).overrideWithValue(QHash<StreakKind, Streak>{})},
                    QStringLiteral("a1"));
    pobi::test::settle();
    EXPECT_EQ(own.screen->findChild<QWidget*>(QStringLiteral("profile-my-months")) != nullptr, pride) << pride;
  }
}

// On a desktop the profile stands in the pane beside the list; removing the member closes it there.
TEST(PersonProfileRemoval, RemovingAMemberFromTheOrganisationClosesTheirProfileInThePane) {
  auto http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  const Profile worker = person("w1", "worker", {{"full_name", "Hannah Price"}, {"other_orgs", 1}});
  pobi::ProviderContainer c(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                    supabaseClientProvider.overrideWithValue(&client),
                    allPeopleProvider.overrideWithValue(QList<Profile>{worker, kAdmin}),
                    orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{worker, kAdmin})),
                    memberSupportCodeProvider(QStringLiteral("w1")).overrideWithValue(std::optional<QString>()),
                    prideOnProvider.overrideWithValue(false),
                    rowCacheProvider.overrideWithValue(std::optional<RowCache>())}});
  QWidget window;
  ProvidersOf::setScope(&window, &c);
  auto* list = new QWidget;
  auto* host = new DetailHost(list, LumoGlyph::peopleGroup, QString());
  auto* nav = new pobi::Navigator(host, &window);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(nav);
  // Wide enough for list and pane side by side. The depth check after the push confirms that the
  // profile went into the pane's navigator and not over the whole window.
  window.resize(1280, 800);
  window.show();
  pobi::test::settle();
  QPointer<PersonProfileScreen> profile = new PersonProfileScreen(c, QStringLiteral("w1"));
  // Turns the push's task into one without a result, so it can be watched. The task is passed as a
  // parameter and not captured, so the coroutine frame owns it for as long as the profile is open.
  auto opened = sheettest::watchVoid([](QCoro::Task<pobi::RouteResult> t) -> QCoro::Task<void> { (void)co_await std::move(t); }(
      pushDetail(list, profile, QStringLiteral("w1"))));
  ASSERT_TRUE(pumpUntil([&] { return profile && profile->isVisible(); }));
  ASSERT_EQ(host->detailNavigator()->depth(), 1) << "in the pane";

  QWidget* menu = nullptr;
  // Looks for a visible menu button among all with this name, as a hidden one may exist as well.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* m : window.findChildren<QWidget*>(QStringLiteral("profile-menu")))
      if (m->isVisible()) menu = m;
    return menu != nullptr;
  }));
  menu->findChild<PressFeedback*>()->activate();
  PressFeedback* remove = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(nav);
    for (auto* w : window.findChildren<QWidget*>(QStringLiteral("profile-menu-remove-org")))
      if (w->isVisible()) remove = qobject_cast<PressFeedback*>(w) ? qobject_cast<PressFeedback*>(w) : w->findChild<PressFeedback*>();
    return remove != nullptr;
  }));
  remove->activate();
  QWidget* yes = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(nav);
    // The menu and the question may be animated by either navigator, so both have their motion
    // finished in each round.
    sheettest::finishMotion(host->detailNavigator());
    yes = nullptr;
    for (auto* w : window.findChildren<QWidget*>(QStringLiteral("sheet-confirm-yes")))
      if (w->isVisible()) yes = w;
    return yes != nullptr;
  }));
  // A glass button only wraps its press area, so that is fetched first; otherwise the widget found
  // is taken to be the press area, as the cast below requires.
  if (auto* glass = qobject_cast<GlassSheetButton*>(yes)) yes = glass->press();
  static_cast<PressFeedback*>(yes)->activate();
  // Waits for the profile to be destroyed, not just hidden, which needs the posted deletions to
  // run. Only then is the pane's depth of 0 checked.
  EXPECT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(nav);
    sheettest::finishMotion(host->detailNavigator());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return profile.isNull();
  }, 4000)) << "the profile leaves the pane";
  EXPECT_EQ(host->detailNavigator()->depth(), 0);
  EXPECT_TRUE(std::any_of(http->requests.begin(), http->requests.end(),
                          [](const auto& r) { return r.url.path().endsWith("/rpc/remove_member_from_org"); }));
}

// The new title shows at once while it saves; a refused save brings the old one back.
TEST(PersonTitle, ANewTitleShowsWhileItSavesAndTheOldOneReturnsWhenTheSaveFails) {
  auto http = std::make_shared<HeldTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  const Profile worker = person("w1", "worker", {{"full_name", "Hannah Price"}, {"title", "Cleaner"}});
  // Set before the page exists, so the title's save is certain to be held whenever it is sent.
  http->held = QStringLiteral("/rpc/set_member_title");
  ProfilePage page({profileProvider.overrideWithValue(ProfileValue(kAdmin)),
                    supabaseClientProvider.overrideWithValue(&client),
                    allPeopleProvider.overrideWithValue(QList<Profile>{worker, kAdmin}),
                    orgProfilesProvider.overrideWithValue(ProfilesById(QList<Profile>{worker, kAdmin})),
                    memberSupportCodeProvider(QStringLiteral("w1")).overrideWithValue(std::optional<QString>()),
                    prideOnProvider.overrideWithValue(false)},
                   QStringLiteral("w1"));
  ASSERT_EQ(page.rows().value("Title"), QStringLiteral("Cleaner"));
  auto* row = page.screen->findChild<FrameRow*>(QStringLiteral("profile-title-edit"));
  ASSERT_TRUE(row && row->press());
  row->press()->activate();
  GlassTextBox* box = nullptr;
  // The prompt opens with motion. Only a visible box is taken, so a hidden one elsewhere in the
  // window is not filled by mistake.
  ASSERT_TRUE(pumpUntil([&] {
    sheettest::finishMotion(page.window.nav);
    for (auto* b : page.window.window.findChildren<GlassTextBox*>())
      if (b->isVisible()) box = b;
    return box != nullptr;
  }));
  box->setText(QStringLiteral("Head of cleaning"));
  ASSERT_TRUE(pobitest::waitForSurfaceIn(box));
  QWidget* save = nullptr;
  for (auto* s : page.window.window.findChildren<QWidget*>(QStringLiteral("sheet-prompt-save")))
    if (s->isVisible()) save = s;
  ASSERT_TRUE(save);
  if (auto* glass = qobject_cast<GlassSheetButton*>(save)) save = glass->press();
  static_cast<PressFeedback*>(save)->activate();
  // From here the save is on its way without an answer, and the overridden people providers still
  // say "Cleaner". A new title on the page can therefore only come from the screen showing it
  // ahead of the answer.
  ASSERT_TRUE(pumpUntil([&] { return http->waiting == 1; }, 4000));
  EXPECT_TRUE(pumpUntil([&] { return page.rows().value("Title") == QStringLiteral("Head of cleaning"); }))
      << "shown at once";

  // Installed while the request is held. The handler is asked only after the gate opens, so this
  // refusal is what the waiting save receives.
  http->handler = [](const pobi::HttpRequest& r) {
    if (r.url.path().endsWith("/rpc/set_member_title"))
      return pobitest::jsonResponse(403, R"({"code":"42501","message":"Only an admin can change titles."})");
    return pobitest::jsonResponse(200, "[]");
  };
  http->release();
  // The old title can return only after the refusal has been handled, so it is polled for and not
  // read right after the release.
  EXPECT_TRUE(pumpUntil([&] { return page.rows().value("Title") == QStringLiteral("Cleaner"); }, 4000))
      << "the old title again after the refusal";
  EXPECT_EQ(http->bodyOf("/rpc/set_member_title")["p_title"].toString(), QStringLiteral("Head of cleaning"))
      << "sent as typed";
}

}  // namespace person_editor_test
