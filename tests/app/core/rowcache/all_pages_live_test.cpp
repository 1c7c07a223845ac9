// Paged reads against the local backend (fixture "backend"): the shared gateway caps a request at
// 1000 rows, and a second gateway of our own caps it at 500.
#include "app/core/data/all_pages.h"

#include "platform/backend/backend_client.h"
#include "tests/app/core/rowcache/rowcache_test_support.h"
#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/gateway_process.h"

#include <gtest/gtest.h>

#include <memory>

using rowcachetest::runTask;

namespace {

const char* kPagesSchemaVersion = "rowcache-pages-1";
// Dropping the table first lets the script run again over an earlier form of it. The row policy
// shows a signed-in user only their own organisation's rows, so rows seeded by other runs do not
// disturb the counts. Signed-in users are granted select alone, which is why the seeding uses the
// superuser connection.
const char* kPagesSchemaSql = R"SQL(
drop table if exists public.rowcache_probe_rows cascade;
create table public.rowcache_probe_rows (
  org_id uuid not null default public.current_org_id(),
  n integer not null,
  primary key (org_id, n)
);
alter table public.rowcache_probe_rows enable row level security;
create policy org_rows on public.rowcache_probe_rows for select to authenticated
  using (org_id = public.current_org_id());
grant select on public.rowcache_probe_rows to authenticated;
)SQL";

// Gives n from 0 to 2499: two full pages of 1000 and a half one. Tests that need fewer rows filter
// on n instead of seeding again.
constexpr int kSeededRows = 2500;

void ensurePagesSchema()
{
    pobitest::ensureTestSchema({.lockKey = 727414,
                                .versionTable = "pobi_meta.rowcache_test_schema",
                                .version = kPagesSchemaVersion,
                                .sql = kPagesSchemaSql,
                                .probes = {"rowcache_probe_rows?limit=0"}});
}

// The tests share one organisation and its seeded rows, and they only read. Each test signs in
// with a client of its own, so no session carries over.
class PagedReadsLiveTest : public ::testing::Test {
protected:
    // Done in SetUp, not once per suite: a failing set-up then fails every test instead of
    // quietly skipping them.
    void SetUp() override
    {
        // The pointer is set only after the commit, so a set-up that threw leaves it null and the
        // next test tries the whole set-up again.
        if (org)
            return;
        ensurePagesSchema();
        auto made = std::make_unique<pobitest::TestOrg>(pobitest::makeOrg({"admin"}));
        auto db = pobitest::superuser();
        pqxx::work tx(*db);
        // generate_series includes both ends, hence the minus one. The organisation is given
        // explicitly because the column default depends on a signed-in user, which this connection
        // does not have.
        tx.exec_params("insert into public.rowcache_probe_rows (org_id, n) "
                       "select $1::uuid, g from generate_series(0, $2 - 1) g",
                       made->id, kSeededRows);
        tx.commit();
        org = std::move(made);
    }

    // Needs the organisation from SetUp. The address is a parameter so that the same admin can
    // sign in through either gateway.
    static std::unique_ptr<pobi::BackendClient> signedInClient(const QString& url)
    {
        auto client = std::make_unique<pobi::BackendClient>(
                url, QString::fromStdString(pobitest::backendEnv().anonKey),
                std::make_shared<pobi::QNetworkTransport>(),
                pobi::AuthOptions{.sessionStore = std::make_shared<pobi::MemorySessionStore>()});
        runTask(client->auth().signInWithPassword({.email = QString::fromStdString(org->admin().email),
                                                   .password = QString::fromStdString(org->admin().password)}));
        return client;
    }

    // Rows with n below `total`, ordered by n; counts the requests.
    static app::PageFetch probeRows(pobi::BackendClient* client, qint64 total, int* requests)
    {
        // Captures raw pointers, so the client and the counter must outlive the read. The count
        // goes up when the request is made, before any answer, so refused requests are counted
        // too.
        return [client, total, requests](qint64 first, qint64 last) {
            ++*requests;
            // Without a fixed order, separate range requests could return overlapping or missing
            // rows.
            return client->from("rowcache_probe_rows").select("n").lt("n", total).order("n").range(first, last).rows();
        };
    }

