#pragma once
// What happened to punches made without a network: how many still wait on the device (with a way
// to send them now), and which the backend refused for good, until the member dismisses them.
#include "app/core/domain/timeclock/data/punch_queue.h"
#include "platform/state/provider.h"

#include <QWidget>

namespace pobi {
class WatchScope;
}

namespace app {

class AppLocalizations;
class StyledText;

// Nothing (and no room taken) while no punch waits.
class PendingPunchBanner : public QWidget {
  Q_OBJECT
 public:
  explicit PendingPunchBanner(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] QString text() const;
  void syncNow();

 private:
  void render();
  pobi::WatchScope* watch_;
  QWidget* card_ = nullptr;
  StyledText* text_ = nullptr;
  int count_ = 0;
};

// Nothing while no punch was refused.
class DroppedPunchNotice : public QWidget {
  Q_OBJECT
 public:
  explicit DroppedPunchNotice(pobi::ProviderContainer& container, QWidget* parent = nullptr);
  // The sentence of one refused punch.
  [[nodiscard]] static QString sentence(const DroppedPunch& punch, const AppLocalizations& t);
  [[nodiscard]] QStringList sentences() const;
  void dismiss();

 private:
  void render();
  pobi::WatchScope* watch_;
  QWidget* card_ = nullptr;
  QList<DroppedPunch> shown_;
  bool built_ = false;
};

}  // namespace app
