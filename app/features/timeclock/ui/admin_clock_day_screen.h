#pragma once
// The office's view of one organisation day on the time clock: who is on the clock and for how
// long, who finished and with how many hours, who was planned and missed the clock-in, and which
// running shifts have become long. The manager steps between days, searches, adds a shift by hand
// and opens a row's menu.
#include "app/core/auth/profile.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "app/core/domain/timeclock/logic/punch_distance.h"
#include "app/features/timeclock/logic/clock_day.h"

#include <QDate>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class BoardSearchField;
class ClockDatePill;
class ClockTicker;
class MyClockCard;

class AdminTodayScreen : public QWidget {
  Q_OBJECT
 public:
  enum class Shown { loading, error, empty, noMatch, list };

  // `day` after today opens today; a person's name seeds the search.
  AdminTodayScreen(pobi::ProviderContainer& container, std::optional<QDate> day = std::nullopt,
                   std::optional<Profile> person = std::nullopt, QWidget* parent = nullptr);

  [[nodiscard]] QDate selectedDate() const { return selected_; }
  [[nodiscard]] bool isToday() const;
  [[nodiscard]] bool searchOpen() const { return searchOpen_; }
  [[nodiscard]] const QString& query() const { return query_; }
  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] bool stale() const { return stale_; }
  [[nodiscard]] bool ticking() const;
  [[nodiscard]] ClockDatePill* datePill() const { return pill_; }
  [[nodiscard]] MyClockCard* myClock() const { return myClock_; }

  void changeDay(int days);
  void toggleSearch();
  void setQuery(const QString& text);
  // Scrolls the list so the view named `key` stands at the top; nothing when it is not there.
  void reveal(const QString& key);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  void buildHeader();
  // Slides the search field in or out.
  void showSearch(bool open);
  QWidget* listOf(const ClockDay& day, const ProfilesById& members, const QString& dayZone,
                  const QList<KnownPlace>& places);
  QCoro::Task<void> pickDate();
  QCoro::Task<void> addPunch();
  QCoro::Task<void> rowMenu(Shift shift);
  // The missed row's nudge link; none unless the viewer is of the office.
  QWidget* nudgeLinkFor(const MissedClockIn& missed);
  QCoro::Task<void> nudgeMissed(QString planId);
  void setTicking(bool on);

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_ = nullptr;
  QDate selected_;
  std::optional<QList<Shift>> remembered_;
  QString query_;
  bool searchOpen_ = false;
  bool prefilled_ = false;
  bool wide_ = false;
  Shown shown_ = Shown::loading;
  bool stale_ = false;
  QWidget* column_ = nullptr;
  QWidget* header_ = nullptr;
  ClockDatePill* pill_ = nullptr;
  BoardSearchField* search_ = nullptr;
  QWidget* searchBox_ = nullptr;  // holds the field while it slides in and out
  QWidget* body_ = nullptr;
  // The punch notices and the viewer's own clock; kept across rebuilds of the list so a running
  // clock action keeps its card.
  QWidget* mine_ = nullptr;
  MyClockCard* myClock_ = nullptr;
  ClockTicker* ticker_ = nullptr;
  QTimer* tick_ = nullptr;
  bool wantsTicking_ = false;
  bool nudgeOffered_ = false;
  // Planned shifts whose nudge is on its way; one at a time each.
  QSet<QString> nudging_;
};

}  // namespace app
