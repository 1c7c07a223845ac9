#pragma once
// A task's files: photos and videos as tiles that open in the gallery, other files as rows, the
// uploads still running, and a band when the task needs a photo. Members add through the photo sheet
// and remove only what they added themselves.
#include "app/core/domain/tasks/data/task_attachment.h"
#include "app/core/ui/behaviour/action_guards.h"
#include "platform/state/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

namespace pobi {
class WatchScope;
}

namespace app {

// The upload target of a task's files.
[[nodiscard]] QString taskAttachmentTarget(const QString& taskId);

class AttachmentsSection : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QString taskId;
    QString orgId;
    bool photoRequired = false;
    bool finished = false;  // the task is done or awaits approval
  };
  AttachmentsSection(pobi::ProviderContainer& providers, Inputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] bool busy() const { return busy_; }
  QCoro::Task<void> pick();
  QCoro::Task<void> open(TaskAttachment attachment, QList<TaskAttachment> siblings = {});
  QCoro::Task<void> remove(TaskAttachment attachment);

 private:
  void render();
  pobi::ProviderContainer& providers_;
  Inputs in_;
  bool busy_ = false;
  OneAtATime adding_;
  QString shownKey_;
  pobi::WatchScope* watch_;
  QWidget* body_;
};

}  // namespace app
