/*
 * Drives stacks of pages, sheets and dialogs through real widgets, and checks depth, visibility,
 * geometry, focus and what each opener is told. The usual path is to build a Shell, push a widget,
 * hold the opener's task with watchTask, then pop. A pop changes the stack at once, but the opener
 * resumes on a later turn, so results are read after pumpUntil has seen done. Guards are asked by
 * maybePop and by a barrier tap, not by a direct pop. Toward the end a transition stepped by the
 * test stands in for an animation.
 */
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QImage>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <coroutine>

namespace {

using pobi::Navigator;
using pobi::PopGuard;
using pobi::Route;
using pobi::RouteKind;
using pobi::RouteOptions;
using pobi::RouteResult;
using pobi::SheetForm;
using pobi::test::pumpUntil;
using pobi::test::watchTask;

// The label has no parent, so the caller must hand it on, as the tests do by pushing it. The
// height counts: the default 120 is what the sheet and card boxes are measured by.
QLabel* label(const QString& name, int height = 120) {
    auto* l = new QLabel(name);
    l->setObjectName(name);
    l->setMinimumHeight(height);
    return l;
}

// A window of a given size with a navigator filling it.
struct Shell {
    QWidget window;
    // A child of window, so it is destroyed with the Shell; the teardown test relies on that.
    Navigator* nav;
    explicit Shell(int width = 400, int height = 800) {
        nav = new Navigator(label(QStringLiteral("base")), &window);
        window.resize(width, height);
        // No layout ties the navigator to the window, so a test that resizes the window has to
        // resize this as well.
        nav->setGeometry(0, 0, width, height);
        window.show();
    }
    QWidget* base() const { return nav->basePage(); }
};

// A switch a test flips to finish an async guard at a moment of its choosing.
struct Gate {
    bool open = false;
    bool answer = false;
    // Room for one waiting coroutine; a second one would overwrite the first, which would then
    // never resume.
    std::coroutine_handle<> waiter;
    void release(bool a) {
        answer = a;
        open = true;
        // The handle is taken out before the resume, so the coroutine is free to wait on the gate
        // again. With nobody waiting, the gate just stays open for whoever asks next.
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// Awaiters may be copied on their way into a coroutine, so this one only points at the gate.
struct GateAwaiter {
    Gate* gate;
    // An open gate is not waited on: a guard asked after release gets the stored answer straight
    // away.
    bool await_ready() const { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) const { gate->waiter = h; }
    bool await_resume() const { return gate->answer; }
};

// The gate must outlive this coroutine, which reads the answer from it after it resumes.
QCoro::Task<bool> waitOnGate(Gate* g) {
    const bool answer = co_await GateAwaiter{g};
    co_return answer;
}

TEST(Navigator, PushCompletesWithThePoppedResultOrNone) {
    Shell s;
    auto page = watchTask(s.nav->pushPage(label(QStringLiteral("detail"))));
    EXPECT_FALSE(s.base()->isVisible());  // a page covers what is below
    auto sheet = watchTask(s.nav->pushSheet(label(QStringLiteral("sheet"))));
    EXPECT_EQ(s.nav->depth(), 2);

    // The sheet is on top, so it takes the 42; the next pop takes the page, with no result.
    ASSERT_TRUE(s.nav->pop(QVariant(42)));
    ASSERT_TRUE(s.nav->pop());
    EXPECT_FALSE(s.nav->pop());  // the base page stays
    EXPECT_FALSE(sheet->done);   // openers resume on a later turn
    ASSERT_TRUE(pumpUntil([&] { return sheet->done && page->done; }));
    // There are two layers here: value is what the task returned, and the RouteResult inside it
    // may itself be empty, which is how a pop without a value arrives.
    EXPECT_EQ(sheet->value->value_or(QVariant()).toInt(), 42);
    EXPECT_FALSE(page->value->has_value());
    EXPECT_TRUE(s.base()->isVisible());
}

// A route popped from a test's own body, with no event loop running, goes within a wait for it: the
// wait carries out the deferred deletes that only a running loop would.
TEST(Navigator, ARoutePoppedOutsideAnyLoopIsGoneWithinAWait) {
    Shell s;
    // Turns null by itself when the widget is deleted, which is what the wait looks for.
    QPointer<QWidget> sheet = label(QStringLiteral("sheet"));
    auto shown = watchTask(s.nav->pushSheet(sheet));
    ASSERT_TRUE(s.nav->pop());
    EXPECT_TRUE(pumpUntil([&] { return sheet.isNull(); }, 1000));
}

TEST(Navigator, BarrierTapDismissesOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool dismissible;
        bool guardAllows;
        bool closes;
    };
    const Case cases[] = {
        {"dismissible", true, true, true},
        {"not dismissible", false, true, false},
        {"guard refuses", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        auto* content = label(QStringLiteral("sheet"));
        auto* field = new QWidget(content);  // the guard may sit anywhere inside the route
        PopGuard::install(field, [&c] { return c.guardAllows; });
        auto opened = watchTask(s.nav->pushSheet(content, nullptr, c.dismissible));
        // Both are found by object name, so renaming either one in the navigator breaks this test.
        auto* barrier = s.nav->findChild<QWidget*>(QStringLiteral("modal-barrier"));
        auto* panel = s.nav->findChild<QWidget*>(QStringLiteral("route-sheet"));
        ASSERT_TRUE(barrier && panel);

        QTest::mouseClick(content, Qt::LeftButton);  // inside the sheet: never a barrier tap
        EXPECT_EQ(s.nav->depth(), 1);
        // The sheet fills the lowest 120 of the 800 high window, so a point near the top is clear
        // of it.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(s.nav->depth(), c.closes ? 0 : 1);
        if (c.closes) {
            ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
            EXPECT_FALSE(opened->value->has_value());
        } else {
            ASSERT_TRUE(s.nav->pop(QStringLiteral("done")));  // a direct pop asks no guard
        }
    }
}

// Escape is the desktop's back: it asks the top modal route to go, in either form, and takes a
// pushed page back as its back arrow does.
TEST(Navigator, EscapeClosesTheTopModalRouteWhenDismissibleAndGoesBackFromAPage) {
    struct Case {
        const char* name;
        int width;
        RouteKind kind;
        bool dismissible;
        bool closes;
    };
    // The widths lie on either side of 1024, where a sheet turns from a bottom sheet into a card,
    // so each form is tried with and without dismissal.
    const Case cases[] = {
        {"card", 1200, RouteKind::Sheet, true, true},
        {"card not dismissible", 1200, RouteKind::Sheet, false, false},
        {"bottom sheet", 400, RouteKind::Sheet, true, true},
        {"bottom sheet not dismissible", 400, RouteKind::Sheet, false, false},
        {"dialog", 400, RouteKind::Dialog, true, true},
        {"page", 400, RouteKind::Page, true, true},
        {"page on the desktop", 1200, RouteKind::Page, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(c.width);
        auto* content = label(QStringLiteral("content"));
        s.nav->pushRoute(content, RouteOptions{.kind = c.kind, .dismissible = c.dismissible});
        QTest::keyClick(content, Qt::Key_Escape);  // unhandled by the content, it reaches the route
        EXPECT_EQ(s.nav->depth(), c.closes ? 0 : 1);
    }
}

// Wherever the focus was left (on nothing, on the page under a sheet, on a page beside it, inside a
// nested navigator under the window's sheet), Escape closes the top layer of the window and only it.
TEST(Navigator, EscapeClosesOnlyTheTopLayerWhereverTheFocusWas) {
    enum class Focus { nowhere, pageBelow, nestedBelow, inside };
    struct Case {
        const char* name;
        Focus focus;
        RouteKind kind;
    };
    const Case cases[] = {
        {"a sheet, the focus on nothing", Focus::nowhere, RouteKind::Sheet},
        {"a sheet, the focus on the page below", Focus::pageBelow, RouteKind::Sheet},
        {"a sheet, the focus in the nested navigator below", Focus::nestedBelow, RouteKind::Sheet},
        {"a sheet, the focus inside it", Focus::inside, RouteKind::Sheet},
        {"a dialog, the focus on the page below", Focus::pageBelow, RouteKind::Dialog},
        {"a page, the focus on nothing", Focus::nowhere, RouteKind::Page},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        // A place with a navigator of its own and a page open on it, as a shell's place holds.
        auto* place = new QWidget;
        auto* inner = new Navigator(label(QStringLiteral("place-base")), place);
        inner->setGeometry(0, 0, 400, 800);
        s.nav->setBasePage(place);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field-below"));
        (void)inner->pushPage(field);
        // Sits on the nested base page, which the page just pushed covers.
        auto* innerField = new QLineEdit(inner->basePage());
        // The page that must survive. Were it closed by mistake, the pointer would read as null
        // and not dangle.
        QPointer<Route> page = inner->top();
        auto* content = new QWidget;
        auto* own = new QLineEdit(content);
        content->setMinimumSize(200, 200);
        // A page goes on the nested navigator and the other kinds on the window's, so the top
        // layer is not in the same stack in each case.
        if (c.kind == RouteKind::Page) (void)inner->pushRoute(content, RouteOptions{.kind = RouteKind::Page});
        else (void)s.nav->pushRoute(content, RouteOptions{.kind = c.kind});
        QCoreApplication::processEvents();
        // With the focus on nothing, the key goes to the window itself.
        QWidget* target = &s.window;
        switch (c.focus) {
            case Focus::nowhere:
                if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
                break;
            case Focus::pageBelow: field->setFocus(); target = field; break;
            case Focus::nestedBelow: innerField->setFocus(); target = innerField; break;
            case Focus::inside: own->setFocus(); target = own; break;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        // Two routes are open over both navigators, the nested page and the one under test. A sum
        // of 1 says that one has closed; the checks that follow say which.
        ASSERT_TRUE(pumpUntil([&] { return s.nav->depth() + inner->depth() == 1; })) << "the top layer closes";
        // One more turn, so that a second layer closing late would still be noticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.nav->depth(), 0);
        EXPECT_EQ(inner->depth(), 1) << "the page below stays";
        EXPECT_TRUE(page && page->isActive());
    }
}

// A top layer that stays open on Escape takes the key back where its focus last was: the second of
// its fields, not the first one it holds.
TEST(Navigator, EscapeGivesTheTopLayerItsLastFocusBack) {
    Shell s;
    auto* below = new QLineEdit(s.base());
    below->setObjectName(QStringLiteral("field-below"));
    below->show();
    auto* content = new QWidget;
    content->setMinimumSize(200, 200);
    auto* first = new QLineEdit(content);
    first->setObjectName(QStringLiteral("first"));
    auto* second = new QLineEdit(content);
    second->setObjectName(QStringLiteral("second"));
    second->move(0, 60);
    (void)s.nav->pushRoute(content, RouteOptions{.kind = RouteKind::Sheet, .dismissible = false});
    QCoreApplication::processEvents();
    second->setFocus();
    // The focus must really have arrived here before it moves on, or the layer would have no last
    // focus to return to.
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == second; }));
    // Puts the focus on the page under the sheet, so that the key starts outside the top layer.
    below->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == below; }));
    QTest::keyClick(below, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.nav->depth(), 1) << "the layer stays open";
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(Navigator, AsyncGuardDecidesAndARaceDoesNotPopTheWrongRoute) {
    Shell s;
    auto* content = label(QStringLiteral("camera"));
    Gate gate;
    // The guard keeps the gate's address, so the same variable has to serve each round.
    PopGuard::installAsync(content, [&gate] { return waitOnGate(&gate); });
    s.nav->pushSheet(content);

    auto refused = watchTask(s.nav->maybePop());
    // The guard is still waiting on the gate, so maybePop has no answer yet.
    EXPECT_FALSE(refused->done);
    gate.release(false);
    ASSERT_TRUE(pumpUntil([&] { return refused->done; }));
    EXPECT_FALSE(*refused->value);
    EXPECT_EQ(s.nav->depth(), 1);

    // Reset in place, because the guard refers to this very object. Do this only while no
    // coroutine waits on it, or its handle would be lost.
    gate = Gate{};
    auto allowed = watchTask(s.nav->maybePop(QVariant(7)));
    gate.release(true);
    ASSERT_TRUE(pumpUntil([&] { return allowed->done; }));
    EXPECT_TRUE(*allowed->value);
    EXPECT_EQ(s.nav->depth(), 0);

    // While the guard is asked, the route is popped some other way: the late "yes" must not
    // pop the page below it.
    s.nav->pushPage(label(QStringLiteral("page")));
    auto* second = label(QStringLiteral("second"));
    PopGuard::installAsync(second, [&gate] { return waitOnGate(&gate); });
    s.nav->pushSheet(second);
    gate = Gate{};
    auto late = watchTask(s.nav->maybePop());
    // Takes the sheet away while its guard is still waiting.
    ASSERT_TRUE(s.nav->pop());
    gate.release(true);
    ASSERT_TRUE(pumpUntil([&] { return late->done; }));
    // False, since this call popped nothing: the route it had asked about was already gone.
    EXPECT_FALSE(*late->value);
    EXPECT_EQ(s.nav->depth(), 1);
}

