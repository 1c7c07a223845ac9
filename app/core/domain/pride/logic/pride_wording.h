#pragma once
// Badges and milestones in words for the catalogue's language: names, progress lines, rules, dates and
// a milestone's figure. Every pride view, the celebration and the notification texts use these.

#include "app/core/auth/profile.h"
#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/pride/data/pride_records.h"

#include <QString>

#include <optional>
#include <utility>

namespace app {

class AppLocalizations;

[[nodiscard]] QString badgeName(const AppLocalizations& t, BadgeKind kind, bool shortForm = false);
[[nodiscard]] QString badgeStepLine(const AppLocalizations& t, BadgeKind kind, const BadgeProgress& progress);
[[nodiscard]] QString badgeRule(const AppLocalizations& t, BadgeKind kind, const std::optional<Profile>& profile);
[[nodiscard]] QString badgeWhen(const AppLocalizations& t, const EarnedBadge& badge);
// The months still to go to a year, 1 to 12.
[[nodiscard]] int monthsToAYear(int daysIn);

[[nodiscard]] QString milestoneName(const AppLocalizations& t, MilestoneKind kind);
[[nodiscard]] QString milestoneLongName(const AppLocalizations& t, MilestoneKind kind);
[[nodiscard]] QString milestoneRule(const AppLocalizations& t, MilestoneKind kind);
[[nodiscard]] QString milestoneProgress(const AppLocalizations& t, MilestoneKind kind, int count);
[[nodiscard]] QString milestoneDate(const AppLocalizations& t, const QDate& date);
// The big figure and its unit: "1,000" and "clock-ins"; a year shows as 1.
[[nodiscard]] std::pair<QString, QString> milestoneFigure(const AppLocalizations& t, MilestoneKind kind);

// A count with the language's grouping: 1,000 in English.
[[nodiscard]] QString prideDecimal(const AppLocalizations& t, int value);

}  // namespace app
