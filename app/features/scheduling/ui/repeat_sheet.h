#pragma once
// Which weekdays a new shift repeats on, and until which day; it shows how many shifts that makes.
// It edits only the rule: the expansion into dates is the scheduling rules'.
#include "app/core/domain/scheduling/logic/schedule_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

namespace app {

class RepeatSheet : public QWidget {
  Q_OBJECT
 public:
  RepeatSheet(std::optional<RepeatRule> initial, QDate startDay, QWidget* parent = nullptr);
  [[nodiscard]] const QSet<int>& days() const { return days_; }
  [[nodiscard]] QDate until() const { return until_; }
  // Dates the save would make: the start day, then each chosen weekday up to the last day.
  [[nodiscard]] int count() const;
  void toggle(int weekday);
  void setUntil(QDate day);

 private:
  void refresh();
  QCoro::Task<void> pickUntil();

  QDate startDay_;
  QSet<int> days_;
  QDate until_;
  QWidget* chips_ = nullptr;
  QWidget* untilSlot_ = nullptr;
  QWidget* summarySlot_ = nullptr;
};

// The weekdays' short names (Monday first) joined by ", ".
[[nodiscard]] QString weekdayList(const QSet<int>& weekdays, const QString& localeName);

// A rule with no weekdays means "does not repeat"; none: closed without a choice.
QCoro::Task<std::optional<RepeatRule>> showRepeatSheet(QWidget* context, std::optional<RepeatRule> initial,
                                                       QDate startDay);

}  // namespace app