TEST(Navigator, GuardCanAskThroughADialogOnTheSameNavigator) {
    Shell s;
    auto* content = label(QStringLiteral("sheet"));
    auto* nav = s.nav;
    PopGuard::installAsync(content, [nav]() -> QCoro::Task<bool> {
        const RouteResult answer = co_await nav->pushDialog(label(QStringLiteral("discard?")));
        // A dialog popped without a value gives an empty answer, which counts as no.
        co_return answer && answer->toBool();
    });
    auto opened = watchTask(nav->pushSheet(content));

    auto first = watchTask(nav->maybePop());
    // Already 2 with no turn of the loop in between: maybePop runs the guard at once, as far as
    // the push of its dialog.
    ASSERT_EQ(nav->depth(), 2);  // the question stands over the sheet
    ASSERT_TRUE(nav->pop());     // dismissed without an answer: keep the sheet
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    EXPECT_FALSE(*first->value);
    EXPECT_EQ(nav->depth(), 1);

    auto second = watchTask(nav->maybePop());
    // This pops the dialog, not the sheet. The sheet follows when the guard resumes with true, and
    // its own opener finishes then too.
    ASSERT_TRUE(nav->pop(QVariant(true)));
    ASSERT_TRUE(pumpUntil([&] { return second->done && opened->done; }));
    EXPECT_TRUE(*second->value);
    EXPECT_EQ(nav->depth(), 0);
}

