#pragma once
// The managers' live view of one organisation day: every housekeeper's round with its flats as they
// move from not started to finished, every handyman's jobs, a summary of the day, a search and the
// "need both" filter, and the actions on a single flat (check it, reopen it). It reads through the
// housekeeping and maintenance providers, so the organisation's live feed, its own writes and a
// refresh renew it; a fresh read changes only the rows and cards whose content changed.

#include "app/core/domain/admin/data/day_confirmations.h"
#include "app/core/domain/day_list/logic/day_list_rows.h"
#include "app/core/domain/housekeeping/data/housekeeping_models.h"
#include "app/core/domain/maintenance/data/maintenance_job.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/orgs/profiles_by_id.h"
#include "app/core/pauses/work_pause.h"
#include "app/core/ui/shell/split_page.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class BoardSearchField;
class BoardSummaryCard;
class ClockDatePill;
class Profile;
class StaleVeil;

// The line under a person's name telling when they were last seen: on a past day from that day's
// shifts, otherwise from the profile's last sighting, with "on the clock" while a shift of today runs.
// `day` and `today` are the organisation's dates; a sighting's time and its day word ("yesterday")
// are both read in `zone`, the viewer's, against the viewer's own date of now.
[[nodiscard]] QString lastSeenLine(const AppLocalizations& t, QDate day, const QList<Shift>& shifts,
                                   const Profile* profile, QDate today, const QString& zone);

// What one flat row shows.
struct BoardFlatInput {
  AssignmentFlat flat;
  QString zone;
  bool isPast = false;
  QString query;
  std::optional<int> usualMinutes;
  QString housekeeperId;
  bool canCheck = false;
  std::optional<QString> signedByOther;
  // The flat's pauses of the day, oldest first.
  QList<WorkPause> pauses;
  // The shown day, whose ratings the rate link reads, and the page's providers.
  QDate day{};
  pobi::ProviderContainer* providers = nullptr;
};

// One flat of a round: status circle, place, what needs a human, the clock times, and once finished
// the check and reopen actions. Repaints only when something it shows changed.
class BoardFlatRow : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(const AssignmentFlat&)> open;
    std::function<void(const AssignmentFlat&)> check;
    std::function<void(const AssignmentFlat&)> reopen;
    std::function<void(const AssignmentFlat&)> photos;
    std::function<void(const AssignmentFlat&)> pauses;
  };
  BoardFlatRow(BoardFlatInput input, const Actions* actions, QWidget* parent = nullptr);
  // False when nothing shown changed.
  bool setInput(BoardFlatInput input);
  [[nodiscard]] const BoardFlatInput& input() const { return in_; }
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] QString timesText() const;
  [[nodiscard]] int builds() const { return builds_; }
  // Whether the times line opens the flat's pauses: a minute or more paused, or paused now.
  [[nodiscard]] bool hasPauses() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void build();
  [[nodiscard]] QString keyOf() const;
  [[nodiscard]] QString flagText() const;
  [[nodiscard]] int faceHeight() const;
  BoardFlatInput in_;
  const Actions* actions_;
  QString shownKey_;
  QWidget* extras_;
  int builds_ = 0;
  bool hover_ = false;
};

// What one job row shows.
struct BoardJobInput {
  MaintenanceJob job;
  QString zone;
  bool isPast = false;
  pobi::ProviderContainer* providers = nullptr;
};

// One job of a handyman: status circle, place, what needs a human, the work asked for, the clock
// times and how many steps are done and proofs taken. Builds again only when something shown changed.
class BoardJobRow : public QWidget {
  Q_OBJECT
 public:
  BoardJobRow(BoardJobInput input, std::function<void(const MaintenanceJob&)> open, QWidget* parent = nullptr);
  // False when nothing shown changed.
  bool setInput(BoardJobInput input);
  [[nodiscard]] const BoardJobInput& input() const { return in_; }
  [[nodiscard]] QString statusText() const;
  [[nodiscard]] QString timesText() const;
  // The office's note: its first line and how many more.
  [[nodiscard]] QString workText() const;
  [[nodiscard]] int builds() const { return builds_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void build();
  [[nodiscard]] QString keyOf() const;
  BoardJobInput in_;
  std::function<void(const MaintenanceJob&)> open_;
  QString shownKey_;
  int builds_ = 0;
  bool hover_ = false;
};

class BoardPersonCard;
struct BoardCardFeed;

// On a desktop-size window the board brings its own title bar with the day and the refresh button;
// on a phone-size one the refresh stands among the actions of the page's title bar.
class AdminLiveBoardScreen : public QWidget, public PaneRootScreen, public PushedPageActions {
  Q_OBJECT
 public:
  AdminLiveBoardScreen(pobi::ProviderContainer& providers, std::optional<QDate> day = std::nullopt,
                       std::optional<QString> focusPersonId = std::nullopt,
                       std::optional<QString> focusAssignmentId = std::nullopt, QWidget* parent = nullptr);
  ~AdminLiveBoardScreen() override;

