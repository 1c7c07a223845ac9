#pragma once
// One member's earned badges in the orders the pride views need: the unseen ones newest first, the
// latest of each kind, the newest kinds; and the pieces that pick badges of a month and the streak
// rows that apply to a member.

#include "app/core/domain/pride/data/badges.h"
#include "app/core/domain/pride/data/pride_records.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>

namespace app {

class AppLocalizations;

class EarnedBadges {
 public:
  explicit EarnedBadges(const QList<EarnedBadge>& badges) : badges_(badges) {}

  [[nodiscard]] QList<EarnedBadge> unseen() const;
  // The latest of each kind, in the kinds' declared order.
  [[nodiscard]] QList<EarnedBadge> byKind() const;
  // byKind, newest first, at most n.
  [[nodiscard]] QList<EarnedBadge> latest(int n) const;
  [[nodiscard]] QSet<BadgeKind> kinds() const;
  // Earned on a later day, or the same day and made later.
  [[nodiscard]] static bool later(const EarnedBadge& a, const EarnedBadge& b);

 private:
  const QList<EarnedBadge>& badges_;
};

// Badges of the month: month badges by the month they are for, others by the day they came; newest first.
[[nodiscard]] QList<EarnedBadge> badgesOfMonth(const QList<EarnedBadge>& badges, const QDate& month);

// The streaks that apply to a member, with their labels: five stars (worded by the rated work), then on
// time when the on-time badge is open to them. No profile: both.
[[nodiscard]] QList<std::pair<StreakKind, QString>> streakLabels(const AppLocalizations& t,
                                                                 const std::optional<Profile>& profile);

}  // namespace app
