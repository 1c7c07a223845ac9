#pragma once
// Where a manager plans one work day's cleaning: one round per housekeeper, each an ordered list of
// places (a flat with its guest movement, or a whole building) with an optional note for the
// housekeeper, and beside them the flats the day list gives a movement that nobody cleans yet.
// Rounds are added, handed to someone else, removed, reordered by dragging or with the keyboard,
// ready flats assigned or taken off the day, and yesterday's plan can be copied. Every write goes
// straight to the backend, which does it whole or not at all; the plan shown is always the one read
// back.
#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/widgets/housekeeping/widgets/seen_count_line.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/housekeeping/logic/ready_to_assign.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;

class AppLocalizations;
class GlassSearchField;
class OptimisticReorder;

// The coloured pill of a guest movement, with its help text as tooltip.
class OccupancyChip : public AppPill {
  Q_OBJECT
 public:
  explicit OccupancyChip(Occupancy occupancy, QWidget* parent = nullptr);
};

// "2 of 5 have seen their day"; nothing, and no room taken, when nobody is counted.
// What the occupancy sheet asks, naming the day it is for: today, tomorrow, or its date (also when
// today is not known yet).
[[nodiscard]] QString occupancyQuestion(const AppLocalizations& t, QDate day, std::optional<QDate> today);
// Asks what happens at a flat on `day`, its question and its rows' help naming the day as it stands
// to `today`; none when closed without a choice.
QCoro::Task<std::optional<Occupancy>> showOccupancySheet(QWidget* context, QString flatName, QDate day,
                                                         std::optional<QDate> today,
                                                         std::optional<Occupancy> current = std::nullopt);

// One round: the housekeeper, the size, who planned it, and its places, in order.
class AssignmentCard : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    DailyAssignment round;
    // The places in the order shown (a reorder not saved yet included).
    QStringList order;
    bool open = true;
    QString shownName;
    bool busy = false;
    std::optional<DayConfirmation> confirmation;
    QString zone;
    // The shown day and today, which the sheet of a place's movement names.
    QDate day;
    std::optional<QDate> today;
  };
  struct Actions {
    std::function<void()> onFold;
    std::function<void()> onRemove;
    std::function<void()> onReassign;
    std::function<void()> onAddPlace;
    std::function<void(const AssignmentFlat&)> onRemoveFlat;
    std::function<void(const AssignmentFlat&)> onEditNote;
    std::function<void(const AssignmentFlat&, Occupancy)> onSetOccupancy;
    std::function<void(const AssignmentFlat&)> onOpenFlat;
    // A place moved from one position to another (counted after it is taken out).
    std::function<void(int from, int to)> onMove;
  };
  AssignmentCard(pobi::ProviderContainer& providers, const ProfilesById& people, Input input, Actions actions,
                 QWidget* parent = nullptr);
  [[nodiscard]] const Input& input() const { return in_; }
  // The row index under a point of this card, for a drop.
  [[nodiscard]] int rowAt(const QPoint& inCard) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Input in_;
  Actions a_;
  QList<QWidget*> rows_;
};

// On a desktop-size window the screen brings its own title bar with the day and its actions.
class AdminDayBuilderScreen : public QWidget, public PushedPageActions, public PaneRootScreen {
  Q_OBJECT
 public:
  AdminDayBuilderScreen(pobi::ProviderContainer& providers, QDate day, std::function<void(int)> onShiftDay = {},
                        QWidget* parent = nullptr);
  ~AdminDayBuilderScreen() override;

  [[nodiscard]] QDate day() const { return day_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] std::vector<QWidget*> titleActions() override;
  [[nodiscard]] AssignmentCard* card(const QString& roundId) const;
  void setQuery(const QString& query);
  void refresh();

  // The actions, as the controls start them.
  QCoro::Task<void> addHousekeeper();
  QCoro::Task<void> addFlat(DailyAssignment round);
  QCoro::Task<void> editNote(AssignmentFlat place);
  QCoro::Task<bool> setOccupancy(AssignmentFlat place, Occupancy occupancy);
  QCoro::Task<void> reorder(QString roundId, QStringList placeIds);
  // Moves a place of a round as a drag or a keyboard move does.
  void movePlace(const QString& roundId, int from, int to);
  QCoro::Task<void> reassign(DailyAssignment round, QString name);
  QCoro::Task<void> removeAssignment(DailyAssignment round, QString name);
  QCoro::Task<void> removePlace(AssignmentFlat place);
  QCoro::Task<void> duplicateYesterday();
  // The flats ready to assign: to one housekeeper, a new movement, off the day.
  QCoro::Task<void> assignReady(QList<ReadyFlat> pairs);
  QCoro::Task<void> setReadyStatus(ReadyFlat pair);
  QCoro::Task<void> removeReady(ReadyFlat pair);
  // The ready flats as the card shows them (after the search, with the movements being saved).
  [[nodiscard]] QList<ReadyFlat> readyShown() const { return readyShown_; }
  // The desktop form's title bar; none on a phone-size window.
  [[nodiscard]] QWidget* appBar() const { return bar_; }

  // One backend write with the busy state, the invalidations and the failure toasts; whether it
  // went through.
  QCoro::Task<bool> run(std::function<QCoro::Task<void>()> action, QString failure, bool removes = false);
  // Asks once per visit before planning a day that has passed.
  QCoro::Task<bool> okForPast();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  void renderNow();
  // After a ready flat's failed write was undone: shows the day again and says why.
  void readyWriteFailed(const std::exception_ptr& error, QString (AppLocalizations::*message)() const);
  // Phone or desktop form, made again when the window crosses the desktop width.
  void applyForm();
  void setBusy(bool busy);
  [[nodiscard]] OptimisticReorder* reorderOf(const QString& roundId);
  [[nodiscard]] std::optional<QDate> today() const;

  pobi::ProviderContainer& providers_;
  QDate day_;
  std::function<void(int)> onShiftDay_;
  bool busy_ = false;
  bool rendering_ = false;
  QString query_;
  bool pastDayConfirmed_ = false;
  OneAtATime guard_;
  QHash<QString, OptimisticReorder*> reorders_;
  QString focusAfter_;
  QVBoxLayout* column_;
  GlassSearchField* search_;
  QWidget* body_ = nullptr;
  FootPill* foot_ = nullptr;
  QList<QPointer<QWidget>> duplicates_;
  QSet<QString> hiddenReadyIds_;
  QHash<QString, DayStatus> statusOverrides_;
  QList<ReadyFlat> readyShown_;
  QWidget* bar_ = nullptr;
  QWidget* topRow_ = nullptr;
  std::optional<bool> desktop_;
  pobi::WatchScope* watch_;
};

// Pushes the day builder for a day (in the detail pane when inside one); completes when it closes.
QCoro::Task<void> pushDayBuilder(QWidget* from, QDate day);

}  // namespace app
