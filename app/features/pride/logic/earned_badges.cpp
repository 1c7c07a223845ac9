/*
 * Sorts and filters one member's badges for the views and picks the streak rows that apply.
 * EarnedBadges keeps a reference to the caller's list, so that list must outlive it; the lists it
 * returns are copies.
 */
#include "app/features/pride/logic/earned_badges.h"

#include "app/core/domain/ratings/data/work_rating.h"
#include "app/l10n/app_localizations.h"

#include <QHash>

#include <algorithm>

namespace app {

namespace {

// Newest first; never "equal", so full ties keep no particular order.
void newestFirst(QList<EarnedBadge>& list) {
  std::sort(list.begin(), list.end(), [](const EarnedBadge& a, const EarnedBadge& b) { return EarnedBadges::later(a, b); });
}

}  // namespace

// The day decides first and the creation time only breaks ties. Two equal badges give false both
// ways round, which std::sort requires of its comparison.
bool EarnedBadges::later(const EarnedBadge& a, const EarnedBadge& b) {
  if (a.earnedOn != b.earnedOn) return a.earnedOn > b.earnedOn;
  return a.createdAt > b.createdAt;
}

QList<EarnedBadge> EarnedBadges::unseen() const {
  QList<EarnedBadge> out;
  for (const EarnedBadge& b : badges_)
    if (!b.seenAt) out << b;
  newestFirst(out);
  return out;
}

QList<EarnedBadge> EarnedBadges::byKind() const {
  QHash<BadgeKind, EarnedBadge> kept;
  for (const EarnedBadge& b : badges_) {
    auto it = kept.find(b.badge);
    if (it == kept.end()) kept.insert(b.badge, b);
    else if (later(b, *it)) *it = b;
  }
  QList<EarnedBadge> out;
  // The hash has no dependable order, so the result is rebuilt by walking the declared kinds.
  for (BadgeKind k : badge_kinds::all())
    if (kept.contains(k)) out << kept.value(k);
  return out;
}

QList<EarnedBadge> EarnedBadges::latest(int n) const {
  QList<EarnedBadge> out = byKind();
  newestFirst(out);
  // The clamp matters because mid reads a length of -1 as "to the end": without it, latest(-1)
  // would return every kind instead of none.
  return out.mid(0, std::max(0, n));
}

QSet<BadgeKind> EarnedBadges::kinds() const {
  QSet<BadgeKind> out;
  for (const EarnedBadge& b : badges_) out.insert(b.badge);
  return out;
}

QList<EarnedBadge> badgesOfMonth(const QList<EarnedBadge>& badges, const QDate& month) {
  QList<EarnedBadge> out;
  for (const EarnedBadge& b : badges) {
    // A month badge for March that was earned on 1 April belongs to March, while another kind
    // earned that day belongs to April. A month badge without a month matches nothing.
    std::optional<QDate> day = badge_kinds::isMonthly(b.badge) ? b.month : std::optional(b.earnedOn);
    if (day && day->year() == month.year() && day->month() == month.month()) out << b;
  }
  // Stable, so badges of the same day keep the order of the given list.
  std::stable_sort(out.begin(), out.end(), [](const EarnedBadge& a, const EarnedBadge& b) { return a.earnedOn > b.earnedOn; });
  return out;
}

QList<std::pair<StreakKind, QString>> streakLabels(const AppLocalizations& t, const std::optional<Profile>& profile) {
  QList<std::pair<StreakKind, QString>> out;
  const auto flags = profile ? std::optional(std::pair(profile->isHousekeeper(), profile->isHandyman())) : std::nullopt;
  // When ratedWorkOf finds no rated work for the member's roles, the five-star row is left out.
  if (const std::optional<RatedWork> work = ratedWorkOf(flags)) {
    const QString label = *work == RatedWork::jobs   ? t.prideStreakFiveStarJobs()
                          : *work == RatedWork::both ? t.prideStreakFiveStarWork()
                                                     : t.prideStreakFiveStar();
    out.append({StreakKind::fiveStar, label});
  }
  if (!profile || badge_kinds::appliesTo(BadgeKind::thirtyOnTime, *profile)) out.append({StreakKind::onTime, t.prideStreakOnTime()});
  return out;
}

}  // namespace app
