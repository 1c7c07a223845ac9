/*
 * Turns one shared BoardDay into a list of provider overrides. Rounds, statuses, jobs and pauses
 * are handed out only for the day the data names, and come back empty for other dates, while flats
 * and people do not depend on a date. The overrides share ownership of the data, so it lives as
 * long as they do. Today's date and the viewer are taken once, when the list is built.
 */
#pragma once
// A manager's day handed straight to the providers the live board reads, for tests and benchmarks
// that look at the board without a backend. The rounds and jobs are read through `rounds` and `jobs`
// on every read, so changing them and invalidating the day's rounds or jobs plays a live change.

#include "app/core/auth/auth_providers.h"
#include "app/core/domain/day_list/data/day_list_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/maintenance/data/maintenance_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "platform/prefs/prefs.h"

#include <memory>
#include <vector>

namespace boardtest {

struct BoardDay {
  QDate day;
  QList<app::DailyAssignment> rounds;
  QList<app::Flat> flats;
  app::ProfilesById people;
  // This and the fields below default to empty, so a day can be set up from the first four alone.
  QList<app::MaintenanceJob> jobs = {};
  app::DayWorkPauses pauses = {};
  QHash<QString, app::DayStatus> statuses = {};
};

// The preferences are passed on as a bare pointer, so the caller keeps them alive while the
// overrides are in use.
inline std::vector<pobi::Override> boardDayOverrides(std::shared_ptr<BoardDay> data, pobi::Prefs* prefs,
                                                     const app::Profile& viewer) {
  using namespace app;
  // Copied for today's stream, whereas the readers below compare with the shared value. Changing
  // the day afterwards would make the two disagree.
  const QDate day = data->day;
  return {sharedPreferencesProvider.overrideWithValue(prefs),
          currentUserIdProvider.overrideWithValue(viewer.id()),
          profileProvider.overrideWithValue(ProfileValue(viewer)),
          orgTodayProvider.overrideWith([day](pobi::Ref&) {
            return pobi::Stream<QDate>([day](pobi::StreamHandlers<QDate> h) {
              // The date is delivered as soon as someone listens, and no later one follows, so the
              // returned subscription has nothing to cancel.
              h.onData(day);
              return pobi::StreamSubscription();
            });
          }),
          dayAssignmentsProvider.overrideWith([data](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<DailyAssignment>> {
            // The data is read when the provider runs, so an edit shows up only after the provider
            // is invalidated.
            co_return d == data->day ? data->rounds : QList<DailyAssignment>{};
          }),
          flatsProvider.overrideWith([data](pobi::Ref&) -> QCoro::Task<QList<Flat>> { co_return data->flats; }),
          flatDayStatusesProvider.overrideWith([data](pobi::Ref&, const QDate& d) -> QCoro::Task<QHash<QString, DayStatus>> {
            co_return d == data->day ? data->statuses : QHash<QString, DayStatus>{};
          }),
          maintenanceDayProvider.overrideWith([data](pobi::Ref&, const QDate& d) -> QCoro::Task<QList<MaintenanceJob>> {
            co_return d == data->day ? data->jobs : QList<MaintenanceJob>{};
          }),
          dayWorkPausesProvider.overrideWith([data](pobi::Ref&, const QDate& d) -> QCoro::Task<DayWorkPauses> {
            co_return d == data->day ? data->pauses : DayWorkPauses{};
          }),
          flatOptionsProvider.overrideWith([](pobi::Ref&, const FlatOptionKind&) -> QCoro::Task<QList<FlatOption>> {
            co_return QList<FlatOption>{};
          }),
          orgProfilesProvider.overrideWith([data](pobi::Ref&) -> QCoro::Task<ProfilesById> { co_return data->people; }),
          orgTodayShiftsProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<QList<Shift>> {
            co_return QList<Shift>{};
          }),
          lastPlannedDayProvider.overrideWith([](pobi::Ref&, const QDate&) -> QCoro::Task<std::optional<PlannedDay>> {
            // No earlier planned day exists, whichever date is asked for.
            co_return std::nullopt;
          })};
}

}  // namespace boardtest
