// Row changes: the listener takes the triggers' announcements in commit order and hands each to the
// fan-out's lanes. A lane owns a share of the connections and checks their rows on a database
// connection of its own: all the checks of its queue go out in one pipeline of prepared statements,
// each member's in a read-only transaction of its own with that member's role and claims, so a member
// only ever receives rows the policies let them read. Subscribers of one member share a check, and
// each message goes out as soon as its check is back. A connection's changes always pass through
// the same lane, in order; a lane that loses its database tries again and drops nothing.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <unordered_map>

#include "backend/gateway/json_text.h"
#include "backend/gateway/pg_conn.h"
#include "backend/gateway/realtime/realtime_internal.h"

namespace gw {

using rt::json;

namespace rt {

namespace fan {

// One announced change, as every lane needs it.
struct Change {
  std::string schema, table, type;
  json key;  // the primary key
  json old;  // a deletion's key and scope columns
  std::shared_ptr<const Catalogue> cat;
  const RelationInfo* rel = nullptr;
  std::string dataHead;  // the data's fixed members: schema, table, type, time, columns, errors
  std::string keyText;
  std::string oldText;
  std::string rowSelect;  // the row as a member may see it, without the filters: "SELECT ... WHERE"
  std::vector<std::string> keyParams;
  bool keyUsable = false;  // a key of known columns, none null
};

struct Target {
  std::shared_ptr<Connection> conn;
  std::string topic;
  std::string joinRef;
  long long bindingId = 0;
  std::string filterColumn;  // "" without a filter
  std::string filterValue;
  std::string filterType;
};

// The subscribers one check serves: one member in one role.
struct Group {
  Caller caller;
  std::string claimsText;
  std::vector<Target> targets;
};

struct Job {
  std::shared_ptr<const Change> change;
  std::vector<Group> groups;
};

// A member's tokens differ in their lifetime and session only; the rules read who and in what role.
std::string memberKeyOf(const Caller& caller) {
  json claims = caller.claims;
  if (claims.is_object())
    for (const char* lifetime : {"exp", "iat", "nbf", "jti", "session_id", "amr"}) claims.erase(lifetime);
  return caller.role + '\n' + claims.dump();
}

std::string jsonString(const std::string& s) { return jsonText(json(s)); }

std::shared_ptr<Change> makeChange(const json& n, std::shared_ptr<const Catalogue> cat, const RelationInfo* rel) {
  auto c = std::make_shared<Change>();
  c->schema = n.value("schema", std::string());
  c->table = n.value("table", std::string());
  c->type = n.value("type", std::string());
  c->key = n.contains("key") && n["key"].is_object() ? n["key"] : json::object();
  c->old = n.contains("old") && n["old"].is_object() ? n["old"] : c->key;
  c->cat = std::move(cat);
  c->rel = rel;
  json columns = json::array();
  for (auto& col : rel->columns) columns.push_back({{"name", col.name}, {"type", col.type}});
  c->dataHead = "\"schema\":" + jsonString(c->schema) + ",\"table\":" + jsonString(c->table) +
                ",\"commit_timestamp\":" + jsonString(n.value("commit_timestamp", std::string())) +
                ",\"type\":" + jsonString(c->type) + ",\"columns\":" + jsonText(columns) + ",\"errors\":null";
  c->keyText = jsonText(c->key);
  c->oldText = jsonText(c->old);
  if (c->type == "DELETE") return c;

  const Catalogue& catalogue = *c->cat;
  std::string cols;
  for (auto& col : rel->columns) {
    if (!cols.empty()) cols += ", ";
    std::string plain = "t." + quoteIdent(col.name);
    auto g = rel->guards.find(col.name);
    if (g != rel->guards.end())
      cols += "(CASE WHEN " + quoteIdent(catalogue.schema) + "." + quoteIdent(g->second.first) + "(t." +
              quoteIdent(g->second.second) + ") THEN " + plain + " END) AS " + quoteIdent(col.name);
    else
      cols += plain;
  }
  std::string where;
  for (auto& [name, value] : c->key.items()) {
    const ColumnInfo* col = rel->column(name);
    if (!col || value.is_null()) return c;
    c->keyParams.push_back(scalarText(value));
    where += (where.empty() ? "" : " AND ") + ("t." + quoteIdent(name)) + " = $" +
             std::to_string(c->keyParams.size()) + "::" + col->type;
  }
  if (where.empty()) return c;
  c->rowSelect = "SELECT " + cols + " FROM " + quoteIdent(catalogue.schema) + "." + quoteIdent(rel->name) +
                 " t WHERE " + where;
  c->keyUsable = true;
  return c;
}

// One check: its text (prepared once per text), its values, and which result column answers the
// filter of each target (-1: none to ask, 0: no filter).
struct Check {
  std::string sql;
  std::vector<std::string> params;
  std::vector<int> filterColumn;
  bool possible = true;  // false: nobody of the group can get this change
};

Check checkFor(const Change& c, const Group& g) {
  Check k;
  k.filterColumn.assign(g.targets.size(), 0);
  int next = 1;
  if (c.type == "DELETE") {
    k.params = {c.table, c.oldText};
    k.sql = "select coalesce(pobi_meta.realtime_sees_deleted($1, $2::jsonb), false)";
    for (size_t i = 0; i < g.targets.size(); ++i) {
      const Target& t = g.targets[i];
      if (t.filterColumn.empty()) continue;
      // A filter on a column the deletion did not announce cannot be shown to match.
      if (!c.old.contains(t.filterColumn) || c.old[t.filterColumn].is_null()) {
        k.filterColumn[i] = -1;
        continue;
      }
      k.params.push_back(scalarText(c.old[t.filterColumn]));
      k.params.push_back(t.filterValue);
      size_t n = k.params.size();
      k.sql += ", coalesce($" + std::to_string(n - 1) + "::" + t.filterType + " = $" + std::to_string(n) +
               "::" + t.filterType + ", false)";
      k.filterColumn[i] = next++;
    }
    return k;
  }
  if (!c.keyUsable) {
    k.possible = false;
    return k;
  }
  k.params = c.keyParams;
  k.sql = "SELECT to_jsonb(r)::text";
  for (size_t i = 0; i < g.targets.size(); ++i) {
    const Target& t = g.targets[i];
    if (t.filterColumn.empty()) continue;
    k.params.push_back(t.filterValue);
    k.sql += ", coalesce(r." + quoteIdent(t.filterColumn) + " = $" + std::to_string(k.params.size()) +
             "::" + t.filterType + ", false)";
    k.filterColumn[i] = next++;
  }
  k.sql += " FROM (" + c.rowSelect + ") r";
  return k;
}

bool cellTrue(const PGresult* r, int col) {
  return PQntuples(r) > 0 && col < PQnfields(r) && !PQgetisnull(r, 0, col) && PQgetvalue(r, 0, col)[0] == 't';
}

// Sends what one check let through: one message per channel, naming its bindings that matched.
void sendVerdict(const Change& c, const Group& g, const Check& k, const PGresult* res) {
  if (PQntuples(res) == 0) return;  // gone again, or not theirs to read
  const bool isDelete = c.type == "DELETE";
  if (isDelete && !cellTrue(res, 0)) return;
  std::string data;
  struct Slot {
    const Target* first;
    std::string ids;
  };
  std::vector<Slot> slots;
  for (size_t i = 0; i < g.targets.size(); ++i) {
    const int col = k.filterColumn[i];
    if (col < 0 || (col > 0 && !cellTrue(res, col))) continue;
    const Target& t = g.targets[i];
    auto slot = std::find_if(slots.begin(), slots.end(),
                             [&](const Slot& s) { return s.first->conn == t.conn && s.first->topic == t.topic; });
    if (slot == slots.end()) {
      slots.push_back(Slot{&t, std::to_string(t.bindingId)});
    } else {
      slot->ids += "," + std::to_string(t.bindingId);
    }
  }
  if (slots.empty()) return;
  const std::string row = isDelete ? std::string() : std::string(PQgetvalue(res, 0, 0));
  data = "{" + c.dataHead + ",\"record\":" + (isDelete ? std::string("{}") : row) + ",\"old_record\":" +
         (isDelete ? c.oldText : (c.type == "UPDATE" ? c.keyText : std::string("{}"))) + "}";
  for (auto& s : slots) {
    const Target& t = *s.first;
    const std::string payload = "{\"ids\":[" + s.ids + "],\"data\":" + data + "}";
    const std::string topic = jsonString(t.topic), joinRef = jsonString(t.joinRef);
    t.conn->sendFrame(t.conn->arrayFrames ? "[" + joinRef + ",null," + topic + ",\"postgres_changes\"," + payload + "]"
                                          : "{\"topic\":" + topic + ",\"event\":\"postgres_changes\",\"payload\":" +
                                                payload + ",\"ref\":null,\"join_ref\":" + joinRef + "}");
  }
}

}  // namespace fan

// The connection of a lane went away (or never came): what it had not answered is asked again.
struct LaneLost : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Lane {
 public:
  explicit Lane(RealtimeService::Impl& svc) : svc_(svc) { thread_ = std::thread([this] { run(); }); }
  ~Lane() {
    stop();
    if (pg_) PQfinish(pg_);
  }

