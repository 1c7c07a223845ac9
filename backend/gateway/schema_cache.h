#pragma once
// What the REST service may touch: tables, views, their columns and keys, and functions, read from
// the database's catalogue. Identifiers from requests reach SQL only after a lookup here.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/pqxx>

namespace gw {

struct ColumnInfo {
  std::string name;
  std::string type;  // format_type(), e.g. "timestamp with time zone", "text[]"
  bool nullable = true;
  bool hasDefault = false;
};

struct RelationInfo {
  std::string name;
  bool isView = false;
  std::vector<ColumnInfo> columns;
  std::vector<std::string> primaryKey;
  std::vector<std::vector<std::string>> uniqueKeys;  // includes the primary key
  // column -> (guard function, key column): the column reads as null unless guard(key) holds
  std::map<std::string, std::pair<std::string, std::string>> guards;
  const ColumnInfo* column(const std::string& name) const;
  bool isUnique(const std::vector<std::string>& cols) const;  // as a set
};

struct ForeignKeyInfo {
  std::string name;
  std::string fromTable;
  std::vector<std::string> fromColumns;
  std::string toTable;
  std::vector<std::string> toColumns;
};

// A function of one argument, a row of `parent`, answering rows of `target`: embedding its name under
// the parent reads the function's rows for each parent row, as the REST service's computed
// relationships do.
struct ComputedRelation {
  std::string function;
  std::string parent;
  std::string target;
  bool toOne = false;  // answers one row, or a set declared ROWS 1
};

struct FunctionArg {
  std::string name;
  std::string type;
  bool hasDefault = false;
};

struct FunctionInfo {
  std::string name;
  std::vector<FunctionArg> args;
  std::string returnType;
  bool returnsSet = false;
  bool returnsVoid = false;
  bool returnsRows = false;                // composite or TABLE(...)
  std::vector<ColumnInfo> returnColumns;  // when returnsRows
  char volatility = 'v';
};

struct Catalogue {
  std::string schema = "public";
  std::map<std::string, RelationInfo> relations;
  std::vector<ForeignKeyInfo> foreignKeys;  // including those carried through views
  std::vector<ComputedRelation> computed;
  std::multimap<std::string, FunctionInfo> functions;
  const RelationInfo* relation(const std::string& name) const;
};

std::shared_ptr<Catalogue> loadCatalogue(pqxx::connection& conn, const std::string& schema = "public");

// Holds the current catalogue; reloaded when the database says NOTIFY pgrst, 'reload schema'.
class SchemaCache {
 public:
  explicit SchemaCache(std::string connectionString, std::string schema = "public");
  ~SchemaCache();
  std::shared_ptr<const Catalogue> current() const;
  void reload();
  // Starts a thread that LISTENs on its own connection and reloads on demand.
  void startListening();
  void stop();

 private:
  std::string connectionString_;
  std::string schema_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Catalogue> current_;
  std::atomic<bool> stopping_{false};
  std::thread listener_;
};

}  // namespace gw
