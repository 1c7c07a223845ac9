/*
 * Maps the kind of work on a planned shift to its wire name and its on-screen texts, reads it back
 * from the wire, and proposes one for a set of people. The names written are the ones read back,
 * and other text falls to cleaning, so an unexpected value costs a shift its kind but raises no
 * error. The switches have no default branch, which lets a compiler warn when a new kind is not
 * handled.
 */
#include "app/core/domain/scheduling/logic/assign_kind.h"

#include "app/core/auth/profile.h"
#include "app/l10n/app_localizations.h"

namespace app {

ShiftAssignKind shiftAssignKindFromWire(const std::optional<QString>& text) {
  // An empty optional equals neither name, so it needs no check of its own.
  if (text == QLatin1String("maintenance")) return ShiftAssignKind::maintenance;
  if (text == QLatin1String("both")) return ShiftAssignKind::both;
  return ShiftAssignKind::cleaning;
}

QString shiftAssignKindName(ShiftAssignKind kind) {
  switch (kind) {
    case ShiftAssignKind::cleaning: return QStringLiteral("cleaning");
    case ShiftAssignKind::maintenance: return QStringLiteral("maintenance");
    case ShiftAssignKind::both: return QStringLiteral("both");
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return QStringLiteral("cleaning");
}

QString label(ShiftAssignKind kind, const AppLocalizations& texts) {
  switch (kind) {
    case ShiftAssignKind::cleaning: return texts.taskCategoryCleaning();
    case ShiftAssignKind::maintenance: return texts.taskCategoryMaintenance();
    case ShiftAssignKind::both: return texts.schedAssignKindBoth();
  }
  return texts.taskCategoryCleaning();
}

QString placesHelp(ShiftAssignKind kind, const AppLocalizations& texts) {
  switch (kind) {
    case ShiftAssignKind::cleaning: return texts.schedPlacesHelp();
    case ShiftAssignKind::maintenance: return texts.schedPlacesHelpMaintenance();
    case ShiftAssignKind::both: return texts.schedPlacesHelpBoth();
  }
  return texts.schedPlacesHelp();
}

ShiftAssignKind suggestedAssignKind(const QList<Profile>& people) {
  bool housekeeper = false;
  bool handyman = false;
  for (const Profile& p : people) {
    housekeeper = housekeeper || p.isHousekeeper();
    handyman = handyman || p.isHandyman();
  }
  if (!handyman) return ShiftAssignKind::cleaning;
  return housekeeper ? ShiftAssignKind::both : ShiftAssignKind::maintenance;
}

}  // namespace app
