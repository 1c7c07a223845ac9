#pragma once
// Which messages the assistant sends on its own: a daily briefing at a chosen time, and daytime alerts
// when flats are not started by a chosen hour. Each change is saved at once.

#include <QWidget>

namespace pobi {
class ProviderContainer;
}

namespace app {

// Opens the sheet; the caller does not wait for it.
void showBriefingSheet(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
