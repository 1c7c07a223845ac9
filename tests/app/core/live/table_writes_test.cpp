// A local write of a table rebuilds the readers the features registered for it, through the app's
// own registry: each reader is built from a counting body and kept alive, so a rebuild shows.
#include "app/core/domain/admin/data/home_day_providers.h"
#include "app/core/domain/chat/data/chat_providers.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/people/data/people_repository.h"
#include "app/core/domain/ratings/data/ratings_providers.h"
#include "app/core/domain/scheduling/data/scheduling_providers.h"
#include "app/core/domain/tasks/data/task_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/domain/timesheets/data/pay_overview_providers.h"
#include "app/core/domain/timesheets/data/timesheet_providers.h"
#include "app/core/live/table_writes.h"
#include "app/core/orgs/org_members.h"
#include "app/core/orgs/org_owners.h"
#include "app/core/pauses/work_pause.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace app;

// The one day used as the argument of the readers keyed by a day; the linen plan's key is made
// from it and the day six days later, 2026-04-06 to 2026-04-12.
const QDate kDay(2026, 4, 6);

// Runs the event loop in a fixed four rounds, because work done in one round may post events that
// only a later round delivers. It does not wait for time to pass, so a rebuild that needed longer
// would be missing from the counts.
void pump() {
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// A reader built from a counting body, and how to keep it alive in a container.
struct Reader {
  // The provider's own name, which is the key of its count in builds and the text the expected
  // lists are written in.
  QString name;
  // Stands in for the provider's real body, so a build only raises a count and returns an empty
  // value.
  pobi::Override counting;
  // Starts listening when called with a container. The caller must hold on to the returned
  // subscription for as long as the reader has to stay alive.
  std::function<pobi::Subscription(pobi::ProviderContainer&)> keep;
};

// The counting bodies capture this object's address, so it must stay where it is once add() has
// been called and must outlive the container that runs them.
class Readers {
 public:
  // Builds per provider name since the last clear. An entry appears only when a body runs, so a
  // reader that was left alone has no entry at all.
  std::map<QString, int> builds;
  std::vector<Reader> all;

  // Takes a provider without an argument. The provider is captured by reference and must outlive
  // the Reader, as the app's named providers do; T must be default constructible because the
  // counting body returns T{}.
  template <typename T>
  void add(const pobi::FutureProvider<T>& provider) {
    const QString name = provider.name();
    all.push_back({name, provider.overrideWith([this, name](pobi::Ref&) -> QCoro::Task<T> {
                     ++builds[name];
                     co_return T{};
                   }),
                   [&provider](pobi::ProviderContainer& c) { return c.listen(provider, [] {}, false); }});
  }
  // Takes a family with one argument to listen to. The override ignores the argument it is built
  // for, so the count belongs to the family's name, while only the member for arg is kept alive.
  template <typename T, typename Arg>
  void add(const pobi::FutureProviderFamily<T, Arg>& family, Arg arg) {
    const QString name = family.name();
    all.push_back({name, family.overrideWith([this, name](pobi::Ref&, const Arg&) -> QCoro::Task<T> {
                     ++builds[name];
                     co_return T{};
                   }),
                   [&family, arg](pobi::ProviderContainer& c) { return c.listen(family(arg), [] {}, false); }});
  }
};

class TableWrites : public ::testing::Test {
 protected:
  // Registers the readers, then builds the container with their overrides, then listens. In
  // another order a real body could run, or a write would find nothing alive to rebuild.
  TableWrites() {
    readers_.add(orgHasAnyTaskProvider);
    readers_.add(orgTasksProvider);
    readers_.add(homeDayCountsProvider, kDay);
    readers_.add(dayAssignmentsProvider, kDay);
    readers_.add(flatDayStatusesProvider, kDay);
    readers_.add(flatsProvider);
    readers_.add(flatOptionsByIdProvider);
    readers_.add(maintenanceDayProvider, kDay);
    readers_.add(orgRatingStatsProvider);
    // A default piece of work is enough as the key, since the counting body never looks at it.
    readers_.add(workPausesProvider, PausedWork{});
    readers_.add(stockItemsProvider);
    readers_.add(stockLocationsProvider);
    readers_.add(linenPlanProvider, linenPlanKey(kDay, kDay.addDays(6)));
    readers_.add(weekScheduleProvider, kDay);
    readers_.add(orgProfilesProvider);
    readers_.add(allPeopleProvider);
    readers_.add(orgRosterProvider);
    readers_.add(orgPayOverviewProvider);
    readers_.add(channelSummariesProvider);
    readers_.add(orgOwnersProvider);
    readers_.add(orgTodayShiftsProvider, kDay);
    std::vector<pobi::Override> overrides;
    for (const Reader& r : readers_.all) overrides.push_back(r.counting);
    c_ = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{.overrides = overrides});
    for (const Reader& r : readers_.all) kept_.push_back(r.keep(*c_));
    // Lets the first builds finish here, so that they are not counted as the result of a test's
    // first write.
    pump();
  }

  // The readers that a write of `table` rebuilt.
  QStringList rebuiltBy(const QString& table) {
    // Forgets the first builds and those of earlier writes, so the answer covers this one table
    // only.
    readers_.builds.clear();
    written(table, *c_);
    // Has the container carry out the rebuilds that the write marked, before the event rounds let
    // their coroutines finish.
    c_->flush();
    pump();
    QStringList out;
    // The map is ordered by name, so the answer is alphabetical and not in order of rebuilding.
    for (const auto& [name, n] : readers_.builds)
      if (n > 0) out << name;
    return out;
  }

  // Members are destroyed in reverse order: the subscriptions first, then the container, and last
  // the counters that the container's bodies write to.
  Readers readers_;
  std::unique_ptr<pobi::ProviderContainer> c_;
  std::vector<pobi::Subscription> kept_;
};

