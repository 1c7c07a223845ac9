#pragma once
// The managers' week board of planned shifts: one Monday-first week at a time, its summary, and each
// day's shift cards with who is away. It paints from one model of seven day cells: a fresh read
// builds only the cards whose content changed, and paints only the cards that changed or moved. The
// week's shifts and away entries are read once per week window, through the scheduling providers, so
// the schedule watchdog renews them. From it a manager publishes the week's drafts, copies last week
// onto it and writes each day's note.

#include "app/core/domain/scheduling/data/availability_models.h"
#include "app/core/domain/scheduling/data/planned_shift.h"
#include "app/core/domain/scheduling/data/scheduling_models.h"
#include "app/core/domain/scheduling/logic/schedule_rules.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/features/scheduling/logic/week_board_rules.h"
#include "app/features/scheduling/ui/card_face.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <tuple>

class QVBoxLayout;
class QHBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class FootPill;
class PobiGlassAppBar;

// What one shift card, or one row of a group card, shows.
struct ShiftCardInput {
  PlannedShift shift;
  QString name;  // the worker's, "Open shift" or "Unknown worker"
  CardFace face;  // none for an open shift or a worker not among the members
  QString rangeWithZone;
  QString rangeNoZone;
  QString hours;
  Attendance attendance = Attendance::upcoming;
  std::optional<QString> clockIn;
  std::optional<QString> clash;
  std::optional<QString> planner;
  std::optional<SwapRequest> swap;  // an open request to swap the shift
  bool operator==(const ShiftCardInput&) const = default;
};

// One card of a day: a single shift, or the shifts planned together (the first stands for them).
struct DayCard {
  QList<ShiftCardInput> shifts;
  [[nodiscard]] bool isGroup() const { return shifts.size() > 1; }
  [[nodiscard]] QString key() const;
  bool operator==(const DayCard&) const = default;
};

struct AwayCardInput {
  Unavailability entry;
  QString name;
  CardFace face;
  QString when;
  QString whenShort;
  bool operator==(const AwayCardInput&) const = default;
};

// Everything one day of the board shows.
struct DayCell {
  QDate day;
  bool loading = false;  // no shifts read yet, or the day's clock-ins not yet read
  QList<AwayCardInput> away;
  QList<DayCard> cards;
  QString emptyText;
  std::optional<DailyNote> note;  // the day's note, once read
  bool operator==(const DayCell&) const = default;
};

// The seven cells of the shown week; tells which of them changed.
class WeekBoardModel : public QObject {
  Q_OBJECT
 public:
  using Cells = std::array<DayCell, 7>;
  explicit WeekBoardModel(QObject* parent = nullptr) : QObject(parent) {}
  void setCells(Cells cells);
  [[nodiscard]] const DayCell& cell(int day) const { return cells_[size_t(day)]; }

 signals:
  void cellChanged(int day);

 private:
  Cells cells_;
};

class AdminScheduleScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminScheduleScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  ~AdminScheduleScreen() override;

  [[nodiscard]] QDate weekStart() const { return weekStart_; }
  [[nodiscard]] QDate selected() const { return selected_; }
  [[nodiscard]] const WeekBoardModel& model() const { return *model_; }
  // How often each day's view built its cards, for tests of what a change rebuilds.
  [[nodiscard]] int cellBuilds(int day) const { return builds_[size_t(day)]; }
  // How many times any board measured a card's height, for tests and the bench of what a change costs.
  [[nodiscard]] static int cardMeasures();
  // The confirmation mark a shift card paints, for tests: its key ("sched-confirmed-" or
  // "sched-unconfirmed-" and the shift id) and its box in the card; none on other cards, a draft or
  // an open shift.
  struct CardMark {
    QString key;
    QRect box;
  };
  [[nodiscard]] static std::optional<CardMark> confirmMarkOf(const QWidget* card);
  // Whether cards put down the picture they painted last at the same size (the default), or paint
  // afresh every time, for tests that hold the two side by side.
  static void keepCardPictures(bool keep);
  [[nodiscard]] std::optional<QString> copyKeyFor(QDate week) const;

  // The arrows of the week bar: seven days back or on, selecting that week's Monday.
  void shiftWeek(int weeks);
  void selectDay(QDate day);
  // None, "colour:<name>" or "worker:<id>": narrows the day views only; it stays when the week changes.
  void setFilter(std::optional<QString> filter);
  [[nodiscard]] const std::optional<QString>& filter() const { return filter_; }

  // The actions, as their buttons run them.
  QCoro::Task<void> publish();
  QCoro::Task<void> copyLastWeek(bool retry = false);
  QCoro::Task<void> showTotals();
  QCoro::Task<void> openFilters();
  QCoro::Task<void> decideSwap(SwapRequest request);
  // The shift sheet on the selected day: a new shift, or the one given.
  QCoro::Task<void> openEditor(std::optional<PlannedShift> existing);
  // The managers' time-off screen, brought to the entry given.
  QCoro::Task<void> openTimeOff(std::optional<QString> requestId);
  // Opens the month view on the selected day's month; a day tapped there becomes the shown week's.
  QCoro::Task<void> openMonth();
  // Reads the day's note afresh, then opens it (or a new one) in its sheet; one read at a time.
  QCoro::Task<void> openDayNote(QDate day);
  QCoro::Task<void> openNote(std::optional<DailyNote> existing, QDate day);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;  // a tap on a shift card opens it

 private:
  void render();
  void buildFrame();
  void placeDays();
  void buildCell(int day);
  QCoro::Task<void> copyNow(bool retry);
  QCoro::Task<void> decideSwapNow(SwapRequest request);
  [[nodiscard]] QString viewerZone() const { return zone_; }

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  WeekBoardModel* model_;
  QDate weekStart_;
  QDate selected_;
  std::optional<QString> filter_;
  QDate today_;
  QString zone_;
  bool wide_ = false;
  bool framed_ = false;
  int draftCount_ = 0;
  QList<PlannedShift> shifts_;  // the week as last read
  bool shiftsLoaded_ = false;
  QList<Unavailability> weekAway_;
  ProfilesById members_;
  QHash<QDate, QString> copyKeys_;
  OneAtATime copyOnce_;
  OneAtATime swapOnce_;
  OneAtATime noteOnce_;
  QList<Unavailability> weekEntries_;
  std::array<int, 7> builds_{};
  // A shift's range and hours texts by its start, end and break, for the zone and language named.
  struct RangeTexts {
    QString withZone;
    QString noZone;
    QString hours;
  };
  using RangeKey = std::tuple<qint64, qint64, int>;
  std::map<RangeKey, RangeTexts> ranges_;
  QString rangeContext_;
  // What a card reads beside its own shift, as the last render had it: while it holds, a card whose
  // shift is unchanged keeps its texts, and a day whose shifts are all unchanged keeps its cards.
  struct CardContext {
    QList<Profile> members;
    QList<Unavailability> entries;
    QHash<QString, SwapRequest> swaps;
    QString zone, orgZone, locale;
    std::optional<QString> filter;
    bool operator==(const CardContext& o) const {
      return members.isSharedWith(o.members) && entries == o.entries && swaps == o.swaps && zone == o.zone &&
             orgZone == o.orgZone && locale == o.locale && filter == o.filter;
    }
  };
  CardContext cardContext_;

  QVBoxLayout* page_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPointer<PobiGlassAppBar> bar_;
  QWidget* weekBarSlot_ = nullptr;
  QWidget* barActions_ = nullptr;  // a phone's filter pill and month button, in the bar
  QWidget* summarySlot_ = nullptr;
  QWidget* stripSlot_ = nullptr;
  QWidget* daysBox_ = nullptr;
  QWidget* stateSlot_ = nullptr;
  std::array<QWidget*, 7> cellViews_{};
  QString summaryKey_;
  QString chromeKey_;
  FootPill* plan_ = nullptr;
};

}  // namespace app
