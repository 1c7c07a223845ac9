// Row changes: the listener takes the triggers' announcements in commit order and hands each to the
// fan-out's lanes. A lane owns a share of the connections and checks their rows on a database
// connection of its own: all the checks of its queue go out in one pipeline of prepared statements,
// each member's in a read-only transaction of its own with that member's role and claims, so a member
// only ever receives rows the policies let them read. Where a table's policies ask nothing of a
// signed-in member but their organisation, one statement reads the rows once per organisation for
// all of them (pobi_meta.realtime_rows_by_org_v2). Subscribers of one member share a check, and a
// backlog of changes to one table is checked for a member in one statement. Messages go out in
// commit order, each as soon as it is answered; a connection's changes always pass through the same
// lane, one member's connections share one (settleLane says what order holds), and a lane that
// loses its database asks again and drops nothing. A row is read when its change is checked, which
// behind a backlog may be after later transactions wrote it again: the row read names the
// transaction that wrote it, and its message waits for that transaction's place among the changes,
// so nothing a later transaction wrote reaches a socket ahead of an earlier transaction's change.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio/post.hpp>

#include "backend/gateway/json_text.h"
#include "backend/gateway/member_orgs.h"
#include "backend/gateway/pg_conn.h"
#include "backend/gateway/realtime/realtime_internal.h"
#include "backend/gateway/sessions.h"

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
  std::string columns;  // the row as a member may see it: the select list over "t"
  std::vector<std::pair<std::string, std::string>> keyColumns;  // name, type
  std::vector<std::string> keyValues;
  bool keyUsable = false;  // a key of known columns, none null
  bool probe = false;      // asks for no rows: it only readies the lane's statements and session
  long long seq = 0;       // the listener's number for it, in commit order
  std::string xid;         // the transaction that made it ("" when the announcement does not say)
  std::string row;         // its table and key, the same for every change of the row
  // What the listener numbered without reading it through: the members above from `key` on are
  // read from `payload` once, by the first lane to take the change (read()), off its thread.
  std::string payload;
  std::shared_ptr<const struct RelationText> text;
  std::shared_ptr<std::once_flag> readOnce = std::make_shared<std::once_flag>();
  bool unreadable = false;  // its announcement did not parse: nobody gets it
  bool isDelete() const { return type == "DELETE"; }
  void read() const;
};

struct Target {
  std::shared_ptr<Connection> conn;
  std::string topic;
  std::string joinRef;
  long long serial = 0;  // the join it was found in (Channel::serial)
  std::string topicJson, joinRefJson;  // the two as JSON strings, for the frames
  long long bindingId = 0;
  std::string filterColumn;  // "" without a filter
  std::string filterValue;
  std::string filterType;
};

// The subscribers one check serves: one member in one role.
struct Group {
  std::shared_ptr<const Checker> member;
  std::vector<Target> targets;
};

struct Job {
  std::shared_ptr<const Change> change;
  std::shared_ptr<const std::vector<Group>> groups;  // shared by every change the same subscribers get
};

// A member's tokens differ in their lifetime and session only; the rules read who and in what role.
std::string memberKeyOf(const Caller& caller) {
  json claims = caller.claims;
  if (claims.is_object())
    for (const char* lifetime : {"exp", "iat", "nbf", "jti", "session_id", "amr"}) claims.erase(lifetime);
  return caller.role + '\n' + claims.dump();
}

std::string jsonString(const std::string& s) { return jsonText(json(s)); }

// A text[]-style literal of the values, for an array parameter.
std::string arrayLiteral(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char ch : values[i]) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }
  return out + "}";
}