// Each listed reader must be among those rebuilt, but further ones are allowed. For "flats", three
// names are required, and a fourth reader rebuilding would not fail the case.
TEST_F(TableWrites, EachWrittenTableRebuildsTheReadersOfOtherFeatures) {
  const struct {
    const char* table;
    QStringList readers;
  } cases[] = {
      {"assignment_flats", {"homeDayCountsProvider", "dayAssignmentsProvider"}},
      {"daily_assignments", {"homeDayCountsProvider", "dayAssignmentsProvider"}},
      {"flat_day_status", {"flatDayStatusesProvider", "homeDayCountsProvider"}},
      {"flats", {"flatsProvider", "flatOptionsByIdProvider", "homeDayCountsProvider"}},
      {"tasks", {"orgHasAnyTaskProvider", "orgTasksProvider"}},
      {"task_nudges", {"orgHasAnyTaskProvider", "orgTasksProvider"}},
      {"task_watchers", {"orgHasAnyTaskProvider", "orgTasksProvider"}},
      {"maintenance_jobs", {"maintenanceDayProvider"}},
      {"work_ratings", {"orgRatingStatsProvider"}},
      {"work_pauses", {"workPausesProvider"}},
      {"shifts", {"orgTodayShiftsProvider"}},
      {"stock_items", {"stockItemsProvider", "stockLocationsProvider", "linenPlanProvider"}},
      {"stock_counts", {"stockLocationsProvider", "linenPlanProvider"}},
      {"stock_location_items", {"stockLocationsProvider", "linenPlanProvider"}},
      {"stock_locations", {"stockLocationsProvider"}},
      {"planned_shifts", {"weekScheduleProvider"}},
      {"profiles", {"orgProfilesProvider", "allPeopleProvider", "orgRosterProvider"}},
      {"org_owners", {"orgOwnersProvider", "orgRosterProvider"}},
      {"pay_terms", {"orgRosterProvider", "orgPayOverviewProvider", "allPeopleProvider"}},
      {"chat_channels", {"channelSummariesProvider"}},
  };
  // The cases share one container and its live readers; only the counts start afresh, in
  // rebuiltBy().
  for (const auto& k : cases) {
    const QStringList rebuilt = rebuiltBy(QString::fromLatin1(k.table));
    for (const QString& reader : k.readers)
      EXPECT_TRUE(rebuilt.contains(reader)) << k.table << " did not rebuild " << reader.toStdString() << "; rebuilt "
                                            << rebuilt.join(", ").toStdString();
  }
}

TEST_F(TableWrites, ATableNothingReadsRebuildsNothingAndWarnsOnce) {
  // Static because a message handler is a plain function pointer, so its lambda can capture
  // nothing. It is cleared since a static list would carry over into a repeated run of the test.
  static QStringList warnings;
  warnings.clear();
  // While this handler is installed, messages of other kinds are swallowed, and a warning from any
  // source is counted.
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type == QtWarningMsg) warnings << m;
  });
  const QStringList first = rebuiltBy(QStringLiteral("no_such_table"));
  const QStringList second = rebuiltBy(QStringLiteral("no_such_table"));
  // The earlier handler is put back before the first check, so a failed ASSERT cannot leave this
  // one installed for other tests.
  qInstallMessageHandler(before);
  EXPECT_TRUE(first.isEmpty()) << first.join(", ").toStdString();
  EXPECT_TRUE(second.isEmpty()) << second.join(", ").toStdString();
  // Two writes of the same unknown table must give one warning in total. The ASSERT also guards
  // first() below against an empty list.
  ASSERT_EQ(warnings.size(), 1) << warnings.join(" | ").toStdString();
  EXPECT_TRUE(warnings.first().contains(QLatin1String("no_such_table"))) << warnings.first().toStdString();
}

}  // namespace
