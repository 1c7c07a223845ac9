// Card folds per member and group, kept in the store; a store that misbehaves loses nothing else.
#include "data_test_support.h"

#include "app/core/data/card_folds.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A store in memory that can hold a value of another kind, or refuse to read or write.
class MemoryFoldStore final : public app::FoldStore {
public:
    // There are two kinds of bad read: failReads raises, while a value of another kind gives
    // nullopt, the same answer as a missing key.
    std::optional<QStringList> readList(const QString& key) override
    {
        if (failReads)
            throw std::runtime_error("store unreadable");
        if (wrongKind.contains(key))
            return std::nullopt;
        const auto it = lists.constFind(key);
        return it == lists.constEnd() ? std::nullopt : std::optional<QStringList>(*it);
    }
    void writeList(const QString& key, const QStringList& ids) override
    {
        // Counted before the failure check, so writes is the number of attempts, not of successes.
        ++writes;
        if (failWrites)
            throw std::runtime_error("disk full");
        // A write replaces the value of another kind, so later reads of this key find the list.
        wrongKind.remove(key);
        lists.insert(key, ids);
    }

    QHash<QString, QStringList> lists;
    QSet<QString> wrongKind;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
};

// The signed-in member as a test can change it.
class TestMember : public pobi::Notifier<std::optional<QString>> {
public:
    // A session starts with no member, so a test must call become() before it expects anything in
    // the store.
    std::optional<QString> build() override { return std::nullopt; }
    void become(std::optional<QString> id) { setState(std::move(id)); }
};
inline const pobi::NotifierProvider<TestMember> testMemberProvider{"testMemberProvider"};

// For checks where the order of the folded ids does not matter.
QSet<QString> asSet(const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); }

struct CardFoldsFixture : ::testing::Test {
    // Shared by all sessions of a test, so a second session() sees what the first one stored, as
    // after a restart.
    std::shared_ptr<MemoryFoldStore> store = std::make_shared<MemoryFoldStore>();

    std::unique_ptr<pobi::ProviderContainer> session()
    {
        auto s = store;
        return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
            .overrides = {app::cardFoldsSourceProvider.overrideWith([s](pobi::Ref& ref) {
                // Watching the member, instead of reading it once, rebuilds the source when the
                // member changes, and the folds then move to the new member's key.
                return app::CardFoldsSource{ref.watch(testMemberProvider), s};
            })}});
    }
};

TEST_F(CardFoldsFixture, TogglesAndSetAllAreStoredUnderTheMembersKey)
{
    auto c = session();
    c->notifier(testMemberProvider).become(QStringLiteral("m1"));
    auto& board = c->notifier(app::cardFoldsProvider("board"));
    EXPECT_EQ(board.key(), QStringLiteral("folds.board.m1"));

    board.toggle("ready-to-assign");
    EXPECT_EQ(store->lists.value("folds.board.m1"), QStringList{"ready-to-assign"});
    board.toggle("alert-open");
    board.toggle("alert-open");
    EXPECT_EQ(asSet(c->read(app::cardFoldsProvider("board"))), QSet<QString>{"ready-to-assign"});
    // One toggle of "ready-to-assign" and two of "alert-open".
    EXPECT_EQ(store->writes, 3) << "toggling back is stored as well";

    // Folding appends only the ids that are not there yet and keeps the order of the rest.
    board.setAll({"ready-to-assign", "a", "b"}, true);
    EXPECT_EQ(store->lists.value("folds.board.m1"), (QStringList{"ready-to-assign", "a", "b"}))
        << "already folded ids are not doubled";
    // Unfolding removes "a" and passes over "missing", which was never folded.
    board.setAll({"a", "missing"}, false);
    EXPECT_EQ(store->lists.value("folds.board.m1"), (QStringList{"ready-to-assign", "b"}));

    auto& supplies = c->notifier(app::cardFoldsProvider("supplies"));
    EXPECT_TRUE(c->read(app::cardFoldsProvider("supplies")).isEmpty()) << "groups are apart";
    supplies.toggle("row-1");
    EXPECT_EQ(store->lists.value("folds.supplies.m1"), QStringList{"row-1"});
}