// Where the JSON string that starts at `at` ends, past its closing quote; npos where it does not.
size_t stringEnd(std::string_view s, size_t at) {
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// The text of a top-level member's value in a JSON object's text, as it stands: none where the
// text is no object or the member is missing.
std::optional<std::string_view> memberText(std::string_view s, std::string_view name) {
  auto space = [&](size_t i) { return i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'); };
  auto skipSpace = [&](size_t i) {
    while (space(i)) ++i;
    return i;
  };
  size_t i = skipSpace(0);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  i = skipSpace(i + 1);
  while (i < s.size() && s[i] == '"') {
    const size_t nameEnd = stringEnd(s, i);
    if (nameEnd == std::string_view::npos) return std::nullopt;
    const std::string_view member = s.substr(i + 1, nameEnd - i - 2);
    i = skipSpace(nameEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = skipSpace(i + 1);
    const size_t from = i;
    if (i < s.size() && s[i] == '"') {
      i = stringEnd(s, i);
      if (i == std::string_view::npos) return std::nullopt;
    } else {
      for (int depth = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
          i = stringEnd(s, i);
          if (i == std::string_view::npos) return std::nullopt;
          --i;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (depth == 0) break;
          --depth;
        } else if (depth == 0 && (c == ',' || space(i))) {
          break;
        }
      }
    }
    if (member == name) return from < i ? std::optional(s.substr(from, i - from)) : std::nullopt;
    i = skipSpace(i);
    if (i < s.size() && s[i] == ',') i = skipSpace(i + 1);
  }
  return std::nullopt;
}

// The same member's value as a string without escapes (the parser reads the others).
std::optional<std::string_view> plainMember(std::string_view s, std::string_view name) {
  const auto value = memberText(s, name);
  if (!value || value->size() < 2 || value->front() != '"' || value->find('\\') != std::string_view::npos)
    return std::nullopt;
  return value->substr(1, value->size() - 2);
}

// What a change's message and check take from its relation alone: the columns as the message lists
// them, and the row as a member may see it (the select list over "t").
struct RelationText {
  std::string columns;
  std::string selectList;
};

RelationText relationText(const Catalogue& catalogue, const RelationInfo& rel) {
  RelationText text;
  json columns = json::array();
  for (auto& col : rel.columns) columns.push_back({{"name", col.name}, {"type", col.type}});
  text.columns = jsonText(columns);
  for (auto& col : rel.columns) {
    if (!text.selectList.empty()) text.selectList += ", ";
    std::string plain = "t." + quoteIdent(col.name);
    auto g = rel.guards.find(col.name);
    if (g != rel.guards.end())
      text.selectList += "(CASE WHEN " + quoteIdent(catalogue.schema) + "." + quoteIdent(g->second.first) + "(t." +
                         quoteIdent(g->second.second) + ") THEN " + plain + " END) AS " + quoteIdent(col.name);
    else
      text.selectList += plain;
  }
  return text;
}

// Fills in what a change takes from its announcement `n` past its name, kind and transaction.
void fill(Change& c, const json& n, const RelationText& text) {
  c.key = n.contains("key") && n["key"].is_object() ? n["key"] : json::object();
  c.old = n.contains("old") && n["old"].is_object() ? n["old"] : c.key;
  c.dataHead = "\"schema\":" + jsonString(c.schema) + ",\"table\":" + jsonString(c.table) +
               ",\"commit_timestamp\":" + jsonString(n.value("commit_timestamp", std::string())) +
               ",\"type\":" + jsonString(c.type) + ",\"columns\":" + text.columns + ",\"errors\":null";
  c.keyText = jsonText(c.key);
  c.oldText = jsonText(c.old);
  if (c.isDelete()) return;

  c.columns = text.selectList;
  for (auto& [name, value] : c.key.items()) {
    const ColumnInfo* col = c.rel->column(name);
    if (!col || value.is_null()) return;
    c.keyColumns.emplace_back(name, col->type);
    c.keyValues.push_back(scalarText(value));
  }
  c.keyUsable = !c.keyColumns.empty();
}

std::shared_ptr<Change> makeChange(const json& n, std::shared_ptr<const Catalogue> cat, const RelationInfo* rel,
                                   const RelationText& text) {
  auto c = std::make_shared<Change>();
  c->schema = n.value("schema", std::string());
  c->table = n.value("table", std::string());
  c->type = n.value("type", std::string());
  c->cat = std::move(cat);
  c->rel = rel;
  c->xid = n.contains("xid") && n["xid"].is_string() ? n["xid"].get<std::string>() : std::string();
  fill(*c, n, text);
  std::call_once(*c->readOnce, [] {});
  return c;
}

void Change::read() const {
  std::call_once(*readOnce, [this] {
    // Made by the listener, and from here on read by lanes only, each after this.
    auto& c = const_cast<Change&>(*this);
    try {
      fill(c, json::parse(payload), *text);
    } catch (const std::exception& e) {
      std::cerr << "realtime " << table << ": " << e.what() << "\n";
      c.unreadable = true;
    }
    c.payload.clear();
  });
}

// One statement of a lane's pipeline: a deletion's check, or the rows of several changes to one
// table for one member, each with the filters of that member's bindings. `filterColumn` gives, for
// each target, the result column of its filter (0: none to ask, -1: cannot match); `offset` is the
// column before the first answer (the row's place in the list of keys, for rows); `versionColumn`
// the column of the transaction that wrote the row read (rows only).
struct Check {
  std::string sql;
  std::vector<std::string> params;
  std::vector<int> filterColumn;
  int offset = 0;
  int versionColumn = -1;
};

// The transaction that wrote a row as read ("t"), which names it as its announcements do.
std::string versionOf(const Change& c) { return c.rel->isView ? "NULL::text" : "t.xmin::text"; }

Check deleteCheck(const Change& c, const Group& g) {
  Check k;
  k.filterColumn.assign(g.targets.size(), 0);
  int next = 1;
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

// The rows of `changes` (one table, usable keys) as the member sees them: one row per visible one,
// its place in the list first, the transaction that wrote it last.
Check rowsCheck(const std::vector<const Change*>& changes, const Group& g) {
  Check k;
  k.filterColumn.assign(g.targets.size(), 0);
  k.offset = 1;
  const Change& first = *changes.front();
  std::string keys, where;
  for (size_t i = 0; i < first.keyColumns.size(); ++i) {
    std::vector<std::string> values;
    for (auto* c : changes)
      if (!c->probe) values.push_back(c->keyValues[i]);
    k.params.push_back(arrayLiteral(values));
    const auto& [name, type] = first.keyColumns[i];
    keys += (i ? ", $" : "$") + std::to_string(i + 1) + "::" + type + "[]";
    where += (i ? " AND t." : "t.") + quoteIdent(name) + " = k.k" + std::to_string(i);
  }
  std::string names;
  for (size_t i = 0; i < first.keyColumns.size(); ++i) names += "k" + std::to_string(i) + ", ";
  k.sql = "SELECT k.ord, to_jsonb(x.r)::text";
  std::string filters;
  int next = 2;
  for (size_t i = 0; i < g.targets.size(); ++i) {
    const Target& t = g.targets[i];
    if (t.filterColumn.empty()) continue;
    k.params.push_back(t.filterValue);
    const std::string name = "f" + std::to_string(next);
    filters += ", coalesce(r." + quoteIdent(t.filterColumn) + " = $" + std::to_string(k.params.size()) +
               "::" + t.filterType + ", false) AS " + name;
    k.sql += ", x." + name;
    k.filterColumn[i] = next++ - 1;
  }
  k.versionColumn = next;
  k.sql += ", x.version FROM unnest(" + keys + ") WITH ORDINALITY AS k(" + names + "ord) CROSS JOIN LATERAL (SELECT r" +
           filters + ", " + versionOf(first) + " AS version FROM " + quoteIdent(first.cat->schema) + "." +
           quoteIdent(first.rel->name) + " t CROSS JOIN LATERAL (SELECT " + first.columns + ") r WHERE " + where +
           ") x";
  return k;
}

// A binding's filter as a statement asks it of a row.
struct Filter {
  std::string column, type, value;
  bool operator==(const Filter&) const = default;
};

// The rows of `changes` (one table, usable keys) as a member of one organisation sees them, as
// pobi_meta.realtime_rows_by_org_v2 asks it: $1 numbers the organisation, $2 holds each key column's
// values and then the filters' values; each row says whether it matches each of `filters`, and which
// transaction wrote it.
Check orgRowsCheck(const std::vector<const Change*>& changes, const std::vector<Filter>& filters) {
  Check k;
  const Change& first = *changes.front();
  std::string keys, where, names;
  for (size_t i = 0; i < first.keyColumns.size(); ++i) {
    std::vector<std::string> values;
    for (auto* c : changes)
      if (!c->probe) values.push_back(c->keyValues[i]);
    k.params.push_back(arrayLiteral(values));
    const auto& [name, type] = first.keyColumns[i];
    keys += (i ? ", ($2[" : "($2[") + std::to_string(i + 1) + "])::" + type + "[]";
    where += (i ? " AND t." : "t.") + quoteIdent(name) + " = k.k" + std::to_string(i);
    names += "k" + std::to_string(i) + ", ";
  }
  std::string matches;
  for (auto& f : filters) {
    k.params.push_back(f.value);
    matches += (matches.empty() ? "coalesce(r." : ", coalesce(r.") + quoteIdent(f.column) + " = ($2[" +
               std::to_string(k.params.size()) + "])::" + f.type + ", false)";
  }
  k.sql = "SELECT NULL::integer, $1::integer, k.ord, to_jsonb(x.r)::text, x.filters, x.version FROM unnest(" + keys +
          ") WITH ORDINALITY AS k(" + names + "ord) CROSS JOIN LATERAL (SELECT r, ARRAY[" + matches +
          "]::boolean[] AS filters, " + versionOf(first) + " AS version FROM " + quoteIdent(first.cat->schema) + "." +
          quoteIdent(first.rel->name) + " t CROSS JOIN LATERAL (SELECT " + first.columns + ") r WHERE " + where +
          ") x";
  k.versionColumn = 5;
  return k;
}

bool cellTrue(const PGresult* r, int row, int col) {
  return row < PQntuples(r) && col < PQnfields(r) && !PQgetisnull(r, row, col) && PQgetvalue(r, row, col)[0] == 't';
}

// Where the frames of a change go as they are made.
class Sink {
 public:
  virtual void add(const Target& to, std::string frame) = 0;

 protected:
  ~Sink() = default;
};

// Frames a lane has made, held by connection and handed over together: one wake-up of a
// connection's loop for a run of changes rather than one for each message. What is held goes out
// at the latest when this goes, to the joins still open: a channel left, closed or joined again
// since its rows were checked gets none of them (they were checked for who held it then). The
// hand-over happens under the connection's lock, so it comes before the answer to a join that
// replaces the channel, or not at all.
class Outgoing final : public Sink {
 public:
  Outgoing() = default;
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;
  ~Outgoing() { flush(); }
  // `to` outlives this (it belongs to the lane's job, or to what keep() was given).
  void add(const Target& to, std::string frame) override {
    auto [at, fresh] = index_.emplace(to.conn.get(), held_.size());
    if (fresh) held_.push_back(Held{to.conn, {}, {}});
    held_[at->second].frames.push_back(std::move(frame));
    held_[at->second].to.push_back(&to);
  }
  void flush() {
    for (auto& h : held_) {
      std::lock_guard<std::mutex> lock(h.conn->mu);
      const Target* asked = nullptr;
      bool open = false;
      size_t kept = 0;
      for (size_t i = 0; i < h.frames.size(); ++i) {
        if (h.to[i] != asked) {
          asked = h.to[i];
          auto ch = h.conn->channels.find(asked->topic);
          open = ch != h.conn->channels.end() && ch->second.serial == asked->serial;
        }
        if (!open) continue;
        if (kept != i) h.frames[kept] = std::move(h.frames[i]);
        ++kept;
      }
      h.frames.resize(kept);
      if (kept) h.conn->sendFrames(std::move(h.frames));
    }
    held_.clear();
    index_.clear();
    kept_.clear();
  }
  // Holds what the targets of frames added since the last flush belong to, until it.
  void keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }

 private:
  struct Held {
    std::shared_ptr<Connection> conn;
    std::vector<std::string> frames;
    std::vector<const Target*> to;  // by frame
  };
  std::unordered_map<const Connection*, size_t> index_;
  std::vector<Held> held_;
  std::vector<std::shared_ptr<const void>> kept_;
};

// A message's "data": the change with the row as its members see it.
std::string changeData(const Change& c, const std::string& record) {
  return "{" + c.dataHead + ",\"record\":" + record + ",\"old_record\":" +
         (c.isDelete() ? c.oldText : (c.type == "UPDATE" ? c.keyText : std::string("{}"))) + "}";
}

// Sends a change its members may see: one message per channel, naming its bindings whose filter
// `matches` (by target); `data` is made by changeData().
void sendRecord(const Group& g, const std::string& data, const std::function<bool(size_t)>& matches, Sink& out) {
  struct Slot {
    const Target* first;
    std::string ids;
  };
  std::vector<Slot> slots;
  for (size_t i = 0; i < g.targets.size(); ++i) {
    if (!matches(i)) continue;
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
  for (auto& s : slots) {
    const Target& t = *s.first;
    const std::string topic = t.topicJson.empty() ? jsonString(t.topic) : t.topicJson;
    const std::string joinRef = t.joinRefJson.empty() ? jsonString(t.joinRef) : t.joinRefJson;
    std::string frame;
    frame.reserve(data.size() + s.ids.size() + topic.size() + joinRef.size() + 96);
    if (t.conn->arrayFrames) frame.append("[").append(joinRef).append(",null,").append(topic).append(",\"postgres_changes\",");
    else frame.append("{\"topic\":").append(topic).append(",\"event\":\"postgres_changes\",\"payload\":");
    frame.append("{\"ids\":[").append(s.ids).append("],\"data\":").append(data).append("}");
    if (t.conn->arrayFrames) frame.append("]");
    else frame.append(",\"ref\":null,\"join_ref\":").append(joinRef).append("}");
    out.add(t, std::move(frame));
  }
}

// Sends what a check said of one change; `row` is the result row that answers for it.
void sendVerdict(const Change& c, const Group& g, const Check& k, const PGresult* res, int row, Sink& out) {
  if (c.isDelete() && !cellTrue(res, row, 0)) return;
  const std::string record = c.isDelete() ? std::string("{}") : std::string(PQgetvalue(res, row, k.offset));
  sendRecord(g, changeData(c, record), [&](size_t i) {
    const int col = k.filterColumn[i];
    return col == 0 || (col > 0 && cellTrue(res, row, k.offset + col));
  }, out);
}

}  // namespace fan

// The connection of a lane went away (or never came): what it had not answered is asked again.
struct LaneLost : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A check read by organisation failed: what it had not answered is asked again, member by member.
struct OneByOne {};

class Lane {
 public:
  Lane(RealtimeService::Impl& svc, unsigned index) : svc_(svc), index_(index) {
    thread_ = std::thread([this] { run(); });
  }
  ~Lane() {
    stop();
    if (pg_) PQfinish(pg_);
  }

  // The listener hands over a change; wake() tells the lane, once for a run of them.
  void post(fan::Job job) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back(std::move(job));
    }
    unwoken_ = true;
  }

  void wake() {
    if (!unwoken_) return;
    unwoken_ = false;
    cv_.notify_one();
  }

  // Readies the lane for the changes of a new subscriber's tables ahead of the first one: its
  // database connection, what it learns of each table's rules, its prepared statements and the
  // session's caches, so that no change waits for them.
  void connectSoon(const Caller& member, const std::vector<Binding>& bindings) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      wantConnection_ = true;
      readyFor_.emplace_back(member, bindings);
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
    // What is still queued holds its connections, which hold the service: kept, neither would ever
    // go, and their sockets would stay open after the gateway stopped.
    held_.clear();
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.clear();
  }

  // The number of the first change this lane has not yet sent: what the listener heard before it
  // is no longer asked about here.
  long long oldest() {
    std::lock_guard<std::mutex> lock(mu_);
    return jobs_.empty() ? inBite_ : std::min(inBite_, jobs_.front().change->seq);
  }

  // The listener heard this lane's mark.
  void markHeard(long long mark) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      marksHeard_ = std::max(marksHeard_, mark);
    }
    cv_.notify_all();
  }

 private:
  // A bite of the queue sends this many statements at most, and answers for this many subscriber
  // groups' changes: a backlog is worked off in large bites (a member's changes to one table share
  // a statement however many there are), and a bite's answers stay a few megabytes. Members read
  // by organisation share their rows: their change counts as one answer, and the bite holds this
  // many subscriber groups' changes at most.
  static constexpr size_t kBatchChecks = 256;
  static constexpr size_t kBatchAnswers = 4096;
  static constexpr size_t kBatchItems = 16384;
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
        cv_.wait(lock, [&] { return stopping_ || !jobs_.empty() || (wantConnection_ && !pg_) || !readyFor_.empty(); });
        if (stopping_) return;
        if (jobs_.empty()) {
          // Someone subscribed: readied now, the first change need not wait for it. Failing here is
          // no matter, the first check connects again.
          wantConnection_ = false;
          auto tables = std::move(readyFor_);
          readyFor_.clear();
          lock.unlock();
          if (!pg_) {
            try {
              pg_ = openPgConnection(svc_.ctx.config.databaseUrl);
            } catch (const std::exception&) {
            }
          }
          for (auto& [member, bindings] : tables) readyFor(member, bindings);
          continue;
        }
        // What the listener handed over unread is read here, outside the lock it hands over under.
        std::vector<std::shared_ptr<const fan::Change>> unread;
        for (size_t i = 0; i < jobs_.size() && i < kBatchItems; ++i) unread.push_back(jobs_[i].change);
        lock.unlock();
        for (auto& c : unread) c->read();
        lock.lock();
        if (stopping_) return;
        std::unordered_set<std::string> bundles;  // the statements of the bite so far, as plan() makes them
        size_t checks = 0, answers = 0, held = 0;
        while (!jobs_.empty()) {
          const fan::Job& next = jobs_.front();
          next.change->read();
          if (next.change->unreadable) {
            jobs_.pop_front();
            continue;
          }
          // The statements this change adds: one per bundle not yet in the bite (the members of an
          // organisation read by organisation share one).
          std::unordered_set<std::string> fresh;
          size_t deletions = 0, owned = 0;
          bool orgCounted = false;
          for (auto& g : *next.groups) {
            ++owned;
            if (next.change->isDelete()) {
              ++deletions;
            } else if (next.change->keyUsable) {
              const Item item{&next, &g};
              const bool org = byOrg(item);
              if (org && orgCounted) {
                --owned;  // one key and one row for all of them
                continue;
              }
              orgCounted = orgCounted || org;
              std::string key = bundleKey(item);
              if (!bundles.count(key)) fresh.insert(std::move(key));
            }
          }
          if (!batch.empty() && (checks + deletions + fresh.size() > kBatchChecks || answers + owned > kBatchAnswers ||
                                 held + next.groups->size() > kBatchItems))
            break;
          checks += deletions + fresh.size();
          answers += owned;
          held += next.groups->size();
          bundles.merge(fresh);
          batch.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
        if (batch.empty()) continue;
        inBite_ = batch.front().change->seq;
      }
      deliver(batch);
      long long next = kNone;
      {
        std::lock_guard<std::mutex> lock(mu_);
        inBite_ = kNone;
        if (!jobs_.empty()) next = jobs_.front().change->seq;
      }
      // Rows held for a later place go once every change before it is out. With nothing queued
      // that is all of them: a place is a change the listener has numbered, and it hands the lanes
      // every change before it numbers the next.
      fan::Outgoing out;
      releaseHeld(next, out);
    }
  }

  bool stopping() {
    std::lock_guard<std::mutex> lock(mu_);
    return stopping_;
  }

  // A check of no rows of each table of `bindings` as `member` with their filters, once per table
  // and catalogue.
  void readyFor(const Caller& member, const std::vector<Binding>& bindings) {
    auto cat = svc_.cache.current();
    if (!pg_ || !cat) return;
    if (cat != readiedCat_) {
      readiedCat_ = cat;
      readied_.clear();
    }
    std::vector<fan::Job> jobs;
    std::vector<std::vector<fan::Group>> groups;  // by job
    auto checker = std::make_shared<const Checker>(Checker{member, fan::memberKeyOf(member), member.claims.dump()});
    for (auto& b : bindings) {
      const RelationInfo* rel = b.schema == cat->schema ? cat->relation(b.table) : nullptr;
      if (!rel || rel->isView || rel->primaryKey.empty() || readied_.count(b.table)) continue;
      auto job = std::find_if(jobs.begin(), jobs.end(), [&](const fan::Job& j) { return j.change->table == b.table; });
      if (job == jobs.end()) {
        json key = json::object();
        for (auto& k : rel->primaryKey) key[k] = "";
        auto change = fan::makeChange({{"schema", b.schema}, {"table", b.table}, {"type", "INSERT"}, {"key", key}}, cat,
                                      rel, fan::relationText(*cat, *rel));
        if (!change->keyUsable) continue;
        change->probe = true;
        jobs.push_back(fan::Job{change, nullptr});
        groups.push_back({fan::Group{checker, {}}});
        job = jobs.end() - 1;
      }
      groups[size_t(job - jobs.begin())].front().targets.push_back(
          fan::Target{nullptr, {}, {}, 0, {}, {}, b.id, b.filter.empty() ? std::string() : b.filterColumn,
                      b.filterValue, b.filterType});
    }
    if (jobs.empty()) return;
    std::vector<Item> items;
    for (size_t i = 0; i < jobs.size(); ++i) {
      fan::Job& j = jobs[i];
      j.groups = std::make_shared<const std::vector<fan::Group>>(std::move(groups[i]));
      readied_.insert(j.change->table);
      items.push_back(Item{&j, &j.groups->front()});
    }
    size_t done = 0;
    try {
      checkFrom(items, done);
    } catch (...) {
      dropConnection();  // the first change asks again
    }
  }

  void deliver(const std::vector<fan::Job>& batch) {
    std::vector<Item> items;
    for (auto& job : batch)
      for (auto& g : *job.groups) items.push_back(Item{&job, &g});
    size_t done = 0;
    int failures = 0;
    oneByOne_ = false;
    while (done < items.size()) {
      try {
        checkFrom(items, done);
        return;
      } catch (const OneByOne&) {
        oneByOne_ = true;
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
    readied_.clear();
  }

  // The next result, past the empty one that ends each statement's results.
  PgResult nextResult() {
    for (int empty = 0; empty < 2; ++empty) {
      if (PGresult* r = PQgetResult(pg_)) return PgResult(r);
      if (PQstatus(pg_) != CONNECTION_OK) break;
    }
    lost();
  }

  // What a lane sends for the items from `done` on: deletions one by one, and the rows of one
  // member's changes to one table, through the same bindings, together in one statement; each entry
  // runs in a transaction of its own as that member. Signed-in members' changes to a table whose
  // rules ask nothing but their organisation go together, whoever they are: the rows are read once
  // per organisation among them (`org`).
  struct Entry {
    std::vector<size_t> items;  // in order
    fan::Check check;
    bool asDeletion = false;
    bool settingsPrepareSent = false;
    bool checkPrepareSent = false;
    struct Org {
      std::vector<std::string> claims, subs;   // the members, numbered from 1 in order
      std::vector<size_t> memberOf, ordOf;     // by item (as in `items`): its member and its change
      std::vector<std::vector<int>> filterOf;  // by item and target: its filter (from 1), 0 for none
    };
    std::optional<Org> org;
  };

  // The table's rules ask nothing of a signed-in member but their organisation (as last asked).
  bool orgScoped(const fan::Change& c) const {
    if (c.cat != scopedCat_) return false;
    auto it = scoped_.find(c.table);
    return it != scoped_.end() && it->second;
  }

  bool byOrg(const Item& item) const {
    const fan::Change& c = *item.job->change;
    const Caller& caller = item.group->member->caller;
    return !oneByOne_ && !c.isDelete() && c.keyUsable && !c.rel->isView && c.rel->guards.empty() &&
           caller.role == "authenticated" && !caller.userId.empty() && orgScoped(c);
  }

  std::string bundleKey(const Item& item) const {
    if (byOrg(item)) return "org\n" + std::to_string(reinterpret_cast<std::uintptr_t>(item.job->change->rel));
    std::string key = item.group->member->key + '\n' +
                      std::to_string(reinterpret_cast<std::uintptr_t>(item.job->change->rel)) + '\n';
    for (auto& t : item.group->targets) key += std::to_string(t.bindingId) + ",";
    return key;
  }

  // Asks the database which tables of the items from `from` on are read by organisation, for those
  // not asked yet under their catalogue.
  void learnScoped(const std::vector<Item>& items, size_t from) {
    for (size_t i = from; i < items.size(); ++i) {
      const fan::Change& c = *items[i].job->change;
      if (c.isDelete() || items[i].group->member->caller.role != "authenticated") continue;
      if (c.cat != scopedCat_) {
        scopedCat_ = c.cat;
        scoped_.clear();
      }
      if (scoped_.count(c.table)) continue;
      const std::string name = quoteIdent(c.schema) + "." + quoteIdent(c.table);
      const char* values[] = {name.c_str()};
      PgResult r(PQexecParams(pg_, "select pobi_meta.realtime_org_scoped($1::regclass)", 1, nullptr, values, nullptr,
                              nullptr, 0));
      if (PQstatus(pg_) != CONNECTION_OK) lost();
      scoped_[c.table] = PQresultStatus(r.get()) == PGRES_TUPLES_OK && fan::cellTrue(r.get(), 0, 0);
    }
  }

  static void planOrg(Entry& e, const std::vector<Item>& items) {
    Entry::Org org;
    // Members by their check: a member's subscribers share one, which lives as long as the index of
    // subscribers it came from (two of the same member across a change of index only ask twice).
    std::unordered_map<const Checker*, size_t> members;
    std::unordered_map<const fan::Change*, size_t> ords;
    std::vector<const fan::Change*> changes;
    std::vector<fan::Filter> filters;
    for (size_t i : e.items) {
      const fan::Group& g = *items[i].group;
      auto [m, newMember] = members.emplace(g.member.get(), org.subs.size() + 1);
      if (newMember) {
        org.claims.push_back(g.member->claimsText);
        org.subs.push_back(g.member->caller.userId);
      }
      const fan::Change* c = items[i].job->change.get();
      auto [o, newChange] = ords.emplace(c, changes.size() + 1);
      if (newChange) changes.push_back(c);
      org.memberOf.push_back(m->second);
      org.ordOf.push_back(o->second);
      std::vector<int> of;
      for (auto& t : g.targets) {
        if (t.filterColumn.empty()) {
          of.push_back(0);
          continue;
        }
        fan::Filter f{t.filterColumn, t.filterType, t.filterValue};
        auto at = std::find(filters.begin(), filters.end(), f);
        if (at == filters.end()) at = filters.insert(filters.end(), std::move(f));
        of.push_back(static_cast<int>(at - filters.begin()) + 1);
      }
      org.filterOf.push_back(std::move(of));
    }
    e.check = fan::orgRowsCheck(changes, filters);
    e.org = std::move(org);
  }

  std::vector<Entry> plan(const std::vector<Item>& items, size_t from) {
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> open;  // bundle key -> entry, for rows
    std::unordered_map<const RelationInfo*, size_t> orgEntry;  // the same for rows read by organisation
    for (size_t i = from; i < items.size(); ++i) {
      const fan::Change& c = *items[i].job->change;
      if (c.isDelete()) {
        Entry e;
        e.items = {i};
        e.asDeletion = true;
        e.check = fan::deleteCheck(c, *items[i].group);
        entries.push_back(std::move(e));
        continue;
      }
      if (!c.keyUsable) continue;  // nobody can be shown a row without its key
      // Read by organisation: one entry for the table, found without making its key again.
      if (byOrg(items[i])) {
        auto [at, fresh] = orgEntry.emplace(c.rel, entries.size());
        if (fresh) {
          entries.emplace_back();
          entries.back().org.emplace();
        }
        entries[at->second].items.push_back(i);
        continue;
      }
      auto [at, fresh] = open.emplace(bundleKey(items[i]), entries.size());
      if (fresh) entries.emplace_back();
      entries[at->second].items.push_back(i);
    }
    for (auto& e : entries) {
      if (e.asDeletion) continue;
      if (e.org) {
        planOrg(e, items);
        continue;
      }
      std::vector<const fan::Change*> changes;
      for (size_t i : e.items) changes.push_back(items[i].job->change.get());
      e.check = fan::rowsCheck(changes, *items[e.items.front()].group);
    }
    return entries;
  }

  // The answer for each item: its entry's result and the row in it (-1: not theirs to see).
  struct Answer {
    std::shared_ptr<PGresult> result;
    int row = -1;
    const fan::Check* check = nullptr;
    bool ready = false;
    // Read by organisation: `row` of `result` holds the row as they see it, shared by the members of
    // their organisation, and `matches` whether each target's filter matched.
    bool byOrg = false;
    std::vector<bool> matches;
    const char* version = nullptr;  // the transaction that wrote the row read (in `result`)
  };

  // The text of a result's cell, null where there is none.
  static const char* cellText(const PGresult* r, int row, int col) {
    return row < PQntuples(r) && col >= 0 && col < PQnfields(r) && !PQgetisnull(r, row, col) ? PQgetvalue(r, row, col)
                                                                                              : nullptr;
  }

  static std::string sqlState(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state ? state : "";
  }

  // Spreads what realtime_rows_by_org_v2 answered over the entry's items: each member's organisation,
  // then the rows as a member of each sees them.
  static void takeByOrg(const Entry& e, const std::shared_ptr<PGresult>& result, std::vector<Answer>& answers) {
    const PGresult* res = result.get();
    std::unordered_map<long long, long long> repOf;  // member -> their organisation's number
    std::map<std::pair<long long, long long>, int> rowOf;  // (organisation, change) -> result row
    for (int r = 0; r < PQntuples(res); ++r) {
      const long long rep = std::atoll(PQgetvalue(res, r, 1));
      if (!PQgetisnull(res, r, 0))
        repOf[std::atoll(PQgetvalue(res, r, 0))] = rep;
      else
        rowOf[{rep, std::atoll(PQgetvalue(res, r, 2))}] = r;
    }
    for (size_t n = 0; n < e.items.size(); ++n) {
      auto rep = repOf.find(static_cast<long long>(e.org->memberOf[n]));
      if (rep == repOf.end()) continue;  // no organisation: none of these rows are theirs
      auto row = rowOf.find({rep->second, static_cast<long long>(e.org->ordOf[n])});
      if (row == rowOf.end()) continue;
      // "{t,f,...}": one answer per filter, in order.
      const std::string_view flags(PQgetvalue(res, row->second, 4));
      std::vector<bool> filterTrue;
      for (char ch : flags)
        if (ch == 't' || ch == 'f') filterTrue.push_back(ch == 't');
      Answer& a = answers[e.items[n]];
      a.result = result;
      a.row = row->second;
      a.byOrg = true;
      a.version = cellText(res, row->second, 5);
      for (int f : e.org->filterOf[n])
        a.matches.push_back(f == 0 || (f <= static_cast<int>(filterTrue.size()) && filterTrue[f - 1]));
    }
  }

  // Sends every check from `done` on, then reads them back in order. Messages go out in the order
  // of the changes, each as soon as it and all before it are answered; `done` counts those out.
  void checkFrom(const std::vector<Item>& items, size_t& done) {
    static const std::string settings =
        "select set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true), "
        "set_config('request.jwt.claim.role', $3, true), set_config('statement_timeout', $4, true), "
        "set_config('role', $5, true), set_config('transaction_read_only', 'on', true)";
    static const std::string byOrgSql =
        "select * from pobi_meta.realtime_rows_by_org_v2($1::regclass, $2::text[], $3::text[], $4, $5::text[])";
    if (!pg_) {
      try {
        pg_ = openPgConnection(svc_.ctx.config.databaseUrl);
      } catch (const std::exception& e) {
        throw LaneLost(e.what());
      }
    }
    learnScoped(items, done);
    if (PQenterPipelineMode(pg_) != 1) lost();
    std::vector<Entry> entries = plan(items, done);
    const std::string timeout = std::to_string(svc_.ctx.config.statementTimeoutMs);
    bool reset = false;
    if (prepared_.size() >= kMaxPrepared) {
      if (PQsendQueryParams(pg_, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) lost();
      if (PQpipelineSync(pg_) != 1) lost();
      prepared_.clear();
      reset = true;
    }
    auto prepare = [&](const std::string& sql, int n, bool& sentPrepare) -> std::string {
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
    for (auto& e : entries) {
      if (e.org) {
        // The function takes each member's claims and the role itself.
        const fan::Change& c = *items[e.items.front()].job->change;
        exec(prepare(settings, 5, e.settingsPrepareSent), {"", "", "", timeout, "none"});
        exec(prepare(byOrgSql, 5, e.checkPrepareSent),
             {quoteIdent(c.schema) + "." + quoteIdent(c.table), fan::arrayLiteral(e.org->claims),
              fan::arrayLiteral(e.org->subs), e.check.sql, fan::arrayLiteral(e.check.params)});
        if (PQpipelineSync(pg_) != 1) lost();
        continue;
      }
      const fan::Group& g = *items[e.items.front()].group;
      // Deletions are judged by what was announced, with the claims alone: the row is gone.
      const std::string role = e.asDeletion ? std::string("none") : g.member->caller.role;
      exec(prepare(settings, 5, e.settingsPrepareSent),
           {g.member->claimsText, g.member->caller.userId, g.member->caller.role, timeout, role});
      exec(prepare(e.check.sql, static_cast<int>(e.check.params.size()), e.checkPrepareSent), e.check.params);
      if (PQpipelineSync(pg_) != 1) lost();
    }

    if (reset) {
      nextResult();  // DEALLOCATE ALL
      if (PQresultStatus(nextResult().get()) != PGRES_PIPELINE_SYNC) lost();
    }
    std::vector<Answer> answers(items.size());
    for (size_t i = done; i < items.size(); ++i)
      if (!items[i].job->change->isDelete() && !items[i].job->change->keyUsable) answers[i].ready = true;
    fan::Outgoing out;  // what is answered goes out entry by entry
    // Members of one organisation get the same message of a change: made once for them.
    const fan::Change* dataOf = nullptr;
    std::shared_ptr<PGresult> dataResult;  // held, so its address names it
    int dataRow = -1;
    std::string data;
    // Once the listener was asked to catch up, every answered row finds its place; `caughtUp` says
    // whether it did. Items asked again later (`again`) take what follows the first of their places
    // back to the queue with them.
    bool settling = false, caughtUp = false;
    std::vector<fan::Job> again;
    long long againFrom = kNone;
    auto emitReady = [&] {
      for (; done < items.size() && answers[done].ready; ++done) {
        Answer& a = answers[done];
        const fan::Change& c = *items[done].job->change;
        if (c.seq >= againFrom) {
          handBack(items, done, again);
          done = items.size();
          return;
        }
        long long at = c.seq;
        if (a.byOrg || (a.row >= 0 && !c.isDelete())) {
          std::optional<long long> place = placeOf(c, a.version);
          if (!place && !settling) return;  // asked again once the listener has heard what was read
          if (!place && caughtUp) {
            // Written where no announcement names it (in a savepoint): by this change's transaction
            // unless a later one wrote the row since. Then only a read after that one tells.
            const auto [last, lastXid] = svc_.fanOut->lastChangeOf(c.row);
            if (last > c.seq && lastXid != c.xid) {
              again.push_back(askedAgain(items[done], last, lastXid));
              againFrom = std::min(againFrom, last);
              a.result.reset();
              continue;
            }
          }
          at = place.value_or(c.seq);
        }
        releaseHeld(c.seq, out);
        auto emit = [&](fan::Sink& sink) {
          if (a.byOrg) {
            if (&c != dataOf || a.result != dataResult || a.row != dataRow) {
              dataOf = &c;
              dataResult = a.result;
              dataRow = a.row;
              data = fan::changeData(c, PQgetvalue(a.result.get(), a.row, 3));
            }
            fan::sendRecord(*items[done].group, data, [&a](size_t i) { return a.matches[i]; }, sink);
          } else if (a.row >= 0) {
            fan::sendVerdict(c, *items[done].group, *a.check, a.result.get(), a.row, sink);
          }
        };
        if (at == c.seq) {
          emit(out);
        } else {
          HeldSink later(*this, at, items[done].job->groups);
          emit(later);
        }
        a.result.reset();
      }
    };
    emitReady();
    out.flush();
    // An entry's results: its settings' and its check's, past their statements' preparation.
    auto readEntry = [&](const Entry& e) {
      bool settingsPrepared = true, checkPrepared = true;
      if (e.settingsPrepareSent && PQresultStatus(nextResult().get()) != PGRES_COMMAND_OK) settingsPrepared = false;
      PgResult set = nextResult();
      if (e.checkPrepareSent && PQresultStatus(nextResult().get()) != PGRES_COMMAND_OK) checkPrepared = false;
      std::shared_ptr<PGresult> res(nextResult().release(), PQclear);
      if (!settingsPrepared) prepared_.erase(settings);
      if (!checkPrepared) prepared_.erase(e.org ? byOrgSql : e.check.sql);
      if (PQresultStatus(nextResult().get()) != PGRES_PIPELINE_SYNC) lost();
      return std::make_pair(std::move(set), std::move(res));
    };
    for (auto& e : entries) {
      auto [set, res] = readEntry(e);
      const PGresult* failed = PQresultStatus(set.get()) == PGRES_FATAL_ERROR   ? set.get()
                               : PQresultStatus(res.get()) == PGRES_FATAL_ERROR ? res.get()
                                                                                : nullptr;
      if (e.org && PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
        takeByOrg(e, res, answers);
      } else if (e.org && failed && sqlState(failed) == "PRT01") {
        // The table's rules have changed since they were asked: its members are checked one by one.
        scoped_[items[e.items.front()].job->change->table] = false;
        throw LaneLost("row rules changed");
      } else if (e.org && failed) {
        // One member's binding that the database cannot check (a filter it will not take) fails the
        // statement of the whole organisation: the others are not to go without their rows for it,
        // so the rest is asked again with each member on their own, where it fails alone.
        std::cerr << "realtime " << items[e.items.front()].job->change->table
                  << " by organisation: " << PQresultErrorMessage(failed) << "\n";
        for (const Entry* rest = &e + 1; rest != entries.data() + entries.size(); ++rest) readEntry(*rest);
        if (PQexitPipelineMode(pg_) != 1) lost();
        throw OneByOne{};
      } else if (PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(res.get()); ++r) {
          size_t at = e.items.front();
          if (!e.asDeletion) {
            const long long ord = std::atoll(PQgetvalue(res.get(), r, 0));
            if (ord < 1 || ord > static_cast<long long>(e.items.size())) continue;
            at = e.items[ord - 1];
          }
          answers[at] = Answer{res, r, &e.check, false};
          answers[at].version = cellText(res.get(), r, e.check.versionColumn);
        }
      } else if (failed) {
        // A table the member's role may not read at all is no failure: they just don't get it.
        if (sqlState(failed) != "42501")
          std::cerr << "realtime " << items[e.items.front()].job->change->table << ": "
                    << PQresultErrorMessage(failed) << "\n";
      }
      for (size_t i : e.items) answers[i].ready = true;
      emitReady();
      out.flush();
    }
    if (PQexitPipelineMode(pg_) != 1) lost();
    if (done < items.size()) {
      // Rows read as a transaction not yet heard of, or as none an announcement names: once the
      // listener has heard every change written before they were read, each has its place.
      caughtUp = listenerCaughtUp();
      settling = true;
      emitReady();
      if (!again.empty()) handBack(items, items.size(), again);
      out.flush();
    }
    if (done != items.size()) lost();  // every item has an entry, so this cannot be
  }

  // Where the message of a row read as written by `version` stands among the changes: at its own
  // change where that change's transaction wrote what was read, else at the first change of the
  // later transaction that did; none while that transaction is unheard of.
  std::optional<long long> placeOf(const fan::Change& c, const char* version) const {
    if (c.xid.empty() || !version || c.xid == version) return c.seq;
    auto first = svc_.fanOut->firstChangeOf(version);
    if (!first) return std::nullopt;
    return std::max(*first, c.seq);
  }

  // Frames of a row that a later transaction wrote, held for that transaction's place.
  struct Held {
    std::shared_ptr<const std::vector<fan::Group>> owner;  // of `to`
    const fan::Target* to;
    std::string frame;
  };
  class HeldSink final : public fan::Sink {
   public:
    HeldSink(Lane& lane, long long at, std::shared_ptr<const std::vector<fan::Group>> owner)
        : lane_(lane), at_(at), owner_(std::move(owner)) {}
    void add(const fan::Target& to, std::string frame) override {
      lane_.held_.emplace(at_, Held{owner_, &to, std::move(frame)});
    }

   private:
    Lane& lane_;
    long long at_;
    std::shared_ptr<const std::vector<fan::Group>> owner_;
  };

  // Sends the held frames whose place is at or before `until`.
  void releaseHeld(long long until, fan::Outgoing& out) {
    while (!held_.empty() && held_.begin()->first <= until) {
      Held& h = held_.begin()->second;
      out.keep(h.owner);
      out.add(*h.to, std::move(h.frame));
      held_.erase(held_.begin());
    }
  }

  // An item to be asked again in the place of its row's later change `at` (of the transaction
  // `xid`), once that has been written.
  static fan::Job askedAgain(const Item& item, long long at, const std::string& xid) {
    auto change = std::make_shared<fan::Change>(*item.job->change);
    change->seq = at;
    change->xid = xid;
    return fan::Job{std::move(change), std::make_shared<const std::vector<fan::Group>>(1, *item.group)};
  }

  // Puts the items of the bite from `from` on back at the head of the queue, and `again` each in
  // its place.
  void handBack(const std::vector<Item>& items, size_t from, std::vector<fan::Job>& again) {
    std::vector<fan::Job> rest;
    for (size_t i = from; i < items.size();) {
      const fan::Job* job = items[i].job;
      auto groups = std::make_shared<std::vector<fan::Group>>();
      for (; i < items.size() && items[i].job == job; ++i) groups->push_back(*items[i].group);
      rest.push_back(fan::Job{job->change, std::move(groups)});
    }
    std::lock_guard<std::mutex> lock(mu_);
    jobs_.insert(jobs_.begin(), rest.begin(), rest.end());
    for (auto& job : again) {
      auto place = std::upper_bound(jobs_.begin(), jobs_.end(), job.change->seq,
                                    [](long long seq, const fan::Job& j) { return seq < j.change->seq; });
      jobs_.insert(place, std::move(job));
    }
    again.clear();
  }

  // Whether the listener has now heard every change committed before this: a mark announced after
  // the rows were read reaches it behind them all. The lane waits for it however far behind the
  // listener is, since a row sent where it was read may be ahead of changes committed before it;
  // false only once the lane stops.
  bool listenerCaughtUp() {
    // A listener that was away missed the marks sent meanwhile: another goes every second, and any
    // of them will do, all being sent after the rows were read.
    const long long first = marksSent_ + 1;
    for (int attempt = 1;; ++attempt) {
      const std::string payload = std::to_string(index_) + ":" + std::to_string(++marksSent_);
      const char* values[] = {svc_.fanOut->markChannel().c_str(), payload.c_str()};
      // Its commit need not wait for the disk: a mark lost with the server is lost with the listener.
      PgResult r(PQexecParams(pg_, "select set_config('synchronous_commit', 'off', false), pg_notify($1, $2)", 2,
                              nullptr, values, nullptr, nullptr, 0));
      if (PQstatus(pg_) != CONNECTION_OK) lost();
      std::unique_lock<std::mutex> lock(mu_);
      if (cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || marksHeard_ >= first; }))
        return !stopping_;
      if (attempt == 5) std::cerr << "realtime lane: the listener has not heard the lane's mark for 5 s\n";
    }
  }

  RealtimeService::Impl& svc_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<fan::Job> jobs_;
  bool unwoken_ = false;  // the listener's: changes were posted since the last wake()
  bool stopping_ = false;
  bool wantConnection_ = false;
  std::vector<std::pair<Caller, std::vector<Binding>>> readyFor_;
  std::shared_ptr<const Catalogue> readiedCat_;
  std::unordered_set<std::string> readied_;  // tables readied for, under readiedCat_
  PGconn* pg_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> name on pg_
  // Whether a table's rows are read by organisation, by name, under the catalogue they were asked in.
  std::shared_ptr<const Catalogue> scopedCat_;
  std::unordered_map<std::string, bool> scoped_;
  bool oneByOne_ = false;  // this bite's members are checked each on their own
  const unsigned index_;   // among the lanes
  static constexpr long long kNone = std::numeric_limits<long long>::max();
  long long inBite_ = kNone;  // the first change of the bite at hand
  long long marksSent_ = 0, marksHeard_ = 0;
  std::multimap<long long, Held> held_;  // by place, in the order made
  long long preparedCount_ = 0;                            // names are never reused
  std::thread thread_;
};

