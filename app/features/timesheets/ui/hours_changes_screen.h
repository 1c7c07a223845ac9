#pragma once
// The full history of the office's changes to one worker's clocked hours and pay terms, newest
// first, fifty at a time, with a button that loads the earlier ones.
#include "app/core/auth/profile.h"
#include "app/core/domain/timesheets/data/hours_change.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class AsyncView;

class HoursChangesScreen : public QWidget {
  Q_OBJECT
 public:
  HoursChangesScreen(pobi::ProviderContainer& container, Profile worker, QWidget* parent = nullptr);

  [[nodiscard]] int olderCount() const { return int(older_.size()); }
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] bool atEnd() const { return end_; }
  [[nodiscard]] const std::optional<QString>& expandedId() const { return expanded_; }
  void toggle(const QString& changeId);
  // Reads the page before the oldest shown change.
  QCoro::Task<void> loadMore();

 private:
  void render();
  pobi::ProviderContainer& container_;
  Profile worker_;
  QList<HoursChange> older_;
  bool loading_ = false;
  bool end_ = false;
  std::optional<QString> expanded_;
  // The first page last shown: a new one drops the older pages.
  std::optional<QList<QString>> firstIds_;
  QList<HoursChange> shown_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* page_ = nullptr;
  AsyncView* body_ = nullptr;
};

// Opens the worker's changes as a page titled "Changes".
void openHoursChanges(QWidget* context, pobi::ProviderContainer& container, Profile worker);

}  // namespace app