  [[nodiscard]] std::optional<QDate> shownDay() const { return shownDay_; }
  void setShownDay(QDate day);
  void shiftDay(int days);
  void setQuery(const QString& text);
  // Reads the shown day's rounds again.
  void refresh();
  // The refresh of the shown day, for the title bar of the page holding the board.
  [[nodiscard]] std::vector<QWidget*> titleActions() override;
  // Rows and cards exist once built: the cards in view at once, the rest in idle turns after.
  [[nodiscard]] BoardFlatRow* flatRow(const QString& assignmentFlatId) const;
  [[nodiscard]] BoardPersonCard* personCard(const QString& personId) const;
  // The maintenance section: a job's row, a handyman's card and the handymen in the order shown.
  [[nodiscard]] BoardJobRow* jobRow(const QString& jobId) const;
  [[nodiscard]] QWidget* handymanCard(const QString& personId) const;
  [[nodiscard]] QStringList handymanOrder() const { return jobOrder_; }
  // The desktop form's title bar; none on a phone-size window.
  [[nodiscard]] QWidget* appBar() const { return bar_; }
  // Cards of the order not built yet.
  [[nodiscard]] int cardsWaiting() const;
  [[nodiscard]] QStringList cardOrder() const;
  // How often the board body was laid out anew, and how often the screen rebuilt its data.
  [[nodiscard]] int renders() const { return renders_; }
  [[nodiscard]] bool staleShown() const;
  [[nodiscard]] const std::optional<QString>& highlighted() const { return highlightedId_; }

  // The reopen and plan flows, as their buttons run them.
  QCoro::Task<void> reopen(AssignmentFlat flat, std::optional<QString> workerName);
  QCoro::Task<void> check(AssignmentFlat flat, QString housekeeperId);
  QCoro::Task<void> openPhotos(AssignmentFlat flat);
  QCoro::Task<void> planDay(QDate day);
  QCoro::Task<void> openWholeDay();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  struct Snapshot {
    QList<DailyAssignment> rounds;
    QDate day;
    QList<MaintenanceJob> jobs;
    QHash<QString, DayStatus> statuses;
  };
  void render();
  // Phone or desktop form, made again when the window crosses the desktop width.
  void applyForm();
  void layoutBody(const QList<DailyAssignment>& rounds, const QStringList& handymen, int jobCount, bool searching,
                  bool needBothOn, const QString& footer, const QString& needBothLine);
  // The handymen's cards, in the order of urgency, each fed its jobs.
  void feedHandymen(const QList<MaintenanceJob>& jobs, const ProfilesById& people, const QList<Shift>& shifts,
                    const QList<DayConfirmation>& confirmations, const QString& zone, bool isPast, bool filtering,
                    const QStringList& folded);
  void showPlaceholder(QWidget* w, const QString& kind);
  void focusOn(const QString& personId, bool found);
  void reveal(QWidget* target, double fraction);
  void toggleBoth(QDate day);
  QCoro::Task<void> pickDay(QDate day);
  [[nodiscard]] QList<DailyAssignment> overlay(const QList<DailyAssignment>& rounds) const;
  // Builds the card of the person and puts it in its place among the built ones.
  void buildCard(const QString& personId);
  // Builds cards in order until the ones built fill `height` pixels or the time budget runs out.
  void buildCards(int height, qint64 budgetMs);
  void buildCardsUpTo(const QString& personId);
  void placeCards();
  void scheduleBuild();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_;
  std::optional<QDate> shownDay_;
  std::optional<QDate> orgToday_;
  std::optional<Snapshot> lastGood_;
  std::optional<QString> pendingFocusId_;
  std::optional<QString> focusAssignmentId_;
  bool focusLookedUp_ = false;
  std::optional<QString> highlightedId_;
  QString query_;
  std::optional<QDate> bothDay_;
  bool wholeDayOpen_ = false;
  QSet<QString> openedCards_;
  QHash<QString, FlatCheck> localChecks_;
  DayListRowsCache dayRows_;
  QTimer repaintTimer_;
  pobi::Subscription followToday_;
  pobi::Subscription keepWarm_[6];
  std::function<void(const MaintenanceJob&)> openJob_;
  std::optional<QDate> warmDay_;
  BoardFlatRow::Actions actions_;
  int renders_ = 0;

  QScrollArea* scroll_;
  QVBoxLayout* column_;
  ClockDatePill* pill_;
  QWidget* topRow_ = nullptr;
  QWidget* chrome_ = nullptr;  // the date pill, and on a desktop the refresh button
  QWidget* chromeRefresh_ = nullptr;
  QWidget* bar_ = nullptr;
  std::optional<bool> desktop_;
  BoardSummaryCard* summary_;
  QWidget* reportLink_ = nullptr;
  QWidget* reportRow_ = nullptr;
  BoardSearchField* search_;
  QWidget* placeholder_;
  QString placeholderKind_;
  QWidget* lead_;
  StaleVeil* veil_;
  QWidget* cardsBox_;
  QWidget* cleaningHeading_;
  QWidget* maintHeading_;
  QWidget* maintBox_;
  QHash<QString, BoardPersonCard*> jobCards_;
  QStringList jobOrder_;
  QString maintHeadingKey_;
  QWidget* footer_;
  QHash<QString, BoardPersonCard*> cards_;  // built cards
  QHash<QString, std::shared_ptr<BoardCardFeed>> feeds_;  // every card of the order
  QStringList cardOrder_;
  QStringList placedOrder_;
  ProfilesById lastPeople_;
  QTimer buildTimer_;
  QString leadKey_;
  QString headingKey_;
};

}  // namespace app
