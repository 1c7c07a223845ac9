#pragma once
// The worker shell's first tab: the greeting and the organisation the app works in, what still
// waits on the device, the member's own time clock and the door to today's shifts. It also sends
// queued punches when it is first shown and whenever the app comes back to the foreground.
#include "app/core/auth/profile.h"
#include "app/core/domain/timeclock/data/shift.h"
#include "platform/state/provider.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace pobi {
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class MyClockCard;

// The dark card in the clock's place when the running shift could not be read.
class ClockCardError : public QWidget {
  Q_OBJECT
 public:
  ClockCardError(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);
};

class WorkerHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit WorkerHomeScreen(pobi::ProviderContainer& container, QWidget* parent = nullptr);

  // The greeting's name: the full name's first word, or "there".
  [[nodiscard]] static QString firstName(const Profile* profile, const AppLocalizations& t);
  // The today door's line for today's shifts at `now`.
  [[nodiscard]] static QString todayLine(const QList<Shift>& today, const pobi::Instant& now, const AppLocalizations& t);
  [[nodiscard]] MyClockCard* clockCard() const { return card_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void render();
  void flush();
  void openToday();

  pobi::ProviderContainer& container_;
  pobi::WatchScope* watch_;
  QWidget* column_;
  QWidget* greetingSlot_;
  QWidget* greeting_ = nullptr;
  QString greetingKey_;
  QWidget* clockSlot_;
  QWidget* skeleton_;
  QWidget* error_;
  MyClockCard* card_;
  QWidget* doorSlot_;
  QWidget* doors_ = nullptr;
  QString doorKey_;
  bool flushedOnce_ = false;
  pobi::Subscription followToday_;
};

}  // namespace app