FanOut::FanOut(RealtimeService::Impl& svc, int lanes) {
  std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, "pobi_rt_mark_%08x%08x", random(), random());
  markChannel_ = name;  // this gateway's own
  for (int i = 0; i < std::max(1, lanes); ++i) lanes_.push_back(std::make_unique<Lane>(svc, static_cast<unsigned>(i)));
}

long long FanOut::heard(const std::string& xid, const std::string& row) {
  std::unique_lock<std::mutex> lock(heardMu_);
  if (records_.size() >= forgetAt_) {
    lock.unlock();
    long long oldest = std::numeric_limits<long long>::max();
    for (auto& lane : lanes_) oldest = std::min(oldest, lane->oldest());
    lock.lock();
    forgetBefore(oldest);
    forgetAt_ = records_.size() + 4096;
  }
  const long long seq = ++lastHeard_;
  if (!xid.empty()) firstOf_.emplace(xid, seq);
  lastOf_[row] = {seq, xid};
  records_.push_back(Record{seq, xid, row});
  return seq;
}

// A lane asks about transactions that wrote a row after a change it has not sent, and about rows of
// such changes: nothing it asks names a change before the first it has not sent.
void FanOut::forgetBefore(long long seq) {
  while (!records_.empty() && records_.front().seq < seq) {
    const Record& r = records_.front();
    auto first = firstOf_.find(r.xid);
    if (first != firstOf_.end() && first->second == r.seq) firstOf_.erase(first);
    auto last = lastOf_.find(r.row);
    if (last != lastOf_.end() && last->second.first == r.seq) lastOf_.erase(last);
    records_.pop_front();
  }
}

