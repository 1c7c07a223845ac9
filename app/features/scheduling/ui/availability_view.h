#pragma once
// The member's availability: their time off and can't-work days, with the status of each, and the two
// ways to add one (whole days in the member's zone). Entries still waiting can be taken back.
#include "app/features/scheduling/data/availability_models.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QTime>
#include <QMetaType>
#include <QWidget>

#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

// The span of the whole calendar days [first, last] in the zone: from first's midnight to the midnight
// after last, so a day of a clock change counts 23 or 25 hours. Last before first is taken as first.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> wholeDaysSpan(QDate first, QDate last, const QString& zone);

// Whether a new span of the worker's overlaps one of their entries that still counts (declined ones
// do not).
[[nodiscard]] std::optional<Unavailability> overlappingEntry(const QList<Unavailability>& mine, const pobi::Instant& from,
                                                             const pobi::Instant& to, const QString& zone);

// What the unavailable sheet collects for one day: all day or between two times, once or weekly.
struct UnavailableChoice {
  bool allDay = true;
  QTime from{9, 0};
  QTime to{17, 0};
  bool weekly = false;
  std::optional<QDate> until;  // the weekly rule's last day; none: until further notice
  bool operator==(const UnavailableChoice&) const = default;
};

// The stored span of a mark on `day` in the zone: midnight to midnight when all day, else the two wall
// times of that day. None when a partial day does not end after it starts.
[[nodiscard]] std::optional<std::pair<pobi::Instant, pobi::Instant>> unavailableSpan(const UnavailableChoice& choice,
                                                                                     QDate day, const QString& zone);

class FieldErrorLine;

// Marks one day unavailable; answers the choice, or nothing when closed.
class UnavailableSheet : public QWidget {
  Q_OBJECT
 public:
  explicit UnavailableSheet(QDate day, QWidget* parent = nullptr);
  [[nodiscard]] const UnavailableChoice& choice() const { return choice_; }
  void setChoice(UnavailableChoice choice);
  // Closes with the choice, or says why not.
  void save();

 private:
  void rebuild();
  QDate day_;
  UnavailableChoice choice_;
  bool refused_ = false;
  QWidget* body_ = nullptr;
};

class MyAvailabilityTab : public QWidget {
  Q_OBJECT
 public:
  MyAvailabilityTab(pobi::ProviderContainer& container, std::optional<QDate> focusDay, QWidget* parent = nullptr);

  // Asks for the days, then stores the entry; the office decides it.
  QCoro::Task<void> add(UnavailabilityKind kind);
  QCoro::Task<void> remove(Unavailability entry);

 private:
  void render();
  pobi::ProviderContainer& container_;
  std::optional<QDate> focusDay_;
  pobi::WatchScope* watch_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace app

namespace app {
class AppLocalizations;
// "Mon 3 Mar", or "Mon 3 Mar – Wed 5 Mar" for several days; a weekly entry by its weekday.
[[nodiscard]] QString entryWhen(const AppLocalizations& t, const Unavailability& entry, const QString& zone);
// "Every Tuesday", or "Every Tuesday until 3 Mar".
[[nodiscard]] QString rhythmOf(const AppLocalizations& t, const Unavailability& entry, const QString& zone);
// "Time off · requested", "Off · all day", "Off · 09:00–17:00 · declined".
[[nodiscard]] QString entryStatus(const AppLocalizations& t, const Unavailability& entry, const QString& zone);
}  // namespace app
Q_DECLARE_METATYPE(app::UnavailableChoice)
