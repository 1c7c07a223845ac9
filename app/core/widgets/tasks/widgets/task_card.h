#pragma once
// One task in the task lists: title, status, priority when not medium, one line about time, the
// people and the place, and the step progress or who approved it. A late task carries a red edge on
// its leading side; in selection mode the card shows a tick mark instead of taking taps itself.
#include "app/core/domain/tasks/data/task_models.h"
#include "app/core/orgs/profiles_by_id.h"
#include "platform/backend/instant.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppLocalizations;
class PressFeedback;
class ShadowUnderlay;

enum class TaskCardSelection { none, unselected, selected };

// "Open", "In progress", "Awaiting approval", "Follow-up", "Done".
[[nodiscard]] QString taskStatusLabel(const AppLocalizations& l10n, TaskStatus status);

// The small chip of statuses and priorities: a label on its ground, with a glyph or a dot before it.
class TaskChip : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    QString label;
    QColor text;
    QColor ground;
    std::optional<QColor> dot{};
    std::optional<int> glyph{};  // a LumoGlyph
  };
  explicit TaskChip(Look look, QWidget* parent = nullptr);
  [[nodiscard]] const Look& look() const { return look_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] static double widthOf(const Look& look);
  static void paintChip(QPainter& p, const QRectF& box, const Look& look, Qt::LayoutDirection direction);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Look look_;
};

// The chip of a task's status.
[[nodiscard]] TaskChip::Look taskStatusChipLook(const AppLocalizations& l10n, TaskStatus status);

class TaskCard : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    Task task;
    pobi::Instant now;
    ProfilesById members;
    std::optional<QString> myId;
    QString zone;  // the viewer's zone
    std::function<void()> onTap;  // none in selection mode
    TaskCardSelection selection = TaskCardSelection::none;
  };
  explicit TaskCard(Inputs inputs, QWidget* parent = nullptr);
  ~TaskCard() override;

  [[nodiscard]] const Task& task() const { return in_.task; }
  [[nodiscard]] bool late() const;
  // What the card shows, as words: the time line (empty when none), the people and place, the
  // progress or approver, and the initials of the avatars.
  [[nodiscard]] QString timeLine() const;
  [[nodiscard]] bool timeLineIsChip() const;
  [[nodiscard]] QString leftText() const;
  [[nodiscard]] QString rightText() const;
  [[nodiscard]] QStringList avatarNames() const;
  [[nodiscard]] bool hasChevron() const { return bool(in_.onTap); }
  [[nodiscard]] PressFeedback* press() const { return press_; }

 private:
  Inputs in_;
  PressFeedback* press_ = nullptr;
  ShadowUnderlay* shadow_ = nullptr;
};

}  // namespace app