std::optional<long long> FanOut::firstChangeOf(const std::string& xid) {
  std::lock_guard<std::mutex> lock(heardMu_);
  auto it = firstOf_.find(xid);
  if (it == firstOf_.end()) return std::nullopt;
  return it->second;
}

std::pair<long long, std::string> FanOut::lastChangeOf(const std::string& row) {
  std::lock_guard<std::mutex> lock(heardMu_);
  auto it = lastOf_.find(row);
  if (it == lastOf_.end()) return {0, std::string()};
  return it->second;
}

void FanOut::markHeard(const std::string& payload) {
  const size_t colon = payload.find(':');
  if (colon == std::string::npos) return;
  const unsigned long lane = std::strtoul(payload.c_str(), nullptr, 10);
  const long long mark = std::atoll(payload.c_str() + colon + 1);
  if (lane < lanes_.size()) lanes_[lane]->markHeard(mark);
}

FanOut::~FanOut() { stop(); }

std::shared_ptr<const FanOut::Index> FanOut::indexFor(const std::string& key, double now) {
  std::lock_guard<std::mutex> lock(indexMu_);
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  if (it->second->firstExpiry <= now) {
    index_.erase(it);  // walked again, which closes what ran out
    return nullptr;
  }
  return it->second;
}

void FanOut::keepIndex(const std::string& key, std::shared_ptr<const Index> index, long long walked) {
  std::lock_guard<std::mutex> lock(indexMu_);
  // A channel that changed while the walk went on may be missing from it: then it is walked again.
  if (walked == generation_) index_[key] = std::move(index);
}

