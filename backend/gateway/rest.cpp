#include "backend/gateway/rest.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "backend/gateway/json_text.h"
#include "backend/gateway/member_orgs.h"
#include "backend/gateway/pg_conn.h"
#include "backend/gateway/query_parser.h"

namespace gw {

namespace {

using nlohmann::json;

// Thrown inside the service to answer at once with a ready response.
struct RestFailure {
  Response response;
};

[[noreturn]] void failWith(int status, const std::string& code, const std::string& message,
                           const std::optional<std::string>& details = std::nullopt,
                           const std::optional<std::string>& hint = std::nullopt) {
  throw RestFailure{restError(status, code, message, details, hint)};
}

std::string qi(const std::string& ident) {
  std::string out = "\"";
  for (char c : ident) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string arrayLiteral(const std::vector<std::string>& items) {
  std::string out = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('"');
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

std::string jsonArrayLiteral(const json& arr) {
  std::string out = "{";
  bool first = true;
  for (auto& v : arr) {
    if (!first) out.push_back(',');
    first = false;
    if (v.is_null()) {
      out += "NULL";
    } else if (v.is_array()) {
      out += jsonArrayLiteral(v);
    } else {
      std::string text = v.is_string() ? v.get<std::string>() : v.dump();
      out.push_back('"');
      for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
      }
      out.push_back('"');
    }
  }
  out.push_back('}');
  return out;
}

struct Params {
  std::vector<std::string> values;
  std::string add(std::string v) {
    values.push_back(std::move(v));
    return "$" + std::to_string(values.size());
  }
};

struct Prefer {
  std::string ret;  // "", "representation", "minimal", "headers-only"
  bool count = false;
  std::string resolution;
};

Prefer parsePrefer(const Request& r) {
  Prefer p;
  for (auto& [name, value] : r.headers) {
    if (strcasecmp(name.c_str(), "Prefer") != 0) continue;
    size_t start = 0;
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      std::string tok = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t a = tok.find_first_not_of(" \t");
      size_t b = tok.find_last_not_of(" \t");
      tok = a == std::string::npos ? std::string() : tok.substr(a, b - a + 1);
      if (tok.rfind("return=", 0) == 0) p.ret = tok.substr(7);
      if (tok.rfind("count=", 0) == 0) p.count = true;
      if (tok.rfind("resolution=", 0) == 0) p.resolution = tok.substr(11);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return p;
}

bool wantsSingleObject(const Request& r) {
  auto accept = r.header("Accept");
  return accept && accept->find("application/vnd.pgrst.object+json") != std::string::npos;
}

struct Embed {
  const ForeignKeyInfo* fk = nullptr;
  bool parentHoldsKey = false;  // many-to-one: the parent's columns point at the child
  bool toOne = false;
  const RelationInfo* target = nullptr;
  const ComputedRelation* computed = nullptr;  // instead of fk: the rows come from a function
  [[nodiscard]] std::string name() const { return computed ? computed->function : fk->name; }
};

// Builds SELECT text for one level of a read, recursing into embeds.
struct ReadBuilder {
  const Catalogue& cat;
  const q::ParsedQuery& query;
  Params& params;
  int aliasCounter = 0;
  std::set<q::Path> usedPaths;

  std::string nextAlias(const char* prefix) { return prefix + std::to_string(aliasCounter++); }

  const ColumnInfo& column(const RelationInfo& rel, const std::string& name) {
    const ColumnInfo* c = rel.column(name);
    if (!c) failWith(400, "42703", "column " + rel.name + "." + name + " does not exist");
    return *c;
  }

  // A column as the caller may see it: guarded columns read as null unless their guard holds. In a
  // select list each guard is asked once per row (`rowGuards`), not once per column it guards.
  std::string colExpr(const RelationInfo& rel, const std::string& alias, const std::string& name,
                      bool perRow = false) {
    std::string plain = alias + "." + qi(column(rel, name).name);
    auto g = rel.guards.find(name);
    if (g == rel.guards.end()) return plain;
    const std::string call = qi(cat.schema) + "." + qi(g->second.first) + "(" + alias + "." + qi(g->second.second) + ")";
    if (!perRow) return "(CASE WHEN " + call + " THEN " + plain + " END)";
    RowGuards& asked = rowGuards[alias];
    if (asked.lateral.empty()) asked.lateral = qi(nextAlias("g"));
    auto found = std::find_if(asked.calls.begin(), asked.calls.end(), [&](const auto& a) { return a.first == call; });
    if (found == asked.calls.end())
      found = asked.calls.insert(asked.calls.end(), {call, qi("g" + std::to_string(asked.calls.size()))});
    return "(CASE WHEN " + asked.lateral + "." + found->second + " THEN " + plain + " END)";
  }

  // The guards a level's rows are asked, joined once per row beside its source.
  std::string guardJoin(const std::string& alias) {
    auto it = rowGuards.find(alias);
    if (it == rowGuards.end() || it->second.calls.empty()) return {};
    std::string list;
    for (const auto& [call, name] : it->second.calls) list += (list.empty() ? "" : ", ") + call + " AS " + name;
    // OFFSET 0 keeps the planner from copying each call back into every column it guards.
    return " CROSS JOIN LATERAL (SELECT " + list + " OFFSET 0) AS " + it->second.lateral;
  }
  struct RowGuards {
    std::string lateral;
    std::vector<std::pair<std::string, std::string>> calls;
  };
  std::map<std::string, RowGuards> rowGuards;

  Embed resolve(const RelationInfo& parent, const q::SelectItem& item) {
    std::vector<Embed> found;
    const RelationInfo* target = cat.relation(item.name);
    if (target) {
      for (auto& fk : cat.foreignKeys) {
        if (fk.fromTable == parent.name && fk.toTable == target->name)
          found.push_back(Embed{&fk, true, true, target});
        if (fk.fromTable == target->name && fk.toTable == parent.name)
          found.push_back(Embed{&fk, false, target->isUnique(fk.fromColumns), target});
      }
    } else {
      // Embedding by the foreign-key column's name: "owner:owner_id(...)".
      for (auto& fk : cat.foreignKeys)
        if (fk.fromTable == parent.name && fk.fromColumns.size() == 1 && fk.fromColumns[0] == item.name)
          found.push_back(Embed{&fk, true, true, cat.relation(fk.toTable)});
    }
    for (auto& c : cat.computed)
      if (c.parent == parent.name && c.function == item.name)
        found.push_back(Embed{nullptr, false, c.toOne, cat.relation(c.target), &c});
    for (auto& hint : item.hints) {
      std::vector<Embed> kept;
      for (auto& e : found) {
        bool columnHint = e.fk && e.fk->fromColumns.size() == 1 && e.fk->fromColumns[0] == hint;
        if (e.name() == hint || columnHint) kept.push_back(e);
      }
      found = kept;
    }
    // A self-reference hinted by its column means the rows that point here ("children").
    if (found.size() == 2 && found[0].fk && found[0].fk == found[1].fk &&
        found[0].parentHoldsKey != found[1].parentHoldsKey &&
        !item.hints.empty()) {
      found.erase(std::remove_if(found.begin(), found.end(), [](const Embed& e) { return e.parentHoldsKey; }),
                  found.end());
    }
    if (found.empty() || !found[0].target)
      failWith(400, "PGRST200",
               "Could not find a relationship between '" + parent.name + "' and '" + item.name +
                   "' in the schema cache",
               "Searched for a foreign key relationship between '" + parent.name + "' and '" + item.name +
                   "' in the schema '" + cat.schema + "', but no matches were found.");
    if (found.size() > 1) {
      json details = json::array();
      for (auto& e : found)
        details.push_back({{"cardinality", e.toOne ? (e.parentHoldsKey ? "many-to-one" : "one-to-one") : "one-to-many"},
                           {"relationship", e.name()},
                           {"embedding", parent.name + " with " + item.name}});
      failWith(300, "PGRST201",
               "Could not embed because more than one relationship was found for '" + parent.name + "' and '" +
                   item.name + "'",
               jsonText(details),
               "Try changing '" + item.name + "' to one of the relationships listed in details, e.g. '" +
                   item.name + "!" + found[0].name() + "'.");
    }
    return found[0];
  }

  std::string conditionSql(const RelationInfo& rel, const std::string& alias, const q::Condition& c) {
    const ColumnInfo& col = column(rel, c.column);
    std::string lhs = colExpr(rel, alias, col.name);
    bool isArray = col.type.size() > 2 && col.type.compare(col.type.size() - 2, 2, "[]") == 0;
    std::string sql;
    auto value = [&](std::string v) { return params.add(std::move(v)); };
    switch (c.op) {
      case q::Op::Eq: sql = lhs + " = " + value(c.value); break;
      case q::Op::Neq: sql = lhs + " <> " + value(c.value); break;
      case q::Op::Gt: sql = lhs + " > " + value(c.value); break;
      case q::Op::Gte: sql = lhs + " >= " + value(c.value); break;
      case q::Op::Lt: sql = lhs + " < " + value(c.value); break;
      case q::Op::Lte: sql = lhs + " <= " + value(c.value); break;
      case q::Op::Like:
      case q::Op::Ilike: {
        std::string pattern = c.value;
        std::replace(pattern.begin(), pattern.end(), '*', '%');
        sql = lhs + "::text " + (c.op == q::Op::Like ? "LIKE " : "ILIKE ") + value(pattern);
        break;
      }
      case q::Op::Match: sql = lhs + "::text ~ " + value(c.value); break;
      case q::Op::Imatch: sql = lhs + "::text ~* " + value(c.value); break;
      case q::Op::Is:
        if (c.value == "null") sql = lhs + " IS NULL";
        else if (c.value == "not_null") sql = lhs + " IS NOT NULL";
        else if (c.value == "true") sql = lhs + " IS TRUE";
        else if (c.value == "false") sql = lhs + " IS FALSE";
        else sql = lhs + " IS UNKNOWN";
        break;
      case q::Op::IsDistinct: sql = lhs + " IS DISTINCT FROM " + value(c.value); break;
      case q::Op::In: sql = lhs + " = ANY(" + value(arrayLiteral(c.list)) + ")"; break;
      case q::Op::Cs:
      case q::Op::Cd:
      case q::Op::Ov: {
        std::string v = c.value;
        if (isArray && v.size() >= 2 && v.front() == '(' && v.back() == ')')
          v = arrayLiteral(q::splitList(v.substr(1, v.size() - 2)));
        const char* op = c.op == q::Op::Cs ? " @> " : c.op == q::Op::Cd ? " <@ " : " && ";
        sql = lhs + op + value(v);
        break;
      }
    }
    return c.negate ? "NOT (" + sql + ")" : sql;
  }

  std::string nodeSql(const RelationInfo& rel, const std::string& alias, const q::FilterNode& node) {
    if (auto* c = std::get_if<q::Condition>(&node)) return conditionSql(rel, alias, *c);
    auto& tree = *std::get<std::shared_ptr<q::LogicTree>>(node);
    std::string out;
    for (auto& child : tree.children) {
      if (!out.empty()) out += tree.isAnd ? " AND " : " OR ";
      out += "(" + nodeSql(rel, alias, child) + ")";
    }
    if (out.empty()) out = tree.isAnd ? "TRUE" : "FALSE";
    return tree.negate ? "NOT (" + out + ")" : "(" + out + ")";
  }

  struct Paging {
    std::optional<long long> limit;
    std::optional<long long> offset;
  };

  // One level: "SELECT ... FROM source AS alias ... WHERE ... ORDER BY ... LIMIT ...".
  std::string level(const RelationInfo& rel, const std::string& source, const std::vector<q::SelectItem>& items,
                    const q::Path& path, const std::vector<std::string>& extraWhere, bool applyFilters,
                    const Paging& paging, const std::string& presetAlias = {}) {
    usedPaths.insert(path);
    std::string alias = presetAlias.empty() ? qi(nextAlias("t")) : presetAlias;
    std::vector<std::string> selectList;
    std::string joins;
    std::vector<std::string> where = extraWhere;
    std::map<std::string, std::string> toOneJoins;  // output name -> lateral alias

    for (auto& item : items) {
      switch (item.kind) {
        case q::SelectItem::Kind::Star:
          for (auto& c : rel.columns) selectList.push_back(colExpr(rel, alias, c.name, true) + " AS " + qi(c.name));
          break;
        case q::SelectItem::Kind::Column: {
          const ColumnInfo& c = column(rel, item.name);
          selectList.push_back(colExpr(rel, alias, c.name, true) + " AS " + qi(item.outputName()));
          break;
        }
        case q::SelectItem::Kind::Embed: {
          Embed e = resolve(rel, item);
          q::Path childPath = path;
          childPath.push_back(item.outputName());
          std::vector<std::string> join;
          std::string childAlias = qi(nextAlias("t"));
          // A computed relationship passes the parent's whole row to its function.
          std::string childSource = qi(cat.schema) + "." + qi(e.target->name);
          if (e.computed) {
            childSource = qi(cat.schema) + "." + qi(e.computed->function) + "(" + alias + ")";
          } else {
            const auto& fromCols = e.fk->fromColumns;
            const auto& toCols = e.fk->toColumns;
            for (size_t k = 0; k < fromCols.size(); ++k) {
              if (e.parentHoldsKey)
                join.push_back(childAlias + "." + qi(toCols[k]) + " = " + alias + "." + qi(fromCols[k]));
              else
                join.push_back(childAlias + "." + qi(fromCols[k]) + " = " + alias + "." + qi(toCols[k]));
            }
          }
          Paging childPaging;
          if (auto it = query.limit.find(childPath); it != query.limit.end()) childPaging.limit = it->second;
          if (auto it = query.offset.find(childPath); it != query.offset.end()) childPaging.offset = it->second;
          std::string child = level(*e.target, childSource, item.children, childPath, join, true, childPaging,
                                    childAlias);
          std::string lat = qi(nextAlias("e"));
          std::string row = qi(nextAlias("r"));
          if (e.toOne) {
            joins += " LEFT JOIN LATERAL (SELECT row_to_json(" + row + ") AS pgrst_body, " + row + ".* FROM (" +
                     child + ") " + row + ") AS " + lat + " ON TRUE";
            if (item.inner) where.push_back(lat + ".pgrst_body IS NOT NULL");
            toOneJoins[item.outputName()] = lat;
          } else {
            joins += " LEFT JOIN LATERAL (SELECT coalesce(json_agg(" + row + "), '[]'::json) AS pgrst_body FROM (" +
                     child + ") " + row + ") AS " + lat + " ON TRUE";
            if (item.inner) where.push_back("json_array_length(" + lat + ".pgrst_body) > 0");
          }
          if (!item.children.empty()) selectList.push_back(lat + ".pgrst_body AS " + qi(item.outputName()));
          break;
        }
      }
    }

    if (applyFilters) {
      if (auto it = query.filters.find(path); it != query.filters.end())
        for (auto& node : it->second) where.push_back(nodeSql(rel, alias, node));
    }

    // A star counts as the columns it stands for.
    if (selectList.size() > q::kMaxSelectItems) throw q::tooManySelectItems();

    std::vector<std::string> orderBy;
    if (auto it = query.order.find(path); it != query.order.end()) {
      for (auto& t : it->second) {
        std::string expr;
        if (!t.relation.empty()) {
          auto j = toOneJoins.find(t.relation);
          if (j == toOneJoins.end())
            failWith(400, "PGRST108",
                     "'" + t.relation + "' is not an embedded resource in this request",
                     std::nullopt, "Verify that '" + t.relation + "' is included in the 'select' query parameter.");
          expr = j->second + "." + qi(t.column);
        } else {
          expr = colExpr(rel, alias, t.column);
        }
        expr += t.desc ? " DESC" : " ASC";
        if (t.nullsFirst) expr += *t.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
        orderBy.push_back(expr);
      }
    }

    std::string sql = "SELECT ";
    for (size_t i = 0; i < selectList.size(); ++i) sql += (i ? ", " : "") + selectList[i];
    sql += " FROM " + source + " AS " + alias + guardJoin(alias) + joins;
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];
    for (size_t i = 0; i < orderBy.size(); ++i) sql += (i ? ", " : " ORDER BY ") + orderBy[i];
    if (paging.limit) sql += " LIMIT " + std::to_string(*paging.limit);
    if (paging.offset && *paging.offset > 0) sql += " OFFSET " + std::to_string(*paging.offset);
    return sql;
  }

  void checkPaths() {
    auto check = [&](const q::Path& p) {
      if (!usedPaths.count(p)) {
        std::string name;
        for (auto& part : p) name += (name.empty() ? "" : ".") + part;
        failWith(400, "PGRST108", "'" + name + "' is not an embedded resource in this request", std::nullopt,
                 "Verify that '" + name + "' is included in the 'select' query parameter.");
      }
    };
    for (auto& [p, v] : query.filters) check(p);
    for (auto& [p, v] : query.order) check(p);
    for (auto& [p, v] : query.limit) check(p);
    for (auto& [p, v] : query.offset) check(p);
  }
};

// The REST service talks to PostgreSQL through libpq itself: a request's BEGIN, caller settings,
// statements and COMMIT go out as one pipeline, so a read costs a single round trip.
std::string cellText(const PgResult& r, int row, int col) {
  // By its length: a read's whole JSON array is one cell, not worth scanning for its end.
  return row < PQntuples(r.get())
             ? std::string(PQgetvalue(r.get(), row, col), static_cast<size_t>(PQgetlength(r.get(), row, col)))
             : std::string();
}

bool cellNull(const PgResult& r, int row, int col) {
  return row >= PQntuples(r.get()) || PQgetisnull(r.get(), row, col);
}

// The caller's role, claims, user id, method, path, statement timeout and headers, as the settings
// statement binds them. The texts stay the request's own: they outlive its transaction.
using CallerSettings = std::array<const char*, 7>;

// One request's transaction. Nothing is sent until the first statements: BEGIN and the caller's
// settings travel with them, and COMMIT too when the caller needs no look at the results first.
// Rolled back unless committed, so the connection goes back clean whatever happened.
class RequestTransaction {
 public:
  RequestTransaction(PgConnection& conn, bool readOnly, const CallerSettings& settings)
      : conn_(conn), readOnly_(readOnly), settings_(settings) {}
  RequestTransaction(const RequestTransaction&) = delete;
  RequestTransaction& operator=(const RequestTransaction&) = delete;
  ~RequestTransaction() {
    if (!open_ || !conn_.usable()) return;
    PgResult r = conn_.exec("ROLLBACK");
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) conn_.broken = true;
  }

  struct Statement {
    const std::string& sql;
    const std::vector<std::string>& params;
    bool keep = false;  // prepare once per connection and reuse: the result shape never changes
  };

  // Results of the given statements, in order; throws the first failure as pqxx does.
  std::vector<PgResult> run(std::initializer_list<Statement> statements, bool finish) {
    static const std::vector<std::string> none;
    static const std::string settingsSql =
        "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
        "set_config('request.method', $4, true), set_config('request.path', $5, true), "
        "set_config('statement_timeout', $6, true), set_config('request.headers', $7, true)";
    static const std::string begin = "BEGIN", beginReadOnly = "BEGIN READ ONLY", commit = "COMMIT",
                             deallocateAll = "DEALLOCATE ALL";
    if (!conn_.usable()) throw pqxx::broken_connection("connection lost");
    PGconn* pg = conn_.pg;
    if (PQenterPipelineMode(pg) != 1) lost();
    // Every result the pipeline gives back, in order: what it came from, and for a PREPARE, the
    // name to remember once it has worked.
    struct Sent {
      const std::string* sql;
      std::string preparedAs;
      bool answer;  // one of the caller's statements
    };
    std::vector<Sent> sent;
    sent.reserve(statements.size() + 5);
    auto sendValues = [&](const std::string& sql, const char* const* values, int n, bool keep, bool answer) {
      const std::string* name = nullptr;
      if (keep) {
        auto it = conn_.prepared.find(sql);
        if (it == conn_.prepared.end()) {
          std::string fresh = "gw_rest_" + std::to_string(conn_.preparedCount++);
          if (PQsendPrepare(pg, fresh.c_str(), sql.c_str(), n, nullptr) != 1) lost();
          sent.push_back(Sent{&sql, fresh, false});
          it = conn_.prepared.emplace(sql, std::move(fresh)).first;  // dropped again if the PREPARE fails
        }
        name = &it->second;
      }
      int ok = name ? PQsendQueryPrepared(pg, name->c_str(), n, values, nullptr, nullptr, 0)
                    : PQsendQueryParams(pg, sql.c_str(), n, nullptr, values, nullptr, nullptr, 0);
      if (ok != 1) lost();
      sent.push_back(Sent{&sql, {}, answer});
    };
    std::vector<const char*> values;
    auto send = [&](const std::string& sql, const std::vector<std::string>& params, bool keep, bool answer) {
      values.clear();
      for (auto& v : params) values.push_back(v.c_str());
      sendValues(sql, values.data(), static_cast<int>(values.size()), keep, answer);
    };
    // Paging makes many shapes; past a bound the connection starts over rather than grow.
    if (conn_.prepared.size() >= kMaxPrepared) {
      send(deallocateAll, none, false, false);
      conn_.prepared.clear();
    }
    if (!begun_) {
      send(readOnly_ ? beginReadOnly : begin, none, false, false);
      sendValues(settingsSql, settings_.data(), static_cast<int>(settings_.size()), true, false);
      begun_ = true;
      open_ = true;
    }
    for (auto& st : statements) send(st.sql, st.params, st.keep, true);
    if (finish) send(commit, none, false, false);
    if (PQpipelineSync(pg) != 1 || !conn_.flush()) lost();

    std::vector<PgResult> results;
    results.reserve(sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      PgResult r(conn_.nextResult());
      if (!r) lost();
      while (PGresult* rest = conn_.nextResult()) PQclear(rest);
      results.push_back(std::move(r));
    }
    PgResult sync(conn_.nextResult());
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(pg) != 1) lost();

    // A PREPARE that did not work (failed or never ran) leaves no statement behind.
    for (size_t i = 0; i < results.size(); ++i)
      if (!sent[i].preparedAs.empty() && PQresultStatus(results[i].get()) != PGRES_COMMAND_OK)
        conn_.prepared.erase(*sent[i].sql);
    for (size_t i = 0; i < results.size(); ++i) {
      if (PQresultStatus(results[i].get()) != PGRES_FATAL_ERROR) continue;
      // A failed COMMIT has ended the transaction already; any other failure leaves it for ROLLBACK.
      if (finish && i + 1 == results.size()) open_ = false;
      throwPgFailure(results[i].get(), *sent[i].sql);
    }
    if (finish) open_ = false;
    std::vector<PgResult> out;
    out.reserve(statements.size());
    for (size_t i = 0; i < results.size(); ++i)
      if (sent[i].answer) out.push_back(std::move(results[i]));
    return out;
  }

