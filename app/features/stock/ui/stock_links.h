#pragma once
// The linen plan opens housekeeping's flats setup, its flat editor and a building's linen screen; the
// app's composition puts the hooks here when the library loads.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class ProviderContainer;
}

namespace app {

using FlatsSetupScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers)>;
FlatsSetupScreenMaker& flatsSetupScreenMaker();

using FlatEditorOpener = std::function<QCoro::Task<void>(QWidget* context, pobi::ProviderContainer& providers,
                                                         std::optional<Flat> existing)>;
FlatEditorOpener& flatEditorOpener();

using BuildingLinenScreenMaker = std::function<QWidget*(pobi::ProviderContainer& providers, const FlatOption& building)>;
BuildingLinenScreenMaker& buildingLinenScreenMaker();

}  // namespace app
