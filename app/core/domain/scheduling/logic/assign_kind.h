#pragma once
// What work a planned shift covers, and with it which of the day's flats of its areas and buildings go
// to its worker: their cleaning, their maintenance jobs, or both.

#include <QList>
#include <QString>

#include <optional>

namespace app {

class AppLocalizations;
class Profile;

enum class ShiftAssignKind { cleaning, maintenance, both };

// The kind whose name equals the text; none, or a text that names no kind ("Both", ""), is cleaning.
[[nodiscard]] ShiftAssignKind shiftAssignKindFromWire(const std::optional<QString>& text);
// The wire name: "cleaning", "maintenance" or "both".
[[nodiscard]] QString shiftAssignKindName(ShiftAssignKind kind);
// Cleaning and both hand over the cleaning of the shift's places; maintenance and both their jobs.
[[nodiscard]] inline bool coversCleaning(ShiftAssignKind kind) { return kind != ShiftAssignKind::maintenance; }
[[nodiscard]] inline bool coversMaintenance(ShiftAssignKind kind) { return kind != ShiftAssignKind::cleaning; }

// "Cleaning", "Maintenance" (as the task category) or "Both".
[[nodiscard]] QString label(ShiftAssignKind kind, const AppLocalizations& texts);
// The help line under the shift sheet's area and building pickers.
[[nodiscard]] QString placesHelp(ShiftAssignKind kind, const AppLocalizations& texts);

// For the people picked on a shift: handymen and no housekeeper suggest maintenance, a handyman and a
// housekeeper (one person or two) both, anything else (nobody included) cleaning.
[[nodiscard]] ShiftAssignKind suggestedAssignKind(const QList<Profile>& people);

}  // namespace app
