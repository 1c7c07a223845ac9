#pragma once
// One short line per pause of a piece of work: when it started, when it ended or that it still
// runs, and how long it lasted so far.
#include "app/core/pauses/work_pause.h"

#include <QDateTime>
#include <QMargins>
#include <QWidget>

#include <optional>

namespace app {

class AppLocalizations;

// "09:10 → 09:25 · 15 min", "Still paused since 09:10 · 1 h 15 min" (times in `zone`).
[[nodiscard]] QString pauseLineText(const WorkPause& pause, const QString& zone, const QDateTime& now,
                                    const AppLocalizations& texts);
// Whole minutes: the stored seconds when there are any, else to the end or to now; never negative.
[[nodiscard]] qint64 pauseMinutes(const WorkPause& pause, const QDateTime& now);

class PauseLines : public QWidget {
  Q_OBJECT
 public:
  PauseLines(QList<WorkPause> pauses, QString zone, QMargins inset = {}, QWidget* parent = nullptr);
};

}  // namespace app
