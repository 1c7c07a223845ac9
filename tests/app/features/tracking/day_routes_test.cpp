// Grouping a day's shifts into one route per worker, as the maps list them.
#include "app/features/tracking/data/day_route_providers.h"
#include "tests/app/features/tracking/tracking_test_support.h"
#include "app/core/domain/tracking/data/tracking_providers.h"
#include "tests/app/features/timeclock/timeclock_test_support.h"

#include <gtest/gtest.h>

namespace {

using app::groupRoutes;
using app::Shift;

// The one clock-in string fills both clock_in_at and created_at, and no clock-out is given, so the
// shifts built here differ only in id, worker and start time.
Shift shiftOf(const char* id, const char* worker, const char* clockIn) {
  return Shift::fromJson({{"id", id},
                          {"org_id", "o1"},
                          {"worker_id", worker},
                          {"clock_in_at", clockIn},
                          {"status", "active"},
                          {"source", "app"},
                          {"created_at", clockIn}});
}

// "worker:shift,shift worker:shift"
QString describe(const QList<app::WorkerDayRoute>& routes) {
  // Uses the route's name rather than its worker id, so the expected strings check the name lookup
  // along with grouping and order.
  QStringList parts;
  for (const auto& r : routes) {
    QStringList ids;
    for (const Shift& s : r.shifts) ids << s.id();
    parts << r.name + ":" + ids.join(',');
  }
  return parts.join(' ');
}

TEST(DayRouteGrouping, OneRoutePerVisibleWorkerInOrderOfFirstShift) {
  // Ann's shifts lie either side of Bob's: a2 must join the route a1 opened, and Ann must stay
  // ahead of Bob, giving "Ann:a1,a2 Bob:b1".
  const QList<Shift> day{shiftOf("a1", "ann", "2031-06-02T07:00:00Z"), shiftOf("b1", "bob", "2031-06-02T08:00:00Z"),
                         shiftOf("a2", "ann", "2031-06-02T12:00:00Z"), shiftOf("c1", "cy", "2031-06-02T13:00:00Z")};
  // "cy" is left out on purpose, to reach the "Worker" fallback.
  const QHash<QString, QString> names{{"ann", "Ann"}, {"bob", "Bob"}};
  struct Case {
    const char* name;
    // No value and an empty set are opposites: std::nullopt lets every worker through, an empty
    // set lets none through.
    std::optional<QSet<QString>> visible;
    const char* expected;
  };
  const Case cases[] = {
      {"everyone visible; a member without a name is Worker", QSet<QString>{"ann", "bob", "cy"},
       "Ann:a1,a2 Bob:b1 Worker:c1"},
      {"only the visible ones", QSet<QString>{"bob"}, "Bob:b1"},
      {"a failed check shows everyone", std::nullopt, "Ann:a1,a2 Bob:b1 Worker:c1"},
      {"nobody visible", QSet<QString>{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(groupRoutes(day, c.visible, names)), c.expected) << c.name;
  // Names alone make no route: without shifts the result is empty, even when nobody is filtered
  // out.
  EXPECT_TRUE(groupRoutes({}, std::nullopt, names).isEmpty());
}

TEST(PingRetention, NinetyDaysUnlessTheOrganisationSetItsOwn) {
  for (const auto& [known, days] : {std::pair{std::optional<int>(), 90}, std::pair{std::optional<int>(30), 30}}) {
    // A fresh container on each pass keeps the 90-day result from being reused when the known
    // value is 30.
    pobi::ProviderContainer c(pobi::ProviderContainer::Options{
        .overrides = {app::knownPingRetentionDaysProvider.overrideWithValue(known)}});
    auto reading = c.future(app::pingRetentionDaysProvider);
    EXPECT_EQ(pobitest::run(std::move(reading)), days);
  }
}

}  // namespace
