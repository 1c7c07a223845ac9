#pragma once
// The REST query dialect's query string, parsed into plain values. No database or network code here,
// so the fuzz target can build it alone.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gw::q {

// Malformed query text; answered as 400 with code "PGRST100".
struct ParseError : std::runtime_error {
  std::string details;
  ParseError(const std::string& message, std::string details_)
      : std::runtime_error(message), details(std::move(details_)) {}
};

struct SelectItem {
  enum class Kind { Star, Column, Embed };
  Kind kind = Kind::Column;
  std::string name;                // column or relation (or foreign-key column for an embed)
  std::string alias;               // output name; empty means `name`
  std::vector<std::string> hints;  // "!fk_name" / "!column" hints, without inner/left
  bool inner = false;
  std::vector<SelectItem> children;
  const std::string& outputName() const { return alias.empty() ? name : alias; }
};

enum class Op { Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, Match, Imatch, Is, IsDistinct, In, Cs, Cd, Ov };

struct Condition {
  std::string column;
  Op op = Op::Eq;
  bool negate = false;
  std::string value;               // raw operand (for `in`: unused)
  std::vector<std::string> list;   // operands of `in`
};

struct LogicTree;
using FilterNode = std::variant<Condition, std::shared_ptr<LogicTree>>;
struct LogicTree {
  bool isAnd = true;
  bool negate = false;
  std::vector<FilterNode> children;
};

struct OrderTerm {
  std::string relation;  // set for "rel(col)": order by a column of a to-one embed
  std::string column;
  bool desc = false;
  std::optional<bool> nullsFirst;
};

using Path = std::vector<std::string>;  // embed names/aliases from the root; empty = root

struct ParsedQuery {
  std::optional<std::vector<SelectItem>> select;
  std::map<Path, std::vector<FilterNode>> filters;  // ANDed per level
  std::map<Path, std::vector<OrderTerm>> order;
  std::map<Path, long long> limit;
  std::map<Path, long long> offset;
  std::optional<std::vector<std::string>> onConflict;
  std::optional<std::vector<std::string>> columns;
  std::vector<std::pair<std::string, std::string>> args;  // keys the caller reserved (function arguments)
};

// The most columns and embeds one select list may hold, counted over all its levels; the database
// takes a little over 1,600 per level, and no client asks for nearly as many.
inline constexpr size_t kMaxSelectItems = 1000;
// The refusal of a select list past that bound.
ParseError tooManySelectItems();

std::vector<SelectItem> parseSelect(const std::string& text);
Condition parseCondition(const std::string& column, const std::string& opAndValue);
std::shared_ptr<LogicTree> parseLogic(bool isAnd, bool negate, const std::string& text);
std::vector<OrderTerm> parseOrder(const std::string& text);

// `argNames`: parameter names taken as arguments instead of filters (GET of a function).
ParsedQuery parseQuery(const std::vector<std::pair<std::string, std::string>>& params,
                       const std::set<std::string>& argNames = {});

// Splits a PostgreSQL array literal body or a "(a,b)" list into items; quotes and backslashes honoured.
std::vector<std::string> splitList(const std::string& inner);

const char* opName(Op op);

}  // namespace gw::q