TEST_F(CardFoldsFixture, FoldsComeBackInALaterSessionAndFollowTheMember)
{
    {
        // The inner block ends this session before the next one starts, so "x" and "y" can come
        // back only from the store.
        auto c = session();
        c->notifier(testMemberProvider).become(QStringLiteral("m1"));
        c->notifier(app::cardFoldsProvider("cleaning-day")).setAll({"x", "y"}, true);
    }
    auto c = session();
    int changes = 0;
    auto sub = c->listen(app::cardFoldsProvider("cleaning-day"), [&] { ++changes; });
    EXPECT_TRUE(c->read(app::cardFoldsProvider("cleaning-day")).isEmpty()) << "no profile yet";

    c->notifier(testMemberProvider).become(QStringLiteral("m1"));
    // Lets the member change reach the folds and the listener before the next step.
    datatest::pump();
    EXPECT_EQ(asSet(c->read(app::cardFoldsProvider("cleaning-day"))), (QSet<QString>{"x", "y"}));

    c->notifier(testMemberProvider).become(QStringLiteral("m2"));
    datatest::pump();
    EXPECT_TRUE(c->read(app::cardFoldsProvider("cleaning-day")).isEmpty()) << "another member has own folds";
    // One change when the folds of m1 arrive and one when they give way to the empty list of m2.
    EXPECT_EQ(changes, 2);
}

TEST_F(CardFoldsFixture, WithoutAProfileChangesStayInMemory)
{
    auto c = session();
    auto& day = c->notifier(app::cardFoldsProvider("maintenance-day"));
    // No member means no key. The toggle below still changes the state, but there is nowhere to
    // store it, so writes stays at 0.
    EXPECT_EQ(day.key(), std::nullopt);
    day.toggle("job-1");
    EXPECT_EQ(c->read(app::cardFoldsProvider("maintenance-day")), QStringList{"job-1"});
    EXPECT_EQ(store->writes, 0);
}

TEST_F(CardFoldsFixture, AnUnreadableValueReadsAsNothingAndIsOverwritten)
{
    // Set before the first read, because that read has to meet the value of another kind.
    store->wrongKind.insert("folds.board.m1");
    auto c = session();
    c->notifier(testMemberProvider).become(QStringLiteral("m1"));
    EXPECT_TRUE(c->read(app::cardFoldsProvider("board")).isEmpty());
    c->notifier(app::cardFoldsProvider("board")).toggle("a");
    EXPECT_EQ(store->lists.value("folds.board.m1"), QStringList{"a"});

    store->failReads = true;
    store->failWrites = true;
    // A new session is needed because the first one already holds its folds in memory. The store
    // still has "a" for m1, so the empty result below shows that a raised read counts as no folds.
    auto other = session();
    other->notifier(testMemberProvider).become(QStringLiteral("m1"));
    EXPECT_TRUE(other->read(app::cardFoldsProvider("board")).isEmpty());
    // The write raises inside toggle, yet nothing reaches the caller and the new state stays.
    other->notifier(app::cardFoldsProvider("board")).toggle("b");
    EXPECT_EQ(other->read(app::cardFoldsProvider("board")), QStringList{"b"}) << "a failed write keeps the fold";
}

} // namespace

namespace {

TEST(CardFoldsPrefsTest, FoldsSurviveARestartThroughThePreferencesFile)
{
    // Declared first so that the directory, removed on destruction, outlives both Prefs objects
    // that use it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The store keeps a plain pointer to prefs, so each Prefs must outlive the container made from
    // it; both places below declare it first.
    auto sessionOn = [](pobi::Prefs& prefs) {
        auto store = std::make_shared<app::PrefsFoldStore>(&prefs);
        return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
            .overrides = {app::cardFoldsSourceProvider.overrideWithValue({QStringLiteral("m1"), store})}});
    };
    {
        pobi::Prefs prefs(dir.path());
        auto c = sessionOn(prefs);
        c->notifier(app::cardFoldsProvider("board")).setAll({"alert-open", "ready-to-assign"}, true);
        c->notifier(app::cardFoldsProvider("board")).toggle("alert-open");
        // Puts the folds on disk before the directory is opened again. The toggle has dropped
        // "alert-open" by then, so one id is left to find.
        prefs.flush();
    }
    pobi::Prefs reopened(dir.path());
    EXPECT_EQ(reopened.getStringList("folds.board.m1"), QStringList{"ready-to-assign"});
    auto c = sessionOn(reopened);
    EXPECT_EQ(c->read(app::cardFoldsProvider("board")), QStringList{"ready-to-assign"});

    // Must come before the first read of "supplies", so that the read meets a number where a list
    // is expected. The toggle then replaces it with a list.
    reopened.setInt("folds.supplies.m1", 3); // a value of another kind
    EXPECT_TRUE(c->read(app::cardFoldsProvider("supplies")).isEmpty());
    c->notifier(app::cardFoldsProvider("supplies")).toggle("row-1");
    EXPECT_EQ(reopened.getStringList("folds.supplies.m1"), QStringList{"row-1"});
}

} // namespace
