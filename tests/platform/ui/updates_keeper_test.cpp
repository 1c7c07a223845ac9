#include "platform/ui/updates_keeper.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Makes its child again on every resize, as views that switch form with their width do.
class RemakesOnResize : public QWidget {
public:
    QWidget* made = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override {
        delete made;
        made = new QWidget(this);
        made->show();
    }
};

// A hidden view owes a resize when the window renders (a fade or a shot): the child it makes in that
// resize is drawn once the view shows; a child someone turned off stays off.
TEST(UpdatesKeeper, AChildMadeInAResizeOwedAtARenderIsDrawn) {
    pobi::keepUpdatesFlowing();
    QWidget window;
    window.resize(300, 300);
    auto* hidden = new QWidget(&window);
    hidden->hide();
    auto* view = new RemakesOnResize;
    view->setParent(hidden);
    auto* off = new QWidget(hidden);
    off->setUpdatesEnabled(false);
    window.show();
    QApplication::processEvents();

    view->resize(120, 80);  // while hidden: owed
    off->resize(50, 50);
    (void)window.grab();
    hidden->show();
    ASSERT_NE(view->made, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->made->updatesEnabled(); }, 2000));
    EXPECT_TRUE(view->updatesEnabled());
    EXPECT_FALSE(off->updatesEnabled());
}

} // namespace
