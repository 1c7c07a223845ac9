#pragma once
// The managers' plan of one day's maintenance: the day's jobs in one card per handyman (the jobs
// nobody has yet first), searched and folded; a manager drags a handyman's jobs into the order he
// works them, gives an unassigned job to someone, moves a handyman's open work to another or takes
// him off the day. A job opens beside the list or pushed, "Assign job" books a new one, and the
// month door opens the maintenance calendar.
#include "app/core/auth/profile.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/maintenance/logic/day_groups.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

namespace maintenance_views {
class StateSlot;
class DayPageChrome;
}
struct DayConfirmation;
class BoardSearchField;
class DayNavigator;
class InkPillButton;

// Done out of total as a 4 point bar: one segment per item up to 12, one proportional bar above.
class SegmentBar : public QWidget {
  Q_OBJECT
 public:
  SegmentBar(int done, int total, const QString& ownerId, const QString& keyScope, QWidget* parent = nullptr);
};

// A handyman's jobs of the day, or the unassigned ones.
struct HandymanDayCounts {
  // The jobs whose progress is finished.
  [[nodiscard]] static int finishedCount(const HandymanDay& day);
  // Whether any job has not started, so there is something to order, move or remove.
  [[nodiscard]] static bool hasMovableJobs(const HandymanDay& day);
};

// On a desktop-size window the screen brings its own title bar and date pill, so a pushed page shows
// no title bar of its own.
class MaintenanceDayScreen : public QWidget, public PaneRootScreen {
  Q_OBJECT
 public:
  MaintenanceDayScreen(pobi::ProviderContainer& providers, std::optional<QDate> day = std::nullopt,
                       QWidget* parent = nullptr);
  ~MaintenanceDayScreen() override;
  [[nodiscard]] std::optional<QDate> shownDay() const { return day_; }
  void shift(int delta);
  void open(const QString& jobId);
  void newJob();
  void setQuery(const QString& text);
  // The card's jobs in the order shown ("unassigned" for the jobs nobody has).
  [[nodiscard]] QStringList shownJobIds(const QString& cardId) const;
  // A job of the card dragged from one place to another (`to` counts without the moved job).
  void reorder(const QString& cardId, int from, int to);
  QCoro::Task<void> assignOne(MaintenanceJob job);
  QCoro::Task<void> reassign(HandymanDay group);
  QCoro::Task<void> removeHandyman(HandymanDay group);
  [[nodiscard]] BoardSearchField* searchField() const { return search_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void render();
  void placeAddButton();
  QCoro::Task<void> pickDay();
  QCoro::Task<void> saveOrder(QList<MaintenanceJob> order, QStringList ids);
  [[nodiscard]] QWidget* card(const HandymanDay& group, const std::optional<Profile>& profile, bool open, bool manager,
                              const QString& zone, const std::optional<DayConfirmation>& seen);

  pobi::ProviderContainer& providers_;
  std::optional<QDate> day_;
  pobi::WatchScope* watch_;
  QVBoxLayout* header_;
  QVBoxLayout* column_;
  DayNavigator* navigator_;
  std::unique_ptr<maintenance_views::DayPageChrome> chrome_;
  BoardSearchField* search_;
  maintenance_views::StateSlot* stateSlot_;
  QWidget* groups_;
  InkPillButton* add_;
  QWidget* scroll_;
  QString query_;
  // Set only while a dragged order is being saved.
  std::optional<QList<MaintenanceJob>> localOrder_;
  QList<MaintenanceJob> shown_;
  QList<HandymanDay> cards_;
  QHash<QString, QWidget*> bodies_;
  QString shownKey_;
  QString foldKey_;
};

}  // namespace app
