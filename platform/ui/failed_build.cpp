#include "platform/ui/failed_build.h"

#include <QEvent>
#include <QVariant>
#include <QPointer>

namespace pobi {

namespace {

FailedBuildView& installed() {
    static FailedBuildView view;
    return view;
}

const char* const kCoverMark = "pobiFailedBuildCover";

// Keeps the cover over the whole of its owner.
class CoverFit : public QObject {
public:
    CoverFit(QWidget* owner, QWidget* cover) : QObject(cover), m_owner(owner), m_cover(cover) {
        owner->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_owner && (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)) fit();
        return false;
    }

private:
    void fit() {
        if (!m_owner || !m_cover) return;
        m_cover->setGeometry(m_owner->rect());
        m_cover->raise();
    }

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_cover;
};

} // namespace

void setFailedBuildView(FailedBuildView view) { installed() = std::move(view); }

bool hasFailedBuildView() { return static_cast<bool>(installed()); }

QWidget* failedBuildView(std::exception_ptr failure, const QString& library) {
    return installed() ? installed()(std::move(failure), library) : nullptr;
}

void coverWithFailedBuild(QWidget* owner, std::exception_ptr failure, const QString& library) {
    for (QObject* child : owner->children())
        if (child->property(kCoverMark).toBool()) return;
    QWidget* view = failedBuildView(std::move(failure), library);
    if (!view) return;
    view->setParent(owner);
    view->setProperty(kCoverMark, true);
    view->setAutoFillBackground(true);
    new CoverFit(owner, view);
    view->show();
}

} // namespace pobi
