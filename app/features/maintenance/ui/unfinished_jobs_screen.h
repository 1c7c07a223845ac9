#pragma once
// Maintenance left undone on earlier days: the jobs of the last 30 days that are not finished,
// grouped by day with how late each day is; a job opens its screen, and a manager nudges its
// handyman once an hour. The card announces such jobs and opens the screen.
#include "app/core/domain/maintenance/logic/unfinished_jobs.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class UnfinishedJobsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit UnfinishedJobsScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  void nudge(const UnfinishedJob& job);

 protected:

 private:
  void render();
  QCoro::Task<void> nudgeFlow(UnfinishedJob job);
  pobi::ProviderContainer& providers_;
  QSet<QString> nudgedHere_;
  pobi::WatchScope* watch_;
  QVBoxLayout* column_;
  QWidget* body_;
};

// Takes no room while there is nothing to announce.
class UnfinishedJobsCard : public QWidget {
  Q_OBJECT
 public:
  explicit UnfinishedJobsCard(pobi::ProviderContainer& providers, QWidget* parent = nullptr);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_;
  QWidget* shown_ = nullptr;
  int count_ = -1;
};

}  // namespace app
