#pragma once
// How screens reach maintenance data: one provider per read of the repository, kept in the signed-in
// member's container, the optimistic step statuses of the job screen, and the one refresh that
// every maintenance write ends with.
#include "app/core/auth/profile.h"
#include "app/core/data/checklist_status.h"
#include "app/core/data/local_overrides.h"
#include "app/core/domain/maintenance/data/maintenance_repository.h"
#include "app/core/domain/maintenance/logic/unfinished_jobs.h"
#include "platform/state/provider.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class QObject;

namespace app {

QCoro::Task<QList<MaintenanceJob>> readMaintenanceDay(pobi::Ref& ref, QDate day);
QCoro::Task<QList<MaintenanceJob>> readMyMaintenanceDay(pobi::Ref& ref, QDate day);
QCoro::Task<MaintenanceJob> readMaintenanceJob(pobi::Ref& ref, QString jobId);
QCoro::Task<QList<JobUpdate>> readMaintenanceJobUpdates(pobi::Ref& ref, QString jobId);
QCoro::Task<QList<MaintenanceTemplateItem>> readMaintenanceTemplate(pobi::Ref& ref);
QCoro::Task<QHash<QDate, int>> readMaintenanceMonth(pobi::Ref& ref, QDate anyDay);
QCoro::Task<int> readHomeJobCount(pobi::Ref& ref, QDate day);
QCoro::Task<QList<Profile>> readHandymen(pobi::Ref& ref);
QCoro::Task<QList<UnfinishedJob>> readUnfinishedPastJobs(pobi::Ref& ref);
QCoro::Task<QString> readMaintenancePhotoUrl(pobi::Ref& ref, QString path);

// Every job of the day, in the day's order.
inline const pobi::FutureProviderFamily<QList<MaintenanceJob>, QDate> maintenanceDayProvider{
    QStringLiteral("maintenanceDayProvider"), readMaintenanceDay};
// The signed-in member's own jobs of the day; empty without a profile.
inline const pobi::FutureProviderFamily<QList<MaintenanceJob>, QDate> myMaintenanceDayProvider{
    QStringLiteral("myMaintenanceDayProvider"), readMyMaintenanceDay};
inline const pobi::FutureProviderFamily<MaintenanceJob, QString> maintenanceJobProvider{
    QStringLiteral("maintenanceJobProvider"), readMaintenanceJob, pobi::Lifetime::autoDispose};
// Oldest first.
inline const pobi::FutureProviderFamily<QList<JobUpdate>, QString> maintenanceJobUpdatesProvider{
    QStringLiteral("maintenanceJobUpdatesProvider"), readMaintenanceJobUpdates, pobi::Lifetime::autoDispose};
inline const pobi::FutureProvider<QList<MaintenanceTemplateItem>> maintenanceTemplateProvider{
    QStringLiteral("maintenanceTemplateProvider"), readMaintenanceTemplate};
// Date -> number of jobs of the month of the key.
inline const pobi::FutureProviderFamily<QHash<QDate, int>, QDate> maintenanceMonthProvider{
    QStringLiteral("maintenanceMonthProvider"), readMaintenanceMonth, pobi::Lifetime::autoDispose};
// The number of jobs of a day, for the manager home's maintenance tool.
inline const pobi::FutureProviderFamily<int, QDate> homeJobCountProvider{QStringLiteral("homeJobCountProvider"),
                                                                        readHomeJobCount};
// The active members marked as handymen.
inline const pobi::FutureProvider<QList<Profile>> handymenProvider{QStringLiteral("handymenProvider"), readHandymen};
// Jobs of the last 30 days before today left unfinished.
inline const pobi::FutureProvider<QList<UnfinishedJob>> unfinishedPastJobsProvider{
    QStringLiteral("unfinishedPastJobsProvider"), readUnfinishedPastJobs};
// A photo's link, renewed every 3000 s while held (links last 3600 s).
inline const pobi::FutureProviderFamily<QString, QString> maintenancePhotoUrlProvider{
    QStringLiteral("maintenancePhotoUrlProvider"), readMaintenancePhotoUrl, pobi::Lifetime::autoDispose};
// Step id -> the status just chosen, until the job read back shows it.
inline const pobi::NotifierProvider<LocalOverrides<ChecklistStatus>> stepStatusOverridesProvider{
    QStringLiteral("stepStatusOverridesProvider")};

// The day, job, month, template and unfinished reads, again.
void invalidateMaintenanceIn(pobi::ProviderContainer& container);
// The same from a view; nothing once the view has gone.
void invalidateMaintenance(const QObject* view);

// The member's jobs of the day that are not finished, by place name.
QCoro::Task<QStringList> unfinishedJobsOfDay(pobi::ProviderContainer& providers, QDate day);

}  // namespace app