  void post(fan::Job job) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // A pipeline carries this many checks at most: a backlog is worked off in large bites, and a
  // bite's answers still fit the sockets' buffers.
  static constexpr size_t kBatchChecks = 256;
  static constexpr size_t kMaxPrepared = 200;

  struct Item {
    const fan::Job* job;
    const fan::Group* group;
  };

  void run() {
    while (true) {
      std::vector<fan::Job> batch;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        size_t checks = 0;
        while (!jobs_.empty() && (batch.empty() || checks + jobs_.front().groups.size() <= kBatchChecks)) {
          checks += jobs_.front().groups.size();
          batch.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
      }
      deliver(batch);
    }
  }

  bool stopping() {
    std::lock_guard<std::mutex> lock(mu_);
    return stopping_;
  }

  void deliver(const std::vector<fan::Job>& batch) {
    std::vector<Item> items;
    for (auto& job : batch)
      for (auto& g : job.groups) items.push_back(Item{&job, &g});
    size_t done = 0;
    int failures = 0;
    while (done < items.size()) {
      try {
        checkFrom(items, done);
        return;
      } catch (const LaneLost& e) {
        // The database went away: the checks not yet answered are asked again on a new connection.
        if (failures++ == 0) std::cerr << "realtime lane: " << e.what() << "\n";
        dropConnection();
        for (int i = 0; i < std::min(failures, 10); ++i) {
          if (stopping()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      } catch (const std::exception& e) {
        // Anything else belongs to the check at hand: it is left out, the rest go on.
        std::cerr << "realtime lane: " << e.what() << "\n";
        dropConnection();
        ++done;
      }
    }
  }

  [[noreturn]] void lost() {
    std::string why = pg_ ? PQerrorMessage(pg_) : "no connection";
    throw LaneLost("connection lost: " + why);
  }

  void dropConnection() {
    if (pg_) PQfinish(pg_);
    pg_ = nullptr;
    prepared_.clear();
  }

  // The next result, past the empty one that ends each statement's results.
  PgResult nextResult() {
    for (int empty = 0; empty < 2; ++empty) {
      if (PGresult* r = PQgetResult(pg_)) return PgResult(r);
      if (PQstatus(pg_) != CONNECTION_OK) break;
    }
    lost();
  }

  // Sends every check from `done` on, then reads them back in order, sending each verdict at once;
  // `done` counts the checks answered so far.
  void checkFrom(const std::vector<Item>& items, size_t& done) {
    static const std::string settings =
        "select set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true), "
        "set_config('request.jwt.claim.role', $3, true), set_config('statement_timeout', $4, true), "
        "set_config('role', $5, true), set_config('transaction_read_only', 'on', true)";
    if (!pg_) {
      try {
        pg_ = openPgConnection(svc_.ctx.config.databaseUrl);
      } catch (const std::exception& e) {
        throw LaneLost(e.what());
      }
    }
    if (PQenterPipelineMode(pg_) != 1) lost();
    struct Sent {
      fan::Check check;
      std::string preparedAs;  // a PREPARE went first; forgotten again if it fails
      bool prepareSent = false;
      bool settingsPrepareSent = false;
    };
    std::vector<Sent> sent;
    sent.reserve(items.size() - done);
    const std::string timeout = std::to_string(svc_.ctx.config.statementTimeoutMs);
    bool reset = false;
    if (prepared_.size() >= kMaxPrepared) {
      if (PQsendQueryParams(pg_, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) lost();
      if (PQpipelineSync(pg_) != 1) lost();
      prepared_.clear();
      reset = true;
    }
    auto prepare = [&](const std::string& sql, int n, bool& sentPrepare) -> const std::string& {
      auto it = prepared_.find(sql);
      if (it == prepared_.end()) {
        std::string name = "gw_rt_" + std::to_string(preparedCount_++);
        if (PQsendPrepare(pg_, name.c_str(), sql.c_str(), n, nullptr) != 1) lost();
        sentPrepare = true;
        it = prepared_.emplace(sql, std::move(name)).first;
      }
      return it->second;
    };
    auto exec = [&](const std::string& name, const std::vector<std::string>& params) {
      std::vector<const char*> values;
      values.reserve(params.size());
      for (auto& v : params) values.push_back(v.c_str());
      if (PQsendQueryPrepared(pg_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                              0) != 1)
        lost();
    };
    for (size_t i = done; i < items.size(); ++i) {
      const fan::Change& c = *items[i].job->change;
      const fan::Group& g = *items[i].group;
      Sent s;
      s.check = fan::checkFor(c, g);
      if (s.check.possible) {
        // Deletions are judged by what was announced, with the claims alone: the row is gone.
        const std::string role = c.type == "DELETE" ? std::string("none") : g.caller.role;
        exec(prepare(settings, 5, s.settingsPrepareSent), {g.claimsText, g.caller.userId, g.caller.role, timeout, role});
        s.preparedAs = prepare(s.check.sql, static_cast<int>(s.check.params.size()), s.prepareSent);
        exec(s.preparedAs, s.check.params);
      }
      if (PQpipelineSync(pg_) != 1) lost();
      sent.push_back(std::move(s));
    }

    if (reset) {
      nextResult();  // DEALLOCATE ALL
      if (PQresultStatus(nextResult().get()) != PGRES_PIPELINE_SYNC) lost();
    }
    for (auto& s : sent) {
      const Item& item = items[done];
      const fan::Change& c = *item.job->change;
      if (s.check.possible) {
        bool settingsPrepared = true;
        if (s.settingsPrepareSent && PQresultStatus(nextResult().get()) != PGRES_COMMAND_OK) settingsPrepared = false;
        PgResult set = nextResult();
        bool checkPrepared = true;
        if (s.prepareSent && PQresultStatus(nextResult().get()) != PGRES_COMMAND_OK) checkPrepared = false;
        PgResult res = nextResult();
        if (!settingsPrepared) prepared_.erase(settings);
        if (!checkPrepared) prepared_.erase(s.check.sql);
        const PGresult* failed = PQresultStatus(set.get()) == PGRES_FATAL_ERROR ? set.get()
                                 : PQresultStatus(res.get()) == PGRES_FATAL_ERROR ? res.get()
                                                                                  : nullptr;
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
          fan::sendVerdict(c, *item.group, s.check, res.get());
        } else if (failed) {
          const char* state = PQresultErrorField(failed, PG_DIAG_SQLSTATE);
          // A table the member's role may not read at all is no failure: they just don't get it.
          if (!state || std::string(state) != "42501")
            std::cerr << "realtime " << c.table << " " << c.type << ": " << PQresultErrorMessage(failed) << "\n";
        }
      }
      if (PQresultStatus(nextResult().get()) != PGRES_PIPELINE_SYNC) lost();
      ++done;
    }
    if (PQexitPipelineMode(pg_) != 1) lost();
  }

  RealtimeService::Impl& svc_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<fan::Job> jobs_;
  bool stopping_ = false;
  PGconn* pg_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> name on pg_
  long long preparedCount_ = 0;                            // names are never reused
  std::thread thread_;
};

FanOut::FanOut(RealtimeService::Impl& svc, int lanes) {
  for (int i = 0; i < std::max(1, lanes); ++i) lanes_.push_back(std::make_unique<Lane>(svc));
}

FanOut::~FanOut() { stop(); }

void FanOut::stop() {
  for (auto& lane : lanes_) lane->stop();
}

}  // namespace rt

RealtimeService::Impl::Impl(Context& c, SchemaCache& s)
    : ctx(c), cache(s), fanOut(std::make_unique<rt::FanOut>(*this, c.config.realtimeLanes)) {}

RealtimeService::Impl::~Impl() = default;

namespace {

class RtReceiver : public pqxx::notification_receiver {
 public:
  RtReceiver(pqxx::connection_base& c, std::deque<std::string>& queue)
      : pqxx::notification_receiver(c, "pobi_realtime"), queue_(queue) {}
  void operator()(const std::string& payload, int) override { queue_.push_back(payload); }

