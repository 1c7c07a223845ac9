#pragma once
// How often a failed provider load is tried again, and which failures are not worth a retry.

#include <QtGlobal>

#include <exception>
#include <optional>

namespace app {

// A query the database cancelled for running too long (REST refusal with code "57014").
[[nodiscard]] bool isStatementTimeout(std::exception_ptr error);

// (retries so far, failure) -> delay in ms before the next try, or none to leave the load failed.
// Two retries, 400 ms and 800 ms after the failure; a statement time-out is never retried, since
// asking the same slow query again only loads the database more.
[[nodiscard]] std::optional<qint64> appRetryPolicy(int retryCount, std::exception_ptr error);

} // namespace app
