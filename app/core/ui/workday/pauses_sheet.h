#pragma once
// The pauses of one flat of a day's cleaning round, for a manager: when each began, when it ended or
// that it still runs, why it ended when the work was finished during it, and how long it lasted.
// The sheet only reads.

#include "app/core/pauses/work_pause.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

namespace pobi {
class ProviderContainer;
}

namespace app {

class AppLocalizations;

// The recorded seconds, else the time to the resume, or to `now` while the pause runs; whole minutes
// rounded down, never below 0.
[[nodiscard]] qint64 pauseMinutes(const WorkPause& pause, const pobi::Instant& now);
// "7 min", "1 h 0 min".
[[nodiscard]] QString pauseLengthText(qint64 minutes, const AppLocalizations& texts);
// "Still paused since 09:40" while it runs, else "09:40 → 10:05", in the organisation's zone.
[[nodiscard]] QString pauseTitle(const WorkPause& pause, const QString& zone, const AppLocalizations& texts);

// The loaded list: a card of one row per pause (newest first), or the line saying there are none.
[[nodiscard]] QWidget* pausesList(const QList<WorkPause>& pauses, const QString& zone, const pobi::Instant& now);

// Opens the read-only sheet of the pauses of one flat of a round (`id`), with times in `zone`;
// completes when it closes.
QCoro::Task<void> showPausesSheet(QWidget* context, pobi::ProviderContainer& container, QString id, QString zone);

}  // namespace app
