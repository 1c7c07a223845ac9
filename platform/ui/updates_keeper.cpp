#include "platform/ui/updates_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace pobi {

namespace {

// Updates turned off by Qt for the event under way, not by anyone's choice: the widget's own are off,
// not forced off, and its parent's are on.
bool offForTheEvent(const QWidget* w) {
    if (!w->testAttribute(Qt::WA_UpdatesDisabled) || w->testAttribute(Qt::WA_ForceUpdatesDisabled)) return false;
    const QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
    return !parent || parent->updatesEnabled();
}

class UpdatesKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if ((type == QEvent::Resize || type == QEvent::Move) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (offForTheEvent(w)) later(w);
        }
        return false;
    }

private:
    // The whole window: a view may move what it holds into a neighbour's box during its resize.
    void later(QWidget* w) {
        QWidget* window = w->window();
        for (const QPointer<QWidget>& owed : owed_)
            if (owed == window) return;
        owed_.emplace_back(window);
        if (owed_.size() == 1) QTimer::singleShot(0, this, [this] { mend(); });
    }

    // A widget keeps its updates off under a parent that has them on only if someone chose so.
    void mend() {
        std::vector<QPointer<QWidget>> owed;
        owed.swap(owed_);
        for (const QPointer<QWidget>& w : owed) {
            if (!w || !w->updatesEnabled()) continue;
            // Parents come before their children in this list, so each turns on under a parent that is on.
            for (QWidget* child : w->findChildren<QWidget*>()) {
                if (child->isWindow() || child->testAttribute(Qt::WA_ForceUpdatesDisabled)) continue;
                if (child->testAttribute(Qt::WA_UpdatesDisabled) && child->parentWidget()->updatesEnabled())
                    child->setUpdatesEnabled(true);
            }
        }
    }

    std::vector<QPointer<QWidget>> owed_;
};

} // namespace

void keepUpdatesFlowing() {
    static UpdatesKeeper* keeper = nullptr;
    if (keeper || !qApp) return;
    keeper = new UpdatesKeeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace pobi
