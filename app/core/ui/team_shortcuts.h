#pragma once
// The group rows the people pickers offer (all managers, everyone and the like).
#include <QSet>
#include <QString>

namespace app {

// A group the people pickers offer; choosing it selects these members. A group without members
// clears the selection.
struct PickerShortcut {
  QString label;
  QString subtitle;
  QSet<QString> memberIds;
  bool operator==(const PickerShortcut&) const = default;
};

}  // namespace app
