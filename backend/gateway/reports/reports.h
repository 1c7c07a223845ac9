#pragma once
// The error-report endpoint: takes envelopes at "/api/<projectId>/envelope/" from the app's crash
// reporter, checks the report key and keeps each envelope as a file, so a developer (or a test)
// can read locally what the app would have reported.
#include <cstddef>
#include <optional>
#include <string>

#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::reports {

struct Settings {
  std::string publicKey;  // empty: every envelope is refused
  std::string directory;  // one "<event_id>.envelope" file per report
  std::size_t maxBytes = 1024 * 1024;
};

// "/api/<projectId>/envelope/" (the trailing slash may be left out).
bool isReportPath(const std::string& path);

// The key a sender presents: "sentry_key" of the "X-Sentry-Auth" header, else of the query.
std::optional<std::string> presentedKey(const Request& request);

Response handle(const Request& request, const Settings& settings);
// With the key from POBI_REPORT_KEY and the folder "<data dir>/reports".
Response handle(const Request& request, const Context& ctx);

}  // namespace gw::reports
