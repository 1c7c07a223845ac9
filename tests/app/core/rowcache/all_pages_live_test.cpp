// Paged reads against the local backend (fixture "backend"): the shared gateway caps a request at
// 1000 rows, and a second gateway of our own caps it at 500.
#include "app/core/data/all_pages.h"

#include "platform/backend/backend_client.h"
#include "tests/app/core/rowcache/rowcache_test_support.h"
#include "tests/backend/support/backend_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using rowcachetest::runTask;

namespace {

const char* kPagesSchemaVersion = "rowcache-pages-1";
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

constexpr int kSeededRows = 2500;

void ensurePagesSchema()
{
    static bool done = false;
    if (done)
        return;
    {
        auto db = pobitest::superuser();
        pqxx::work tx(*db);
        tx.exec("select pg_advisory_xact_lock(727414)");
        tx.exec("create table if not exists pobi_meta.rowcache_test_schema (version text primary key)");
        if (tx.exec_params("select 1 from pobi_meta.rowcache_test_schema where version = $1", kPagesSchemaVersion)
                    .empty()) {
            tx.exec(kPagesSchemaSql);
            tx.exec("delete from pobi_meta.rowcache_test_schema");
            tx.exec_params("insert into pobi_meta.rowcache_test_schema values ($1)", kPagesSchemaVersion);
            tx.exec("notify pgrst, 'reload schema'");
        }
        tx.commit();
    }
    // The gateway reloads its catalogue on the notification; bounded wait for it.
    auto svc = pobitest::serviceClient();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (svc.get("rowcache_probe_rows?limit=0").status != 200) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the gateway never served the test table");
    }
    done = true;
}

// A second pobi-backend over the same database with its own row cap, on a free port.
class CappedGateway {
public:
    explicit CappedGateway(int maxRows)
    {
        const auto& env = pobitest::backendEnv();
        if (!data.isValid())
            throw std::runtime_error("no temporary folder");
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        pe.insert("POBI_HOST", "127.0.0.1");
        pe.insert("POBI_PORT", "0");
        pe.insert("POBI_DB_URL", QString::fromStdString("host=" + env.pgHost + " port=" + env.pgPort + " dbname="
                                                        + env.pgDatabase + " user=authenticator"));
        pe.insert("POBI_JWT_SECRET", QString::fromStdString(env.jwtSecret));
        pe.insert("POBI_ANON_KEY", QString::fromStdString(env.anonKey));
        pe.insert("POBI_SERVICE_KEY", QString::fromStdString(env.serviceKey));
        pe.insert("POBI_DATA_DIR", data.filePath("data"));
        pe.insert("POBI_MAILBOX_DIR", data.filePath("mailbox"));
        pe.insert("POBI_MAX_ROWS", QString::number(maxRows));
        pe.insert("POBI_POOL_SIZE", "4");
        process.setProcessEnvironment(pe);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(POBI_BACKEND_BIN_FOR_TESTS), {});
        try {
            url = awaitPort();
        } catch (...) {
            stop();
            throw;
        }
    }

    ~CappedGateway() { stop(); }

private:
    // It names its port on its log once it listens.
    QString awaitPort()
    {
        if (!process.waitForStarted(10'000))
            throw std::runtime_error("pobi-backend did not start: " + process.errorString().toStdString());
        const QByteArray marker = "listening on http://127.0.0.1:";
        QByteArray log;
        QDeadlineTimer deadline(20'000);
        while (!deadline.hasExpired()) {
            log += process.readAll();
            const qsizetype at = log.indexOf(marker);
            const qsizetype end = at >= 0 ? log.indexOf('\n', at) : -1;
            if (end > at) {
                const qsizetype from = at + marker.size();
                return "http://127.0.0.1:" + QString::fromLatin1(log.mid(from, end - from)).trimmed();
            }
            if (process.state() != QProcess::Running)
                break;
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        throw std::runtime_error("pobi-backend did not report its port: " + log.toStdString());
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10'000)) {
            process.kill();
            process.waitForFinished(5'000);
        }
    }

public:

    QString url;

private:
    QTemporaryDir data;
    QProcess process;
};

class PagedReadsLiveTest : public ::testing::Test {
protected:
    // Done in SetUp, not once per suite: a failing set-up then fails every test instead of
    // quietly skipping them.
    void SetUp() override
    {
        if (org)
            return;
        ensurePagesSchema();
        auto made = std::make_unique<pobitest::TestOrg>(pobitest::makeOrg({"admin"}));
        auto db = pobitest::superuser();
        pqxx::work tx(*db);
        tx.exec_params("insert into public.rowcache_probe_rows (org_id, n) "
                       "select $1::uuid, g from generate_series(0, $2 - 1) g",
                       made->id, kSeededRows);
        tx.commit();
        org = std::move(made);
    }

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
        return [client, total, requests](qint64 first, qint64 last) {
            ++*requests;
            return client->from("rowcache_probe_rows").select("n").lt("n", total).order("n").range(first, last).rows();
        };
    }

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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " rows, pages of " << c.pageSize);
        int requests = 0;
        expectAllRows(runTask(app::readAllPages(probeRows(client.get(), c.total, &requests), c.pageSize)), c.total);
        EXPECT_EQ(requests, c.requests);
    }

    int requests = 0;
    expectAllRows(runTask(app::readAllPagesTwoAtATime(probeRows(client.get(), 2500, &requests))), 2500);
    EXPECT_EQ(requests, 5);
}

TEST_F(PagedReadsLiveTest, AGatewayCappedBelowThePageSizeSkipsNothing)
{
    CappedGateway capped(500);
    auto client = signedInClient(capped.url);

    int requests = 0;
    expectAllRows(runTask(app::readAllPages(probeRows(client.get(), 1500, &requests), 1000)), 1500);
    EXPECT_EQ(requests, 4);

    requests = 0;
    expectAllRows(runTask(app::readAllPagesTwoAtATime(probeRows(client.get(), 1500, &requests))), 1500);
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
        if (requests == 2) {
            ++requests;
            return client->from("rowcache_probe_rows").select("n,nope").order("n").range(first, last).rows();
        }
        return good(first, last);
    };
    EXPECT_THROW(runTask(app::readAllPages(fetch, 1000)), pobi::PostgrestException);
    EXPECT_EQ(requests, 3);

    requests = 1; // the refusal is the second range of the first pair
    EXPECT_THROW(runTask(app::readAllPagesTwoAtATime(fetch)), pobi::PostgrestException);
}

} // namespace
