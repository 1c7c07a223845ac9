#pragma once
// The one-line summary of how current the places' counts are, for the home rows.

#include "app/core/domain/stock/data/stock_location.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

// Places none while they load; days are counted in organisation time up to `today`.
[[nodiscard]] QString stockSubtitle(const AppLocalizations& t, const std::optional<QList<StockLocation>>& places,
                                    const QDate& today);

}  // namespace app