 private:
  std::deque<std::string>& queue_;
};

}  // namespace

void RealtimeService::Impl::deliverChange(const std::string& payload) {
  json n = json::parse(payload);
  const std::string schema = n.value("schema", std::string());
  const std::string table = n.value("table", std::string());
  const std::string type = n.value("type", std::string());
  auto cat = cache.current();
  if (!cat || schema != cat->schema) return;
  const RelationInfo* rel = cat->relation(table);
  if (!rel) return;

  auto& lanes = fanOut->lanes_;
  std::vector<rt::fan::Job> jobs(lanes.size());
  std::vector<std::unordered_map<std::string, size_t>> groupOf(lanes.size());
  std::vector<std::pair<std::shared_ptr<rt::Connection>, std::string>> expired;
  for (auto& c : liveConnections()) {
    const size_t lane = c->lane % lanes.size();
    std::lock_guard<std::mutex> lock(c->mu);
    for (auto& [topic, ch] : c->channels) {
      if (tokenExpired(ch)) {
        expired.emplace_back(c, topic);
        continue;
      }
      for (auto& b : ch.bindings) {
        if (b.schema != schema || b.table != table || (b.event != "*" && b.event != type)) continue;
        if (ch.memberKey.empty()) ch.memberKey = rt::fan::memberKeyOf(ch.caller);
        auto [at, fresh] = groupOf[lane].emplace(ch.memberKey, jobs[lane].groups.size());
        if (fresh) jobs[lane].groups.push_back(rt::fan::Group{ch.caller, ch.caller.claims.dump(), {}});
        jobs[lane].groups[at->second].targets.push_back(
            rt::fan::Target{c, topic, ch.joinRef, b.id, b.filter.empty() ? std::string() : b.filterColumn,
                       b.filterValue, b.filterType});
      }
    }
  }
  for (auto& [c, topic] : expired) closeExpired(c, topic);
  std::shared_ptr<const rt::fan::Change> change;
  for (size_t i = 0; i < lanes.size(); ++i) {
    if (jobs[i].groups.empty()) continue;
    if (!change) change = rt::fan::makeChange(n, cat, rel);
    jobs[i].change = change;
    lanes[i]->post(std::move(jobs[i]));
  }
}

void RealtimeService::Impl::listen() {
  while (!stopping) {
    try {
      pqxx::connection conn(ctx.config.databaseUrl);
      std::deque<std::string> queue;
      RtReceiver receiver(conn, queue);
      {
        std::lock_guard<std::mutex> lock(readyMu);
        listening = true;
      }
      readyCv.notify_all();
      while (!stopping) {
        conn.await_notification(0, 200000);
        while (!queue.empty() && !stopping) {
          std::string payload = std::move(queue.front());
          queue.pop_front();
          try {
            deliverChange(payload);
          } catch (const std::exception& e) {
            std::cerr << "realtime change: " << e.what() << "\n";
          }
        }
      }
    } catch (const std::exception& e) {
      std::cerr << "realtime listener: " << e.what() << "\n";
      for (int i = 0; i < 10 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace gw
