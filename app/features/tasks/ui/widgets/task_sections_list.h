#pragma once
// How both task lists lay out their sections: the scrolling list with its headers, cards, folds and
// the sort and select controls (TaskSectionsList), one section's title line (TaskSectionHeader), and
// the row of filter chips above the list (TaskFilterChips).
#include "app/core/orgs/profiles_by_id.h"
#include "app/features/tasks/logic/task_list_grouping.h"
#include "app/features/tasks/ui/widgets/task_selection.h"
#include "platform/backend/instant.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace app {
class ChipStrip;

class AppLocalizations;
class TabStatePage;

// One section's line: its title, its count and, when given, a trailing part.
class TaskSectionHeader : public QWidget {
  Q_OBJECT
 public:
  TaskSectionHeader(const TaskListSection& section, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  // "OVERDUE"-style titles come from here unchanged; capitals are applied when shown.
  [[nodiscard]] static QString labelOf(const AppLocalizations& l10n, const TaskListSection& section);
  [[nodiscard]] QString shownTitle() const { return shown_; }
  [[nodiscard]] int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString shown_;
  int count_;
  bool dayTitle_;
  bool alert_;
  QWidget* trailing_;
};

struct TaskFilterItem {
  QString key;
  QString label;
  std::optional<int> count;
  bool selected = false;
  std::function<void()> onTap;
};

// One horizontal row of chips, scrolling, with an optional toggle pill first.
class TaskFilterChips : public QWidget {
  Q_OBJECT
 public:
  explicit TaskFilterChips(QList<TaskFilterItem> items, QWidget* togglePill = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] ChipStrip* strip() const { return strip_; }

 private:
  ChipStrip* strip_;
};

class TaskSectionsList : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QList<TaskListSection> sections;
    pobi::Instant now;
    ProfilesById members;
    std::optional<QString> myId;
    QString zone;  // the viewer's
    std::optional<QSet<QString>> selection;  // none: not selecting
    std::function<void(QString)> toggleOne;
    std::function<void(const Task&)> open;
    bool sectionHeaders = true;
    bool urgencyLayout = false;
    QString sortLabel;
    std::function<void()> pickSort;
    bool offerSelect = false;
    std::function<void()> selectMode;
    std::function<void(QList<Task>)> selectAll;
    std::function<void(QList<Task>)> selectMore;
    // Made afresh on every change; none outside selection mode.
    std::function<TaskSelectPanel*()> selectPanel;
    std::function<QWidget*()> empty;
    std::function<QCoro::Task<void>()> refresh;
    int bottomGap = 96;
    int topInset = 0;
    std::function<QWidget*()> footer;
  };

  // The header (the screen's filter chips) stays with the list for its whole life.
  TaskSectionsList(QWidget* header, Inputs inputs, QWidget* parent = nullptr);

  // New inputs; the folds keep their state.
  void setInputs(Inputs inputs);
  [[nodiscard]] const Inputs& inputs() const { return in_; }
  // Every card on screen (card rows and the shown cards of blocks), in order.
  [[nodiscard]] QList<Task> visibleCards() const;
  [[nodiscard]] bool unscheduledRevealed() const { return unscheduled_; }
  [[nodiscard]] bool allDoneRevealed() const { return allDone_; }
  [[nodiscard]] bool doneHidden() const { return doneHidden_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void place();
  [[nodiscard]] QList<Task> sectionCards(const TaskListSection& s) const;
  [[nodiscard]] QList<Task> blockCards(const TaskListSection& s) const;
  [[nodiscard]] bool isBlock(const TaskListSection& s) const;
  QWidget* cardRow(const Task& task);
  QWidget* controls();
  QWidget* doneToggle();
  QWidget* fold(const TaskListSection& s);

  Inputs in_;
  QWidget* header_;
  TabStatePage* page_ = nullptr;
  QWidget* body_ = nullptr;
  QPointer<QWidget> band_;
  QPointer<QWidget> panel_;
  bool unscheduled_ = false;
  bool allDone_ = false;
  bool doneHidden_ = false;
};

}  // namespace app
