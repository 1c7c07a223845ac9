#include "platform/ui/desktop.h"

#include <QWidget>

namespace pobi {

namespace {
constexpr const char* kDesktopCardProperty = "pobiDesktopCard";
}

double Desktop::windowWidthOf(const QWidget* place) {
    if (!place) return 0.0;
    return place->window()->width();
}

bool Desktop::insideCard(const QWidget* place) {
    for (auto* w = place; w; w = w->parentWidget()) {
        if (w->property(kDesktopCardProperty).toBool()) return true;
    }
    return false;
}

void Desktop::markCard(QWidget* w, bool card) {
    if (w) w->setProperty(kDesktopCardProperty, card);
}

bool Desktop::of(const QWidget* place) {
    if (insideCard(place)) return true;
    // Desktop windows report no hinge or fold, so width alone decides.
    return isDesktopWidth(windowWidthOf(place));
}

bool Desktop::railOf(const QWidget* place) {
    return of(place) && windowWidthOf(place) < kRailBreakpoint;
}

} // namespace pobi
