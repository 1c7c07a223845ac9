#pragma once
// The member's own reminders with the assistant: a short text, a time of day and the weekdays it is
// due. Listed, added through an editor sheet, removed after a confirmation.

#include "app/core/domain/assistant/data/assistant_models.h"

#include <QString>
#include <QWidget>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;

// "Every day" for none or all seven; else the locale's narrow day names in the stored order.
[[nodiscard]] QString reminderDays(const AppLocalizations& t, const std::optional<QList<int>>& weekdays);

// Opens the sheet; the caller does not wait for it.
void showRemindersSheet(QWidget* context, pobi::ProviderContainer& container);

}  // namespace app
