// Row changes: the listener takes the triggers' announcements one at a time and reads each row again
// as every subscriber of its table, so a member only ever receives rows the policies let them read.
#include <iostream>

#include "backend/gateway/realtime/realtime_internal.h"

namespace gw {

using rt::json;

namespace {

class RtReceiver : public pqxx::notification_receiver {
 public:
  RtReceiver(pqxx::connection_base& c, std::deque<std::string>& queue)
      : pqxx::notification_receiver(c, "pobi_realtime"), queue_(queue) {}
  void operator()(const std::string& payload, int) override { queue_.push_back(payload); }

 private:
  std::deque<std::string>& queue_;
};

struct RtTarget {
  std::shared_ptr<rt::Connection> conn;
  std::string topic;
  std::string joinRef;
  rt::Binding binding;
  Caller caller;
};

// Which targets of one caller get the change, and the row they see.
struct RtVerdict {
  std::vector<bool> pass;
  json row = json::object();
};

RtVerdict rtJudgeDelete(pqxx::transaction_base& tx, const RelationInfo& rel, const json& old,
                        const std::vector<const RtTarget*>& targets) {
  RtVerdict v;
  v.pass.assign(targets.size(), false);
  std::vector<std::string> params = {rel.name, old.dump()};
  std::string sql = "select coalesce(pobi_meta.realtime_sees_deleted($1, $2::jsonb), false)";
  std::vector<int> column(targets.size(), -1);
  int next = 1;
  for (size_t i = 0; i < targets.size(); ++i) {
    const auto& b = targets[i]->binding;
    if (b.filter.empty()) continue;
    // A filter on a column the deletion did not announce cannot be shown to match.
    if (!old.contains(b.filterColumn) || old[b.filterColumn].is_null()) continue;
    params.push_back(rt::scalarText(old[b.filterColumn]));
    params.push_back(b.filterValue);
    size_t n = params.size();
    sql += ", coalesce($" + std::to_string(n - 1) + "::" + b.filterType + " = $" + std::to_string(n) +
           "::" + b.filterType + ", false)";
    column[i] = next++;
  }
  auto res = tx.exec_params(sql, pqxx::prepare::make_dynamic_params(params));
  if (res.empty() || !res[0][0].as<bool>()) return v;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (targets[i]->binding.filter.empty())
      v.pass[i] = true;
    else if (column[i] >= 0)
      v.pass[i] = res[0][column[i]].as<bool>();
  }
  v.row = old;
  return v;
}

RtVerdict rtJudgeRow(pqxx::transaction_base& tx, const Catalogue& cat, const RelationInfo& rel, const json& key,
                     const std::vector<const RtTarget*>& targets) {
  RtVerdict v;
  v.pass.assign(targets.size(), false);
  std::string cols;
  for (auto& c : rel.columns) {
    if (!cols.empty()) cols += ", ";
    std::string plain = "t." + rt::quoteIdent(c.name);
    auto g = rel.guards.find(c.name);
    if (g != rel.guards.end())
      cols += "(CASE WHEN " + rt::quoteIdent(cat.schema) + "." + rt::quoteIdent(g->second.first) + "(t." +
              rt::quoteIdent(g->second.second) + ") THEN " + plain + " END) AS " + rt::quoteIdent(c.name);
    else
      cols += plain;
  }
  std::vector<std::string> params;
  std::string where;
  for (auto& [name, value] : key.items()) {
    const ColumnInfo* c = rel.column(name);
    if (!c || value.is_null()) return v;
    params.push_back(rt::scalarText(value));
    where += (where.empty() ? "" : " AND ") + ("t." + rt::quoteIdent(name)) + " = $" +
             std::to_string(params.size()) + "::" + c->type;
  }
  if (where.empty()) return v;
  std::string sql = "SELECT to_jsonb(r)::text";
  for (auto* t : targets) {
    const auto& b = t->binding;
    if (b.filter.empty()) continue;
    params.push_back(b.filterValue);
    sql += ", coalesce(r." + rt::quoteIdent(b.filterColumn) + " = $" + std::to_string(params.size()) +
           "::" + b.filterType + ", false)";
  }
  sql += " FROM (SELECT " + cols + " FROM " + rt::quoteIdent(cat.schema) + "." + rt::quoteIdent(rel.name) +
         " t WHERE " + where + ") r";
  auto res = tx.exec_params(sql, pqxx::prepare::make_dynamic_params(params));
  if (res.empty()) return v;  // gone again, or not theirs to read
  v.row = json::parse(res[0][0].c_str());
  int col = 1;
  for (size_t i = 0; i < targets.size(); ++i)
    v.pass[i] = targets[i]->binding.filter.empty() ? true : res[0][col++].as<bool>();
  return v;
}

}  // namespace

