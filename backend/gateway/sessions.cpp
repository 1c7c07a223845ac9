/*
 * Answers whether a token's session row and account still exist, first from a process-wide map and
 * from the database when the map holds nothing recent. sessionState checks one token and records
 * the answer; openSessionsAmong checks many with one query and neither reads nor writes the map.
 * The mutex guards the map alone and is not held across a query, so two requests for one session
 * may both ask. forgetOpenSessions drops the open answers and keeps the ended ones.
 */
#include "backend/gateway/sessions.h"

#include <chrono>
#include <mutex>
#include <cctype>
#include <string>
#include <unordered_map>

#include "backend/gateway/loop.h"
#include "backend/gateway/pg_conn.h"

namespace gw {

namespace {

struct Known {
  bool open = false;
  std::chrono::steady_clock::time_point checked;
};

std::mutex mutex;
std::unordered_map<std::string, Known> known;  // by session id

// A missing claim and one that is not text both give empty text, which isUuidText then turns down.
std::string textClaim(const nlohmann::json& claims, const char* name) {
  auto it = claims.find(name);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Asked on every request, so no regular expression.
bool isUuidText(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast is needed because isxdigit is undefined for the negative values a plain char can
    // hold.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

SessionState sessionState(const Context& ctx, const nlohmann::json& claims) {
  if (!claims.is_object() || !claims.contains("session_id")) return SessionState::Open;
  const std::string sid = textClaim(claims, "session_id");
  const std::string sub = textClaim(claims, "sub");
  // A session id that is present but malformed counts as ended. The check also keeps the ::uuid
  // casts in the query from failing on bad text.
  if (!isUuidText(sid) || !isUuidText(sub)) return SessionState::Ended;
  if (!ctx.pool) return SessionState::Open;
  // Taken before the query, so an answer's age counts from when it was asked for and a slow query
  // does not lengthen its life.
  const auto now = std::chrono::steady_clock::now();
  const auto fresh = std::chrono::seconds(std::max(0, ctx.config.sessionCheckSeconds));
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(sid);
    // An ended session never opens again; an open one is asked about again after a short while.
    if (it != known.end() && (!it->second.open || now - it->second.checked < fresh))
      return it->second.open ? SessionState::Open : SessionState::Ended;
  }
  static const std::string sql =
      "select 1 from auth.sessions s join auth.users u on u.id = s.user_id "
      "where s.id = $1::uuid and s.user_id = $2::uuid and u.deleted_at is null";
  bool open = false;
  try {
    if (loop::current()) {
      // On a serving loop: the loop's own connections, which park the request instead of the loop.
      auto lease = PgConnections::of(ctx.config).acquireAlone(sub);
      PgResult r = (*lease)->exec(sql, {sid, sub});
      if (!r) (*lease)->broken = true;
      if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return SessionState::Unreachable;
      open = PQntuples(r.get()) > 0;
    } else {
      auto lease = ctx.pool->acquire();
      pqxx::nontransaction tx(*lease);
      open = !tx.exec_params(sql, sid, sub).empty();
    }
  } catch (const std::exception&) {
    return SessionState::Unreachable;
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Emptying the whole map bounds its memory; what is lost costs one new query per session.
  if (known.size() > 50000) known.clear();
  known[sid] = Known{open, now};
  return open ? SessionState::Open : SessionState::Ended;
}

std::optional<std::unordered_set<std::string>> openSessionsAmong(const Context& ctx,
                                                                 const std::vector<const nlohmann::json*>& claims) {
  nlohmann::json pairs = nlohmann::json::array();
  for (const nlohmann::json* c : claims) {
    const std::string sid = textClaim(*c, "session_id");
    const std::string sub = textClaim(*c, "sub");
    if (isUuidText(sid) && isUuidText(sub)) pairs.push_back({sid, sub});
  }
  std::unordered_set<std::string> open;
  // An empty set means that none is open, while nullopt below means that nobody could tell.
  if (pairs.empty()) return open;
  // Without a pool each well-formed id counts as open, as in sessionState.
  if (!ctx.pool) {
    for (const auto& p : pairs) open.insert(p[0].get<std::string>());
    return open;
  }
  try {
    auto lease = ctx.pool->acquire();
    pqxx::nontransaction tx(*lease);
    for (const auto& row : tx.exec_params(
             "select e->>0 from jsonb_array_elements($1::jsonb) e "
             "join auth.sessions s on s.id = (e->>0)::uuid and s.user_id = (e->>1)::uuid "
             "join auth.users u on u.id = s.user_id where u.deleted_at is null",
             pairs.dump()))
      open.insert(row[0].c_str());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return open;
}

void forgetOpenSessions() {
  std::lock_guard<std::mutex> lock(mutex);
  for (auto it = known.begin(); it != known.end();) it = it->second.open ? known.erase(it) : std::next(it);
}

}  // namespace gw
