#pragma once
// The member's availability: their time off and can't-work days, with the status of each, and the two
// ways to add one (whole days in the member's zone). Entries still waiting can be taken back.
#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/ui/datetime/day_picker.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QTime>
#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class WatchScope;
}

namespace app {

// The span of the whole calendar days [first, last] in the zone: from first's midnight to the midnight
// after last, so a day of a clock change counts 23 or 25 hours. Last before first is taken as first.
[[nodiscard]] std::pair<pobi::Instant, pobi::Instant> wholeDaysSpan(QDate first, QDate last, const QString& zone);

// The worker's entry of the same kind that a new span of that kind overlaps, if any; declined ones do
// not count. Time off over an unavailable window (or the other way round) is no clash: the window
// only says when the worker cannot work anyway.
[[nodiscard]] std::optional<Unavailability> overlappingEntry(const QList<Unavailability>& mine, UnavailabilityKind kind,
                                                             const pobi::Instant& from, const pobi::Instant& to,
                                                             const QString& zone);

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

// What the time-off sheet collects: whole days, once or every week, with the member's reason.
struct TimeOffChoice {
  QDate first;
  QDate last;
  std::optional<QString> note;
  bool weekly = false;
  std::optional<QDate> until;  // none when not weekly
  bool operator==(const TimeOffChoice&) const = default;
  // Midnight of the first day to the midnight after the last covered one in the zone; a weekly time
  // off is stored as its first day, repeated on that weekday.
  [[nodiscard]] std::pair<pobi::Instant, pobi::Instant> span(const QString& zone) const;
};

class GlassPlainField;
class SchedulingRepository;
class Profile;

// Stores the member's time-off request: whole days in their zone, the weekday of the first day when
// weekly; the office decides it.
[[nodiscard]] QCoro::Task<void> sendTimeOff(const SchedulingRepository& repo, const Profile& member, TimeOffChoice choice,
                                            QString id);

// Asks for time off, or edits an entry the office holds; answers the choice, or nothing when closed.
class TimeOffSheet : public QWidget {
  Q_OBJECT
 public:
  // Tells why a choice cannot be sent (it meets an entry the member already has), or nothing.
  using Refusal = std::function<std::optional<QString>(const TimeOffChoice&)>;
  TimeOffSheet(QDate day, std::optional<Unavailability> entry = std::nullopt, std::optional<QString> zone = std::nullopt,
               Refusal refusal = {}, QWidget* parent = nullptr);
  [[nodiscard]] TimeOffChoice choice() const;
  // The earliest day the From picker offers; the To picker starts at the From day.
  [[nodiscard]] QDate firstOffered() const { return from_ < day_ ? from_ : day_; }
  // What the From (first) or To picker asks for.
  [[nodiscard]] DayPickerAsk pickerAsk(bool first) const;
  void pickFrom(QDate day);
  void pickTo(QDate day);
  void pickUntil(QDate day);
  void setWeekly(bool on);
  void setNote(const QString& note);
  // Closes with the choice, or says why not and keeps everything typed.
  void send();

 private:
  QCoro::Task<void> pick(bool first);
  QCoro::Task<void> pickUntilDay();
  void rebuild();
  QDate day_;
  bool editing_;
  QDate from_, to_;
  bool weekly_ = false;
  std::optional<QDate> until_;
  QString note_;
  Refusal refusal_;
  std::optional<QString> refused_;
  QWidget* body_ = nullptr;
};

// The member's next fourteen days, one row a day with what keeps them from work; a day's menu marks it
// unavailable, asks for time off from it or removes one of its entries.
class MyAvailabilityTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDays = 14;
  MyAvailabilityTab(pobi::ProviderContainer& container, std::optional<QDate> focusDay, QWidget* parent = nullptr);

  QCoro::Task<void> dayMenu(QDate day, QList<Unavailability> entries);
  QCoro::Task<void> markUnavailable(QDate day);
  QCoro::Task<void> requestTimeOff(QDate day);
  QCoro::Task<void> removeEntry(Unavailability entry);

 private:
  // Runs one write: the toast, then the entries load again.
  QCoro::Task<void> run(QString label, std::function<QCoro::Task<void>()> write);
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
// The colour of a day's dot: amber while one of its entries waits, red when it has decided ones only,
// the accent when the day is free.
enum class DayState { free, waiting, away };
[[nodiscard]] DayState dayStateOf(const QList<Unavailability>& dayEntries);
}  // namespace app
Q_DECLARE_METATYPE(app::UnavailableChoice)
Q_DECLARE_METATYPE(app::TimeOffChoice)
