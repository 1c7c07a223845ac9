#pragma once
// Plain libpq for the paths that pipeline their statements (REST requests, realtime checks): results
// freed on scope exit, connections set up as every gateway connection is, failures thrown as libpqxx
// throws them so every caller maps them to the same answer.
#include <libpq-fe.h>

#include <memory>
#include <string>

namespace gw {

struct PgResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// A new connection in UTC with verbose errors (their text carries the SQLSTATE); throws
// pqxx::broken_connection when it cannot be opened.
PGconn* openPgConnection(const std::string& conninfo);

// A failed statement as a pqxx::sql_error with its SQLSTATE.
[[noreturn]] void throwPgFailure(const PGresult* r, const std::string& sql);

}  // namespace gw
