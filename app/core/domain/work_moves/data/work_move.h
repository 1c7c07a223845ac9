#pragma once
// The values that carry work from one feature into another's editor: a new task filled from a
// flat's attention, a check or a job; a new job filled from a task, a flat or a check.

#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/places/place_ref.h"
#include "platform/backend/instant.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace app {

struct TaskPrefill {
  QString title;
  QString description;
  // The key of what the task was raised from (a round's place id).
  std::optional<QString> attention;
  std::optional<pobi::Instant> start;
  // Used only without a start: that day at 09:00 organisation time.
  std::optional<QDate> day;
  QList<PlaceRef> places;
  QList<TaskCategory> categories;
  QStringList assigneeIds;
  QStringList steps;
  bool photoRequired = false;
  bool permissionGranted = false;
  // Set: the task is a one-off, and after it and its files are saved the editor hands it here and
  // waits.
  std::function<QCoro::Task<void>(Task)> onCreated{};

  [[nodiscard]] TaskPrefill withOnCreated(std::function<QCoro::Task<void>(Task)> callback) const {
    TaskPrefill copy = *this;
    copy.onCreated = std::move(callback);
    return copy;
  }
};

struct JobPrefill {
  // One existing place is taken without asking; several narrow the choice.
  QList<PlaceRef> places;
  std::optional<QString> handymanId;
  std::optional<QString> note;
  bool photoRequired = false;
  bool permissionGranted = false;
  // None: the organisation's template.
  std::optional<QStringList> steps;
  // None: the organisation's today.
  std::optional<QDate> day;
};

// How a move between a task and a job ended: both exist when the original could not be removed.
enum class MoveOutcome { moved, movedOriginalKept };

}  // namespace app
