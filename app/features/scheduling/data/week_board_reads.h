#pragma once
// What the week board reads and sends beyond the repository's window read: the week's away entries,
// publishing a week and copying last week onto it. Kept apart from the repository until it offers
// these itself; every call goes to the backend as the repository would send it.

#include "app/features/scheduling/data/availability_models.h"
#include "app/features/scheduling/data/planned_shift.h"
#include "platform/backend/instant.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace pobi {
class BackendClient;
}

namespace app {

struct CopyCounts {
  int copied = 0;
  int skipped = 0;
  bool operator==(const CopyCounts&) const = default;
};

// The board's week: the Monday's midnight in the zone and 604,800 seconds after it.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> boardWeekWindow(QDate monday, const QString& zone);

// An answer that is not an object counts as empty; a missing or null count as 0; fractions are cut.
[[nodiscard]] CopyCounts copyCountsOf(const QJsonValue& answer);

// Weekly rules of any date, and entries that overlap [from, to) strictly; declined ones too.
[[nodiscard]] QCoro::Task<QList<Unavailability>> readWeekAway(pobi::BackendClient* client, pobi::Instant from,
                                                              pobi::Instant to);
// Publishes the drafts starting in [from, to); answers how many.
[[nodiscard]] QCoro::Task<int> publishWeek(pobi::BackendClient* client, pobi::Instant from, pobi::Instant to);
// Copies the week starting at `from` onto the week starting at `to`, as drafts of group `group`; the
// same group sent again copies nothing twice.
[[nodiscard]] QCoro::Task<CopyCounts> copyWeekInto(pobi::BackendClient* client, pobi::Instant from,
                                                   QString group, pobi::Instant to, QString zone);

QCoro::Task<QList<PlannedShift>> readBoardWeek(pobi::Ref& ref, const QDate& monday);
QCoro::Task<QList<Unavailability>> readBoardAway(pobi::Ref& ref, const QDate& monday);

// The week's planned shifts and away entries, keyed by the week's Monday, read in the viewer's zone.
inline const pobi::FutureProviderFamily<QList<PlannedShift>, QDate> boardWeekProvider{
    QStringLiteral("boardWeekProvider"), readBoardWeek, pobi::Lifetime::autoDispose};
inline const pobi::FutureProviderFamily<QList<Unavailability>, QDate> boardAwayProvider{
    QStringLiteral("boardAwayProvider"), readBoardAway, pobi::Lifetime::autoDispose};

}  // namespace app
