#include "backend/gateway/member_orgs.h"

#include <chrono>
#include <mutex>
#include <unordered_map>

#include "backend/gateway/pg_conn.h"

namespace gw {

namespace {

// Named apart from the session answers': the gateway's files are built several to a unit.
struct KnownOrg {
  std::string org;
  std::chrono::steady_clock::time_point asked;
};

std::mutex orgsMutex;
std::unordered_map<std::string, KnownOrg> knownOrgs;  // by member

constexpr std::chrono::seconds kKeepOrg{60};

}  // namespace

std::string memberOrg(const Config& config, const std::string& userId) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(orgsMutex);
    auto it = knownOrgs.find(userId);
    if (it != knownOrgs.end() && now - it->second.asked < kKeepOrg) return it->second.org;
  }
  std::string org;
  try {
    // A plain read of one row, never waiting on a lock: the connection comes straight back. It counts
    // against the member alone, as the organisation is what it asks.
    auto lease = PgConnections::of(config).acquire(userId);
    PgResult r = (*lease)->exec("select pobi_meta.member_org($1::uuid)", {userId});
    if (!r) {
      (*lease)->broken = true;
      return org;  // asked again on the next call
    }
    // Refused (an id that is no member's) is an answer too: counted against the member alone.
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 && !PQgetisnull(r.get(), 0, 0))
      org = PQgetvalue(r.get(), 0, 0);
  } catch (const std::exception&) {
    return org;
  }
  std::lock_guard<std::mutex> lock(orgsMutex);
  if (knownOrgs.size() > 50000) knownOrgs.clear();
  knownOrgs[userId] = KnownOrg{org, now};
  return org;
}

}  // namespace gw
