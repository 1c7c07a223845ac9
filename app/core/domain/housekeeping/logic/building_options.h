#pragma once
// Finding a building among the building options by its label.

#include "app/core/domain/housekeeping/data/housekeeping_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The first option whose label, trimmed and lower-cased, equals the label so treated.
[[nodiscard]] std::optional<FlatOption> matchBuildingOption(const QList<FlatOption>& options, const QString& label);

}  // namespace app
