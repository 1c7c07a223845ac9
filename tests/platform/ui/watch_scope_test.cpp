#include "platform/ui/failed_build.h"
#include "platform/ui/watch_scope.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

struct Number : pobi::Notifier<int> {
    int build() override { return 0; }
    void set(int v) { setState(v); }
};

const pobi::NotifierProvider<Number> watchedA{"watchedA"};
const pobi::NotifierProvider<Number> watchedB{"watchedB"};
const pobi::Provider<int> watchedSum{"watchedSum",
                                     [](pobi::Ref& ref) { return ref.watch(watchedA) + ref.watch(watchedB); }};

// A label that shows a + b = sum, and b only while `withB` holds.
class SumLabel : public QLabel {
public:
    SumLabel(pobi::ProviderContainer& c, int* builds) : m_builds(builds) {
        scope = new pobi::WatchScope(this, c, [this] { render(); });
        scope->rebuildNow();
    }
    bool withB = true;
    pobi::WatchScope* scope;

private:
    void render() {
        ++*m_builds;
        QString text = QString::number(scope->watch(watchedA));
        if (withB) text += QStringLiteral(" + %1 = %2").arg(scope->watch(watchedB)).arg(scope->watch(watchedSum));
        setText(text);
    }
    int* m_builds;
};

TEST(WatchScope, ManyChangesInOneTurnGiveOneRebuildWithTheLatestValues) {
    pobi::ProviderContainer c;
    int builds = 0;
    SumLabel label(c, &builds);
    ASSERT_EQ(builds, 1);
    EXPECT_EQ(label.text(), QStringLiteral("0 + 0 = 0"));

    c.notifier(watchedA).set(1);
    c.notifier(watchedB).set(2);
    c.notifier(watchedA).set(3);
    EXPECT_EQ(builds, 1);  // nothing rebuilds inside the turn that changed things
    EXPECT_TRUE(label.scope->rebuildPending());
    ASSERT_TRUE(pobi::test::pumpUntil([&] { return !label.scope->rebuildPending(); }));
    pobi::test::settle();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(label.text(), QStringLiteral("3 + 2 = 5"));
}

TEST(WatchScope, LetsGoOfWhatItNoLongerWatches) {
    pobi::ProviderContainer c;
    int builds = 0;
    SumLabel label(c, &builds);
    EXPECT_EQ(label.scope->watchedCount(), 3);

    label.withB = false;
    label.scope->rebuildNow();
    EXPECT_EQ(label.scope->watchedCount(), 1);
    EXPECT_EQ(c.listenerCount(watchedB), 1);  // only the sum depends on it now, not the widget
    c.notifier(watchedB).set(9);
    pobi::test::settle();
    EXPECT_EQ(builds, 2);
}

TEST(WatchScope, NoRebuildAfterTheWidgetIsGone) {
    pobi::ProviderContainer c;
    int builds = 0;
    auto* label = new SumLabel(c, &builds);
    c.notifier(watchedA).set(5);  // a rebuild is now pending
    delete label;
    EXPECT_EQ(c.listenerCount(watchedA), 1);  // the sum only
    c.notifier(watchedA).set(6);
    pobi::test::settle();
    EXPECT_EQ(builds, 1);
}

// The session's container goes while a widget that watched it lives on (deleted later, or kept by
// a sheet): a rebuild asked for then, or forced afterwards, reads nothing from it.
TEST(WatchScope, NoRebuildReadsAContainerThatIsGone) {
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "disposed");
        auto c = std::make_unique<pobi::ProviderContainer>();
        int builds = 0;
        SumLabel label(*c, &builds);
        c->notifier(watchedA).set(5);  // a rebuild is now pending
        ASSERT_TRUE(label.scope->rebuildPending());
        if (destroyed) c.reset();
        else c->dispose();
        EXPECT_FALSE(label.scope->containerAlive());
        pobi::test::settle();
        label.scope->rebuildNow();
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(label.text(), QStringLiteral("0 + 0 = 0"));
        EXPECT_THROW(label.scope->read(watchedA), pobi::StateError);
    }
}

} // namespace

namespace {

// A view whose every build throws, as a view reading a value it cannot show would.
class FailingLabel : public QLabel {
public:
    explicit FailingLabel(pobi::ProviderContainer& c) {
        scope = new pobi::WatchScope(this, c, [this] { render(); });
    }
    pobi::WatchScope* scope;
    int builds = 0;

private:
    void render() {
        ++builds;
        setText(QString::number(scope->watch(watchedA)));
        throw std::runtime_error("no page for that");
    }
};

TEST(FailedBuild, AViewThatFailsToBuildShowsTheInstalledViewOverItselfOnceAndWithoutOneTheFailureGoesOn) {
    pobi::ProviderContainer c;
    {
        FailingLabel bare(c);
        EXPECT_THROW(bare.scope->rebuildNow(), std::runtime_error);
    }
    QStringList reported;
    pobi::setFailedBuildView([&](std::exception_ptr failure, const QString& library) -> QWidget* {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reported << library + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        auto* box = new QLabel(QStringLiteral("Something went wrong"));
        box->setObjectName(QStringLiteral("failure-view"));
        return box;
    });
    FailingLabel label(c);
    label.resize(300, 500);
    label.show();
    label.scope->rebuildNow();
    auto* box = label.findChild<QLabel*>(QStringLiteral("failure-view"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), label.rect());
    // Later failing builds keep the one view and report nothing more; it follows the view's size.
    c.notifier(watchedA).set(4);
    ASSERT_TRUE(pobi::test::pumpUntil([&] { return label.builds == 2; }));
    label.resize(320, 600);
    pobi::test::settle();
    EXPECT_EQ(label.findChildren<QLabel*>(QStringLiteral("failure-view")).size(), 1);
    EXPECT_EQ(box->geometry(), label.rect());
    EXPECT_EQ(reported, QStringList{QStringLiteral("view: no page for that")});
    pobi::setFailedBuildView({});
}

} // namespace