  PgResult run(const std::string& sql, const std::vector<std::string>& params, bool finish, bool keep = false) {
    return std::move(run({Statement{sql, params, keep}}, finish).front());
  }

  void commit() {
    if (!open_) return;
    open_ = false;
    if (!conn_.usable()) throw pqxx::broken_connection("connection lost");
    PgResult r = conn_.exec("COMMIT");
    if (!r) lost();
    if (PQresultStatus(r.get()) == PGRES_FATAL_ERROR) throwPgFailure(r.get(), "COMMIT");
  }

 private:
  [[noreturn]] void lost() {
    conn_.broken = true;
    throw pqxx::broken_connection(PQerrorMessage(conn_.pg));
  }

  static constexpr size_t kMaxPrepared = 200;

  PgConnection& conn_;
  bool readOnly_;
  CallerSettings settings_;
  bool begun_ = false;
  bool open_ = false;
};

std::vector<q::SelectItem> selectOrStar(const q::ParsedQuery& query) {
  if (query.select) return *query.select;
  q::SelectItem star;
  star.kind = q::SelectItem::Kind::Star;
  star.name = "*";
  return {star};
}

// Row results of one statement: the JSON array, its length and the first element.
struct Rows {
  std::string body = "[]";
  long long count = 0;
  std::string first = "null";
};

// The first element is asked for only when the answer is a single object: picking it out parses the
// whole array again, which costs more than the rest of a large read.
std::string wrapRows(const std::string& inner, bool withFirst) {
  return "SELECT coalesce(json_agg(pgrst_r), '[]'::json)::text, count(*), " +
         std::string(withFirst ? "(json_agg(pgrst_r) -> 0)::text" : "NULL::text") + " FROM (" + inner + ") pgrst_r";
}

Rows rowsOf(const PgResult& res) {
  Rows r;
  if (PQntuples(res.get()) > 0) {
    r.body = cellText(res, 0, 0);
    r.count = std::stoll(cellText(res, 0, 1));
    r.first = cellNull(res, 0, 2) ? "null" : cellText(res, 0, 2);
  }
  return r;
}

struct ParsedRange {
  std::optional<long long> offset;
  std::optional<long long> limit;
};

ParsedRange parseRangeHeader(const Request& r) {
  ParsedRange out;
  auto h = r.header("Range");
  if (!h) return out;
  std::string v = *h;
  auto eq = v.find('=');
  if (eq != std::string::npos) v = v.substr(eq + 1);  // "items=0-9"
  auto dash = v.find('-');
  if (dash == std::string::npos || dash == 0) return out;
  try {
    long long from = std::stoll(v.substr(0, dash));
    out.offset = from;
    std::string to = v.substr(dash + 1);
    if (!to.empty()) {
      long long last = std::stoll(to);
      if (last < from) failWith(416, "PGRST103", "Requested range not satisfiable");
      out.limit = last - from + 1;
    }
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {
  }
  return out;
}

Response jsonBody(int status, std::string body, bool single) {
  Response r = Response::json(status, std::move(body));
  if (single) r.headers["Content-Type"] = "application/vnd.pgrst.object+json; charset=utf-8";
  return r;
}

[[noreturn]] void failSingle(long long n) {
  failWith(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
           "The result contains " + std::to_string(n) + " rows");
}

// The database's texts cannot hold U+0000, and a value bound as text ends at it: "a\0b" would be
// judged and stored as "a". Such a value is refused, whichever argument, filter or column it is for.
[[noreturn]] void failNul(const std::string& where) {
  failWith(400, "22P05", "Text cannot hold the character U+0000", "It stands in " + where + ".");
}

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

json parseBody(const Request& r) {
  if (r.body.empty()) return json::object();
  auto body = parseJsonText(r.body);
  if (!body) failWith(400, "PGRST102", "Empty or invalid json", "The body is not one JSON value");
  // Named by the argument or column it is for: the top-level key, or that of a row of a list.
  auto refuseIn = [](const json& object) {
    for (const auto& [key, item] : object.items())
      if (holdsNul(key) || nulIn(item)) failNul("\"" + key + "\"");
  };
  if (body->is_object()) {
    refuseIn(*body);
  } else if (body->is_array()) {
    for (const auto& row : *body) {
      if (row.is_object()) refuseIn(row);
      else if (nulIn(row)) failNul("the body");
    }
  } else if (nulIn(*body)) {
    failNul("the body");
  }
  return std::move(*body);
}

// A procedure's list argument holds at most this many items, far more than any caller of the app
// sends (a list it sends comes from one read, which holds at most 1,000 rows). The database would
// take one of a hundred thousand ids as it comes and work on it for the whole statement timeout.
constexpr size_t kMaxArrayItems = 1000;
// A JSON argument's lists hold at most this many items together: more than twice the most any
// procedure takes in one call (2,000 planned shifts in a save), so a procedure still refuses a list
// too long for it in its own words; the app's replays send 50 writes to a call.
constexpr size_t kMaxJsonListItems = 5000;

// How many items a list argument holds, at any depth: the items of a JSON list, or those of an
// array literal ("{a,b}") as the database would read them, counted by their commas.
size_t arrayItems(const json& v) {
  if (v.is_array()) {
    size_t n = 0;
    for (const auto& item : v) n += item.is_array() ? arrayItems(item) : 1;
    return n;
  }
  if (!v.is_string()) return 0;
  const std::string& text = v.get_ref<const std::string&>();
  size_t n = text.find_first_not_of("{} \t\n") == std::string::npos ? 0 : 1;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (quoted && text[i] == '\\') ++i;
    else if (text[i] == '"') quoted = !quoted;
    else if (!quoted && text[i] == ',') ++n;
  }
  return n;
}

// How many items the lists of a JSON argument hold together, at any depth: an object that wraps a
// list is worked on as the list would be.
size_t jsonListItems(const json& v) {
  size_t n = 0;
  if (v.is_array()) {
    n = v.size();
    for (const auto& item : v)
      if (item.is_structured()) n += jsonListItems(item);
  } else if (v.is_object()) {
    for (const auto& item : v)
      if (item.is_structured()) n += jsonListItems(item);
  }
  return n;
}

void refuseLongArray(const FunctionArg& a, const json& v) {
  const bool isArray = a.type.size() > 2 && a.type.compare(a.type.size() - 2, 2, "[]") == 0;
  const bool isJson = a.type == "json" || a.type == "jsonb";
  if (!isArray && !isJson) return;
  const size_t n = isArray ? arrayItems(v) : jsonListItems(v);
  const size_t most = isArray ? kMaxArrayItems : kMaxJsonListItems;
  if (n > most)
    failWith(400, "54000", "The argument \"" + a.name + "\" holds too many items",
             "It holds " + std::to_string(n) + "; at most " + std::to_string(most) + " are taken.");
}

std::string argText(const FunctionArg& a, const json& v, Params& params) {
  if (v.is_null()) return "NULL::" + a.type;
  std::string text;
  bool isJson = a.type == "json" || a.type == "jsonb";
  bool isArray = a.type.size() > 2 && a.type.compare(a.type.size() - 2, 2, "[]") == 0;
  if (isJson) text = v.dump();
  else if (isArray && v.is_array()) text = jsonArrayLiteral(v);
  else if (v.is_string()) text = v.get<std::string>();
  else text = v.dump();
  return params.add(text) + "::" + a.type;
}

// A read of a table or view as the database is asked it. It follows from the path, the query string
// and the paging and shape headers alone, so a read that comes again (clients ask the same ones over
// and over) is built once per serving thread and catalogue.
struct ReadPlan {
  std::string rowsSql;
  std::vector<std::string> params;
  std::string countSql;  // empty unless the total was asked for
  std::vector<std::string> countParams;
  long long offset = 0;
  bool single = false;
};

class ReadPlans {
 public:
  // This thread's plans, for `cat`: those built against another catalogue are dropped.
  static ReadPlans& mine(const std::shared_ptr<const Catalogue>& cat) {
    thread_local ReadPlans plans;
    if (plans.cat_ != cat) {
      plans.byKey_.clear();
      plans.cat_ = cat;
    }
    return plans;
  }
  // Shared, since another request on the same loop may drop the plans while this one waits.
  std::shared_ptr<const ReadPlan> find(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
  }
  std::shared_ptr<const ReadPlan> keep(std::string key, ReadPlan plan) {
    if (byKey_.size() >= kMax) byKey_.clear();
    auto kept = std::make_shared<const ReadPlan>(std::move(plan));
    byKey_[std::move(key)] = kept;
    return kept;
  }

