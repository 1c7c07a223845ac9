#pragma once
// What the scheduling screens share.
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/ui/buttons/pills.h"

#include <optional>

class QWidget;

namespace app {

// A screen that rebuilds its list when a value changes keeps the member's place in it: the first
// scroll area under `to` takes the offset of the first one under `from` once laid out.
void keepScrollPlace(QWidget* from, QWidget* to);

// How a shift of today went: on time, late with the clock-in, or missed. Never placed while upcoming.
class AttendancePill : public AppPill {
  Q_OBJECT
 public:
  AttendancePill(Attendance attendance, const std::optional<QString>& clockIn, QWidget* parent = nullptr);
  [[nodiscard]] const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace app
