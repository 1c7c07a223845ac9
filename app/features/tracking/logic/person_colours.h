#pragma once
// A colour of their own for each member on the live map: the earliest members get distinct colours,
// and a member's colour changes only when the members before them change.
#include "app/core/auth/profile.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace app {

using PersonColours = QHash<QString, QColor>;

// Teal, slate blue, brown, copper, olive, ochre, near black, warm grey.
[[nodiscard]] const std::array<QColor, 8>& personPalette();

// Ordered by join date (members without one last), ties by id.
[[nodiscard]] PersonColours personColourMap(const QList<Profile>& profiles);
// From the map, else from the id's code units, so a member who left keeps a steady colour.
[[nodiscard]] QColor personColourOf(const PersonColours& colours, const QString& id);

}  // namespace app