 private:
  static constexpr size_t kMax = 256;
  std::shared_ptr<const Catalogue> cat_;
  std::unordered_map<std::string, std::shared_ptr<const ReadPlan>> byKey_;
};

// Everything a read's plan is built from, each part with its length so no two reads share a key.
std::string readPlanKey(const Request& request, const std::string& name, long long maxRows) {
  std::string key;
  key.reserve(64 + name.size() + request.query.size());
  key += std::to_string(maxRows);
  auto add = [&key](const std::string& part) {
    key += '|';
    key += std::to_string(part.size());
    key += ':';
    key += part;
  };
  add(name);
  add(request.query);
  for (const char* header : {"Prefer", "Accept", "Range"}) {
    auto it = request.headers.find(header);
    add(it == request.headers.end() ? std::string() : "=" + it->second);
  }
  return key;
}

ReadPlan buildReadPlan(const Catalogue& cat, const std::string& name, const Request& request, long long maxRows,
                       bool withCount, bool single) {
  q::ParsedQuery query = q::parseQuery(request.queryParams(), {});
  const RelationInfo* rel = cat.relation(name);
  if (!rel || name.empty())
    throw RestFailure{restError(404, "42P01", "relation \"" + cat.schema + "." + name + "\" does not exist")};

  // Paging of the top level: limit/offset, then the Range header, then the server's cap.
  ParsedRange range = parseRangeHeader(request);
  std::optional<long long> limit = query.limit.count({}) ? std::optional<long long>(query.limit.at({})) : range.limit;
  if (query.limit.count({}) && range.limit) limit = std::min(*limit, *range.limit);
  long long offset = query.offset.count({}) ? query.offset.at({}) : range.offset.value_or(0);
  if (maxRows > 0 && (!limit || *limit > maxRows)) limit = maxRows;
  query.limit.erase(q::Path{});
  query.offset.erase(q::Path{});
  const std::vector<q::SelectItem> items = selectOrStar(query);
  const std::string source = qi(cat.schema) + "." + qi(rel->name);

  ReadPlan plan;
  plan.offset = offset;
  plan.single = single;
  Params params;
  ReadBuilder b{cat, query, params, 0, {}};
  std::string sql = b.level(*rel, source, items, {}, {}, true, ReadBuilder::Paging{limit, offset});
  b.checkPaths();
  plan.rowsSql = wrapRows(sql, single);
  plan.params = std::move(params.values);
  if (withCount) {
    Params countParams;
    ReadBuilder cb{cat, query, countParams, 0, {}};
    plan.countSql = "SELECT count(*) FROM (" + cb.level(*rel, source, items, {}, {}, true, {}) + ") pgrst_c";
    plan.countParams = std::move(countParams.values);
  }
  return plan;
}

}  // namespace

