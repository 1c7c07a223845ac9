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

} // namespace
