// The real root without a backend: what every session container is built with, and what PobiApp
// hands to crash reporting, the folds and the locale.
#include "app/root/app_runner.h"
#include "app/root/feature_hooks.h"
#include "app/root/pobi_app.h"
#include "app/core/session/session_restart.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/env/app_config.h"
#include "app/core/i18n/resolve_locale.h"
#include "app/core/perf/slow_query_observer.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/support/support_codes.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/features/admin/ui/admin_links.h"
#include "app/features/assistant/ui/assistant_links.h"
#include "app/features/auth/ui/auth_links.h"
#include "app/features/day_list/ui/day_list_links.h"
#include "app/features/housekeeping/ui/board_links.h"
#include "app/features/housekeeping/ui/housekeeping_links.h"
#include "app/features/maintenance/ui/maintenance_links.h"
#include "app/features/people/ui/people_links.h"
#include "app/features/place_history/ui/place_history_links.h"
#include "app/features/pride/ui/pride_links.h"
#include "app/features/ratings/ui/ratings_links.h"
#include "app/features/reports/ui/report_links.h"
#include "app/features/settings/ui/settings_links.h"
#include "app/features/stock/ui/stock_links.h"
#include "app/features/tasks/ui/task_links.h"
#include "app/features/timeclock/ui/timeclock_links.h"
#include "app/features/timesheets/ui/timesheet_links.h"
#include "app/features/tracking/ui/tracking_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/errors.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/platform/crash/crash_test_support.h"
#include "tests/support/event_wait.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The row goes through fromJson, and the language key is left out when no language is given. The
// id m1 is what the tests below look for again, as the crash user and as the end of the folds key.
app::Profile memberProfile(const std::optional<QString>& language = std::nullopt) {
  QJsonObject row{{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}};
  if (language) row.insert("language", *language);
  return app::Profile::fromJson(row);
}

// A root over a client that is signed out and never reached; the profile comes from the test.
struct RootUnderTest {
  // The order of these members matters. prefs is built from dir.path(), so dir comes first, and
  // root stands last, so it is destroyed before the restart, client and prefs it was built with;
  // the directory goes after all of them.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  pobi::BackendClient client{"http://127.0.0.1:9", "anon", nullptr};
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root;

  // Tests write their prefs before this call, since they check the result right after it without
  // waiting. A second call would build the new root before the old one is destroyed, because reset
  // gets a finished widget.
  void build(std::vector<pobi::Override> overrides) {
    root.reset(app::buildAppRoot(client, prefs, restart, {.overrides = std::move(overrides)}));
  }
  // Looked up afresh on each call instead of being kept, because a restart puts another PobiApp
  // under the root. The result is null when there is none, so check it before asking for
  // container().
  [[nodiscard]] app::PobiApp* pobiApp() const { return root->findChild<app::PobiApp*>(); }
  [[nodiscard]] pobi::ProviderContainer& container() const { return app::ProvidersOf::providers(pobiApp()); }
};

// Returns whether the condition came true within the bound, so callers wrap it in ASSERT_TRUE and
// stop instead of reading state that never arrived.
bool waitFor(const std::function<bool()>& done, int boundMs = 5'000) {
  return pobitest::waitUntil(done, boundMs);
}

TEST(AppRootWiring, EverySessionContainerHasAFreshSlowQueryObserverAndTheAppRetryRule) {
  RootUnderTest r;
  r.build({app::profileProvider.overrideWithValue(std::nullopt)});
  const auto firstCore = r.container().core();
  ASSERT_EQ(firstCore->observers.size(), 1u);
  // A copy of the smart pointer, not a reference. It keeps the first observer alive through the
  // restart, so the new one cannot land at the same address and the comparison at the end means
  // something.
  const auto firstObserver = firstCore->observers.front();
  EXPECT_NE(dynamic_cast<app::SlowQueryObserver*>(firstObserver.get()), nullptr);

  const auto plain = std::make_exception_ptr(std::runtime_error("boom"));
  // 57014 is PostgreSQL's code for a cancelled query, which is what a statement timeout raises.
  // The retry rule has to tell it from a plain error.
  const auto statementTimeout =
      std::make_exception_ptr(pobi::PostgrestException("canceling statement", QStringLiteral("57014")));
  // An ASSERT, because the next lines call the function.
  ASSERT_TRUE(firstCore->retry);
  // The first argument counts the retries so far, from 0. The delay doubles from 400 to 800, and
  // at 2 there is no delay to give, so a plain error gets two retries.
  EXPECT_EQ(firstCore->retry(0, plain), 400);
  EXPECT_EQ(firstCore->retry(1, plain), 800);
  EXPECT_EQ(firstCore->retry(2, plain), std::nullopt);
  // The cancelled statement is refused at count 0 already, where the plain error still got 400.
  EXPECT_EQ(firstCore->retry(0, statementTimeout), std::nullopt);

  // A restart builds a new container, and with it a new observer that has reported nothing yet.
  r.restart.call();
  // The swap may not be finished when call() returns, and there may be no PobiApp for a moment.
  // The lambda therefore tests pobiApp() before it asks for the container, and then waits for a
  // core other than the first.
  ASSERT_TRUE(waitFor([&] { return r.pobiApp() && r.container().core() != firstCore; }));
  const auto& next = r.container().core()->observers;
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(dynamic_cast<app::SlowQueryObserver*>(next.front().get()), nullptr);
  EXPECT_NE(next.front(), firstObserver);
  EXPECT_TRUE(r.container().core()->retry);
}