long long FanOut::generation() {
  std::lock_guard<std::mutex> lock(indexMu_);
  return generation_;
}

void FanOut::subscribersChanged() {
  std::lock_guard<std::mutex> lock(indexMu_);
  ++generation_;
  index_.clear();
  boundTables_.reset();
}

std::shared_ptr<const std::unordered_set<std::string>> FanOut::boundTables() {
  std::lock_guard<std::mutex> lock(indexMu_);
  return boundTables_;
}

void FanOut::keepBoundTables(std::shared_ptr<const std::unordered_set<std::string>> tables, long long walked) {
  std::lock_guard<std::mutex> lock(indexMu_);
  if (walked == generation_) boundTables_ = std::move(tables);
}

std::shared_ptr<const fan::RelationText> FanOut::textOf(const std::shared_ptr<const Catalogue>& cat,
                                                          const RelationInfo* rel) {
  if (cat != textsOf_) {
    texts_.clear();
    textsOf_ = cat;
  }
  auto& text = texts_[rel];
  if (!text) text = std::make_shared<const fan::RelationText>(fan::relationText(*cat, *rel));
  return text;
}

void FanOut::wakeLanes() {
  for (auto& lane : lanes_) lane->wake();
}

void FanOut::connectSoon(unsigned lane, const Caller& member, const std::vector<Binding>& bindings) {
  lanes_[lane % lanes_.size()]->connectSoon(member, bindings);
}

