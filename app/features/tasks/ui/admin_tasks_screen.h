#pragma once
// The managers' task list: all, mine, to approve, repeating and archived, each with its count, an
// open-only switch the device remembers, the sort, selection with the bulk actions, the repeating
// rules with pause and delete, and the archive in pages with "Show older".
#include "app/core/domain/tasks/data/task_models.h"
#include "app/features/tasks/ui/task_list_frame.h"

#include <QCoroTask>

namespace app {
class FootPill;

enum class AdminTasksTab { all, mine, toApprove, repeating, archived };

// The repeating rules, one card each, with their switch and menu.
class RecurrenceList : public QWidget {
  Q_OBJECT
 public:
  RecurrenceList(pobi::ProviderContainer& providers, QWidget* header, int topInset, QWidget* parent = nullptr);
  QCoro::Task<void> setActive(QString ruleId, bool active);
  QCoro::Task<void> menu(TaskRecurrence rule);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  QWidget* header_;
  int topInset_;
  QString shownKey_;
  pobi::WatchScope* watch_;
  QWidget* page_ = nullptr;
};

class AdminTasksScreen : public TaskListFrame {
  Q_OBJECT
 public:
  explicit AdminTasksScreen(pobi::ProviderContainer& providers, QWidget* parent = nullptr);
  [[nodiscard]] AdminTasksTab tab() const { return tab_; }
  [[nodiscard]] bool openOnly() const;
  void setTab(AdminTasksTab tab);
  void setOpenOnly(bool on);
  // Opens the editor for a new task.
  QCoro::Task<void> add();

 protected:
  void render() override;
  QCoro::Task<void> refreshList() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeFoot();
  // The announcements row above the chips: the composer and the announcements page.
  QWidget* announcementsRow(const std::optional<Profile>& viewer, const pobi::Instant& now);
  AdminTasksTab tab_ = AdminTasksTab::mine;
  mutable std::optional<bool> openOnly_;
  QList<Task> listed_;
  RecurrenceList* rules_ = nullptr;
  QWidget* rulesHeader_ = nullptr;
  FootPill* foot_ = nullptr;
  bool olderFailedSeen_ = false;
};

}  // namespace app