void RealtimeService::Impl::deliverChange(const std::string& payload) {
  json n = json::parse(payload);
  const std::string schema = n.value("schema", std::string());
  const std::string table = n.value("table", std::string());
  const std::string type = n.value("type", std::string());
  const json key = n.contains("key") && n["key"].is_object() ? n["key"] : json::object();
  auto cat = cache.current();
  if (!cat || schema != cat->schema) return;
  const RelationInfo* rel = cat->relation(table);
  if (!rel) return;

  std::vector<RtTarget> targets;
  std::vector<std::pair<std::shared_ptr<rt::Connection>, std::string>> expired;
  for (auto& c : liveConnections()) {
    std::lock_guard<std::mutex> lock(c->mu);
    for (auto& [topic, ch] : c->channels) {
      if (tokenExpired(ch)) {
        expired.emplace_back(c, topic);
        continue;
      }
      for (auto& b : ch.bindings)
        if (b.schema == schema && b.table == table && (b.event == "*" || b.event == type))
          targets.push_back(RtTarget{c, topic, ch.joinRef, b, ch.caller});
    }
  }
  for (auto& [c, topic] : expired) closeExpired(c, topic);
  if (targets.empty()) return;

  std::map<std::string, std::vector<const RtTarget*>> byCaller;
  for (auto& t : targets) byCaller[t.caller.role + "\n" + t.caller.claims.dump()].push_back(&t);

  json columns = json::array();
  for (auto& c : rel->columns) columns.push_back({{"name", c.name}, {"type", c.type}});

  // (connection, topic) -> binding ids and the row, so one message goes per channel.
  std::map<std::pair<rt::Connection*, std::string>, std::pair<json, json>> out;
  std::map<rt::Connection*, std::shared_ptr<rt::Connection>> keep;
  std::map<std::pair<rt::Connection*, std::string>, std::string> joinRefs;
  for (auto& [who, group] : byCaller) {
    RtVerdict verdict;
    try {
      auto lease = ctx.pool->acquire();
      pqxx::read_transaction tx(*lease);
      bool isDelete = type == "DELETE";
      rt::setCallerIn(tx, group.front()->caller, !isDelete, ctx.config.statementTimeoutMs);
      if (isDelete) {
        json old = n.contains("old") && n["old"].is_object() ? n["old"] : key;
        verdict = rtJudgeDelete(tx, *rel, old, group);
      } else {
        verdict = rtJudgeRow(tx, *cat, *rel, key, group);
      }
    } catch (const pqxx::insufficient_privilege&) {
      continue;  // a table the caller's role may not read at all
    } catch (const std::exception& e) {
      std::cerr << "realtime " << table << " " << type << ": " << e.what() << "\n";
      continue;
    }
    for (size_t i = 0; i < group.size(); ++i) {
      if (!verdict.pass[i]) continue;
      const RtTarget* t = group[i];
      auto slot = std::make_pair(t->conn.get(), t->topic);
      auto& entry = out[slot];
      entry.first.push_back(t->binding.id);
      entry.second = verdict.row;
      keep[t->conn.get()] = t->conn;
      joinRefs[slot] = t->joinRef;
    }
  }

  for (auto& [slot, entry] : out) {
    json data = {{"schema", schema},
                 {"table", table},
                 {"commit_timestamp", n.value("commit_timestamp", std::string())},
                 {"type", type},
                 {"record", type == "DELETE" ? json::object() : entry.second},
                 {"old_record", type == "DELETE" ? entry.second : (type == "UPDATE" ? key : json::object())},
                 {"columns", columns},
                 {"errors", nullptr}};
    keep[slot.first]->send(rt::message(slot.second, "postgres_changes", {{"ids", entry.first}, {"data", data}},
                                       std::nullopt, joinRefs[slot]));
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