PgMessage splitPgMessage(const std::string& what) {
  PgMessage m;
  std::string s = what;
  for (const char* level : {"ERROR:  ", "FATAL:  "})
    if (s.rfind(level, 0) == 0) s = s.substr(8);
  // Verbose form: "42501: permission denied ..."
  if (s.size() > 7 && s[5] == ':' && s[6] == ' ' &&
      std::all_of(s.begin(), s.begin() + 5, [](char c) { return std::isupper((unsigned char)c) || std::isdigit((unsigned char)c); })) {
    m.code = s.substr(0, 5);
    s = s.substr(7);
  }
  auto cut = [&](const std::string& marker) -> std::optional<size_t> {
    size_t p = s.find(marker);
    if (p == std::string::npos) return std::nullopt;
    return p;
  };
  std::vector<std::pair<size_t, std::string>> marks;
  for (const char* mk : {"\nDETAIL:  ", "\nHINT:  ", "\nCONTEXT:  ", "\nLINE ", "\nQUERY:  ", "\nLOCATION:  ",
                         "\nSCHEMA NAME:  ", "\nTABLE NAME:  ", "\nCOLUMN NAME:  ", "\nDATATYPE NAME:  ",
                         "\nCONSTRAINT NAME:  "})
    if (auto p = cut(mk)) marks.emplace_back(*p, mk);
  std::sort(marks.begin(), marks.end());
  size_t end = marks.empty() ? s.size() : marks[0].first;
  m.message = s.substr(0, end);
  while (!m.message.empty() && m.message.back() == '\n') m.message.pop_back();
  for (size_t i = 0; i < marks.size(); ++i) {
    size_t start = marks[i].first + marks[i].second.size();
    size_t stop = i + 1 < marks.size() ? marks[i + 1].first : s.size();
    std::string text = s.substr(start, stop - start);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (marks[i].second == "\nDETAIL:  ") m.details = text;
    if (marks[i].second == "\nHINT:  ") m.hint = text;
  }
  return m;
}