TEST(Navigator, SheetIsABottomSheetOnAPhoneAndACardOnADesktop) {
    struct Case {
        int width;
        SheetForm form;
        QRect box;
    };
    const int H = 800;
    // Bottom sheets stand on the lower edge, as wide as the window but at most 640: 390 stays 390,
    // while 1023 leaves (1023 - 640) / 2 = 191 on the left. Cards are 560 wide and centred both
    // ways, so at 1024 the box starts at (232, 340).
    const Case cases[] = {
        {390, SheetForm::Bottom, QRect(0, H - 120, 390, 120)},
        {1023, SheetForm::Bottom, QRect((1023 - 640) / 2, H - 120, 640, 120)},
        {1024, SheetForm::Card, QRect((1024 - 560) / 2, (H - 120) / 2, 560, 120)},
        {1400, SheetForm::Card, QRect((1400 - 560) / 2, (H - 120) / 2, 560, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Shell s(c.width, H);
        auto* content = label(QStringLiteral("content"));
        Route* r = s.nav->pushRoute(content, RouteOptions{.kind = RouteKind::Sheet});
        EXPECT_EQ(r->sheetForm(), c.form);
        EXPECT_TRUE(s.base()->isVisible());  // the page stays in view behind the barrier
        auto* panel = content->parentWidget();
        EXPECT_EQ(panel->objectName(), c.form == SheetForm::Card ? QStringLiteral("route-card")
                                                                 : QStringLiteral("route-sheet"));
        EXPECT_EQ(panel->geometry(), c.box);
        EXPECT_EQ(pobi::Desktop::of(content), c.form == SheetForm::Card);
    }
}

TEST(Navigator, ASheetFromInsideACardIsACardOnANarrowWindow) {
    Shell s(1200);
    auto* cardContent = label(QStringLiteral("card"));
    s.nav->pushSheet(cardContent);
    // The card was opened at 1200 and the window shrinks under it, which leaves a card in a window
    // too narrow to give a new sheet that form.
    s.window.resize(600, 800);
    s.nav->resize(600, 800);
    // The opener lies inside the card, and that makes this sheet a card. The plain sheet below
    // names no opener and goes by the width.
    Route* inner = s.nav->pushRoute(label(QStringLiteral("inner")),
                                    RouteOptions{.kind = RouteKind::Sheet, .opener = cardContent});
    EXPECT_EQ(inner->sheetForm(), SheetForm::Card);
    // The card gives way from its usual 560 to 536, which is 64 less than the window.
    EXPECT_EQ(inner->content()->parentWidget()->width(), 600 - 64);
    Route* plain = s.nav->pushRoute(label(QStringLiteral("plain")), RouteOptions{.kind = RouteKind::Sheet});
    EXPECT_EQ(plain->sheetForm(), SheetForm::Bottom);
}

TEST(Navigator, FoundFromAnyWidgetInsideIt) {
    Shell s;
    auto* outerPage = label(QStringLiteral("shell"));
    auto* inner = new Navigator(label(QStringLiteral("tab-root")), outerPage);
    s.nav->pushPage(outerPage);
    auto* deep = new QWidget(inner->basePage());
    auto* sheetContent = label(QStringLiteral("inner-sheet"));
    auto* field = new QWidget(sheetContent);
    inner->pushSheet(sheetContent);

    EXPECT_EQ(Navigator::of(field), inner);
    // With true the search goes past the nearest navigator to the outer one.
    EXPECT_EQ(Navigator::of(field, true), s.nav);
    // This page contains the inner navigator but is not inside it, so its search goes outward.
    EXPECT_EQ(Navigator::of(outerPage), s.nav);
    EXPECT_EQ(Route::of(field), inner->top());
    EXPECT_EQ(Route::of(deep), nullptr);  // a nested base page is no route of the outer navigator
    EXPECT_EQ(Route::of(outerPage), s.nav->top());
    EXPECT_TRUE(Route::of(field)->isCurrent());
    QWidget loose;
    // Outside a navigator maybeOf answers null while of throws, so code that may run in a loose
    // widget needs maybeOf.
    EXPECT_EQ(Navigator::maybeOf(&loose), nullptr);
    EXPECT_THROW((void)Navigator::of(&loose), std::logic_error);
}

TEST(Navigator, PopUntilAndTeardownAnswerEveryOpener) {
    // Declared outside the block, so that the outcomes outlive the Shell and can be checked after
    // its teardown.
    std::vector<std::shared_ptr<pobi::test::Outcome<RouteResult>>> opened;
    {
        Shell s;
        for (const char* n : {"one", "two", "three", "four"}) {
            opened.push_back(watchTask(s.nav->pushPage(label(QString::fromLatin1(n)), QString::fromLatin1(n))));
        }
        // Pops four and three and stops at two, the first route the predicate accepts, which stays
        // on the stack.
        s.nav->popUntil([](const Route* r) { return r->name() == QStringLiteral("two"); });
        EXPECT_EQ(s.nav->depth(), 2);
        EXPECT_EQ(s.nav->top()->name(), QStringLiteral("two"));
        EXPECT_TRUE(s.nav->top()->content()->isVisible());
    }  // the navigator goes away with two routes on it
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(opened.begin(), opened.end(), [](const auto& o) { return o->done; });
    }));
    // None of the four has a value: two were popped by popUntil, two ended with the navigator.
    for (const auto& o : opened) EXPECT_FALSE(o->value->has_value());
}