// The crash hub and AppConfig::current belong to the whole process, so the fixture sets both up
// for a test and clears both after it. Tests outside the fixture then run without them.
class CrashTaggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppConfig::current = app::AppConfig{"http://127.0.0.1:9", "anon", std::nullopt, "http://pk@127.0.0.1:1/9"};
    // The sender is given a pointer to sent. GoogleTest runs TearDown before the fixture's members
    // are destroyed, so the hub is stopped while the vector still exists.
    pobitest::run(app::CrashReporting::runApp([] {}, std::make_unique<crashtest::RecordingSender>(&sent)));
    // A fatal failure in SetUp makes GoogleTest skip the test body, which uses the hub without
    // checking it for null.
    ASSERT_NE(pobi::crashHub(), nullptr);
  }
  void TearDown() override {
    pobi::stopCrashHub();
    app::AppConfig::current.reset();
  }
  std::vector<crashtest::SentEnvelope> sent;
};

TEST_F(CrashTaggingTest, ReportsCarryTheMemberAndTheirCodesAndAFailedReloadKeepsTheLastMember) {
  // Shared with the copy inside the override, so the test can read the count after the root has
  // run the loads.
  auto loads = std::make_shared<int>(0);
  RootUnderTest r;
  r.build({app::profileProvider.overrideWith([loads](pobi::Ref&) -> QCoro::Task<app::ProfileValue> {
             // The first load raises the count to 1 and returns the member; the second raises it
             // to 2 and throws, as do later ones. The throw happens inside a coroutine, so it ends
             // up in the task and becomes the provider's error.
             if (++*loads > 1) throw std::runtime_error("profile reload failed");
             co_return memberProfile();
           }),
           app::mySupportCodesProvider.overrideWithValue({QString("ORG-1"), QString("USR-1")})});
  ASSERT_TRUE(waitFor([] { return pobi::crashHub()->scope().tags.contains("user_code"); }));
  // A copy of the scope taken once the codes are in, so the five checks below look at one and the
  // same state.
  auto scope = pobi::crashHub()->scope();
  EXPECT_EQ(scope.userId, QString("m1"));
  EXPECT_EQ(scope.tags.value("org_id"), "o1");
  EXPECT_EQ(scope.tags.value("role"), "manager");
  EXPECT_EQ(scope.tags.value("user_code"), "USR-1");
  EXPECT_EQ(scope.tags.value("org_code"), "ORG-1");

  // Forget the user, then fail a reload: the next build names the member it last had again.
  pobi::crashHub()->configureScope([](pobi::CrashScope& s) { s.userId.reset(); });
  r.container().invalidate(app::profileProvider);
  // Both halves are needed: the error shows that the reload really failed, and the id shows that
  // the tags were written again after it was cleared.
  ASSERT_TRUE(waitFor([&] {
    return r.container().read(app::profileProvider).hasError() && pobi::crashHub()->scope().userId.has_value();
  }));
  // At least 2 and not exactly 2: the root's retry rule grants a plain runtime_error further
  // attempts, and each one counts as a load.
  EXPECT_GE(*loads, 2);
  EXPECT_EQ(pobi::crashHub()->scope().userId, QString("m1"));
}

