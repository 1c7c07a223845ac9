// The housekeeping providers' keys and rules, and which providers each invalidation group and the
// session reset renew.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/session_reset.h"
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/clock_door_hooks.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/live/live_invalidations.h"
#include "app/core/live/org_live_watchdog.h"
#include "app/core/orgs/org_members.h"
#include "app/core/time/work_clock.h"
#include "tests/app/features/housekeeping/hk_test_support.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QCoreApplication>

#include <map>
#include <set>

using namespace app;

namespace {

// Runs four rounds of the event loop, because a coroutine resumed in one round can queue work that
// is only picked up in the next. Provider values and build counts are checked only after this.
void pump() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

TEST(HkProviders, LinenPlanKeysIgnoreOrder) {
  const QDate from(2026, 4, 2);
  const QDate to(2026, 4, 8);
  // The key picks the member of the linen plan family, so the same selection in another order has
  // to give an equal key. Otherwise one plan would be built and read twice.
  EXPECT_EQ(linenPlanKey(from, to, {"b", "a"}, {"y", "x"}), linenPlanKey(from, to, {"a", "b"}, {"x", "y"}));
  // The ids are sorted before they are joined, so b and a become "a,b".
  EXPECT_EQ(linenPlanKey(from, to, {"b", "a"}).flats, "a,b");
  // The same id in the first list and in the second means a different selection, so the two lists
  // must stay apart in the key.
  EXPECT_NE(linenPlanKey(from, to, {"a"}), linenPlanKey(from, to, {}, {"a"}));
  // An empty text has to give no ids. Splitting it plainly on the comma would give one empty id,
  // and the plan would then be narrowed to a place that does not exist.
  EXPECT_TRUE(linenPlanIds(QString()).isEmpty());
  EXPECT_EQ(linenPlanIds("a,b"), QSet<QString>({"a", "b"}));
}

TEST(HkProviders, LinenPlanRetriesAllButItsOwnRefusal) {
  const auto refused = std::make_exception_ptr(LinenPlanRefused("admin_only"));
  const auto broken = std::make_exception_ptr(std::runtime_error("SocketException: Connection refused"));
  // No delay means no further try. The refusal is an answer rather than a failure, so it already
  // ends at attempt 0.
  EXPECT_EQ(linenPlanRetry(0, refused), std::nullopt);
  // The delay doubles from 200 with each attempt and stays at 6400 from attempt 5 on: 200 times 2
  // to the power of 5 is 6400, and attempt 6 would otherwise give 12800.
  const qint64 expected[] = {200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(linenPlanRetry(i, broken), expected[i]) << i;
  // Attempts 0 to 9 get a delay and attempt 10 gets none, so a lasting failure surfaces after ten
  // retries.
  EXPECT_EQ(linenPlanRetry(10, broken), std::nullopt);
}

TEST(HkProviders, DayAndMembersWithoutAReadWhereNoneIsNeeded) {
  const auto hk = Profile::fromJson(QJsonObject{{"id", "h"}, {"org_id", "o"}, {"is_housekeeper", true}});
  const auto other = Profile::fromJson(QJsonObject{{"id", "w"}, {"org_id", "o"}, {"is_handyman", true}});
  // Nobody is signed in and the repository is built on a null client, so both providers have to
  // produce their values without asking a backend.
  pobi::ProviderContainer c({.overrides = {
                                 profileProvider.overrideWithValue(std::nullopt),
                                 orgMembersProvider.overrideWithValue({other, hk}),
                                 housekeepingRepositoryProvider.overrideWithValue(
                                     HousekeepingRepository(nullptr, std::nullopt)),
                             }});
  // Both providers are listened to and pumped before they are read, since a read straight after
  // the first listen could still find them loading.
  auto day = c.listen(myDayProvider(QDate(2026, 4, 2)), [] {}, false);
  auto people = c.listen(housekeepersProvider, [] {}, false);
  pump();
  const auto myDay = c.read(myDayProvider(QDate(2026, 4, 2)));
  // The day's value is itself optional, so hasValue is checked first. It tells a finished read
  // that found no round from one still loading or failed.
  ASSERT_TRUE(myDay.hasValue()) << myDay.errorText().toStdString();
  EXPECT_EQ(myDay.value(), std::nullopt);
  const auto housekeepers = c.read(housekeepersProvider);
  ASSERT_TRUE(housekeepers.hasValue());
  // Of the two members only "h" carries is_housekeeper; the handyman "w" is filtered out.
  ASSERT_EQ(housekeepers.value().size(), 1);
  EXPECT_EQ(housekeepers.value().first().id(), "h");
}

// Every housekeeping provider built from a counting body, listened to so it rebuilds on a flush.
class Counted {
 public:
  // Builds per name since the last reset. Family members whose suffix is the same share one entry.
  std::map<QString, int> builds;

  // Swaps the provider's body for one that counts the build and returns an empty T, so nothing is
  // fetched. The body keeps a pointer to this object, which therefore has to outlive the
  // container; the test declares it first for that reason.
  template <typename T>
  pobi::Override counting(const pobi::FutureProvider<T>& provider, const QString& name) {
    return provider.overrideWith([this, name](pobi::Ref&) -> QCoro::Task<T> {
      ++builds[name];
      co_return T{};
    });
  }
  // Does the same for a family, where suffix decides which arguments are told apart. With dayName,
  // today's member counts as "dayAssignments:today"; with an empty suffix all members count under
  // the bare name.
  template <typename T, typename Arg>
  pobi::Override countingFamily(const pobi::FutureProviderFamily<T, Arg>& family, const QString& name,
                                std::function<QString(const Arg&)> suffix) {
    return family.overrideWith([this, name, suffix](pobi::Ref&, const Arg& arg) -> QCoro::Task<T> {
      ++builds[name + suffix(arg)];
      co_return T{};
    });
  }

  // Gives names without their counts, so a provider built twice in one step looks the same as one
  // built once.
  std::set<QString> rebuilt() const {
    std::set<QString> out;
    for (const auto& [name, n] : builds)
      if (n > 0) out.insert(name);
    return out;
  }
  // Has to run before each step that is checked, or the builds from the first listen and from
  // earlier steps would still be in the set.
  void reset() { builds.clear(); }

};

// The Ref handed to triggerProvider's body, kept so that the test can call functions that take a
// Ref from outside a provider. It stays null until that provider is first built.
const pobi::Ref* gTriggerRef = nullptr;
const pobi::Provider<int> triggerProvider{QStringLiteral("triggerProvider"), [](pobi::Ref& ref) {
                                            gTriggerRef = &ref;
                                            return 0;
                                          }};

TEST(HkProviders, InvalidationGroupsAndTheSessionReset) {
  Counted counted;
  // Taken once and also fed to orgTodayProvider below, so the names and the organisation's day
  // agree on which date is today.
  const QDate today = OrgClock::today();
  const QDate otherDay = today.addDays(-3);
  auto dayName = std::function<QString(const QDate&)>([today](const QDate& d) {
    return d == today ? QStringLiteral(":today") : QStringLiteral(":other");
  });
  // Generic because it is wrapped in a std::function for several argument types, from dates to
  // template keys.
  auto none = [](auto) { return QString(); };
  pobi::ProviderContainer c({.overrides = {
      counted.countingFamily(dayAssignmentsProvider, "dayAssignments", dayName),
      counted.countingFamily(homeDayCountsProvider, "homeDayCounts", std::function<QString(const QDate&)>(none)),
      counted.countingFamily(monthSummariesProvider, "monthSummaries", std::function<QString(const QDate&)>(none)),
      counted.countingFamily(myDayProvider, "myDay", std::function<QString(const QDate&)>(none)),
      counted.countingFamily(lastPlannedDayProvider, "lastPlannedDay", std::function<QString(const QDate&)>(none)),
      counted.countingFamily(checklistProvider, "checklist", std::function<QString(const QString&)>(none)),
      counted.countingFamily(flatProofsProvider, "flatProofs", std::function<QString(const QString&)>(none)),
      counted.countingFamily(flatProofUrlProvider, "flatProofUrl", std::function<QString(const QString&)>(none)),
      counted.countingFamily(checklistTemplateProvider, "checklistTemplate",
                             std::function<QString(const TemplateKey&)>(none)),
      counted.countingFamily(flatOptionsProvider, "flatOptions", std::function<QString(const FlatOptionKind&)>(none)),
      counted.countingFamily(linenPlanProvider, "linenPlan", std::function<QString(const LinenPlanKey&)>(none)),
      counted.counting(flatsProvider, "flats"),
      counted.counting(unfinishedPastFlatsProvider, "unfinished"),
      counted.counting(checklistSetsProvider, "checklistSets"),
      counted.counting(flatOptionsByIdProvider, "flatOptionsById"),
      counted.counting(housekeepersProvider, "housekeepers"),
      counted.counting(linenSetsProvider, "linenSets"),
      counted.counting(linenSetContentsProvider, "linenSetContents"),
      counted.counting(flatLinenProvider, "flatLinen"),
      counted.counting(linenRulesProvider, "linenRules"),
      counted.counting(buildingLinenProvider, "buildingLinen"),
      counted.counting(startModeProvider, "startMode"),
      orgTodayProvider.overrideWith([today](pobi::Ref&) {
        // Delivers the date as soon as it is listened to and nothing after that. The
        // organisation's day is therefore unknown until the test listens to this provider.
        return pobi::Stream<QDate>([today](pobi::StreamHandlers<QDate> h) {
          h.onData(today);
          return pobi::StreamSubscription();
        });
      }),
  }});
  std::vector<pobi::Subscription> subs;
  // Keeps each subscription in subs until the test ends, so that every provider stays listened to
  // through all the cases.
  auto keep = [&](const auto& provider) { subs.push_back(c.listen(provider, [] {}, false)); };
  keep(dayAssignmentsProvider(today));
  keep(dayAssignmentsProvider(otherDay));
  keep(homeDayCountsProvider(today));
  keep(monthSummariesProvider(today));
  keep(myDayProvider(today));
  keep(lastPlannedDayProvider(today));
  keep(checklistProvider("a"));
  keep(flatProofsProvider("a"));
  keep(flatProofUrlProvider("o/a/1.jpg"));
  keep(checklistTemplateProvider(TemplateKey{std::nullopt, "flat"}));
  keep(flatOptionsProvider(FlatOptionKind::building));
  keep(linenPlanProvider(linenPlanKey(today, today.addDays(6))));
  keep(flatsProvider);
  keep(unfinishedPastFlatsProvider);
  keep(checklistSetsProvider);
  keep(flatOptionsByIdProvider);
  keep(housekeepersProvider);
  keep(linenSetsProvider);
  keep(linenSetContentsProvider);
  keep(flatLinenProvider);
  keep(linenRulesProvider);
  keep(buildingLinenProvider);
  keep(startModeProvider);
  // Listening is what runs this provider's body and fills gTriggerRef; the assertion after the
  // pump depends on it.
  keep(triggerProvider);
  pump();
  ASSERT_NE(gTriggerRef, nullptr);
  // The body received a non-const Ref and only the stored pointer is const, so casting the const
  // away is allowed here.
  pobi::Ref& ref = *const_cast<pobi::Ref*>(gTriggerRef);

  // Before the organisation's today is known, a tick renews every day's rounds.
  counted.reset();
  // Invalidating only marks providers as stale. The flush rebuilds those that are listened to, and
  // the pump lets their bodies finish before the names are compared.
  invalidateRoundTicksIn(ref);
  c.flush();
  pump();
  EXPECT_EQ(counted.rebuilt(), (std::set<QString>{"dayAssignments:today", "dayAssignments:other", "myDay", "checklist"}));
  keep(orgTodayProvider);
  pump();

  using Names = std::set<QString>;
  // linenPlan and buildingLinen are also in the supplies group below, so a change on either side
  // renews them.
  const Names housekeeping{"dayAssignments:today", "dayAssignments:other", "monthSummaries", "myDay",
                           "checklist", "flats", "flatProofs", "linenPlan", "buildingLinen"};
  // After a local write the place's round is announced, so the home's day counts follow.
  Names afterWrite = housekeeping;
  afterWrite.insert("homeDayCounts");
  const Names supplies{"linenPlan", "buildingLinen", "flatLinen", "linenRules", "linenSets", "linenSetContents",
                       "flatOptions", "flatOptionsById"};
  // One invalidation call with the exact set of names it must rebuild.
  struct Case {
    const char* what;
    std::function<void()> run;
    Names expected;
  } cases[] = {
      {"housekeeping", [&] { invalidateHousekeepingIn(ref); }, housekeeping},
      {"housekeeping after a local write", [&] { invalidateHousekeepingOn(c); }, afterWrite},
      {"rounds", [&] { invalidateRoundsIn(ref); },
       {"dayAssignments:today", "dayAssignments:other", "monthSummaries", "myDay"}},
      {"ticks renew only today's rounds", [&] { invalidateRoundTicksIn(ref); },
       {"dayAssignments:today", "myDay", "checklist"}},
      {"templates", [&] { invalidateChecklistTemplatesIn(ref); }, {"checklistTemplate", "checklistSets"}},
      {"supplies", [&] { invalidateSuppliesIn(ref); }, supplies},
      {"round plan", [&] { invalidateRoundPlanIn(ref); }, {"linenPlan"}},
      {"session reset keeps proofs and the last planned day",
       [&] { resetOrgDataCaches(c); },
       {"dayAssignments:today", "dayAssignments:other", "homeDayCounts", "monthSummaries", "myDay", "checklist",
        "flatProofUrl", "flats", "linenPlan", "housekeepers", "checklistTemplate", "checklistSets", "startMode",
        "flatOptions", "flatOptionsById", "linenRules", "flatLinen", "buildingLinen", "linenSets",
        "linenSetContents", "unfinished"}},
  };
  // All cases share one container, so each begins with a reset and ends with a pump; work left
  // over from one case would otherwise be counted in the next.
  for (const auto& k : cases) {
    counted.reset();
    k.run();
    c.flush();
    pump();
    // The sets must be equal, so a provider renewed without need fails the case just like one that
    // was left stale.
    EXPECT_EQ(counted.rebuilt(), k.expected) << k.what;
  }
}

TEST(HkProviders, StartModeFromTheOrganisationsSettings) {
  // The stored text has to match exactly: "Auto_On_Open" with capitals, a null and a missing
  // settings row all give the manual start.
  struct Case {
    const char* answer;
    StartMode expected;
  } cases[] = {
      {R"([{"org_id": "o1", "progress_start_mode": "auto_on_open"}])", StartMode::autoOnOpen},
      {R"([{"org_id": "o1", "progress_start_mode": "auto_on_first_tick"}])", StartMode::autoOnFirstTick},
      {R"([{"org_id": "o1", "progress_start_mode": "Auto_On_Open"}])", StartMode::manualStart},
      {R"([{"org_id": "o1", "progress_start_mode": null}])", StartMode::manualStart},
      {"[]", StartMode::manualStart},
  };
  for (const auto& k : cases) {
    auto http = std::make_shared<pobitest::FakeTransport>();
    http->handler = [&k](const pobi::HttpRequest&) { return pobitest::jsonResponse(200, k.answer); };
    // The client is handed to the container by pointer, so it is declared before it and destroyed
    // after it. Token refresh is off so that no request of its own gets in between.
    pobi::BackendClient client("http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false});
    pobi::ProviderContainer c({.overrides = {supabaseClientProvider.overrideWithValue(&client)}});
    EXPECT_EQ(pobitest::run(c.future(startModeProvider)), k.expected) << k.answer;
    EXPECT_TRUE(http->last().url.path().endsWith("/org_settings"));
  }
}

TEST(HkProviders, TheClockOutGuardHearsOfUnfinishedPlaces) {
  const QDate day(2026, 4, 2);
  DailyAssignment round;
  const std::pair<const char*, Progress> places[] = {
      {"Rose", Progress::finished}, {"Lily", Progress::inProgress}, {"Iris", Progress::notStarted}};
  // Each place gets a label of its own, so the names expected below come from the building label.
  for (const auto& [name, progress] : places) {
    AssignmentFlat place;
    place.progress = progress;
    place.buildingLabel = QString::fromLatin1(name);
    round.flats << place;
  }
  pobi::ProviderContainer c({.overrides = {myDayProvider.overrideWith(
                                 [round, day](pobi::Ref&, const QDate& d) -> QCoro::Task<std::optional<DailyAssignment>> {
                                   // Any other day has no round, which is the second case asked of
                                   // the hook below.
                                   if (d != day) co_return std::nullopt;
                                   co_return round;
                                 })}});
  // Stops the test if no hook has been registered, since the calls below go through it.
  ASSERT_TRUE(ClockDoorHooks::instance().unfinishedFlats);
  // Lily, in progress, and Iris, not started, are both unfinished and come in the round's order.
  // Rose is finished and left out.
  EXPECT_EQ(pobitest::run(ClockDoorHooks::instance().unfinishedFlats(c, day)), QStringList({"Lily", "Iris"}));
  // A day without a round gives an empty list rather than an error, so there is nothing to hold
  // back a clock-out.
  EXPECT_TRUE(pobitest::run(ClockDoorHooks::instance().unfinishedFlats(c, day.addDays(1))).isEmpty());
}

TEST(HkProviders, EveryHousekeepingTableOfTheLiveFeedRefreshesSomething) {
  const QStringList tables{"assignment_flats", "daily_assignments", "assignment_checklist_items", "assignment_flat_media",
                           "building_linen_lines", "checklist_sets", "checklist_items", "flat_linen_lines",
                           "linen_rule_lines", "linen_sets", "linen_set_items", "flat_options", "flats", "stock_counts"};
  for (const LiveTable& t : orgLiveTables()) {
    if (!tables.contains(t.table)) continue;
    // The feed lists its routines by name as plain text, so a name that nobody registered would
    // otherwise pass silently. One registered routine is enough for a table.
    const bool any = std::any_of(t.routines.begin(), t.routines.end(),
                                 [](const QString& r) { return LiveInvalidations::instance().has(r); });
    EXPECT_TRUE(any) << t.table.toStdString();
  }
  EXPECT_TRUE(LiveInvalidations::instance().has("invalidateRoundPlanIn"));
}

}  // namespace