TEST(Navigator, RemoveTakesARouteFromTheMiddle) {
    Shell s;
    Route* a = s.nav->pushRoute(label(QStringLiteral("a")));
    auto aResult = watchTask(a->result());
    s.nav->pushRoute(label(QStringLiteral("b")));
    QSignalSpy removed(s.nav, &Navigator::didRemove);
    ASSERT_TRUE(s.nav->removeRoute(a, QVariant(QStringLiteral("gone"))));
    // The removed route can still be asked here, before the loop has turned, and reports that it
    // is off the stack.
    EXPECT_FALSE(a->isActive());
    // A second removal is refused, and the count below shows that it sends no second signal.
    EXPECT_FALSE(s.nav->removeRoute(a));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(s.nav->depth(), 1);
    ASSERT_TRUE(pumpUntil([&] { return aResult->done; }));
    EXPECT_EQ(aResult->value->value().toString(), QStringLiteral("gone"));
}

// A base that shows a place as a page of its own once it is narrow, from inside its resize, as the
// shells do when the window shrinks to a phone's width.
class NarrowPlaceBase : public QWidget {
public:
    Navigator* nav = nullptr;
    QPointer<Route> page;

protected:
    void resizeEvent(QResizeEvent*) override {
        // Runs in the middle of the navigator's own resize, so the stack changes while the base is
        // being laid out. The check on nav skips resizes before the test hands it over, and the
        // check on page prevents a second push while the first page lives.
        if (nav && width() < 1024 && !page) page = nav->pushRoute(label(QStringLiteral("place")));
    }
};