TEST(AppRootWiring, FoldsAreTheSignedInMembersInTheDeviceStore) {
  RootUnderTest r;
  // The key is the name given to cardFoldsProvider followed by the member's id, so "board" for m1
  // reads folds.board.m1. The second key is there to show that another member's folds on the same
  // device stay out.
  r.prefs.setStringList("folds.board.m1", {"ready-to-assign"});
  r.prefs.setStringList("folds.board.someone-else", {"alert-open"});
  r.build({app::profileProvider.overrideWithValue(memberProfile())});
  auto& c = r.container();
  EXPECT_EQ(c.read(app::cardFoldsProvider("board")), QStringList{"ready-to-assign"});
  c.notifier(app::cardFoldsProvider("board")).toggle("late");
  // Read from the prefs and not from the provider, so it shows that the toggle was stored. The new
  // key is added behind the one already there.
  EXPECT_EQ(r.prefs.getStringList("folds.board.m1"), (QStringList{"ready-to-assign", "late"}));
}

TEST(ResolveLocale, ProfileThenDeviceChoiceThenPlatformThenEnglish) {
  // A language the app does not offer is passed over without an error. In the second row ru is
  // skipped as the profile's language and again in the platform list, which leaves pt. Tags are
  // reduced to their language, so pt-BR gives pt, and when nothing fits the answer is en.
  struct Case {
    std::optional<QString> profile, chosen;
    QStringList platform;
    const char* expected;
  } cases[] = {
      {"de", "fr", {"es"}, "de"},
      {"ru", std::nullopt, {"ru", "pt"}, "pt"},
      {std::nullopt, "fr", {"es"}, "fr"},
      {std::nullopt, "xx", {"pt-BR", "es"}, "pt"},
      {std::nullopt, std::nullopt, {"EN_gb"}, "en"},
      {std::nullopt, std::nullopt, {"ru", "ja"}, "en"},
      {std::nullopt, std::nullopt, {}, "en"},
  };
  for (const auto& c : cases) {
    // The arguments run device choice, platform, profile, which is neither the order of precedence
    // nor the order of the fields in Case.
    const app::L10nLocale got = app::resolveLocale(c.chosen, c.platform, c.profile);
    EXPECT_EQ(got.languageCode(), c.expected) << c.platform.join(",").toStdString();
    EXPECT_TRUE(got.countryCode().isEmpty());
  }
}

TEST(AppRootWiring, TheInterfaceLanguageFormatsDatesAndNumbersWithTheDigitsZeroToNine) {
  // A default-constructed QLocale copies the process-wide default. Building a root changes that
  // default, so it is kept here and put back at the end for the tests that follow.
  const QLocale before;
  // The first row has no profile and takes the device's ar, in the second the profile's de beats
  // the device's fr, and in the third the profile's ru is not offered, so the device's it applies.
  struct Case {
    std::optional<QString> profile, chosen;
    const char* expected;
  } cases[] = {{std::nullopt, "ar", "ar"}, {"de", "fr", "de"}, {"ru", "it", "it"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RootUnderTest r;
    if (c.chosen) r.prefs.setString("chosen_language", *c.chosen);
    // A row without a profile language gets no profile at all, not a profile lacking one. Both
    // branches spell out ProfileValue because the conditional needs a common type.
    r.build({app::profileProvider.overrideWithValue(
        c.profile ? app::ProfileValue(memberProfile(c.profile)) : app::ProfileValue())});
    EXPECT_EQ(r.pobiApp()->language(), c.expected);
    EXPECT_EQ(QLocale::languageToCode(QLocale().language()), c.expected);
    EXPECT_NE(app::AppLocalizations::current(), nullptr);
  }

  // Arabic stays Arabic in its words but writes 0-9.
  RootUnderTest r;
  r.prefs.setString("chosen_language", "ar");
  r.build({app::profileProvider.overrideWithValue(std::nullopt)});
  // The long format writes the month as a word, so one string shows both halves of the rule: an
  // Arabic month name and a year in 0-9.
  const QString date = QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat);
  const QString number = QLocale().toString(1234567);
  // The two ranges are the Arabic-Indic digits and the extended ones used for Persian and Urdu.
  static const QRegularExpression nonAsciiDigit(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"));
  EXPECT_TRUE(date.contains("2024")) << date.toStdString();
  EXPECT_TRUE(date.contains(QStringLiteral("مارس"))) << date.toStdString();
  EXPECT_FALSE(date.contains(nonAsciiDigit)) << date.toStdString();
  EXPECT_FALSE(number.contains(nonAsciiDigit)) << number.toStdString();
  // The last three digits form one group, so this holds whichever group separator the locale puts
  // into 1234567.
  EXPECT_TRUE(number.contains("567")) << number.toStdString();
  QLocale::setDefault(before);
}

}  // namespace