void FanOut::stop() {
  for (auto& lane : lanes_) lane->stop();
  subscribersChanged();  // the index holds its connections, which hold the service
}

}  // namespace rt

RealtimeService::Impl::Impl(Context& c, SchemaCache& s)
    : ctx(c), cache(s), fanOut(std::make_unique<rt::FanOut>(*this, c.config.realtimeLanes)) {}

RealtimeService::Impl::~Impl() = default;

namespace {

// Notifications of every channel the listener hears, in the order they came, by channel name.
using Heard = std::deque<std::pair<std::string, std::string>>;

class RtReceiver : public pqxx::notification_receiver {
 public:
  RtReceiver(pqxx::connection_base& c, const std::string& channel, Heard& queue)
      : pqxx::notification_receiver(c, channel), queue_(queue) {}
  void operator()(const std::string& payload, int) override { queue_.emplace_back(channel(), payload); }

 private:
  Heard& queue_;
};

}  // namespace

void RealtimeService::Impl::deliverChange(const std::string& payload) {
  // The listener hears every change of the database and must keep up with them all, on a busy
  // machine too. So it reads an announcement at a glance where it can, as its trigger writes them:
  // the names as plain strings and the key an object. A table no channel here binds is passed over
  // at that (its changes need no number: a row of a bound table is placed by its own table's
  // changes, and a transaction's changes all come together), and the rest of a change is read by
  // the lane that takes it.
  const auto schemaText = rt::fan::plainMember(payload, "schema");
  const auto tableText = rt::fan::plainMember(payload, "table");
  const auto typeText = rt::fan::plainMember(payload, "type");
  const auto keyText = rt::fan::memberText(payload, "key");
  const auto xidText = rt::fan::memberText(payload, "xid") ? rt::fan::plainMember(payload, "xid")
                                                            : std::optional<std::string_view>("");
  const bool glance = schemaText && tableText && typeText && xidText && keyText && keyText->front() == '{' &&
                      !mayEndAccess(*tableText);
  if (glance) {
    auto bound = fanOut->boundTables();
    if (!bound) {
      const long long walked = fanOut->generation();
      auto fresh = std::make_shared<std::unordered_set<std::string>>();
      for (auto& c : liveConnections()) {
        std::lock_guard<std::mutex> lock(c->mu);
        for (auto& [topic, ch] : c->channels)
          for (auto& b : ch.bindings) fresh->insert(b.schema + '\n' + b.table);
      }
      fanOut->keepBoundTables(fresh, walked);
      bound = std::move(fresh);
    }
    if (!bound->count(std::string(*schemaText) + '\n' + std::string(*tableText))) return;
  }
  json n;
  if (!glance) n = json::parse(payload);
  const std::string schema = glance ? std::string(*schemaText) : n.value("schema", std::string());
  const std::string table = glance ? std::string(*tableText) : n.value("table", std::string());
  const std::string type = glance ? std::string(*typeText) : n.value("type", std::string());
  auto cat = cache.current();
  if (!cat || schema != cat->schema) return;
  if (!glance) recheckAfterChange(n);
  const RelationInfo* rel = cat->relation(table);
  if (!rel) return;
  // Numbered whoever listens: a row a lane reads late may be as this change left it. A row is named
  // by its key as announced, the same text for every change of it.
  const std::string row =
      table + '\n' + (keyText && keyText->front() == '{' ? std::string(*keyText) : jsonText(json::object()));
  const std::string xid = glance                                      ? std::string(*xidText)
                          : n.contains("xid") && n["xid"].is_string() ? n["xid"].get<std::string>()
                                                                      : std::string();
  const long long seq = fanOut->heard(xid, row);

  auto& lanes = fanOut->lanes_;
  // Who gets a change of this table and kind, lane by lane: walked from the channels once and kept
  // until a channel comes, goes or changes hands, or the first of their tokens runs out.
  const std::string key = table + '\n' + type;
  std::shared_ptr<const rt::FanOut::Index> index = fanOut->indexFor(key, static_cast<double>(now()));
  if (!index) {
    const long long walked = fanOut->generation();
    auto fresh = std::make_shared<rt::FanOut::Index>();
    std::vector<std::vector<rt::fan::Group>> groups(lanes.size());
    std::vector<std::unordered_map<std::string, size_t>> groupOf(lanes.size());
    std::vector<std::pair<std::shared_ptr<rt::Connection>, std::string>> expired;
    for (auto& c : liveConnections()) {
      std::lock_guard<std::mutex> lock(c->mu);
      const size_t lane = c->lane % lanes.size();
      for (auto& [topic, ch] : c->channels) {
        if (tokenExpired(ch)) {
          expired.emplace_back(c, topic);
          continue;
        }
        const json& claims = ch.caller.claims;
        if (claims.is_object() && claims.contains("exp") && claims["exp"].is_number())
          fresh->firstExpiry = std::min(fresh->firstExpiry, claims["exp"].get<double>());
        for (auto& b : ch.bindings) {
          if (b.schema != schema || b.table != table || (b.event != "*" && b.event != type)) continue;
          if (!ch.checker)
            ch.checker = std::make_shared<const rt::Checker>(
                rt::Checker{ch.caller, rt::fan::memberKeyOf(ch.caller), ch.caller.claims.dump()});
          auto [at, added] = groupOf[lane].emplace(ch.checker->key, groups[lane].size());
          if (added) groups[lane].push_back(rt::fan::Group{ch.checker, {}});
          groups[lane][at->second].targets.push_back(
              rt::fan::Target{c, topic, ch.joinRef, ch.serial, jsonText(json(topic)), jsonText(json(ch.joinRef)), b.id,
                              b.filter.empty() ? std::string() : b.filterColumn, b.filterValue, b.filterType});
        }
      }
    }
    for (auto& [c, topic] : expired) closeExpired(c, topic);
    for (auto& g : groups)
      fresh->lanes.push_back(g.empty() ? nullptr : std::make_shared<const std::vector<rt::fan::Group>>(std::move(g)));
    fanOut->keepIndex(key, fresh, walked);
    index = std::move(fresh);
  }
  std::shared_ptr<const rt::fan::Change> change;
  for (size_t i = 0; i < lanes.size() && i < index->lanes.size(); ++i) {
    if (!index->lanes[i]) continue;
    if (!change) {
      std::shared_ptr<rt::fan::Change> made;
      if (glance) {
        made = std::make_shared<rt::fan::Change>();
        made->schema = schema;
        made->table = table;
        made->type = type;
        made->cat = cat;
        made->rel = rel;
        made->xid = xid;
        made->payload = payload;
        made->text = fanOut->textOf(cat, rel);
      } else {
        made = rt::fan::makeChange(n, cat, rel, *fanOut->textOf(cat, rel));
      }
      made->seq = seq;
      made->row = row;
      change = std::move(made);
    }
    lanes[i]->post(rt::fan::Job{change, index->lanes[i]});
  }
}