TEST(Navigator, APagePushedWhileTheBaseIsResizedCoversIt) {
    QWidget window;
    auto* base = new NarrowPlaceBase;
    auto* nav = new Navigator(base, &window);
    nav->setGeometry(0, 0, 1280, 800);
    window.resize(1280, 800);
    window.show();
    // Handed over only now, so that no resize on the way to 1280 can push the page.
    base->nav = nav;
    nav->pushRoute(label(QStringLiteral("sheet")), RouteOptions{.kind = RouteKind::Sheet});
    nav->setGeometry(0, 0, 390, 800);
    QCoreApplication::processEvents();
    // The sheet, and the page that the base pushed when it became 390 wide.
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_FALSE(base->isVisible()) << "left shown under the page, it would stay hidden once the page goes";
    // The page taken off again: the base shows.
    nav->removeRoute(base->page);
    // The sheet is still open, but a sheet leaves the base in view; only the page had hidden it.
    EXPECT_TRUE(base->isVisible());
}

TEST(Navigator, AnAdoptedPageKeepsItsWidgetAndAnswersItsOpenerFromItsNewStack) {
    Shell from;
    Shell to;
    QLabel* page = label(QStringLiteral("flat"));
    Route* route = from.nav->pushRoute(page);
    // Watched before the move, so the test shows that the opener's wait survives the change of
    // navigator.
    auto opened = watchTask(route->result());
    Route* sheet = from.nav->pushRoute(label(QStringLiteral("sheet")), RouteOptions{.kind = RouteKind::Sheet});
    EXPECT_FALSE(to.nav->adopt(sheet)) << "modal routes stay where they were opened";
    EXPECT_FALSE(from.nav->adopt(route)) << "already there";

    // The page is taken from beneath the sheet, which stays behind as the only route of the old
    // navigator.
    ASSERT_TRUE(to.nav->adopt(route));
    EXPECT_EQ(from.nav->depth(), 1);
    EXPECT_EQ(to.nav->top(), route);
    EXPECT_EQ(route->navigator(), to.nav);
    EXPECT_EQ(Navigator::of(page), to.nav);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(to.base()->isVisible()) << "it covers its new base";
    // Closes that sheet; with the page gone as well, the old base shows again.
    from.nav->pop();
    EXPECT_TRUE(from.base()->isVisible());

    // Popped from the new navigator, yet the 7 reaches the opener that began waiting on the old
    // one.
    ASSERT_TRUE(to.nav->pop(QVariant(7)));
    ASSERT_TRUE(pumpUntil([&] { return opened->done; }));
    EXPECT_EQ(opened->value->value_or(QVariant()).toInt(), 7);
    EXPECT_TRUE(to.base()->isVisible());
}