bool connectionLost(const std::string& code) {
  return code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03";
}

Response databaseUnavailable() { return restError(503, "PGRST001", "Could not connect with the database"); }

int statusForSqlState(const std::string& code, bool anonymous) {
  auto starts = [&](const char* p) { return code.rfind(p, 0) == 0; };
  if (code == "42501") return anonymous ? 401 : 403;
  if (code == "23503" || code == "23505" || code == "23P01") return 409;
  if (code == "25006") return 405;
  if (code == "P0001") return 400;
  // Raised by the procedures for a row that is gone, and for a step the row's state no longer allows.
  if (code == "P0002") return 404;
  if (code == "55000") return 409;
  if (code == "42883" || code == "42P01") return 404;
  if (code == "42P17") return 500;
  if (starts("PT") && code.size() == 5) {
    try {
      return std::stoi(code.substr(2));
    } catch (...) {
      return 500;
    }
  }
  if (starts("08") || starts("53")) return 503;
  // A limit of the database the request went past (too many columns, too deep, too long a value to
  // index): the request is to be made smaller, the server is fine.
  if (starts("54")) return 400;
  if (starts("0L") || starts("0P") || starts("28")) return 403;
  if (starts("09") || starts("25") || starts("2D") || starts("38") || starts("39") || starts("3B") || starts("40") ||
      starts("55") || starts("57") || starts("58") || starts("F0") || starts("HV") || starts("P0") ||
      starts("XX"))
    return 500;
  return 400;
}

