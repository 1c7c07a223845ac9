#pragma once
// Before work is planned on a day that has already passed, the planner is asked once.

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace app {

// Whether `day` lies before `today` by calendar date; false without a today.
[[nodiscard]] bool isPastDay(const QDate& day, const std::optional<QDate>& today);
// True at once when the day is not past; otherwise asks whether to plan it anyway.
QCoro::Task<bool> confirmPastDate(QWidget* context, QDate day, std::optional<QDate> today);

}  // namespace app