TEST(Navigator, APagePutBackGoesUnderTheSheetOpenOverTheTopPage) {
    Shell from;
    Shell to;
    Route* below = to.nav->pushRoute(label(QStringLiteral("place")));
    Route* sheet = to.nav->pushRoute(label(QStringLiteral("invite")), RouteOptions{.kind = RouteKind::Sheet});
    Route* moved = from.nav->pushRoute(label(QStringLiteral("profile")));
    ASSERT_TRUE(to.nav->adopt(moved));
    ASSERT_EQ(to.nav->depth(), 3);
    // Counted from the bottom, the stack is now place, profile, invite.
    EXPECT_EQ(to.nav->routes()[1], moved);
    EXPECT_EQ(to.nav->top(), sheet) << "the sheet stays over what is put back";
    EXPECT_TRUE(sheet->box()->isVisible());

    // A page pushed anew on this navigator, then sunk: the same.
    Route* pushed = to.nav->pushRoute(label(QStringLiteral("people")));
    EXPECT_FALSE(sheet->box()->isVisible()) << "a page on top covers the sheet";
    // The page moves from the top to just below the sheet: place, profile, people, invite.
    ASSERT_TRUE(to.nav->sinkBelowModals(pushed));
    EXPECT_EQ(to.nav->top(), sheet);
    EXPECT_TRUE(sheet->box()->isVisible());
    EXPECT_TRUE(pushed->content()->isVisible()) << "the top page shows under the sheet";
    // This page lies under other pages, so it stays hidden while the topmost page shows.
    EXPECT_FALSE(below->content()->isVisible());
    EXPECT_FALSE(to.nav->sinkBelowModals(sheet)) << "only pages sink";
    EXPECT_FALSE(from.nav->sinkBelowModals(pushed)) << "only a route of its own";
}

} // namespace

