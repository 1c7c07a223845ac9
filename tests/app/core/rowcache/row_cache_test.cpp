#include "app/core/data/row_cache.h"

#include "tests/app/core/rowcache/rowcache_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using app::RowCache;
using rowcachetest::runTask;

namespace {

void pumpEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

RowCache::Rows rowsOf(std::initializer_list<int> ns)
{
    RowCache::Rows rows;
    for (int n : ns)
        rows.append(QJsonObject{{"n", n}});
    return rows;
}

class RowCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reopen();
    }

    // A new run of the app over the same folder; what was pending reaches disk as the old store goes.
    void reopen()
    {
        prefs.reset();
        prefs = std::make_unique<pobi::Prefs>(dir.path());
        cache = std::make_unique<RowCache>(*prefs);
    }

    void write(std::optional<QString> member, const QString& name, const RowCache::Rows& rows)
    {
        runTask(cache->write(std::move(member), name, rows));
    }

    // Puts a text on disk where the rows of the key live, as a damaged or foreign file would be.
    void plant(const QString& key, const QByteArray& text)
    {
        QDir().mkpath(cache->rowsDirectory());
        QFile file(cache->filePathFor(key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    [[nodiscard]] int filesOnDisk() const
    {
        return int(QDir(cache->rowsDirectory()).entryList(QDir::Files | QDir::Hidden).size());
    }

    QTemporaryDir dir;
    std::unique_ptr<pobi::Prefs> prefs;
    std::unique_ptr<RowCache> cache;
};

TEST_F(RowCacheTest, ReadsFollowTheLastMemberWhoWroteAndAnonWithoutOne)
{
    EXPECT_EQ(cache->read("tasks"), std::nullopt);

    // No member ever wrote: reads and member-less writes meet under "anon".
    write(std::nullopt, "tasks", rowsOf({1}));
    EXPECT_EQ(cache->lastUserId(), std::nullopt);
    EXPECT_EQ(cache->read("tasks"), rowsOf({1}));

    write("u1", "tasks", rowsOf({10, 11}));
    write("u2", "tasks", rowsOf({20}));
    EXPECT_EQ(prefs->getString("rows_last_user"), "u2");
    EXPECT_EQ(cache->read("tasks"), rowsOf({20}));
    EXPECT_EQ(cache->read("inbox"), std::nullopt);

    // A write without a member neither moves the reads nor touches u2's rows.
    write(std::nullopt, "tasks", rowsOf({2}));
    EXPECT_EQ(cache->lastUserId(), "u2");
    EXPECT_EQ(cache->read("tasks"), rowsOf({20}));

    // Back to u1: their own rows, kept apart all along.
    write("u1", "other", {});
    EXPECT_EQ(cache->read("tasks"), rowsOf({10, 11}));
    EXPECT_EQ(cache->read("other"), RowCache::Rows{}) << "an empty list is kept, not none";
}

TEST_F(RowCacheTest, NamesWithPathCharactersStayInTheRowsFolder)
{
    const QString name = "chat:../../../escaped/x";
    write("u1", name, rowsOf({3}));
    pumpEvents();
    EXPECT_EQ(cache->read(name), rowsOf({3}));
    EXPECT_EQ(RowCache::keyFor("u1", name), "rows_u1_" + name);
    EXPECT_EQ(filesOnDisk(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped")));
}

TEST_F(RowCacheTest, StoredTextsThatAreNotRowLists)
{
    struct Case {
        const char* text;
        std::optional<RowCache::Rows> expected;
    };
    const Case cases[] = {
        {R"({"n": 1})", std::nullopt},
        {R"([1, {"n": 1}, "x", null, [2], {"n": 2}])", rowsOf({1, 2})},
        {"[]", RowCache::Rows{}},
        {"not json at all", std::nullopt},
        {R"([{"n": 1})", std::nullopt},
        {"", std::nullopt},
    };
    write("u1", "seed", {});
    for (const Case& c : cases) {
        plant(RowCache::keyFor("u1", "flats"), c.text);
        EXPECT_EQ(cache->read("flats"), c.expected) << c.text;
    }
    // A damaged list is replaced by the next write.
    write("u1", "flats", rowsOf({5}));
    EXPECT_EQ(cache->read("flats"), rowsOf({5}));
}

TEST_F(RowCacheTest, RowsSurviveARestartInTheirOwnFiles)
{
    RowCache::Rows big;
    for (int i = 0; i < 200; ++i)
        big.append(QJsonObject{{"id", QString::number(i)}, {"body", QString(40, QChar('m'))}});
    write("u1", "inbox", big);
    write("u1", "tasks_mine", rowsOf({1}));
    write("u1", "tasks_mine", rowsOf({2})); // same turn: the later one wins
    prefs->setString("chosen_language", "cy");

    reopen(); // without a turn of the event loop in between
    EXPECT_EQ(cache->lastUserId(), "u1");
    EXPECT_EQ(cache->read("inbox"), big);
    EXPECT_EQ(cache->read("tasks_mine"), rowsOf({2}));
    EXPECT_EQ(filesOnDisk(), 2);

    // The store's own file carries the small keys, never the rows.
    QFile store(prefs->filePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray storeText = store.readAll();
    EXPECT_TRUE(storeText.contains("rows_last_user"));
    EXPECT_TRUE(storeText.contains("chosen_language"));
    EXPECT_FALSE(storeText.contains("mmmmmmmm"));

    // Writing one list rewrites that list's file only.
    plant(RowCache::keyFor("u1", "inbox"), R"([{"n": 99}])");
    write("u1", "tasks_mine", rowsOf({3}));
    reopen();
    EXPECT_EQ(cache->read("inbox"), rowsOf({99}));
    EXPECT_EQ(cache->read("tasks_mine"), rowsOf({3}));
}

TEST_F(RowCacheTest, WriteNeverRaisesWhenTheDiskRefuses)
{
    // A plain file where the rows folder should be: nothing can be written below it.
    QFile blocker(cache->rowsDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_NO_THROW(write("u1", "tasks", rowsOf({1})));
    EXPECT_EQ(cache->read("tasks"), rowsOf({1})) << "kept in memory for this run";
    pumpEvents();
    reopen();
    EXPECT_EQ(cache->read("tasks"), std::nullopt);
    EXPECT_EQ(cache->lastUserId(), "u1");
}

TEST_F(RowCacheTest, AdoptingAnotherOrganisationWipesEveryMemberAndName)
{
    write(std::nullopt, "profiles", rowsOf({0}));
    prefs->setString("rows_legacy", "x"); // every "rows_" key belongs to the cache
    prefs->setString("chosen_language", "cy");

    // The very first adoption on a device wipes what came before it.
    cache->adoptOrg("org-a");
    EXPECT_EQ(cache->read("profiles"), std::nullopt);
    EXPECT_FALSE(prefs->contains("rows_legacy"));

    write("u1", "tasks", rowsOf({1}));
    write("u2", "tasks", rowsOf({2}));
    cache->adoptOrg("org-a");
    EXPECT_EQ(cache->read("tasks"), rowsOf({2})) << "the same organisation again removes nothing";
    pumpEvents();
    EXPECT_EQ(filesOnDisk(), 2);

    cache->adoptOrg("org-b");
    EXPECT_EQ(cache->lastUserId(), std::nullopt);
    EXPECT_EQ(cache->read("tasks"), std::nullopt);
    // Reads look under "anon" until a member writes again; a write in the same turn as the adoption
    // lands after the wipe, also on disk.
    write(std::nullopt, "tasks", rowsOf({7}));
    EXPECT_EQ(cache->read("tasks"), rowsOf({7}));
    write("u2", "tasks", rowsOf({8}));
    EXPECT_EQ(prefs->getString("rows_last_org"), "org-b");
    EXPECT_EQ(prefs->getString("chosen_language"), "cy");

    reopen();
    EXPECT_EQ(cache->read("tasks"), rowsOf({8}));
    write("u1", "x", {});
    EXPECT_EQ(cache->read("tasks"), std::nullopt) << "u1's old-organisation rows are gone from disk";
    pumpEvents();
    EXPECT_EQ(filesOnDisk(), 3);
}

TEST_F(RowCacheTest, ClearAndClearNowRemoveEverythingIncludingTheOrganisation)
{
    for (bool now : {false, true}) {
        SCOPED_TRACE(now ? "clearNow" : "clear");
        cache->adoptOrg("org-a");
        write("u1", "tasks", rowsOf({1}));
        write(std::nullopt, "flats", rowsOf({2}));
        prefs->setString("chosen_language", "cy");
        pumpEvents();

        if (now)
            cache->clearNow();
        else
            runTask(cache->clear());
        EXPECT_TRUE(prefs->keysWithPrefix("rows_").isEmpty());
        EXPECT_EQ(cache->read("flats"), std::nullopt);
        EXPECT_EQ(prefs->getString("chosen_language"), "cy");
        pumpEvents();
        EXPECT_EQ(filesOnDisk(), 0);

        // Nothing left of the last organisation: the same id is a change again and wipes again.
        write(std::nullopt, "flats", rowsOf({3}));
        cache->adoptOrg("org-a");
        EXPECT_EQ(cache->read("flats"), std::nullopt);
        reopen();
        EXPECT_EQ(cache->read("flats"), std::nullopt);
        EXPECT_EQ(prefs->getString("rows_last_org"), "org-a");
        runTask(cache->clear());
    }
}

TEST_F(RowCacheTest, CachesOverOneStoreShareWhatIsPending)
{
    RowCache other(*prefs);
    write("u1", "tasks", rowsOf({1}));
    EXPECT_EQ(other.read("tasks"), rowsOf({1}));
    other.clearNow();
    EXPECT_EQ(cache->read("tasks"), std::nullopt);
}

TEST_F(RowCacheTest, TheProviderGivesNoneWithoutAStore)
{
    pobi::ProviderContainer bare;
    EXPECT_EQ(bare.read(app::rowCacheProvider), std::nullopt);

    write("u1", "tasks", rowsOf({1}));
    pobi::ProviderContainer container(
            {.overrides = {app::sharedPreferencesProvider.overrideWithValue(prefs.get())}});
    const std::optional<RowCache> fromProvider = container.read(app::rowCacheProvider);
    ASSERT_TRUE(fromProvider);
    EXPECT_EQ(fromProvider->read("tasks"), rowsOf({1}));
}

TEST(OrSnapshotTest, SnapshotShowsOnlyDuringAFirstLoad)
{
    using V = pobi::AsyncValue<int>;
    const auto failure = std::make_exception_ptr(std::runtime_error("offline"));

    const V firstLoad = app::orSnapshot(V::loading(), std::optional<int>(7));
    EXPECT_TRUE(firstLoad.hasValue());
    EXPECT_FALSE(firstLoad.isLoading());
    EXPECT_EQ(firstLoad.value(), 7);

    EXPECT_FALSE(app::orSnapshot(V::loading(), std::optional<int>()).hasValue());

    const V failed = app::orSnapshot(V::error(failure), std::optional<int>(7));
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.hasValue());

    const V refreshing = app::orSnapshot(V::data(1).asLoading(), std::optional<int>(7));
    EXPECT_TRUE(refreshing.isRefreshing());
    EXPECT_EQ(refreshing.value(), 1);

    const V refreshingAfterFailure = app::orSnapshot(V::error(failure).asLoading(), std::optional<int>(7));
    EXPECT_TRUE(refreshingAfterFailure.hasError());
    EXPECT_FALSE(refreshingAfterFailure.hasValue());
}

} // namespace
