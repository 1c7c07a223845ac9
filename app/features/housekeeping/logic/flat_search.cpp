/*
 * Searches name, address and building as one joined text, so "a1 elm" finds flat "A1" at "Elm
 * Road"; a missing part counts as empty text.
 */
#include "app/features/housekeeping/logic/flat_search.h"

namespace app {

QList<Flat> filterFlats(const QList<Flat>& flats, const QString& search) {
  const QString query = search.trimmed().toLower();
  if (query.isEmpty()) return flats;
  QList<Flat> out;
  for (const Flat& flat : flats) {
    const QString text = flat.name() + QLatin1Char(' ') + flat.address().value_or(QString()) + QLatin1Char(' ') +
                         flat.building().value_or(QString());
    if (text.toLower().contains(query)) out.append(flat);
  }
  return out;
}

}  // namespace app
