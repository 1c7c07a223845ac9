#pragma once
// How a task stands in time, as the top of its detail says it, and the short duration texts.
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "platform/backend/instant.h"

#include <QString>

#include <optional>

namespace app {

class AppLocalizations;

enum class TaskHeadlineTone { good, danger, plain };

struct TaskHeadline {
  QString headline;
  std::optional<QString> detail;
  TaskHeadlineTone tone = TaskHeadlineTone::plain;
  LumoGlyph glyph = LumoGlyph::clock;

  bool operator==(const TaskHeadline&) const = default;
};

// An open task without a due date turns to the danger tone after this many days.
inline constexpr qint64 kOpenForWarnDays = 7;

// "3 days", "5 hours", "1 minute" (never below one minute).
[[nodiscard]] QString humanDuration(qint64 seconds, const AppLocalizations& l10n);
// "5 hours late" below a day, else "2 days late".
[[nodiscard]] QString humanLate(qint64 seconds, const AppLocalizations& l10n);
[[nodiscard]] TaskHeadline taskHeadline(const Task& task, const pobi::Instant& now, const AppLocalizations& l10n,
                                        const QString& zone);

}  // namespace app