    // Comparing each n with its position catches skipped, doubled and misplaced rows alike. A
    // failed assertion leaves only this helper, and the calling test goes on.
    static void expectAllRows(const QJsonArray& rows, qint64 count)
    {
        ASSERT_EQ(rows.size(), count);
        for (qint64 i = 0; i < count; ++i)
            ASSERT_EQ(rows.at(i).toObject().value("n").toInteger(), i) << "at " << i;
    }

    static inline std::unique_ptr<pobitest::TestOrg> org;
};

TEST_F(PagedReadsLiveTest, ReadAllPagesOverTheSharedGateway)
{
    auto client = signedInClient(QString::fromStdString(pobitest::backendEnv().url));
    struct Case {
        qint64 total, pageSize;
        int requests;
    };
    // 1500 per page against the gateway's 1000: 1000, 1000, 300, then the empty page.
    const Case cases[] = {{0, 1000, 1}, {1000, 1000, 2}, {2300, 1500, 4}, {450, 200, 4}};
    // The last case gets 200, 200 and 50 rows, then an empty page starting at 450, which makes
    // four requests.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " rows, pages of " << c.pageSize);
        int requests = 0;
        expectAllRows(runTask(app::readAllPages(probeRows(client.get(), c.total, &requests), c.pageSize)), c.total);
        EXPECT_EQ(requests, c.requests);
    }

    int requests = 0;
    expectAllRows(runTask(app::readAllPagesTwoAtATime(probeRows(client.get(), 2500, &requests))), 2500);
    // The first pair is full. The second brings 500 rows and none, and a single page from 2500
    // comes back empty: 2 + 2 + 1.
    EXPECT_EQ(requests, 5);
}

TEST_F(PagedReadsLiveTest, AGatewayCappedBelowThePageSizeSkipsNothing)
{
    // A second pobi-backend over the same database with its own row cap.
    pobitest::GatewayProcess capped({{"POBI_MAX_ROWS", "500"}, {"POBI_POOL_SIZE", "4"}});
    capped.start();
    // Declared after the gateway process, so the client is destroyed first, while its server still
    // exists.
    auto client = signedInClient(capped.url());

    int requests = 0;
    expectAllRows(runTask(app::readAllPages(probeRows(client.get(), 1500, &requests), 1000)), 1500);
    // Pages start at 0, 500, 1000 and 1500, the last one empty. Stepping by the page size of 1000
    // would have missed rows 500 to 999.
    EXPECT_EQ(requests, 4);

    requests = 0;
    expectAllRows(runTask(app::readAllPagesTwoAtATime(probeRows(client.get(), 1500, &requests))), 1500);
    // The first range brings 500 of 1000 rows, so the second range's rows are dropped and single
    // pages follow from 500, 1000 and 1500.
    EXPECT_EQ(requests, 5);

    requests = 0;
    expectAllRows(runTask(app::readAllPagesTwoAtATime(probeRows(client.get(), 2500, &requests))), 2500);
}

TEST_F(PagedReadsLiveTest, ARefusedPageFailsTheWholeRead)
{
    auto client = signedInClient(QString::fromStdString(pobitest::backendEnv().url));
    int requests = 0;
    const app::PageFetch good = probeRows(client.get(), 2500, &requests);
    // The third request asks for a column that is not there.
    const app::PageFetch fetch = [&](qint64 first, qint64 last) {
        // The counter holds the calls made so far, so 2 marks the third call. This branch raises
        // it by hand because it bypasses the fetch that normally does so.
        if (requests == 2) {
            ++requests;
            return client->from("rowcache_probe_rows").select("n,nope").order("n").range(first, last).rows();
        }
        return good(first, last);
    };
    EXPECT_THROW(runTask(app::readAllPages(fetch, 1000)), pobi::PostgrestException);
    // Exactly three requests: the refused page is neither retried nor followed by another.
    EXPECT_EQ(requests, 3);

    requests = 1; // the refusal is the second range of the first pair
    // The first range goes through the good fetch, which raises the counter from 1 to 2 during the
    // call itself, so the second range of that pair takes the refused branch.
    EXPECT_THROW(runTask(app::readAllPagesTwoAtATime(fetch)), pobi::PostgrestException);
}

} // namespace