// The phone field's country button and the profile's log-out and title reach the features behind them.
TEST(FeatureHooks, CoreViewsReachTheFeaturesBehindThem) {
  // Called here so that the test does not lean on another one having filled these hooks.
  app::installFeatureHooks();
  EXPECT_TRUE(static_cast<bool>(app::countryPicker()));
  EXPECT_TRUE(static_cast<bool>(app::AccountParts::instance().mayLogOut));
  EXPECT_TRUE(static_cast<bool>(app::AccountParts::instance().editTitle));
}

// A feature opens another feature's screen only through its hook; one the composition left empty
// would make its link do nothing.
TEST(FeatureHooks, EveryScreenLinkIsFilledOnceTheLibraryLoads) {
  // The test runs no installer itself: it reads each hook as it stands, and an empty function
  // converts to false. The list is kept by hand, so a new opener or maker is covered only once it
  // is added here, with its name for the failure message.
  const std::vector<std::pair<const char*, bool>> links{
      {"dayBuilderOpener", bool(app::dayBuilderOpener())},
      {"inviteSheetOpener", bool(app::inviteSheetOpener())},
      {"homeDraftsOpener", bool(app::homeDraftsOpener())},
      {"homeDraftOpener", bool(app::homeDraftOpener())},
      {"homeProfileOpener", bool(app::homeProfileOpener())},
      {"homeGuideOpener", bool(app::homeGuideOpener())},
      {"homeLinenStockMaker", bool(app::homeLinenStockMaker())},
      {"homeTimeOffMaker", bool(app::homeTimeOffMaker())},
      {"flatRecordsOpener", bool(app::flatRecordsOpener())},
      {"locationPermissionScreenMaker", bool(app::locationPermissionScreenMaker())},
      {"dayListFlatScreenMaker", bool(app::dayListFlatScreenMaker())},
      {"dayReportOpener", bool(app::dayReportOpener())},
      {"boardJobScreenMaker", bool(app::boardJobScreenMaker())},
      {"maintenanceDayScreenMaker", bool(app::maintenanceDayScreenMaker())},
      {"placeHistoryOpener", bool(app::placeHistoryOpener())},
      {"flatGuideOpener", bool(app::flatGuideOpener())},
      {"jobToTasksMover", bool(app::jobToTasksMover())},
      {"myMonthsOpener", bool(app::myMonthsOpener())},
      {"personRatingsOpener", bool(app::personRatingsOpener())},
      {"workerTimesheetOpener", bool(app::workerTimesheetOpener())},
      {"profileRouteOpener", bool(app::profileRouteOpener())},
      {"personChatOpener", bool(app::personChatOpener())},
      {"flatVisitScreenMaker", bool(app::flatVisitScreenMaker())},
      {"jobVisitScreenMaker", bool(app::jobVisitScreenMaker())},
      {"performanceMonthsMaker", bool(app::performanceMonthsMaker())},
      {"ratedFlatScreenMaker", bool(app::ratedFlatScreenMaker())},
      {"ratedJobScreenMaker", bool(app::ratedJobScreenMaker())},
      {"ratedTaskScreenMaker", bool(app::ratedTaskScreenMaker())},
      {"reportFlatScreenMaker", bool(app::reportFlatScreenMaker())},
      {"reportJobScreenMaker", bool(app::reportJobScreenMaker())},
      {"reportTaskScreenMaker", bool(app::reportTaskScreenMaker())},
      {"reportFlatLinenScreenMaker", bool(app::reportFlatLinenScreenMaker())},
      {"reportAssistantScreenMaker", bool(app::reportAssistantScreenMaker())},
      {"orgGuideOpener", bool(app::orgGuideOpener())},
      {"flatsSetupScreenMaker", bool(app::flatsSetupScreenMaker())},
      {"flatEditorOpener", bool(app::flatEditorOpener())},
      {"buildingLinenScreenMaker", bool(app::buildingLinenScreenMaker())},
      {"taskToMaintenanceMover", bool(app::taskToMaintenanceMover())},
      {"announcementsOpener", bool(app::announcementsOpener())},
      {"announcementComposer", bool(app::announcementComposer())},
      {"clockDayRouteOpener", bool(app::clockDayRouteOpener())},
      {"liveMapScreenMaker", bool(app::liveMapScreenMaker())},
      {"timeChangeRequestOpener", bool(app::timeChangeRequestOpener())},
      {"myRouteOpener", bool(app::myRouteOpener())},
      {"clockDayOpener", bool(app::clockDayOpener())},
      {"dayBoardScreenMaker", bool(app::dayBoardScreenMaker())},
      {"ownTimesheetScreenMaker", bool(app::ownTimesheetScreenMaker())},
  };
  // EXPECT and not ASSERT, so that one run names all the empty links.
  for (const auto& [name, filled] : links) EXPECT_TRUE(filled) << name;
}
