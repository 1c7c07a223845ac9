#pragma once
// How content closes the sheet, card or dialog it stands in, with a result for the opener.

#include "platform/ui/navigator.h"

#include <QVariant>

class QWidget;

namespace app {

// Closes the route that holds `context` with `result`, only when that route is the top one of its
// navigator; says whether it did. A route already gone (closed by a drag) or one with something
// pushed above it stays as it is, and so does everything else.
bool popSheet(const QWidget* context, pobi::RouteResult result = std::nullopt);

}  // namespace app
