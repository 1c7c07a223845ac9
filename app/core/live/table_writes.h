#pragma once
// A local write announces the table it wrote, and whatever reads that table is rebuilt: the routines
// the live feed runs when the table changes elsewhere (orgLiveTables), and for the tables the feed
// does not hear, those listed by writtenOnlyTables(). A writer so knows none of its readers:
//
//   co_await repository.saveSettings(...);
//   app::written(QStringLiteral("org_settings"), container);

#include "app/core/live/org_live_watchdog.h"
#include "platform/state/provider.h"

#include <QString>

#include <vector>

namespace app {

void written(const QString& table, pobi::ProviderContainer& container);
void written(const QString& table, pobi::Ref& ref);

// The tables written here that the live feed does not hear, and what reads each.
[[nodiscard]] const std::vector<LiveTable>& writtenOnlyTables();

// The routines a write of `table` runs, in order; none for a table nothing reads.
[[nodiscard]] QStringList routinesOfWritten(const QString& table);

}  // namespace app
