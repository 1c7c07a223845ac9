/*
 * Lower-cases both sides and looks for the whole trimmed query inside one text at a time; absent
 * texts never match.
 */
#include "app/core/util/search_match.h"

namespace app {

bool searchMatches(const QString& query, const std::vector<std::optional<QString>>& texts) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  for (const auto& t : texts)
    if (t && t->toLower().contains(q)) return true;
  return false;
}

}  // namespace app
