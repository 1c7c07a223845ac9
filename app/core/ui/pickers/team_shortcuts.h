#pragma once
// The group rows the people pickers offer: admins, managers, housekeepers, handymen, everyone.
#include "app/core/auth/profile.h"

#include <QSet>
#include <QString>

#include <vector>

namespace app {

class AppLocalizations;

// A group the people pickers offer; choosing it selects these members.
struct PickerShortcut {
  QString label;
  QString subtitle;
  QSet<QString> memberIds;
  bool operator==(const PickerShortcut&) const = default;
};

// Housekeepers and handymen only when there is one; admins, managers and everyone always.
[[nodiscard]] std::vector<PickerShortcut> teamShortcuts(const AppLocalizations& texts,
                                                        const std::vector<Profile>& members);

}  // namespace app
