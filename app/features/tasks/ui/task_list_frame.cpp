/*
 * Builds the pane layout the task lists share and keeps their sort order and selection. A change
 * to either ends in the subclass's render(), which can take baseInputs() for the callbacks that
 * lead back here. Taps that alter the selection are queued on the frame, while opening a task or
 * the sort menu starts at once. A show event renders only after the subclass has set watch_.
 */
#include "app/features/tasks/ui/task_list_frame.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/split_page.h"
#include "app/features/tasks/ui/task_detail_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace app {

QString sortLabel(const AppLocalizations& t, TaskListSort sort) {
  switch (sort) {
    case TaskListSort::due: return t.taskSortDue();
    case TaskListSort::created: return t.taskSortCreated();
    case TaskListSort::priority: return t.taskSortPriority();
  }
  return t.taskSortDue();
}

TaskListFrame::TaskListFrame(pobi::ProviderContainer& providers, const QString& name, QWidget* parent)
    : QWidget(parent), providers_(providers), chrome_(providers) {
  setObjectName(name);
  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("tasks-header"));
  auto* hl = new QVBoxLayout(header_);
  hl->setContentsMargins(0, 0, 0, 8);
  hl->setSpacing(8);
  TaskSectionsList::Inputs first;
  first.refresh = [this]() { return refreshList(); };
  list_ = new TaskSectionsList(header_, first);
  stack_ = new QWidget;
  auto* sl = new QVBoxLayout(stack_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(list_);
  host_ = new DetailHost(stack_, LumoGlyph::tasks, uiTexts(this).tasksChooseOne());
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->addWidget(host_);
}

void TaskListFrame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // watch_ stays null until the subclass sets it, so a show event before that renders nothing.
  if (watch_) render();
}

int TaskListFrame::topInset() const { return 8; }

void TaskListFrame::setHeader(QList<QWidget*> views) {
  QLayout* l = header_->layout();
  while (QLayoutItem* item = l->takeAt(0)) {
    // Old views vanish at once but are deleted later, because one of them may still be handling
    // the event that led here. Deleting the layout item does not delete its widget.
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
  for (QWidget* v : views)
    if (v) l->addWidget(v);
}

TaskSectionsList::Inputs TaskListFrame::baseInputs() {
  TaskSectionsList::Inputs in;
  in.selection = selection_;
  // Queued so that the tapped view's handler returns before render() can replace that view. With
  // the frame as context, the call is dropped if the frame is destroyed first.
  in.toggleOne = [this](QString id) { QMetaObject::invokeMethod(this, [this, id] { toggleSelected(id); }, Qt::QueuedConnection); };
  in.open = [this](const Task& task) { openTask(task.id); };
  in.sortLabel = sortLabel(uiTexts(this), sort_);
  in.pickSort = [this] { [[maybe_unused]] auto run = pickSort(); };
  in.selectMode = [this] { QMetaObject::invokeMethod(this, [this] { setSelecting(!selection_); }, Qt::QueuedConnection); };
  // Replaces the selection, whereas selectMore adds to it. Both switch selection mode on if it was
  // off.
  in.selectAll = [this](QList<Task> tasks) {
    QSet<QString> all;
    for (const Task& t : tasks) all.insert(t.id);
    QMetaObject::invokeMethod(this, [this, all] {
      selection_ = all;
      render();
    }, Qt::QueuedConnection);
  };
  in.selectMore = [this](QList<Task> tasks) {
    QMetaObject::invokeMethod(this, [this, tasks] {
      if (!selection_) selection_ = QSet<QString>{};
      for (const Task& t : tasks) selection_->insert(t.id);
      render();
    }, Qt::QueuedConnection);
  };
  in.topInset = topInset();
  header_->layout()->setContentsMargins(0, topInset(), 0, 8);
  return in;
}

void TaskListFrame::openTask(const QString& taskId) {
  QWidget* from = list_->isVisible() ? static_cast<QWidget*>(list_) : this;
  [[maybe_unused]] auto pushing = pushDetail(from, new TaskDetailScreen(providers_, taskId), taskId);
}

void TaskListFrame::setSort(TaskListSort sort) {
  sort_ = sort;
  render();
}

void TaskListFrame::setSelecting(bool on) {
  // An empty set means selection mode with nothing picked yet, and nullopt means the mode is off.
  // Test the optional for the mode, not the set's size.
  if (on) selection_ = QSet<QString>{};
  else selection_.reset();
  render();
}

void TaskListFrame::toggleSelected(const QString& id) {
  if (!selection_) return;
  if (selection_->contains(id)) selection_->remove(id);
  else selection_->insert(id);
  render();
}

QCoro::Task<void> TaskListFrame::pickSort() {
  // The frame can be destroyed while the menu is open, so it is checked again after the await.
  // Closing the menu without a choice leaves the sort as it was.
  QPointer<TaskListFrame> self = this;
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<int>> entries;
  for (TaskListSort s : {TaskListSort::due, TaskListSort::created, TaskListSort::priority})
    entries.push_back({.value = int(s), .label = sortLabel(t, s),
                       .glyph = s == sort_ ? std::optional(LumoGlyph::tickBold) : std::nullopt,
                       .key = QStringLiteral("task-sort-%1").arg(int(s))});
  auto awaiting1 = showSheetMenu<int>(this, entries, t.taskSortTitle());
  const std::optional<int> picked = co_await std::move(awaiting1);
  if (self && picked) self->setSort(TaskListSort(*picked));
}

}  // namespace app