bool RealtimeService::Impl::mayEndAccess(std::string_view table) {
  return table == "org_memberships" || table == "profiles" || table == "chat_members";
}

void RealtimeService::Impl::recheckAfterChange(const json& n) {
  const std::string table = n.value("table", std::string());
  // The organisation a member's calls count against is read from her profile: one written anywhere
  // is read again at her next call here.
  if (table == "profiles")
    if (auto key = n.find("key"); key != n.end() && key->is_object())
      if (auto id = key->find("id"); id != key->end() && id->is_string()) forgetMemberOrg(id->get<std::string>());
  // A new row gives access; only a changed or removed one can take it away.
  if (!mayEndAccess(table) || n.value("type", std::string()) == "INSERT") return;
  auto field = [&](const char* part, const char* name) {
    auto p = n.find(part);
    if (p == n.end() || !p->is_object()) return std::string();
    auto v = p->find(name);
    return v != p->end() && v->is_string() ? v->get<std::string>() : std::string();
  };
  // A profile's key is its member; a membership names its member only as it goes, so a changed one
  // has every private channel asked again (memberships change seldom).
  // A chat's member leaves its channels with the row (its key names them).
  const std::string member = table == "profiles"       ? field("key", "id")
                             : table == "chat_members" ? field("key", "user_id")
                                                       : field("old", "user_id");
  boost::asio::post(*workers, [self = shared_from_this(), member] {
    try {
      self->closeUnauthorisedPrivate(member);
    } catch (const std::exception& e) {
      std::cerr << "realtime private channels: " << e.what() << "\n";
    }
  });
}

