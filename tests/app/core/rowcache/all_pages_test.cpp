/*
 * Checks which ranges the paged readers ask for, when they stop and how they fail, with no network
 * involved. A fake server coroutine logs the requested range in a shared record, yields for one
 * turn of the event loop, then answers with numbered rows or throws. The readers reach it through
 * a fetch function, and runTask drives a read to its end. The tests then compare the rows and the
 * logged ranges with the expected ones, while the in-flight counters tell one-at-a-time reading
 * from reading in pairs.
 */
#include "app/core/data/all_pages.h"

#include "tests/app/core/rowcache/rowcache_test_support.h"

#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using rowcachetest::runTask;

namespace {

using Range = std::pair<qint64, qint64>;
using Ranges = std::vector<Range>;

// Resumes on the next event-loop turn, so requests really overlap.
struct NextTurnAwaiter {
    bool await_ready() const noexcept { return false; }
    // The coroutine resumes only from the event loop, so whatever waits for it has to keep that
    // loop running. The handle is copied into the callback, as this awaiter may be gone by then.
    void await_suspend(std::coroutine_handle<> h) const { QTimer::singleShot(0, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

// A table of `total` rows numbered 0.. that answers ranges like the server: at most `cap` rows per
// request (0: no cap), and a failure on the request numbered `failAt` (from 1).
struct FakeServer {
    qint64 total = 0;
    qint64 cap = 0;
    int failAt = 0;
    // Ranges in the order they were requested, both ends included.
    Ranges asked;
    int inFlight = 0;
    // The highest number of requests open at once: 1 for the plain reader, 2 for the paired one.
    int mostInFlight = 0;
    // Counts failed requests as well, so comparing it with the number asked shows whether a read
    // returned while one was still open.
    int finished = 0;
};

// Takes the shared pointer by value so that the coroutine frame keeps the server alive across the
// suspension.
QCoro::Task<QJsonArray> fakeRange(std::shared_ptr<FakeServer> server, qint64 first, qint64 last)
{
    server->asked.emplace_back(first, last);
    // The number is fixed before suspending, because a parallel request may add to the log in the
    // meantime.
    const int number = int(server->asked.size());
    server->mostInFlight = std::max(server->mostInFlight, ++server->inFlight);
    co_await NextTurnAwaiter{};
    // Both counters are updated before the possible throw, otherwise a failed request would look
    // as if it were still running.
    --server->inFlight;
    ++server->finished;
    if (number == server->failAt)
        throw std::runtime_error("connection reset");
    // The upper bound is inclusive, hence the plus one. With 450 rows, 400-599 ends at 450 and
    // gives 50 rows. With a cap of 500, 500-1499 ends at 1000. A range starting past the table
    // leaves the loop nothing to do.
    qint64 end = std::min(last + 1, server->total);
    if (server->cap > 0)
        end = std::min(end, first + server->cap);
    QJsonArray rows;
    for (qint64 n = first; n < end; ++n)
        rows.append(QJsonObject{{"n", n}});
    co_return rows;
}

std::shared_ptr<FakeServer> fakeServer(qint64 total, qint64 cap = 0, int failAt = 0)
{
    auto server = std::make_shared<FakeServer>();
    server->total = total;
    server->cap = cap;
    server->failAt = failAt;
    return server;
}

app::PageFetch fetchFrom(const std::shared_ptr<FakeServer>& server)
{
    return [server](qint64 first, qint64 last) { return fakeRange(server, first, last); };
}

// Rows 0..count-1 exactly, in order, each once.
void expectAllRows(const QJsonArray& rows, qint64 count)
{
    ASSERT_EQ(rows.size(), count);
    for (qint64 i = 0; i < count; ++i)
        ASSERT_EQ(rows.at(i).toObject().value("n").toInteger(), i) << "at " << i;
}

TEST(ReadAllPagesTest, PagesFollowWhatCameAndEndOnAnEmptyPage)
{
    struct Case {
        const char* what;
        qint64 total, cap, pageSize;
        Ranges expected;
    };
    // The next range starts after the rows that came, not after those asked for: when 400-599
    // brings 50 rows, the following range starts at 450, not 600. Only an empty page ends these
    // reads, so a full table of 1000 costs a second request.
    const Case cases[] = {
        {"nothing", 0, 0, 1000, {{0, 999}}},
        {"exactly one page", 1000, 0, 1000, {{0, 999}, {1000, 1999}}},
        {"a short last page is not the end", 450, 0, 200, {{0, 199}, {200, 399}, {400, 599}, {450, 649}}},
        {"server cap below the page size", 1500, 500, 1000,
         {{0, 999}, {500, 1499}, {1000, 1999}, {1500, 2499}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = fakeServer(c.total, c.cap);
        expectAllRows(runTask(app::readAllPages(fetchFrom(server), c.pageSize)), c.total);
        EXPECT_EQ(server->asked, c.expected);
        EXPECT_EQ(server->mostInFlight, 1);
    }
}

TEST(ReadAllPagesTest, StopsAfterAHundredPages)
{
    auto server = fakeServer(150);
    // At one row per page the limit of 100 requests is reached before the 150 rows are. The read
    // then returns the first 100 rows without an error.
    expectAllRows(runTask(app::readAllPages(fetchFrom(server), 1)), 100);
    EXPECT_EQ(server->asked.size(), 100u);
}

TEST(ReadAllPagesTest, AFailedPageFailsTheWholeRead)
{
    auto server = fakeServer(5000, 0, 3);
    EXPECT_THROW(
            {
                try {
                    // EXPECT_THROW checks only the type, so the inner catch compares the message
                    // and throws again.
                    runTask(app::readAllPages(fetchFrom(server), 1000));
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "connection reset");
                    throw;
                }
            },
            std::runtime_error);
    EXPECT_EQ(server->asked.size(), 3u);

    // A page size of zero could make no progress, and it is refused with its own exception type.
    EXPECT_THROW(runTask(app::readAllPages(fetchFrom(server), 0)), std::invalid_argument);
}

TEST(ReadAllPagesTwoAtATimeTest, PairsThenSinglePagesAfterAShortFirstRange)
{
    struct Case {
        const char* what;
        qint64 total, cap;
        Ranges expected;
    };
    // Both ranges of a pair are requested before either answer is known, so even an empty table
    // costs two requests. A full first range shows that the server does not cap below 1000, so a
    // short second one is the true end: 1700 rows need no further page.
    const Case cases[] = {
        {"nothing", 0, 0, {{0, 999}, {1000, 1999}}},
        {"two full pairs' worth ends on an empty pair", 2000, 0,
         {{0, 999}, {1000, 1999}, {2000, 2999}, {3000, 3999}}},
        // The second pass's first range is short: single pages from 2500 on, ending on an empty one.
        {"2500 rows", 2500, 0, {{0, 999}, {1000, 1999}, {2000, 2999}, {3000, 3999}, {2500, 3499}}},
        {"a full first range and a short second one", 1700, 0, {{0, 999}, {1000, 1999}}},
        // Capped at 500: rows 1000-1499 of the first pass's second range are dropped, not doubled,
        // and 500-999 are not skipped.
        {"server cap of 500", 1500, 500,
         {{0, 999}, {1000, 1999}, {500, 1499}, {1000, 1999}, {1500, 2499}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = fakeServer(c.total, c.cap);
        expectAllRows(runTask(app::readAllPagesTwoAtATime(fetchFrom(server))), c.total);
        // The log order is predictable because the first range of a pair is requested before the
        // second, and the next pass waits for both.
        EXPECT_EQ(server->asked, c.expected);
        EXPECT_EQ(server->mostInFlight, 2);
    }
}

TEST(ReadAllPagesTwoAtATimeTest, AFailureInEitherRangeFailsTheReadAfterBothEnded)
{
    for (int failAt : {3, 4, 6}) {
        SCOPED_TRACE(failAt);
        // Pass one: requests 1 and 2; pass two: 3 and 4; pass three: 5 and 6.
        auto server = fakeServer(10'000, 0, failAt);
        EXPECT_THROW(runTask(app::readAllPagesTwoAtATime(fetchFrom(server))), std::runtime_error);
        // The partner of a failing first range has already been sent, so a failure at request 3
        // still makes 4 requests. Requests 4 and 6 close their pairs, so those counts stay as they
        // are.
        EXPECT_EQ(server->asked.size(), size_t(failAt % 2 ? failAt + 1 : failAt));
        EXPECT_EQ(server->finished, int(server->asked.size())) << "no request is left behind";
    }
}

TEST(ReadAllPagesTwoAtATimeTest, StopsAfterFiftyPasses)
{
    // Fifty passes of two 1000-row ranges cover 100,000 rows. The extra 500 show that the read
    // stops at the limit and not at the end of the table.
    auto server = fakeServer(100'500);
    expectAllRows(runTask(app::readAllPagesTwoAtATime(fetchFrom(server))), 100'000);
    EXPECT_EQ(server->asked.size(), 100u);
}

} // namespace
