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
  bool known = false;
  // Counts her forgettings: an answer asked before the last of them is not kept.
  unsigned long long forgotten = 0;
};

std::mutex orgsMutex;
std::unordered_map<std::string, KnownOrg> knownOrgs;  // by member

constexpr std::chrono::seconds kKeepOrg{60};

}  // namespace

std::optional<std::string> memberOrg(const Config& config, const std::string& userId) {
  const auto now = std::chrono::steady_clock::now();
  unsigned long long forgotten = 0;
  {
    std::lock_guard<std::mutex> lock(orgsMutex);
    if (knownOrgs.size() > 50000) knownOrgs.clear();
    // Made before asking, so that a change heard meanwhile finds her.
    const KnownOrg& known = knownOrgs[userId];
    if (known.known && now - known.asked < kKeepOrg) return known.org;
    forgotten = known.forgotten;
  }
  std::string org;
  try {
    // A plain read of one row, never waiting on a lock: the connection comes straight back. It counts
    // against the member alone, as the organisation is what it asks.
    auto lease = PgConnections::of(config).acquireAlone(userId);
    PgResult r = (*lease)->exec("select pobi_meta.member_org($1::uuid)", {userId});
    if (!r) {
      (*lease)->broken = true;
      return std::nullopt;  // asked again on the next call
    }
    // Refused (an id that is no member's) is an answer too: a member without an organisation.
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 && !PQgetisnull(r.get(), 0, 0))
      org = PQgetvalue(r.get(), 0, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(orgsMutex);
  KnownOrg& known = knownOrgs[userId];
  if (known.forgotten == forgotten) {
    known.org = org;
    known.asked = now;
    known.known = true;
  }
  return org;
}

void forgetMemberOrg(const std::string& userId) {
  std::lock_guard<std::mutex> lock(orgsMutex);
  auto it = knownOrgs.find(userId);  // most changes heard are of members this gateway never served
  if (it == knownOrgs.end()) return;
  it->second.known = false;
  ++it->second.forgotten;
}

}  // namespace gw