namespace {

// Comes in at once and leaves when the test says so.
class HeldTransition : public pobi::ModalTransition {
public:
    // Empty until the route starts to leave. The test then calls it to say that the leaving is
    // over.
    std::function<void()> gone;
    double barrier = 0.5;
    // Added to the box's resting place, so a sheet starts out 30 lower than it will end.
    QPoint offset{0, 30};
    bool hold = false;
    QPoint boxOffset(const QRect&) const override { return offset; }
    double barrierOpacity() const override { return barrier; }
    bool holdsBackdrop() const override { return hold; }
    void leave(std::function<void()> done) override { gone = std::move(done); }
};

} // namespace

TEST(Navigator, ATransitionPlacesTheBoxAndKeepsAPoppedRouteUntilItHasGone) {
    Shell s;
    auto* transition = new HeldTransition;
    auto* content = label(QStringLiteral("sheet"));
    RouteOptions o;
    o.kind = RouteKind::Sheet;
    o.transition = transition;
    o.place = [](const QSize& area, QWidget*) { return QRect(10, area.height() - 200, 100, 150); };
    auto opened = watchTask(s.nav->push(content, o));
    Route* route = s.nav->top();
    // The place function puts the top at 800 - 200 = 600, and the transition's offset adds 30.
    EXPECT_EQ(route->box()->geometry(), QRect(10, 800 - 200 + 30, 100, 150));
    transition->offset = {0, 0};
    // The offset is a plain field, so the navigator learns of a new one only through this signal.
    emit transition->changed();
    EXPECT_EQ(route->box()->geometry(), QRect(10, 600, 100, 150));

    ASSERT_TRUE(s.nav->pop(QVariant(3)));
    // The pop's result arrives while gone has not been called yet.
    ASSERT_TRUE(pumpUntil([&] { return opened->done; })) << "the opener does not wait for the leaving";
    EXPECT_EQ(opened->value->value().toInt(), 3);
    pobi::test::settle();
    ASSERT_TRUE(content->isVisible()) << "still on screen while it leaves";
    QWidget* frame = route->box()->parentWidget();
    // The frame still covers the window while it leaves, so it has to let clicks through to what
    // lies below.
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));  // no barrier tap reaches it
    EXPECT_EQ(s.nav->depth(), 0);
    ASSERT_TRUE(transition->gone);
    QPointer<QWidget> gone(content);
    // Ends the leaving, and only after this may the content be deleted.
    transition->gone();
    pobi::test::settle();
    EXPECT_FALSE(gone);
}

