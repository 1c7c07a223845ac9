/*
 * Turns the name of a written table into provider routines and runs them through the
 * LiveInvalidations registry read from the container. The names come from two table lists searched
 * in a fixed order, and a table that yields none is logged and goes no further.
 */
#include "app/core/live/table_writes.h"

#include <QDebug>
#include <QSet>

namespace app {

const std::vector<LiveTable>& writtenOnlyTables() {
  static const std::vector<LiveTable> kTables{
      {QStringLiteral("planned_shifts"), {QStringLiteral("weekScheduleProvider")}},
      {QStringLiteral("stock_locations"), {QStringLiteral("stockLocationsProvider")}},
  };
  return kTables;
}

QStringList routinesOfWritten(const QString& table) {
  QStringList out;
  // orgLiveTables() is searched first, so its routines run before those of writtenOnlyTables(); a
  // name found in both runs once, at its first place.
  for (const std::vector<LiveTable>* list : {&orgLiveTables(), &writtenOnlyTables()})
    for (const LiveTable& row : *list)
      if (row.table == table)
        for (const QString& name : row.routines)
          if (!out.contains(name)) out << name;
  return out;
}

void written(const QString& table, pobi::ProviderContainer& container) {
  const QStringList routines = routinesOfWritten(table);
  if (routines.isEmpty()) {
    // Once per table: a write repeated in a loop would fill the log.
    static QSet<QString> warned;
    if (!warned.contains(table)) {
      warned.insert(table);
      qWarning() << "written:" << table << "has no readers listed";
    }
    return;
  }
  const LiveInvalidations* registry = container.read(liveInvalidationsProvider);
  for (const QString& name : routines) registry->run(name, container);
}

void written(const QString& table, pobi::Ref& ref) { written(table, ref.container()); }

}  // namespace app
