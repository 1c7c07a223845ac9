#pragma once
// The performance list's rows: every member ranked by their ratings, then the search and the role
// filter applied, each row keeping its overall rank.

#include "app/core/auth/profile.h"
#include "app/core/domain/people/logic/role_filter.h"
#include "app/core/domain/ratings/data/work_rating.h"

#include <QHash>
#include <QList>

namespace app {

struct PerformanceRow {
  QString memberId;
  int rank = 0;
  bool operator==(const PerformanceRow&) const = default;
};

struct PerformanceList {
  enum class State { nobodyRated, rows, noneForRole, noMatch };
  State state = State::nobodyRated;
  QList<PerformanceRow> rows;
  // Every member's stats, the empty stats for those without ratings.
  QHash<QString, RatingStats> stats;
};

// Ratings of people who are no longer members are left out; members without ratings are ranked last.
[[nodiscard]] PerformanceList performanceList(const QList<Profile>& people, const QHash<QString, RatingStats>& orgStats,
                                              const QString& query, const QList<RoleFilter>& roles);

}  // namespace app
