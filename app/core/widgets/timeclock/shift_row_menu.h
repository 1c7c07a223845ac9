#pragma once
// The menu of a shift row on the office's screens: edit the shift by hand, see its changes, or remove it.
#include "app/core/domain/timeclock/data/shift.h"

#include <QCoroTask>
#include <QDate>

class QWidget;

namespace app {

enum class ShiftMenuAction { edit, remove, audit };

// True when the chosen action changed the shift. A shift in a locked pay period offers only its changes.
QCoro::Task<bool> showShiftRowMenu(QWidget* context, QDate day, Shift shift, bool locked = false);

// Asks for a reason, then removes the shift; true when it was removed. A failure shows a toast.
QCoro::Task<bool> deletePunch(QWidget* context, QDate day, Shift shift);

}  // namespace app
