#include "app/core/data/all_pages.h"

#include <exception>
#include <stdexcept>

namespace app {

namespace {

// The same fetch, every position moved on by offset. Built outside the coroutines so their frames
// hold no lambda types.
PageFetch allPagesShifted(PageFetch fetch, qint64 offset)
{
    return [fetch = std::move(fetch), offset](qint64 first, qint64 last) { return fetch(first + offset, last + offset); };
}

} // namespace

QCoro::Task<QJsonArray> readAllPages(PageFetch fetch, qint64 pageSize)
{
    if (pageSize < 1)
        throw std::invalid_argument("readAllPages: the page size must be at least 1");
    QJsonArray all;
    qint64 position = 0;
    for (int pages = 0; pages < kAllPagesMaxPages; ++pages) {
        const QJsonArray page = co_await fetch(position, position + pageSize - 1);
        if (page.isEmpty())
            break;
        for (const QJsonValue& row : page)
            all.append(row);
        // By what came, not by what was asked: the server may cap a page below pageSize.
        position += page.size();
    }
    co_return all;
}

QCoro::Task<QJsonArray> readAllPagesTwoAtATime(PageFetch fetch)
{
    QJsonArray all;
    qint64 start = 0;
    for (int pass = 0; pass < kAllPagesMaxPairs; ++pass) {
        // Both requests are under way before either is awaited.
        QCoro::Task<QJsonArray> firstTask = fetch(start, start + kAllPagesPairRange - 1);
        QCoro::Task<QJsonArray> secondTask = fetch(start + kAllPagesPairRange, start + 2 * kAllPagesPairRange - 1);
        QJsonArray first;
        QJsonArray second;
        std::exception_ptr failure;
        try {
            first = co_await std::move(firstTask);
        } catch (...) {
            failure = std::current_exception();
        }
        // Waited for even after a failure, so no request outlives the read.
        try {
            second = co_await std::move(secondTask);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);

        for (const QJsonValue& row : first)
            all.append(row);
        if (first.isEmpty())
            break;
        if (first.size() < kAllPagesPairRange) {
            // A capped first range: the second one starts past rows nobody read, so it is dropped
            // and the rest is read page by page from right after what came.
            const qint64 offset = start + first.size();
            const QJsonArray rest = co_await readAllPages(allPagesShifted(fetch, offset), kAllPagesPairRange);
            for (const QJsonValue& row : rest)
                all.append(row);
            break;
        }
        for (const QJsonValue& row : second)
            all.append(row);
        start += 2 * kAllPagesPairRange;
        if (second.size() < kAllPagesPairRange)
            break;
    }
    co_return all;
}

} // namespace app
