/*
 * Reads one Postgres schema's tables, views, keys, functions and column guards from the system
 * catalogs into a Catalogue, and keeps the latest one for readers. The load runs in stages that
 * lean on each other: relations and columns come first, because constraints, view origins,
 * computed relations and guards are checked against them, and foreign keys are then projected onto
 * views. SchemaCache publishes each finished Catalogue by swapping a shared pointer under a mutex.
 * A background thread triggers the swap on connecting and whenever a notification asks for it.
 */
#include "backend/gateway/schema_cache.h"

#include <algorithm>
#include <iostream>
#include <set>

#include <nlohmann/json.hpp>

namespace gw {

const ColumnInfo* RelationInfo::column(const std::string& n) const {
  for (auto& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

// True when the given columns contain some whole unique key, so extra columns do no harm: with key
// (id), asking for (id, name) is unique. Sets make column order and duplicates irrelevant and give
// std::includes the sorted ranges it needs. An empty key is skipped because it would be contained
// in everything.
bool RelationInfo::isUnique(const std::vector<std::string>& cols) const {
  std::set<std::string> want(cols.begin(), cols.end());
  for (auto& key : uniqueKeys) {
    std::set<std::string> have(key.begin(), key.end());
    if (!have.empty() && std::includes(want.begin(), want.end(), have.begin(), have.end())) return true;
  }
  return false;
}

const RelationInfo* Catalogue::relation(const std::string& n) const {
  auto it = relations.find(n);
  return it == relations.end() ? nullptr : &it->second;
}

namespace {

// Expects a JSON array and throws on malformed text. A non-string entry becomes an empty name
// rather than being dropped, so positions stay aligned.
std::vector<std::string> jsonNames(const std::string& text) {
  std::vector<std::string> out;
  auto j = nlohmann::json::parse(text);
  for (auto& v : j) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
  return out;
}

}  // namespace

std::shared_ptr<Catalogue> loadCatalogue(pqxx::connection& conn, const std::string& schema) {
  auto cat = std::make_shared<Catalogue>();
  cat->schema = schema;
  pqxx::read_transaction tx(conn);

  // Positive attnum leaves out system columns, and dropped columns still have rows here, hence the
  // attisdropped test. A table without columns yields no row and so never enters the catalogue.
  auto cols = tx.exec_params(
      "select c.relname, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), not a.attnotnull, "
      "a.atthasdef from pg_class c join pg_namespace n on n.oid = c.relnamespace "
      "join pg_attribute a on a.attrelid = c.oid "
      "where n.nspname = $1 and c.relkind in ('r','v','m','p','f') and a.attnum > 0 and not a.attisdropped "
      "order by c.relname, a.attnum",
      schema);
  for (const auto& row : cols) {
    auto& rel = cat->relations[row[0].c_str()];
    rel.name = row[0].c_str();
    std::string kind = row[1].c_str();
    rel.isView = kind == "v" || kind == "m";
    rel.columns.push_back(ColumnInfo{row[2].c_str(), row[3].c_str(), row[4].as<bool>(), row[5].as<bool>()});
  }

  // Ordinality keeps key columns in declared order, so the two sides of a foreign key pair up by
  // position. Foreign keys that point into another schema are filtered out.
  auto cons = tx.exec_params(
      "select con.conname, con.contype, c.relname, "
      "to_json(array(select a.attname from unnest(con.conkey) with ordinality k(n, i) "
      "  join pg_attribute a on a.attrelid = con.conrelid and a.attnum = k.n order by k.i))::text, "
      "fc.relname, "
      "to_json(array(select a.attname from unnest(con.confkey) with ordinality k(n, i) "
      "  join pg_attribute a on a.attrelid = con.confrelid and a.attnum = k.n order by k.i))::text "
      "from pg_constraint con join pg_class c on c.oid = con.conrelid "
      "join pg_namespace n on n.oid = c.relnamespace "
      "left join pg_class fc on fc.oid = con.confrelid left join pg_namespace fn on fn.oid = fc.relnamespace "
      "where n.nspname = $1 and con.contype in ('p','u','f') and (con.contype <> 'f' or fn.nspname = $1) "
      "order by con.conname",
      schema);
  std::vector<ForeignKeyInfo> baseKeys;
  for (const auto& row : cons) {
    std::string type = row[1].c_str();
    std::string table = row[2].c_str();
    auto colsOf = jsonNames(row[3].c_str());
    auto it = cat->relations.find(table);
    if (it == cat->relations.end()) continue;
    if (type == "p") {
      // The primary key is also listed among the unique keys, so isUnique needs to look in one
      // place only.
      it->second.primaryKey = colsOf;
      it->second.uniqueKeys.push_back(colsOf);
    } else if (type == "u") {
      it->second.uniqueKeys.push_back(colsOf);
    } else {
      // Held back until the view images exist, since one constraint may end up as several
      // relationships.
      baseKeys.push_back(ForeignKeyInfo{row[0].c_str(), table, colsOf, row[4].c_str(), jsonNames(row[5].c_str())});
    }
  }

  // Where each view column comes from, read from the view's stored query: the last target entry of
  // a name is the outermost one.
  auto origins = tx.exec_params(
      "select v.relname, m[1], b.relname, a.attname "
      "from pg_class v join pg_namespace n on n.oid = v.relnamespace "
      "join pg_rewrite r on r.ev_class = v.oid "
      "cross join lateral regexp_matches(r.ev_action::text, "
      "  ':resname (\\S+) :ressortgroupref \\d+ :resorigtbl (\\d+) :resorigcol (\\d+)', 'g') with ordinality x(m, i) "
      "join pg_class b on b.oid = m[2]::oid join pg_namespace bn on bn.oid = b.relnamespace "
      "join pg_attribute a on a.attrelid = b.oid and a.attnum = m[3]::int "
      "where n.nspname = $1 and bn.nspname = $1 and v.relkind in ('v','m') and m[2] <> '0' "
      "order by v.relname, x.i",
      schema);
  // view -> view column -> (base table, base column)
  std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> viewCols;
  for (const auto& row : origins) {
    auto* view = cat->relation(row[0].c_str());
    // The pattern also matches target entries inside subqueries, whose names need not be columns
    // of the view.
    if (!view || !view->column(row[1].c_str())) continue;
    // Plain assignment lets a later row overwrite an earlier one, which is why the query orders by
    // match position.
    viewCols[row[0].c_str()][row[1].c_str()] = {row[2].c_str(), row[3].c_str()};
  }

  // Each relation seen as (base table, its columns renamed): a table maps onto itself.
  struct Image {
    std::string rel;
    std::string base;
    std::map<std::string, std::string> baseToOwn;
  };
  std::vector<Image> images;
  for (auto& [name, rel] : cat->relations) {
    if (!rel.isView) {
      Image im{name, name, {}};
      for (auto& c : rel.columns) im.baseToOwn[c.name] = c.name;
      images.push_back(im);
    }
  }
  // A view that joins two tables gets two images, one for each base table, so a key is never
  // pieced together from columns of different tables.
  for (auto& [view, m] : viewCols) {
    std::map<std::string, Image> perBase;
    for (auto& [own, origin] : m) {
      auto& im = perBase[origin.first];
      im.rel = view;
      im.base = origin.first;
      // If a view shows one base column under two names, emplace keeps the first in map order: for
      // id shown as a_id and id, a_id wins.
      im.baseToOwn.emplace(origin.second, own);
    }
    for (auto& [base, im] : perBase) {
      images.push_back(im);
      // Keys of the base table the view shows whole.
      auto* baseRel = cat->relation(base);
      auto& viewRel = cat->relations[view];
      if (!baseRel) continue;
      for (auto& key : baseRel->uniqueKeys) {
        std::vector<std::string> mapped;
        for (auto& c : key)
          if (im.baseToOwn.count(c)) mapped.push_back(im.baseToOwn[c]);
        // For a two-column key of which the view shows one column, mapped has 1 entry against 2
        // and the key is not carried over.
        if (mapped.size() == key.size()) viewRel.uniqueKeys.push_back(mapped);
      }
    }
  }
  // Translates base column names to the image's own, keeping their order. On false, out may be
  // partly filled and must be ignored.
  auto mapCols = [](const Image& im, const std::vector<std::string>& cols, std::vector<std::string>& out) {
    out.clear();
    for (auto& c : cols) {
      auto it = im.baseToOwn.find(c);
      if (it == im.baseToOwn.end()) return false;
      out.push_back(it->second);
    }
    return true;
  };
  // Pairs every image of the referencing table with every image of the referenced one. If both
  // tables have one view showing the key columns, a single constraint gives 2 x 2 = 4 entries, all
  // under the same constraint name.
  for (auto& fk : baseKeys) {
    for (auto& from : images) {
      if (from.base != fk.fromTable) continue;
      std::vector<std::string> fromCols;
      if (!mapCols(from, fk.fromColumns, fromCols)) continue;
      for (auto& to : images) {
        if (to.base != fk.toTable) continue;
        std::vector<std::string> toCols;
        if (!mapCols(to, fk.toColumns, toCols)) continue;
        cat->foreignKeys.push_back(ForeignKeyInfo{fk.name, from.rel, fromCols, to.rel, toCols});
      }
    }
  }

  // One-argument functions from a row type to a row type act as relationships. The last column
  // marks those yielding at most one row by declaration: not set-returning, or with a row estimate
  // of 1.
  auto computed = tx.exec_params(
      "select p.proname, pc.relname, rc.relname, (not p.proretset) or p.prorows = 1 "
      "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
      "join pg_type at on at.oid = p.proargtypes[0] join pg_class pc on pc.oid = at.typrelid "
      "join pg_type rt on rt.oid = p.prorettype join pg_class rc on rc.oid = rt.typrelid "
      "where n.nspname = $1 and p.prokind = 'f' and p.pronargs = 1 "
      "and pc.relnamespace = n.oid and rc.relnamespace = n.oid",
      schema);
  for (const auto& row : computed) {
    // A row type may also belong to a standalone composite type, which is not among the loaded
    // relations.
    if (!cat->relation(row[1].c_str()) || !cat->relation(row[2].c_str())) continue;
    cat->computed.push_back(ComputedRelation{row[0].c_str(), row[1].c_str(), row[2].c_str(), row[3].as<bool>()});
  }

  auto funcs = tx.exec_params(
      "select p.proname, coalesce(to_json(p.proargnames)::text, '[]'), coalesce(to_json(p.proargmodes)::text, 'null'), "
      "to_json(array(select format_type(t, null) from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) "
      "  with ordinality u(t, i) order by u.i))::text, "
      "p.pronargdefaults, p.proretset, format_type(p.prorettype, null), rt.typtype, rt.typrelid, p.provolatile, "
      "coalesce((select to_json(array_agg(json_build_array(a.attname, format_type(a.atttypid, a.atttypmod)) "
      "  order by a.attnum))::text from pg_attribute a where a.attrelid = rt.typrelid and a.attnum > 0 "
      "  and not a.attisdropped), '[]') "
      "from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type rt on rt.oid = p.prorettype "
      "where n.nspname = $1 and p.prokind = 'f'",
      schema);
  for (const auto& row : funcs) {
    FunctionInfo f;
    f.name = row[0].c_str();
    auto names = nlohmann::json::parse(row[1].c_str());
    auto modes = nlohmann::json::parse(row[2].c_str());
    auto types = nlohmann::json::parse(row[3].c_str());
    int nDefaults = row[4].as<int>();
    f.returnsSet = row[5].as<bool>();
    f.returnType = row[6].c_str();
    std::string typtype = row[7].c_str();
    long relid = row[8].as<long>();
    f.volatility = row[9].c_str()[0];
    f.returnsVoid = f.returnType == "void";
    std::vector<ColumnInfo> outCols;
    // Stays false for a function without inputs, so that one is still listed.
    bool unnamedInput = false;
    for (size_t i = 0; i < types.size(); ++i) {
      // Postgres stores null modes when all arguments are plain inputs; that arrives as JSON null
      // and each argument counts as "i".
      std::string mode = modes.is_array() && i < modes.size() ? modes[i].get<std::string>() : "i";
      std::string name = i < names.size() && names[i].is_string() ? names[i].get<std::string>() : "";
      std::string type = types[i].get<std::string>();
      if (mode == "i" || mode == "b" || mode == "v") {
        if (name.empty()) unnamedInput = true;
        f.args.push_back(FunctionArg{name, type, false});
      }
      // An inout argument ("b") is both an input above and a result column here.
      if (mode == "o" || mode == "b" || mode == "t") outCols.push_back(ColumnInfo{name, type, true, false});
    }
    // Postgres allows defaults only on trailing inputs, so they are counted from the end: 3 inputs
    // with 2 defaults marks indexes 2 and 1.
    for (int k = 0; k < nDefaults && k < int(f.args.size()); ++k) f.args[f.args.size() - 1 - k].hasDefault = true;
    if (unnamedInput) continue;  // only named arguments can be called over REST
    if (!outCols.empty() && f.returnType == "record") {
      f.returnsRows = true;
      f.returnColumns = outCols;
    } else if (typtype == "c" && relid != 0) {
      f.returnsRows = true;
      for (auto& pair : nlohmann::json::parse(row[10].c_str()))
        f.returnColumns.push_back(ColumnInfo{pair[0].get<std::string>(), pair[1].get<std::string>(), true, false});
    }
    cat->functions.emplace(f.name, f);
  }
  // to_regclass gives null for a missing table, where selecting from it directly would raise an
  // error and abort the transaction.
  auto hasGuards = tx.exec("select to_regclass('pobi_meta.column_guards') is not null");
  if (hasGuards[0][0].as<bool>()) {
    for (const auto& row : tx.exec("select table_name, column_name, guard_function, key_column from pobi_meta.column_guards")) {
      auto it = cat->relations.find(row[0].c_str());
      if (it == cat->relations.end() || !it->second.column(row[1].c_str()) || !it->second.column(row[3].c_str()))
        continue;
      it->second.guards[row[1].c_str()] = {row[2].c_str(), row[3].c_str()};
    }
  }
  tx.commit();
  return cat;
}

SchemaCache::SchemaCache(std::string connectionString, std::string schema)
    : connectionString_(std::move(connectionString)), schema_(std::move(schema)) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable would
// terminate the process.
SchemaCache::~SchemaCache() { stop(); }

// Callers share ownership, so a catalogue stays valid for as long as they hold it, even if a
// reload replaces it meanwhile. Pointers taken from it must not outlive that hold.
std::shared_ptr<const Catalogue> SchemaCache::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

// The slow load happens before the lock is taken, so readers wait only for the swap. If loading
// throws, the previous catalogue stays in place.
void SchemaCache::reload() {
  pqxx::connection conn(connectionString_);
  auto cat = loadCatalogue(conn, schema_);
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = std::move(cat);
}

namespace {
// Only raises a flag; the listening loop does the reload, so several notifications handled in one
// wait cost a single reload. The callback runs inside await_notification on that same thread, so a
// plain bool is enough.
class ReloadReceiver : public pqxx::notification_receiver {
 public:
  explicit ReloadReceiver(pqxx::connection_base& c) : pqxx::notification_receiver(c, "pgrst") {}
  void operator()(const std::string& payload, int) override {
    if (payload == "reload schema" || payload.empty()) pending = true;
  }
  bool pending = false;
};
}  // namespace

// Call once: assigning over a running std::thread terminates the process. The receiver is
// registered before the first reload, so a change announced during that load is still picked up by
// a later wait.
void SchemaCache::startListening() {
  listener_ = std::thread([this] {
    while (!stopping_) {
      try {
        pqxx::connection conn(connectionString_);
        ReloadReceiver receiver(conn);
        // Anything may have changed while we were not listening.
        reload();
        while (!stopping_) {
          // Waits at most 200000 microseconds, 0.2 s, so that stopping_ is checked regularly even
          // when nothing arrives.
          conn.await_notification(0, 200000);
          if (receiver.pending) {
            // Clearing before the reload loses nothing if it throws: the handler below leads to a
            // reconnect, which reloads anyway.
            receiver.pending = false;
            reload();
            std::cerr << "schema cache reloaded\n";
          }
        }
      } catch (const std::exception& e) {
        std::cerr << "schema listener: " << e.what() << "\n";
        // Ten steps of 100 ms make a one-second pause before reconnecting, while a stop request is
        // noticed after about one step.
        for (int i = 0; i < 10 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  });
}

// Can be called again, as the destructor does, because a joined thread is no longer joinable. It
// blocks until the thread ends, including any reload in progress.
void SchemaCache::stop() {
  stopping_ = true;
  if (listener_.joinable()) listener_.join();
}

}  // namespace gw
