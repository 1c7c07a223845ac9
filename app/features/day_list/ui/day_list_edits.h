#pragma once
// What the manager changes from the day list: statuses, reminders and arrival times, people on
// flats (one or many at once), flats taken off the day, checks of finished cleanings, and building
// entries of rounds. Every write goes straight to the server; bulk changes show at once and fall
// back when the server refuses.

#include "app/core/auth/profile.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/features/day_list/logic/day_list_edit_rules.h"
#include "app/features/day_list/ui/day_list_screen.h"
#include "app/features/day_list/ui/day_list_view.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

namespace app {

class DayListEdits : public QObject {
  Q_OBJECT
 public:
  DayListEdits(DayListScreen* screen, pobi::ProviderContainer& providers);
  [[nodiscard]] DayListScreen::Actions actions();

  // Writes under the busy flag, then reloads the day; a failure is reported and shown with
  // `failure` (someone working on the flat has its own message). True when the write went through.
  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action, QString failure);
  // Asks once per past day before planning on it; remembers only the last day let through.
  QCoro::Task<bool> okForPast(QDate day);

  QCoro::Task<void> openStatusSheet(DayListRow row, QDate day);
  QCoro::Task<bool> setFlags(DayListRow row, QDate day, DayFlags flags);
  QCoro::Task<bool> setStatus(DayListRow row, QDate day, std::optional<DayStatus> status, DayFlags flags);
  QCoro::Task<void> pickEta(DayListRow row, QDate day);
  QCoro::Task<bool> setEta(DayListRow row, QDate day, std::optional<QTime> eta);
  QCoro::Task<void> setStatusMany(QList<DayListRow> rows, QDate day);
  QCoro::Task<void> savePlacesStatus(QList<DayListRow> rows, QDate day, std::optional<DayStatus> status, DayFlags flags);

  using People = std::pair<QList<Profile>, QList<Profile>>;
  QCoro::Task<std::optional<People>> assignPeople(QString label, std::function<void()> retry);
  QCoro::Task<void> openAssignSheet(DayListRow row, QDate day);
  QCoro::Task<bool> applyAssignments(DayListRow row, QDate day, AssignResult result, bool quiet = false);
  QCoro::Task<void> openAssignManySheet(QList<DayListRow> rows, QString title, QDate day);
  QCoro::Task<void> assigneeMenu(DayListAssignee assignee, QDate day);
  // The workers whose planned shift that day covers the flat, put on it without a sheet.
  QCoro::Task<void> autoAssign(DayListRow row, QDate day, bool housekeepers, DayFlags flags);
  // The same for many flats; flats covered by the same people go in one call.
  QCoro::Task<void> autoAssignMany(QList<DayListRow> rows, QDate day, DayFlags flags, bool housekeepers);

  QCoro::Task<void> removeSelected(QList<DayListRow> rows, QDate day);
  QCoro::Task<void> check(DayListRow row, QDate day);
  QCoro::Task<void> openRound(DayListAssignee assignee, QDate day);

  // A whole building joins a housekeeper's round, or becomes a handyman's job, on the day.
  QCoro::Task<void> addBuilding(QDate day);
  // The number of places of the person's round of the day; 0 without one.
  [[nodiscard]] int roundLength(QDate day, const QString& personId) const;
  QCoro::Task<void> removeBuildingEntry(BuildingEntry entry, QString label, QDate day);
  QCoro::Task<void> buildingEntryMenu(BuildingEntry entry, QDate day);

  // Saves the flats' order after a drag, showing it meanwhile.
  QCoro::Task<void> saveOrder(QStringList flatIds);

  [[nodiscard]] std::optional<QDate> pastOkDay() const { return pastOkDay_; }

 private:
  [[nodiscard]] std::optional<Profile> profileNow() const;
  // The organisation's date now; none while it is not known.
  [[nodiscard]] std::optional<QDate> orgToday() const;
  [[nodiscard]] QString nameOf(const QString& personId) const;
  QCoro::Task<bool> removeAssignee(DayListAssignee assignee, QString failure);
  // The day's planned shifts and the zone to read them in; none after a failed read (reported).
  QCoro::Task<std::optional<std::pair<QList<PlannedShift>, QString>>> dayShifts(QDate day);
  void sayAutoAssigned(const QStringList& people);

  QPointer<DayListScreen> screen_;
  pobi::ProviderContainer& providers_;
  std::optional<QDate> pastOkDay_;
  OneAtATime statusOnce_;
  OneAtATime assignOnce_;
  OneAtATime addBuildingOnce_;
  // Day|person|building -> the id of a job not yet written, sent again when retried.
  QHash<QString, QString> newJobIds_;
};

}  // namespace app