// Counts the paint events a view receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // False passes the event on, so counting does not keep the widget from painting.
        return false;
    }
};

TEST(Navigator, WhileATransitionHoldsTheBackdropWhatLiesBelowIsPaintedFromOnePicture) {
    Shell s;
    s.base()->setAutoFillBackground(true);
    auto* transition = new HeldTransition;
    RouteOptions o;
    o.kind = RouteKind::Sheet;
    o.transition = transition;
    o.place = [](const QSize& area, QWidget*) { return QRect(10, area.height() - 200, 100, 150); };
    s.nav->push(label(QStringLiteral("sheet")), o);
    pobi::test::settle();
    // The picture to compare with, taken at offset 30 with nothing held.
    const QImage before = s.window.grab().toImage();
    PaintCount base;
    // Installed after the grab, which paints the base too, so the count starts from zero.
    s.base()->installEventFilter(&base);

    transition->hold = true;
    // Each step moves the box and forces a repaint of the whole window, so a base painted afresh
    // each time would count 3.
    for (int y : {20, 10, 0}) {
        transition->offset = {0, y};
        emit transition->changed();
        QCoreApplication::processEvents();
        s.window.repaint();
    }
    EXPECT_EQ(base.paints, 1) << "painted once, into the picture";
    // Held or not, the window looks the same.
    transition->offset = {0, 30};
    emit transition->changed();
    EXPECT_EQ(s.window.grab().toImage(), before);

    transition->hold = false;
    emit transition->changed();
    QCoreApplication::processEvents();
    s.window.repaint();
    // Without the hold the base paints itself again, so the picture is no longer used in its
    // place.
    EXPECT_GT(base.paints, 1) << "painted again once the hold ends";
    EXPECT_EQ(s.window.grab().toImage(), before);
}

TEST(Navigator, TheFocusGoesBackWhereItWasWhenAModalRouteCloses) {
    Shell s;
    // A widget has the keyboard focus only in the active window, so hasFocus would be false
    // without this.
    s.window.activateWindow();
    auto* field = new QWidget(s.base());
    field->setFocusPolicy(Qt::StrongFocus);
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // does not take the focus.
    field->show();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    auto* content = label(QStringLiteral("sheet"));
    auto* inner = new QWidget(content);
    inner->setFocusPolicy(Qt::StrongFocus);
    s.nav->pushSheet(content);
    inner->setFocus();
    // Makes sure that the focus has left the field, or its return would prove nothing.
    ASSERT_TRUE(inner->hasFocus());
    ASSERT_TRUE(s.nav->pop());
    // Checked with no turn of the loop in between, so the focus has to come back within pop
    // itself.
    EXPECT_TRUE(field->hasFocus());
}
