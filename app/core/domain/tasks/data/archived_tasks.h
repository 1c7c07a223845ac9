#pragma once
// The managers' archive of tasks, read in pages of 50 from the newest completion backwards. A rebuild
// (every refresh of the task lists) reads again as many pages as were loaded, at most 20.
#include "app/core/domain/tasks/data/task_models.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

#include <QList>

#include <memory>

namespace app {

inline constexpr int kArchivePage = 50;
inline constexpr int kArchiveMaxPages = 20;

struct ArchivedTasks {
  QList<Task> tasks;
  bool more = false;          // the last read filled its limit
  bool loadingOlder = false;
  bool olderFailed = false;
  [[nodiscard]] ArchivedTasks copyWith(bool loading, bool failed) const {
    return ArchivedTasks{tasks, more, loading, failed};
  }
  bool operator==(const ArchivedTasks&) const = default;
};

// How many tasks a rebuild reads again, given how many were loaded.
[[nodiscard]] int archiveReloadLimit(int loaded);
// The loaded tasks followed by the page's tasks not yet among them.
[[nodiscard]] QList<Task> appendArchivePage(const QList<Task>& loaded, const QList<Task>& page);

class ArchivedTasksNotifier : public pobi::Notifier<pobi::AsyncValue<ArchivedTasks>> {
 public:
  ~ArchivedTasksNotifier() override { *alive_ = false; }
  pobi::AsyncValue<ArchivedTasks> build() override;
  // Reads the next page; nothing without data, without more, or while a page is read.
  void loadOlder();

 private:
  QCoro::Task<void> readFirst(int limit, int generation);
  QCoro::Task<void> readPage(int offset, int generation);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int generation_ = 0;
  int loaded_ = 0;
  std::optional<ArchivedTasks> last_;
};

inline const pobi::NotifierProvider<ArchivedTasksNotifier> archivedTasksProvider{
    QStringLiteral("archivedTasksProvider")};

}  // namespace app