void RealtimeService::Impl::sessionsEnded() {
  forgetOpenSessions();  // the requests ask about their sessions again
  closeEndedSessions();
}

void RealtimeService::Impl::listen() {
  while (!stopping) {
    try {
      pqxx::connection conn(ctx.config.databaseUrl);
      Heard queue;
      RtReceiver changes(conn, "pobi_realtime", queue);
      RtReceiver sessions(conn, "pobi_sessions", queue);
      std::optional<RtReceiver> relayed;
      if (relay) relayed.emplace(conn, "pobi_relay", queue);
      RtReceiver marks(conn, fanOut->markChannel(), queue);
      {
        std::lock_guard<std::mutex> lock(readyMu);
        listening = true;
      }
      readyCv.notify_all();
      // Sessions may have ended while the listener was away and nobody heard.
      closeEndedSessions();
      unsigned handed = 0;
      while (!stopping) {
        conn.await_notification(0, 200000);
        while (!queue.empty() && !stopping) {
          auto [channel, payload] = std::move(queue.front());
          queue.pop_front();
          if (ctx.beforeListenerTakes) {
            fanOut->wakeLanes();
            ctx.beforeListenerTakes(channel, payload);
          }
          try {
            if (channel == "pobi_realtime")
              deliverChange(payload);
            else if (channel == "pobi_relay")
              relay->received(payload);
            else if (channel == fanOut->markChannel())
              fanOut->markHeard(payload);
            else
              sessionsEnded();
          } catch (const std::exception& e) {
            std::cerr << "realtime " << channel << ": " << e.what() << "\n";
          }
          // The lanes are woken once for a run of changes: on a busy machine each wake-up may take
          // the listener off its processor, and it must keep up with every change of the database.
          if (queue.empty() || ++handed % 64 == 0) fanOut->wakeLanes();
        }
      }
    } catch (const std::exception& e) {
      std::cerr << "realtime listener: " << e.what() << "\n";
      for (int i = 0; i < 10 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

}  // namespace gw
