#pragma once
// The REST query service under /rest/v1/: tables, views and functions of the exposed schema.
#include "backend/gateway/caller.h"
#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"
#include "backend/gateway/schema_cache.h"

namespace gw {

// Database failure text split the way the wire error shape wants it.
struct PgMessage {
  std::string code;  // SQLSTATE when the text carries it
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;
};
PgMessage splitPgMessage(const std::string& what);

// A SQLSTATE that means the connection or the server went away (a restart, a shutdown).
bool connectionLost(const std::string& code);
// 503 without the driver's words: those name socket paths and ports.
Response databaseUnavailable();

// HTTP status for a SQLSTATE, the way the REST service maps them.
int statusForSqlState(const std::string& code, bool anonymous);

class RestService {
 public:
  RestService(Context& ctx, SchemaCache& cache) : ctx_(ctx), cache_(cache) {}
  // Handles every request whose path begins with "/rest/v1/".
  Response handle(const Request& request);

 private:
  Context& ctx_;
  SchemaCache& cache_;
};

}  // namespace gw
