#pragma once
// The first steps open the day builder of housekeeping and the invite sheet of people, and the home's
// rows and tiles open screens of the features below; the app's composition puts the openers here
// when the library loads.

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

class AppLocalizations;

using DayBuilderOpener = std::function<QCoro::Task<void>(QWidget* from, QDate day)>;
DayBuilderOpener& dayBuilderOpener();

// True when the ready view was closed with its close button; nothing otherwise.
using InviteSheetOpener = std::function<QCoro::Task<std::optional<bool>>(QWidget* context, pobi::ProviderContainer& container)>;
InviteSheetOpener& inviteSheetOpener();

// The order requests' list, one request, a member's profile.
using HomeListOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& container)>;
using HomeItemOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& container, QString id)>;
HomeListOpener& homeDraftsOpener();
HomeItemOpener& homeDraftOpener();
HomeItemOpener& homeProfileOpener();
// The organisation guide to read, with the home's note in the words shown.
using HomeGuideOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& container,
                                                        std::function<QString(const AppLocalizations&)> note)>;
HomeGuideOpener& homeGuideOpener();
// The stock hub on its linen tab, and the time-off requests (one of them in focus), as pages.
using HomePageMaker = std::function<QWidget*(pobi::ProviderContainer& container)>;
HomePageMaker& homeLinenStockMaker();
using TimeOffPageMaker = std::function<QWidget*(pobi::ProviderContainer& container, std::optional<QString> focus)>;
TimeOffPageMaker& homeTimeOffMaker();

}  // namespace app
