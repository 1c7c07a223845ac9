#pragma once
// What the workers' and the managers' task lists share: the split page whose detail pane opens a
// task, the sections list with its header of chips, the sort menu and selection mode.
#include "app/core/ui/shell/shell_chrome.h"
#include "app/features/tasks/logic/task_list_grouping.h"
#include "app/features/tasks/ui/widgets/task_sections_list.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pobi {
class WatchScope;
}

namespace app {

class DetailHost;

[[nodiscard]] QString sortLabel(const AppLocalizations& l10n, TaskListSort sort);

class TaskListFrame : public QWidget {
  Q_OBJECT
 public:
  [[nodiscard]] TaskSectionsList* list() const { return list_; }
  [[nodiscard]] const std::optional<QSet<QString>>& selection() const { return selection_; }
  [[nodiscard]] TaskListSort sort() const { return sort_; }
  // Opens the task beside the list on a wide window, pushed otherwise.
  void openTask(const QString& taskId);
  void setSort(TaskListSort sort);
  void setSelecting(bool on);
  void toggleSelected(const QString& id);

 protected:
  TaskListFrame(pobi::ProviderContainer& providers, const QString& name, QWidget* parent = nullptr);
  void showEvent(QShowEvent* e) override;
  virtual void render() = 0;
  // Pull to refresh.
  virtual QCoro::Task<void> refreshList() = 0;
  // The header's views, top to bottom, in place of the last ones.
  void setHeader(QList<QWidget*> views);
  QCoro::Task<void> pickSort();
  [[nodiscard]] int topInset() const;
  // The inputs every list takes from the frame.
  [[nodiscard]] TaskSectionsList::Inputs baseInputs();

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  TaskListSort sort_ = TaskListSort::due;
  std::optional<QSet<QString>> selection_;
  HidesShellChrome chrome_;
  QWidget* header_;
  TaskSectionsList* list_;
  QWidget* stack_;  // the list pane's content: the sections list, or a view in its place
  DetailHost* host_;
  QVBoxLayout* page_;
};

}  // namespace app
