#pragma once
// The housekeeper's own round for one day: the flats of the signed-in member's round as cards, in
// cleaning order, under a day navigator, with the day's progress and the notices of writes still
// waiting. Each card starts, pauses, resumes and finishes its flat, marks a check's remarks fixed and
// opens the flat's checklist (beside the list on a desktop window, pushed on a phone). The worker
// shell's flats tab shows it for the organisation's today.
#include "app/core/domain/day_list/data/day_status.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/housekeeping/logic/progress_machine.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class DayNavigator;
class DetailHost;
class InkPillButton;
class StyledText;

// The progress a card shows: a queued change that lies further along wins over the read one.
[[nodiscard]] AssignmentFlat withQueuedProgress(const AssignmentFlat& flat, const std::optional<QString>& queued);

// One flat of the round.
class TodayFlatCard : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    AssignmentFlat flat;
    int position = 1;
    QDate day;
    bool isNext = false;
    bool waiting = false;
    std::optional<QTime> eta{};  // the guests' arrival time on the day
    DayFlags flags{};            // the day's reminders
  };
  TodayFlatCard(pobi::ProviderContainer& providers, Input input, std::function<void()> onChanged,
                QWidget* parent = nullptr);
  // Rebuilds only when something shown changed.
  void setInput(Input input);
  [[nodiscard]] const AssignmentFlat& flat() const { return in_.flat; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] const std::optional<FlatCheck>& check() const { return check_; }

  // The actions of the card's buttons.
  void start();
  void setPaused(bool pause);
  void markCleanedNow();
  void markFixed();
  void openChecklist();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  [[nodiscard]] QString keyOf(const Input& in) const;
  QCoro::Task<bool> apply(std::optional<ProgressChange> change);
  QCoro::Task<bool> applyOnce(ProgressChange change);
  QCoro::Task<void> pauseFlow(bool pause);
  QCoro::Task<void> fixFlow();
  QCoro::Task<void> openFlow();

  pobi::ProviderContainer& providers_;
  Input in_;
  std::function<void()> onChanged_;
  std::optional<FlatCheck> check_;
  QString shownKey_;
  bool busy_ = false;
  bool applying_ = false;
  QVBoxLayout* column_;
};

class HousekeeperTodayScreen : public QWidget {
  Q_OBJECT
 public:
  HousekeeperTodayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day = std::nullopt,
                         QWidget* parent = nullptr);
  [[nodiscard]] std::optional<QDate> shownDay() const { return day_; }
  void shift(int delta);
  [[nodiscard]] TodayFlatCard* card(const QString& assignmentFlatId) const { return cards_.value(assignmentFlatId); }
  [[nodiscard]] QList<TodayFlatCard*> cards() const;
  // Pull to refresh: a replay of the outbox, then the round read again.
  void refresh();

 protected:

 private:
  void render();
  void showState(QWidget* state, const QString& kind);
  void placeDayConfirm(const QDate& day, bool hasWork);

  pobi::ProviderContainer& providers_;
  std::optional<QDate> day_;
  std::optional<QDate> lastToday_;
  pobi::WatchScope* watch_;
  DetailHost* host_;
  DayNavigator* navigator_ = nullptr;
  QWidget* list_;
  QVBoxLayout* column_;
  QVBoxLayout* header_ = nullptr;
  QWidget* confirmSlot_ = nullptr;
  QString confirmKey_;
  QWidget* head_ = nullptr;
  QWidget* stateSlot_ = nullptr;
  QString stateKind_;
  StyledText* doneLine_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* dayDone_ = nullptr;
  QWidget* cardsBox_ = nullptr;
  QHash<QString, TodayFlatCard*> cards_;
  QStringList order_;
};

}  // namespace app
