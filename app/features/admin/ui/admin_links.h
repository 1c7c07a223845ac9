#pragma once
// The first steps open the day builder of housekeeping and the invite sheet of people; the app's
// composition puts the openers here when the library loads.

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using DayBuilderOpener = std::function<QCoro::Task<void>(QWidget* from, QDate day)>;
DayBuilderOpener& dayBuilderOpener();

// True when the ready view was closed with its close button; nothing otherwise.
using InviteSheetOpener = std::function<QCoro::Task<std::optional<bool>>(QWidget* context, pobi::ProviderContainer& container)>;
InviteSheetOpener& inviteSheetOpener();

}  // namespace app
