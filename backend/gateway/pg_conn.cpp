#include "backend/gateway/pg_conn.h"

#include <pqxx/except>

namespace gw {

PGconn* openPgConnection(const std::string& conninfo) {
  PGconn* pg = PQconnectdb(conninfo.c_str());
  if (!pg || PQstatus(pg) != CONNECTION_OK) {
    std::string why = pg ? PQerrorMessage(pg) : "out of memory";
    if (pg) PQfinish(pg);
    throw pqxx::broken_connection(why);
  }
  // Times go out in UTC with their microseconds, as on the shared pool.
  PgResult tz(PQexec(pg, "set time zone 'UTC'"));
  if (PQresultStatus(tz.get()) != PGRES_COMMAND_OK) {
    std::string why = PQerrorMessage(pg);
    PQfinish(pg);
    throw pqxx::broken_connection(why);
  }
  PQsetErrorVerbosity(pg, PQERRORS_VERBOSE);
  return pg;
}

void throwPgFailure(const PGresult* r, const std::string& sql) {
  throw pqxx::sql_error(PQresultErrorMessage(r), sql, PQresultErrorField(r, PG_DIAG_SQLSTATE));
}

}  // namespace gw
