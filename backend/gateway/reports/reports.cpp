/*
 * Takes error-report envelopes over HTTP and keeps each accepted one as a file named after its
 * event id. The request is checked for path, method, key, size, encoding and header line, in that
 * order, and the first failure is answered with a JSON "detail". Only the envelope's first line is
 * parsed; the body is stored as it came. The handle that takes a Context works out the settings
 * and passes them to the other, which does the work. A failure to write is thrown to the caller,
 * not answered here.
 */
#include "backend/gateway/reports/reports.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "backend/gateway/json_text.h"

namespace gw::reports {

namespace fs = std::filesystem;

namespace {

Response reportRefusal(int status, const std::string& detail) {
  return Response::json(status, jsonText(nlohmann::json{{"detail", detail}}));
}

// The casts to unsigned char matter, as isspace is undefined for negative values. A blank string
// is emptied by the first erase, and the second then has nothing to do.
std::string trimmed(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// An empty expected key matches nothing, so with no key set every report is refused. The sizes
// must agree first, because the comparison reads that many bytes from both; its time does not
// depend on where they differ.
bool keysMatch(const std::string& presented, const std::string& expected) {
  return !expected.empty() && presented.size() == expected.size() &&
         CRYPTO_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

// 32 lower-case hex digits; a UUID with dashes is accepted and written without them.
std::optional<std::string> normalEventId(const std::string& raw) {
  std::string id;
  for (char c : raw) {
    if (c == '-') continue;
    // Only hex digits get through, so an id from a client cannot bring a slash or a dot into the
    // file name.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (id.size() != 32) return std::nullopt;
  return id;
}

// Sixteen bytes give 32 digits, the same form normalEventId returns: 0xaf becomes "af".
std::string randomEventId() {
  unsigned char bytes[16];
  RAND_bytes(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(hex[b >> 4]);
    id.push_back(hex[b & 15]);
  }
  return id;
}

// Written under a temporary name and renamed, so a reader never sees half an envelope.
void storeEnvelope(const fs::path& dir, const std::string& id, const std::string& body) {
  fs::create_directories(dir);
  const fs::path target = dir / (id + ".envelope");
  // The random ending keeps two writers of the same id out of each other's temporary file. It lies
  // in the target's folder because a rename cannot cross file systems.
  const fs::path temp = dir / (id + ".envelope.tmp-" + randomEventId().substr(0, 8));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    // Closing writes out what is still buffered, so a full disk may show only here; the test has
    // to come after it.
    out.close();
    if (!out) throw std::runtime_error("could not write " + temp.string());
  }
  // An envelope already stored under this id is replaced.
  fs::rename(temp, target);
}

}  // namespace

// Accepts "/api/<project>/envelope" with at most one slash after it. "/api/42/envelope/" gives the
// project "42"; "/api//envelope" fails for its empty project, and "/api/1/x/envelope" because
// "x/envelope" is left.
bool isReportPath(const std::string& path) {
  static const std::string prefix = "/api/";
  if (path.rfind(prefix, 0) != 0) return false;
  std::string rest = path.substr(prefix.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  const auto slash = rest.find('/');
  if (slash == std::string::npos || slash == 0) return false;
  const std::string project = rest.substr(0, slash);
  for (char c : project)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return rest.substr(slash + 1) == "envelope";
}

// The header wins over the query: "Sentry sentry_version=7, sentry_key=abc" gives "abc". A header
// without a sentry_key falls through to the query parameter.
std::optional<std::string> presentedKey(const Request& request) {
  if (auto auth = request.header("X-Sentry-Auth")) {
    std::string value = trimmed(*auth);
    if (value.rfind("Sentry ", 0) == 0) value = value.substr(7);
    size_t start = 0;
    // Start may equal the size after a trailing comma; that gives one empty part and the loop
    // ends.
    while (start <= value.size()) {
      const size_t comma = value.find(',', start);
      const std::string part = trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      const auto eq = part.find('=');
      if (eq != std::string::npos && trimmed(part.substr(0, eq)) == "sentry_key") return trimmed(part.substr(eq + 1));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return request.queryParam("sentry_key");
}

Response handle(const Request& request, const Settings& settings) {
  if (!isReportPath(request.path)) return reportRefusal(404, "not found");
  if (request.method != "POST") return reportRefusal(405, "method not allowed");
  const auto key = presentedKey(request);
  if (!key || !keysMatch(*key, settings.publicKey)) return reportRefusal(401, "bad sentry_key");
  if (request.body.size() > settings.maxBytes) return reportRefusal(413, "envelope too large");
  if (auto encoding = request.header("Content-Encoding"); encoding && trimmed(*encoding) != "identity")
    return reportRefusal(415, "compressed envelopes are not accepted");

  const auto firstEnd = request.body.find('\n');
  // Without a line break firstEnd is npos, and the whole body is read as the header.
  auto parsed = parseJsonText(std::string_view(request.body).substr(0, firstEnd));
  if (!parsed || !parsed->is_object()) return reportRefusal(400, "the envelope header is not a JSON object");
  const nlohmann::json& header = *parsed;

  std::string id;
  // An id is made up only when the field is absent. One that is present but null or badly formed
  // is refused.
  if (header.contains("event_id")) {
    const auto& raw = header["event_id"];
    const auto normal = raw.is_string() ? normalEventId(raw.get<std::string>()) : std::nullopt;
    if (!normal) return reportRefusal(400, "invalid event_id");
    id = *normal;
  } else {
    id = randomEventId();
  }
  storeEnvelope(fs::path(settings.directory), id, request.body);
  return Response::json(200, nlohmann::json{{"id", id}}.dump());
}

Response handle(const Request& request, const Context& ctx) {
  // Read once per process, so a later change of the variable has no effect. When it is unset the
  // key is empty and the other handle answers 401.
  static const std::string key = [] {
    const char* v = std::getenv("POBI_REPORT_KEY");
    return std::string(v ? v : "");
  }();
  // This comes before the path and key checks, so without a data folder every request gets 503.
  if (ctx.config.dataDir.empty()) return reportRefusal(503, "no data folder for reports");
  return handle(request, Settings{key, (fs::path(ctx.config.dataDir) / "reports").string()});
}

}  // namespace gw::reports