namespace {

// This server is the edge: the peer it saw is the caller's address, whatever a client wrote into its
// own forwarding header. Made again only when the peer changes (a connection's requests share it).
const std::string& forwardedHeaders(const std::string& peer) {
  thread_local std::string lastPeer, text;
  if (text.empty() || lastPeer != peer) {
    text = R"({"x-forwarded-for":)" + json(peer).dump() + "}";
    lastPeer = peer;
  }
  return text;
}

}  // namespace

Response RestService::handle(const Request& request) {
  auto who = identifySharedCaller(request, ctx_);
  if (auto* err = std::get_if<Response>(&who)) return std::move(*err);
  const SharedCaller& caller = std::get<SharedCaller>(who);

  std::string rest = request.path.substr(std::string("/rest/v1/").size());
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  bool isRpc = rest.rfind("rpc/", 0) == 0;
  std::string name = isRpc ? rest.substr(4) : rest;
  const std::string& method = request.method;
  bool isRead = method == "GET" || method == "HEAD";

  auto cat = cache_.current();
  if (!cat) return restError(503, "PGRST002", "Could not query the database for the schema cache. Retrying.");

  // The caller's role and claims, bound as parameters of the settings statement; pointed at, not
  // copied (the forwarding header is the thread's, so this request keeps its own copy).
  const std::string timeout = std::to_string(ctx_.config.statementTimeoutMs);
  const std::string forwarded = forwardedHeaders(request.peer);
  auto settings = [&]() -> CallerSettings {
    return {caller.role.c_str(), caller.claimsText->c_str(), caller.userId.c_str(), method.c_str(),
            request.path.c_str(), timeout.c_str(), forwarded.c_str()};
  };

  // Whom the request's database connection counts against: the member, or the address of a caller
  // without an account.
  const std::string holder = caller.userId.empty() ? caller.role + " " + request.peer : caller.userId;
  // And her organisation as well, so that many members of one never stall another; those without one
  // count together. The service key, the operators' own, counts against itself alone, as does a member
  // whose organisation could not be read.
  const std::optional<std::string> org =
      caller.role == "service_role" ? std::nullopt
      : caller.userId.empty()       ? std::optional<std::string>(std::string())
                                    : memberOrg(ctx_.config, caller.userId);
  auto connection = [&] {
    auto& pool = PgConnections::of(ctx_.config);
    return org ? pool.acquire(holder, *org) : pool.acquireAlone(holder);
  };
  // A call that may have written may have moved her to another organisation: her next call asks.
  struct ForgetOrgAfterWrite {
    const std::string* member;
    ~ForgetOrgAfterWrite() {
      if (member) forgetMemberOrg(*member);
    }
  } forgetOrgAfterWrite{isRead || caller.userId.empty() ? nullptr : &caller.userId};

  try {
    // Decoded, "%00" is U+0000, which no filter value or argument may hold.
    if (request.query.find("%00") != std::string::npos || holdsNul(request.query))
      for (const auto& [key, value] : request.queryParams())
        if (holdsNul(key) || holdsNul(value)) failNul("\"" + key + "\"");
    Prefer prefer = parsePrefer(request);
    bool single = wantsSingleObject(request);

    if (isRead && !isRpc) {
      const std::string key = readPlanKey(request, name, ctx_.config.maxRows);
      ReadPlans& plans = ReadPlans::mine(cat);
      std::shared_ptr<const ReadPlan> plan = plans.find(key);
      if (!plan) plan = plans.keep(key, buildReadPlan(*cat, name, request, ctx_.config.maxRows, prefer.count, single));
      const long long offset = plan->offset;

      auto lease = connection();
      RequestTransaction tx(**lease, true, settings());
      // The rows, the total when asked for, and the end of the read-only transaction: one round trip.
      const bool counted = !plan->countSql.empty();
      auto results = counted ? tx.run({{plan->rowsSql, plan->params, true}, {plan->countSql, plan->countParams, true}},
                                      true)
                             : tx.run({{plan->rowsSql, plan->params, true}}, true);
      Rows rows = rowsOf(results[0]);
      std::optional<long long> total;
      if (counted) {
        total = std::stoll(cellText(results[1], 0, 0));
        if (offset > 0 && rows.count == 0 && offset >= *total && *total > 0)
          return restError(416, "PGRST103", "Requested range not satisfiable",
                           "An offset of " + std::to_string(offset) + " was requested, but there are only " +
                               std::to_string(*total) + " rows.");
      }
      tx.commit();
      Response response;
      if (plan->single) {
        if (rows.count != 1) failSingle(rows.count);
        response = jsonBody(200, std::move(rows.first), true);
      } else {
        response = jsonBody(200, std::move(rows.body), false);
      }
      std::string totalText = total ? std::to_string(*total) : "*";
      response.headers["Content-Range"] =
          rows.count > 0 ? std::to_string(offset) + "-" + std::to_string(offset + rows.count - 1) + "/" + totalText
                         : "*/" + totalText;
      if (total && rows.count > 0 && offset + rows.count < *total && !plan->single) response.status = 206;
      if (method == "HEAD") response.body.clear();
      return response;
    }

    // Function arguments of a GET call are query parameters too; tell them from filters by name.
    std::vector<const FunctionInfo*> candidates;
    std::set<std::string> argNames;
    if (isRpc) {
      auto range = cat->functions.equal_range(name);
      for (auto it = range.first; it != range.second; ++it) {
        candidates.push_back(&it->second);
        for (auto& a : it->second.args) argNames.insert(a.name);
      }
    }
    q::ParsedQuery query;
    try {
      query = q::parseQuery(request.queryParams(), isRead ? argNames : std::set<std::string>{});
    } catch (const q::ParseError& e) {
      return restError(400, "PGRST100", e.what(), e.details);
    }

    const RelationInfo* rel = nullptr;
    if (!isRpc) {
      rel = cat->relation(name);
      if (!rel || name.empty())
        return restError(404, "42P01", "relation \"" + cat->schema + "." + name + "\" does not exist");
      if (method != "GET" && method != "HEAD" && method != "POST" && method != "PATCH" && method != "DELETE")
        return restError(405, "PGRST117", "Unsupported HTTP method: " + method);
    } else if (method != "GET" && method != "HEAD" && method != "POST") {
      return restError(405, "PGRST117", "Unsupported HTTP method: " + method);
    }

    // Paging of the top level: limit/offset, then the Range header, then the server's cap.
    ParsedRange range = parseRangeHeader(request);
    std::optional<long long> limit = query.limit.count({}) ? std::optional<long long>(query.limit.at({})) : range.limit;
    if (query.limit.count({}) && range.limit) limit = std::min(*limit, *range.limit);
    long long offset = query.offset.count({}) ? query.offset.at({}) : range.offset.value_or(0);
    if (ctx_.config.maxRows > 0 && (!limit || *limit > ctx_.config.maxRows)) limit = ctx_.config.maxRows;
    q::ParsedQuery levelQuery = query;
    levelQuery.limit.erase(q::Path{});
    levelQuery.offset.erase(q::Path{});

    auto lease = connection();
    auto tx = std::make_unique<RequestTransaction>(**lease, isRead, settings());

    Response response;
    if (isRpc) {
      json args = json::object();
      if (isRead) {
        for (auto& [k, v] : query.args) args[k] = v;
      } else {
        args = parseBody(request);
        if (!args.is_object()) failWith(400, "PGRST102", "Empty or invalid json", "Function arguments must be an object");
      }
      const FunctionInfo* fn = nullptr;
      for (auto* f : candidates) {
        bool ok = true;
        for (auto& [k, v] : args.items()) {
          const auto& key = k;  // a lambda may not capture a structured binding here
          bool known = std::any_of(f->args.begin(), f->args.end(), [&](const FunctionArg& a) { return a.name == key; });
          if (!known) ok = false;
        }
        for (auto& a : f->args)
          if (!a.hasDefault && !args.contains(a.name)) ok = false;
        if (ok && (!fn || f->args.size() < fn->args.size())) fn = f;
      }
      if (!fn) {
        std::vector<std::string> names;
        for (auto& [k, v] : args.items()) names.push_back(k);
        std::sort(names.begin(), names.end());
        std::string list;
        for (auto& n : names) list += (list.empty() ? "" : ", ") + n;
        return restError(404, "PGRST202",
                         "Could not find the function " + cat->schema + "." + name + "(" + list + ") in the schema cache",
                         "Searched for the function " + cat->schema + "." + name +
                             (names.empty() ? std::string(" without parameters") : " with parameters " + list) +
                             ", but no matches were found in the schema cache.");
      }
      Params params;
      std::string call = qi(cat->schema) + "." + qi(fn->name) + "(";
      bool first = true;
      for (auto& a : fn->args)
        if (args.contains(a.name)) refuseLongArray(a, args[a.name]);
      for (auto& a : fn->args) {
        if (!args.contains(a.name)) continue;
        call += (first ? "" : ", ") + qi(a.name) + " := " + argText(a, args[a.name], params);
        first = false;
      }
      call += ")";
      if (fn->returnsVoid) {
        tx->run("SELECT " + call, params.values, true);
        Response r;
        r.status = 204;
        return r;
      }
      if (fn->returnsRows) {
        RelationInfo pseudo;
        const RelationInfo* shape = cat->relation(fn->returnType);
        if (!shape) {
          pseudo.name = fn->name;
          pseudo.columns = fn->returnColumns;
          shape = &pseudo;
        }
        ReadBuilder b{*cat, levelQuery, params, 0, {}};
        std::string sql = b.level(*shape, call, selectOrStar(query), {}, {}, true,
                                  ReadBuilder::Paging{fn->returnsSet ? limit : std::nullopt,
                                                      fn->returnsSet ? std::optional<long long>(offset) : std::nullopt});
        b.checkPaths();
        // Only a single-object answer from a set looks at the rows before the transaction may end.
        Rows rows = rowsOf(tx->run(wrapRows(sql, single || !fn->returnsSet), params.values,
                                       isRead || !(fn->returnsSet && single)));
        if (!fn->returnsSet) {
          response = jsonBody(200, rows.first, single);
        } else if (single) {
          if (rows.count != 1) failSingle(rows.count);
          response = jsonBody(200, rows.first, true);
        } else {
          response = jsonBody(200, rows.body, false);
        }
      } else {
        std::string sql = fn->returnsSet
                              ? "SELECT coalesce(json_agg(pgrst_v), '[]'::json)::text FROM " + call + " AS pgrst_v"
                              : "SELECT to_json(" + call + ")::text";
        auto res = tx->run(sql, params.values, true);
        response = jsonBody(200, cellNull(res, 0, 0) ? "null" : cellText(res, 0, 0), false);
      }
      if (!isRead) tx->commit();
      if (method == "HEAD") response.body.clear();
      return response;
    }

    // Writes.
    Params params;
    std::string table = qi(cat->schema) + "." + qi(rel->name);
    bool representation = prefer.ret == "representation";
    std::string mutation;
    if (method == "POST") {
      json body = parseBody(request);
      if (body.is_object()) body = json::array({body});
      if (!body.is_array()) failWith(400, "PGRST102", "Empty or invalid json", "Expected an object or an array of objects");
      std::vector<std::string> cols;
      if (query.columns) {
        cols = *query.columns;
      } else if (!body.empty()) {
        if (!body[0].is_object()) failWith(400, "PGRST102", "Empty or invalid json", "Expected an array of objects");
        for (auto& [k, v] : body[0].items()) cols.push_back(k);
        std::set<std::string> keys(cols.begin(), cols.end());
        for (auto& row : body) {
          if (!row.is_object()) failWith(400, "PGRST102", "Empty or invalid json", "Expected an array of objects");
          std::set<std::string> other;
          for (auto& [k, v] : row.items()) other.insert(k);
          if (other != keys) failWith(400, "PGRST102", "All object keys must match");
        }
      }
      for (auto& c : cols)
        if (!rel->column(c))
          failWith(400, "PGRST204", "Could not find the '" + c + "' column of '" + rel->name + "' in the schema cache");
      std::string colList;
      for (auto& c : cols) colList += (colList.empty() ? "" : ", ") + qi(c);
      if (body.empty()) {
        mutation = "SELECT * FROM " + table + " WHERE FALSE";
      } else if (cols.empty()) {
        mutation = "INSERT INTO " + table + " DEFAULT VALUES";
      } else {
        mutation = "INSERT INTO " + table + " (" + colList + ") SELECT " + colList +
                   " FROM json_populate_recordset(NULL::" + table + ", " + params.add(body.dump()) + "::json)";
      }
      if (!body.empty() && !cols.empty() && !prefer.resolution.empty()) {
        std::vector<std::string> target = query.onConflict ? *query.onConflict : rel->primaryKey;
        if (target.empty()) failWith(400, "PGRST100", "on_conflict is needed: the table has no primary key");
        std::string t;
        for (auto& c : target) {
          if (!rel->column(c)) failWith(400, "42703", "column " + rel->name + "." + c + " does not exist");
          t += (t.empty() ? "" : ", ") + qi(c);
        }
        mutation += " ON CONFLICT (" + t + ")";
        if (prefer.resolution == "ignore-duplicates") {
          mutation += " DO NOTHING";
        } else {
          mutation += " DO UPDATE SET ";
          for (size_t i = 0; i < cols.size(); ++i)
            mutation += (i ? ", " : "") + qi(cols[i]) + " = EXCLUDED." + qi(cols[i]);
        }
      }
    } else if (method == "PATCH") {
      json body = parseBody(request);
      if (!body.is_object()) failWith(400, "PGRST102", "Empty or invalid json", "Expected an object");
      std::string sets;
      for (auto& [k, v] : body.items()) {
        if (!rel->column(k))
          failWith(400, "PGRST204", "Could not find the '" + k + "' column of '" + rel->name + "' in the schema cache");
        sets += (sets.empty() ? "" : ", ") + qi(k) + " = pgrst_p." + qi(k);
      }
      ReadBuilder fb{*cat, levelQuery, params, 0, {}};
      if (sets.empty()) {
        mutation = "SELECT * FROM " + table + " WHERE FALSE";
      } else {
        std::string where;
        if (auto it = query.filters.find({}); it != query.filters.end())
          for (auto& node : it->second)
            where += (where.empty() ? " WHERE " : " AND ") + fb.nodeSql(*rel, "pgrst_t", node);
        mutation = "UPDATE " + table + " AS pgrst_t SET " + sets + " FROM (SELECT * FROM json_populate_record(NULL::" +
                   table + ", " + params.add(body.dump()) + "::json)) pgrst_p" + where;
      }
    } else {  // DELETE
      ReadBuilder fb{*cat, levelQuery, params, 0, {}};
      std::string where;
      if (auto it = query.filters.find({}); it != query.filters.end())
        for (auto& node : it->second) where += (where.empty() ? " WHERE " : " AND ") + fb.nodeSql(*rel, "pgrst_t", node);
      mutation = "DELETE FROM " + table + " AS pgrst_t" + where;
    }

    bool isInsertLike = mutation.rfind("SELECT", 0) != 0;
    if (!representation) {
      auto res = tx->run(mutation, params.values, !single);
      const char* tuples = PQcmdTuples(res.get());
      long long affected = isInsertLike && *tuples ? std::stoll(tuples) : 0;
      if (single && affected != 1) failSingle(affected);
      tx->commit();
      Response r;
      r.status = method == "POST" ? 201 : 204;
      r.headers["Content-Range"] = "*/*";
      (void)affected;
      return r;
    }
    std::string returning = isInsertLike ? mutation + (method == "POST" ? " RETURNING *" : " RETURNING pgrst_t.*") : mutation;
    // The rows written are shown as they are now: root filters chose them and are not applied again.
    q::ParsedQuery shown = levelQuery;
    shown.filters.erase(q::Path{});
    ReadBuilder b{*cat, shown, params, 0, {}};
    std::string sel = b.level(*rel, "pgrst_mut", selectOrStar(query), {}, {}, false, {});
    b.checkPaths();
    Rows rows =
        rowsOf(tx->run("WITH pgrst_mut AS (" + returning + ") " + wrapRows(sel, single), params.values, !single));
    if (single && rows.count != 1) failSingle(rows.count);
    tx->commit();
    response = jsonBody(method == "POST" ? 201 : 200, single ? rows.first : rows.body, single);
    response.headers["Content-Range"] = rows.count > 0 ? "0-" + std::to_string(rows.count - 1) + "/*" : "*/*";
    return response;
  } catch (const RestFailure& f) {
    return f.response;
  } catch (const q::ParseError& e) {
    // Operands read once the column is known (a list for an array column) can be malformed too.
    return restError(400, "PGRST100", e.what(), e.details);
  } catch (const json::exception&) {
    return restError(400, "PGRST102", "Empty or invalid json", "A value of the body has the wrong type");
  } catch (const pqxx::sql_error& e) {
    PgMessage m = splitPgMessage(e.what());
    std::string code = e.sqlstate().empty() ? m.code : e.sqlstate();
    // The driver's own texts name sockets and ports; the caller learns only that the database is away.
    if (code.empty() || connectionLost(code)) return databaseUnavailable();
    // Cut off by the statement timeout: most often the statement waited on others (a row another
    // call holds, a queue of calls), so whatever its size the call is worth sending again later and
    // the server is not at fault. The code stays the database's: callers tell a timeout by it.
    if (code == "57014") {
      std::cerr << "rest " << request.path << ": 57014 " << m.message << "\n";
      return restError(503, code, "The database took too long to answer; try again shortly.");
    }
    const int status = statusForSqlState(code, caller.role == "anon");
    // A server fault's own text names indexes, rows and sizes inside the database: the caller gets its
    // code and a plain sentence, the log the rest.
    if (status >= 500) {
      std::cerr << "rest " << request.path << ": " << code << " " << m.message << "\n";
      return restError(status, code, "The database could not complete this request.");
    }
    // So does the text of a limit gone past; a limit reached by the server's own work shows in the log.
    if (code.rfind("54", 0) == 0) {
      std::cerr << "rest " << request.path << ": " << code << " " << m.message << "\n";
      return restError(status, code, "The request goes past a limit of the database; make it smaller or simpler.");
    }
    return restError(status, code, m.message, m.details, m.hint);
  } catch (const pqxx::broken_connection&) {
    return databaseUnavailable();
  }
}

}  // namespace gw
