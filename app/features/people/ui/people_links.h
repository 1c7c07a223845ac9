#pragma once
// A person's profile opens screens of the features below it: my months (pride), the ratings, the
// hours (timesheets), a day's route (tracking) and the chat with them; the app's composition puts the
// openers here when the library loads.

#include "app/core/auth/profile.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using MyMonthsOpener = std::function<void(QWidget* context, pobi::ProviderContainer& container)>;
MyMonthsOpener& myMonthsOpener();

using PersonRatingsOpener = std::function<void(QWidget* context, pobi::ProviderContainer& container, std::optional<QString> personId)>;
PersonRatingsOpener& personRatingsOpener();

using WorkerTimesheetOpener = std::function<void(QWidget* place, const Profile& worker)>;
WorkerTimesheetOpener& workerTimesheetOpener();

using ProfileRouteOpener = std::function<QCoro::Task<void>(QWidget* place, QString workerId, QString workerName, QDate day)>;
ProfileRouteOpener& profileRouteOpener();

using PersonChatOpener = std::function<QCoro::Task<void>(QWidget* context, QString chatId)>;
PersonChatOpener& personChatOpener();

}  // namespace app
