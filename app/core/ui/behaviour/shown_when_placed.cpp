#include "app/core/ui/behaviour/shown_when_placed.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace app {

namespace {

const char* kShown = "pobiShownWhenPlaced";

// Gives the view the visibility asked for once it has a parent.
class PlacedWatch : public QObject {
 public:
  explicit PlacedWatch(QWidget* view) : QObject(view) {
    setObjectName(QStringLiteral("shown-when-placed"));
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::ParentChange && static_cast<QWidget*>(watched)->parentWidget()) {
      // After the reparenting is done: inside it, a change of visibility is undone.
      QPointer<QWidget> view(static_cast<QWidget*>(watched));
      QMetaObject::invokeMethod(view, [view] {
        if (view && view->parentWidget()) view->setVisible(view->property(kShown).toBool());
      }, Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

void setShownWhenPlaced(QWidget* view, bool shown) {
  if (!view) return;
  view->setProperty(kShown, shown);
  if (view->parentWidget()) {
    view->setVisible(shown);
    return;
  }
  // Hiding never makes a window; showing waits for the parent.
  if (!shown) view->hide();
  for (QObject* child : view->children())
    if (dynamic_cast<PlacedWatch*>(child)) return;
  new PlacedWatch(view);
}

}  // namespace app
