/*
 * Turns the member list and the organisation's rating stats into ranked rows plus a state that
 * says why the rows may be empty. Ranking runs over all members before the filters, so narrowing
 * the list leaves the ranks untouched.
 */
#include "app/features/ratings/logic/performance_rows.h"

namespace app {

PerformanceList performanceList(const QList<Profile>& people, const QHash<QString, RatingStats>& orgStats,
                                const QString& query, const QList<RoleFilter>& roles) {
  PerformanceList out;
  // Holds pointers into `people`, which stays put for the whole call.
  QHash<QString, const Profile*> byId;
  QList<std::pair<QString, RatingStats>> entries;
  bool anyRated = false;
  for (const Profile& p : people) {
    const RatingStats s = orgStats.value(p.id());
    out.stats.insert(p.id(), s);
    entries.append({p.id(), s});
    byId.insert(p.id(), &p);
    anyRated = anyRated || s.total > 0;
  }
  // Leaves with the default state, nobodyRated, and the stats already filled.
  if (!anyRated) return out;
  const QString q = query.trimmed().toLower();
  const auto ranked = rankByRating(entries);
  bool queryAlone = false;
  for (qsizetype i = 0; i < ranked.size(); ++i) {
    const Profile* member = byId.value(ranked[i].first);
    if (!member) continue;
    if (!q.isEmpty() && !member->displayName().toLower().contains(q)) continue;
    // Set before the role test, so noneForRole means the search had matches and the roles removed
    // them.
    queryAlone = true;
    if (!roles.isEmpty() && !roles.contains(roleFilterOf(*member))) continue;
    out.rows.append({member->id(), int(i + 1)});
  }
  out.state = !out.rows.isEmpty()                    ? PerformanceList::State::rows
              : !roles.isEmpty() && queryAlone ? PerformanceList::State::noneForRole
                                                     : PerformanceList::State::noMatch;
  return out;
}

}  // namespace app
