/*
 * Turns the key and value pairs of a query string into one ParsedQuery: what to select, filters,
 * logic trees, ordering, limits and call arguments. parseQuery classifies each key and hands its
 * value to the parser for that kind. Select lists go through a cursor that recurses into embeds,
 * while logic trees, "in" lists and order values are first cut at their top-level commas and then
 * parsed piece by piece. Conditions from plain keys and from logic trees both end in
 * parseCondition. Names are not checked against a schema here, and refused input ends in a
 * ParseError, so a caller never gets a half-filled result.
 */
#include "backend/gateway/query_parser.h"

#include <cctype>

namespace gw::q {

namespace {

[[noreturn]] void failParse(const std::string& details) {
  throw ParseError("\"failed to parse filter\"", details);
}

// Bytes from 0x80 up count as name characters, so UTF-8 names work without quotes. The cast
// matters: isalnum is undefined for a negative char.
bool isIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// A recursive descent reader over one select list. All levels share the position and the item
// count, so an embed's children go on exactly where their parent stopped.
struct SelectCursor {
  // A reference, not a copy: the text must outlive the cursor.
  const std::string& s;
  size_t i = 0;
  // Counted over all levels, so nesting cannot get round kMaxSelectItems.
  size_t items = 0;

  void skipSpace() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // Skips spaces but does not consume the character; after a match the caller steps over it with
  // ++i.
  bool peek(char c) {
    skipSpace();
    return i < s.size() && s[i] == c;
  }
  // Reads a quoted name up to the next double quote, with no escapes, or else the longest run of
  // name characters. An empty name fails either way.
  std::string ident() {
    skipSpace();
    std::string out;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') out.push_back(s[i++]);
      if (i >= s.size()) throw ParseError("\"failed to parse select parameter (" + s + ")\"", "unclosed quote");
      ++i;
    } else {
      while (i < s.size() && isIdentChar(s[i])) out.push_back(s[i++]);
    }
    // Only a quoted name can get here with a control character, since isIdentChar stops an
    // unquoted one before it.
    for (char c : out)
      if (static_cast<unsigned char>(c) < 0x20)
        throw ParseError("\"failed to parse select parameter (" + s + ")\"", "control character in a name");
    if (out.empty())
      throw ParseError("\"failed to parse select parameter (" + s + ")\"",
                       "unexpected " + (i < s.size() ? "\"" + std::string(1, s[i]) + "\"" : std::string("end of input")) +
                           " at position " + std::to_string(i));
    return out;
  }

  // Reads one column, star or embed and stops at the first character that is not part of it; the
  // comma or closing parenthesis is left for the caller to judge. Top-level items have depth 0.
  SelectItem item(int depth) {
    if (depth > 16) throw ParseError("\"failed to parse select parameter (" + s + ")\"", "nested too deeply");
    if (++items > kMaxSelectItems) throw tooManySelectItems();
    SelectItem it;
    skipSpace();
    // A star returns at once, so it takes no alias, hints or children.
    if (i < s.size() && s[i] == '*') {
      ++i;
      it.kind = SelectItem::Kind::Star;
      it.name = "*";
      return it;
    }
    std::string first = ident();
    skipSpace();
    // One colon ends an alias, two are a cast. "total:amount" gives alias total and name amount;
    // "amount::text" skips this branch and is refused by the cast check below, which also catches
    // "total:amount::text".
    if (i < s.size() && s[i] == ':' && !(i + 1 < s.size() && s[i + 1] == ':')) {
      ++i;
      it.alias = first;
      it.name = ident();
    } else {
      it.name = first;
    }
    skipSpace();
    if (i + 1 < s.size() && s[i] == ':' && s[i + 1] == ':')
      throw ParseError("\"failed to parse select parameter (" + s + ")\"", "casts are not supported");
    // Join words and hints may follow each other, as in "orders!fk!inner(id)", which gives the
    // hint fk and inner set. Of several join words the last one counts.
    while (peek('!')) {
      ++i;
      std::string h = ident();
      if (h == "inner")
        it.inner = true;
      else if (h == "left")
        it.inner = false;
      else
        it.hints.push_back(h);
    }
    if (peek('(')) {
      ++i;
      it.kind = SelectItem::Kind::Embed;
      // Empty parentheses are accepted and give an embed without children.
      if (!peek(')')) {
        it.children.push_back(item(depth + 1));
        while (peek(',')) {
          ++i;
          it.children.push_back(item(depth + 1));
        }
      }
      if (!peek(')')) throw ParseError("\"failed to parse select parameter (" + s + ")\"", "expected \")\"");
      ++i;
    } else if (!it.hints.empty() || it.inner) {
      throw ParseError("\"failed to parse select parameter (" + s + ")\"", "a hint needs an embedded resource");
    }
    return it;
  }
};

// Takes plain digits only: an empty text, a sign or a space is refused. At most 18 digits are
// allowed, which always fit a long long, so the sum below cannot overflow.
long long parseCount(const std::string& key, const std::string& v) {
  if (v.empty() || v.size() > 18) throw ParseError("\"failed to parse " + key + " parameter (" + v + ")\"", "");
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') throw ParseError("\"failed to parse " + key + " parameter (" + v + ")\"", "");
    // "25" goes 0, 2, 2 * 10 + 5 = 25.
    n = n * 10 + (c - '0');
  }
  return n;
}

// "orders.items.limit" gives three parts. An empty part, as in "a..b", a leading or trailing dot
// or an empty key, is refused.
std::vector<std::string> splitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = key.find('.', start);
    parts.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  for (auto& p : parts)
    if (p.empty()) failParse("empty name in \"" + key + "\"");
  return parts;
}

// Column lists of columns= and on_conflict=; clients quote every name, as in select lists.
std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string name;
    if (i < text.size() && text[i] == '"') {
      // The closing quote is searched from here, so a quoted name may hold commas: "a,b",c gives
      // the two names a,b and c.
      size_t close = text.find('"', i + 1);
      if (close == std::string::npos) failParse("unclosed quote in \"" + text + "\"");
      name = text.substr(i + 1, close - i - 1);
      i = close + 1;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && text[i] != ',') failParse("text after a quoted name in \"" + text + "\"");
    } else {
      size_t comma = text.find(',', i);
      if (comma == std::string::npos) comma = text.size();
      name = trim(text.substr(i, comma - i));
      i = comma;
      if (name.find('"') != std::string::npos) failParse("stray quote in \"" + text + "\"");
    }
    if (name.empty()) failParse("empty column name in \"" + text + "\"");
    for (char c : name)
      if (static_cast<unsigned char>(c) < 0x20) failParse("control character in a name in \"" + text + "\"");
    out.push_back(name);
    if (i >= text.size()) break;
    // After a trailing comma the loop runs once more, finds an empty name and fails.
    ++i;  // the comma
  }
  return out;
}

// Splits at commas of depth 0, outside double quotes.
std::vector<std::string> splitTop(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      cur.push_back(c);
      // The character after a backslash is copied unseen, so an escaped quote does not end the
      // quoted text. Quotes and backslashes stay in the piece, for unquote to resolve later.
      if (c == '\\' && i + 1 < s.size()) {
        cur.push_back(s[++i]);
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') {
      if (--depth < 0) failParse("unbalanced parentheses in \"" + s + "\"");
    }
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(c);
  }
  if (quoted || depth != 0) failParse("unbalanced quotes or parentheses in \"" + s + "\"");
  // The last piece is added even when empty, so an empty text gives one empty piece; callers that
  // want none must test for that first.
  out.push_back(cur);
  return out;
}

// Strips quotes only when they enclose the whole value, and resolves backslash escapes only then;
// any other value comes back as it is.
std::string unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      // The bound keeps the closing quote out of reach: a backslash right before it is kept as a
      // plain character.
      if (v[i] == '\\' && i + 2 < v.size()) ++i;
      out.push_back(v[i]);
    }
    return out;
  }
  return v;
}

std::optional<Op> opFromName(const std::string& n) {
  static const std::map<std::string, Op> ops = {
      {"eq", Op::Eq},       {"neq", Op::Neq},       {"gt", Op::Gt},        {"gte", Op::Gte},
      {"lt", Op::Lt},       {"lte", Op::Lte},       {"like", Op::Like},    {"ilike", Op::Ilike},
      {"match", Op::Match}, {"imatch", Op::Imatch}, {"is", Op::Is},        {"isdistinct", Op::IsDistinct},
      {"in", Op::In},       {"cs", Op::Cs},         {"cd", Op::Cd},        {"ov", Op::Ov}};
  auto it = ops.find(n);
  if (it == ops.end()) return std::nullopt;
  return it->second;
}

// Declared ahead because it and parseLogicBody call each other, one level deeper each time.
FilterNode parseLogicItem(const std::string& raw, int depth);

// Expects the text with its parentheses. The depth limit bounds the recursion that nested input
// can cause.
std::shared_ptr<LogicTree> parseLogicBody(bool isAnd, bool negate, const std::string& text, int depth) {
  if (depth > 16) failParse("logic tree nested too deeply");
  std::string t = trim(text);
  if (t.size() < 2 || t.front() != '(' || t.back() != ')')
    failParse("logic tree must be written as (a.eq.1,b.eq.2), got \"" + t + "\"");
  auto tree = std::make_shared<LogicTree>();
  tree->isAnd = isAnd;
  tree->negate = negate;
  std::string inner = t.substr(1, t.size() - 2);
  if (trim(inner).empty()) failParse("empty logic tree");
  for (auto& part : splitTop(inner)) tree->children.push_back(parseLogicItem(part, depth + 1));
  return tree;
}

// One member of a logic tree: a nested "and(...)" or "or(...)", with or without "not.", or a
// condition such as "age.gte.18".
FilterNode parseLogicItem(const std::string& raw, int depth) {
  std::string s = trim(raw);
  bool negate = false;
  std::string rest = s;
  if (rest.rfind("not.", 0) == 0) {
    negate = true;
    rest = rest.substr(4);
  }
  if (rest.rfind("and(", 0) == 0 || rest.rfind("or(", 0) == 0) {
    // Cuts off the word alone, 3 characters for "and" and 2 for "or", because parseLogicBody needs
    // the opening parenthesis.
    bool isAnd = rest[0] == 'a';
    return parseLogicBody(isAnd, negate, rest.substr(isAnd ? 3 : 2), depth);
  }
  // Works on s, not on rest: a leading "not." negates only a nested tree. In a condition the
  // negation follows the column, as in "a.not.eq.1", and parseCondition reads it there.
  size_t dot = s.find('.');
  if (dot == std::string::npos || dot == 0) failParse("\"" + s + "\" is not of the form column.operator.value");
  return parseCondition(s.substr(0, dot), s.substr(dot + 1));
}

}  // namespace

// The reverse of the table in opFromName; a new operator must be added to both with the same
// spelling.
const char* opName(Op op) {
  switch (op) {
    case Op::Eq: return "eq";
    case Op::Neq: return "neq";
    case Op::Gt: return "gt";
    case Op::Gte: return "gte";
    case Op::Lt: return "lt";
    case Op::Lte: return "lte";
    case Op::Like: return "like";
    case Op::Ilike: return "ilike";
    case Op::Match: return "match";
    case Op::Imatch: return "imatch";
    case Op::Is: return "is";
    case Op::IsDistinct: return "isdistinct";
    case Op::In: return "in";
    case Op::Cs: return "cs";
    case Op::Cd: return "cd";
    case Op::Ov: return "ov";
  }
  return "?";
}

ParseError tooManySelectItems() {
  return ParseError("\"the select list asks for more than " + std::to_string(kMaxSelectItems) + " columns and embeds\"",
                    "Ask for fewer at a time.");
}

std::vector<SelectItem> parseSelect(const std::string& text) {
  SelectCursor c{text};
  std::vector<SelectItem> items;
  c.skipSpace();
  if (c.i >= text.size()) return items;  // empty select: no columns
  items.push_back(c.item(0));
  while (c.peek(',')) {
    ++c.i;
    items.push_back(c.item(0));
  }
  c.skipSpace();
  // Text left after the last item is an error: for "a b" the cursor stops at position 2 and
  // reports the "b".
  if (c.i != text.size())
    throw ParseError("\"failed to parse select parameter (" + text + ")\"",
                     "unexpected \"" + std::string(1, text[c.i]) + "\" at position " + std::to_string(c.i));
  return items;
}

std::vector<std::string> splitList(const std::string& inner) {
  std::vector<std::string> out;
  // Without this test splitTop would turn "()" into a list of one empty string instead of an empty
  // list.
  if (trim(inner).empty()) return out;
  for (auto& part : splitTop(inner)) out.push_back(unquote(trim(part)));
  return out;
}

// Reads "operator.value" with an optional "not." in front: "not.in.(1,2)" gives negate, In and the
// list 1, 2.
Condition parseCondition(const std::string& column, const std::string& opAndValue) {
  Condition c;
  c.column = column;
  if (column.empty()) failParse("empty column name");
  std::string rest = opAndValue;
  if (rest.rfind("not.", 0) == 0) {
    c.negate = true;
    rest = rest.substr(4);
  }
  size_t dot = rest.find('.');
  std::string opText = dot == std::string::npos ? rest : rest.substr(0, dot);
  auto op = opFromName(opText);
  // Must come before the two lines below: they dereference op and cut the value after the dot, so
  // both have to exist.
  if (!op || dot == std::string::npos)
    failParse("unknown operator or missing value in \"" + opAndValue + "\" for column \"" + column + "\"");
  c.op = *op;
  // Only the first dot separates, so "eq.1.5" has the value 1.5. The value may be empty.
  std::string value = rest.substr(dot + 1);
  if (c.op == Op::In) {
    std::string v = trim(value);
    if (v.size() < 2 || v.front() != '(' || v.back() != ')')
      failParse("\"in\" needs a list in parentheses, got \"" + value + "\"");
    c.list = splitList(v.substr(1, v.size() - 2));
  } else if (c.op == Op::Is) {
    std::string v;
    // Lowercased before the comparison, so "is.NULL" is stored as null.
    for (char ch : value) v.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    if (v != "null" && v != "not_null" && v != "true" && v != "false" && v != "unknown")
      failParse("\"is\" takes null, not_null, true, false or unknown, got \"" + value + "\"");
    c.value = v;
  } else {
    // Not trimmed here, so spaces around the value remain part of it.
    c.value = unquote(value);
  }
  return c;
}

std::shared_ptr<LogicTree> parseLogic(bool isAnd, bool negate, const std::string& text) {
  return parseLogicBody(isAnd, negate, text, 0);
}

// Terms look like "name.desc.nullslast", or "author(name).asc" to order by a column of a relation.
// An empty text is refused, since splitTop yields one empty term for it.
std::vector<OrderTerm> parseOrder(const std::string& text) {
  std::vector<OrderTerm> out;
  for (auto& raw : splitTop(text)) {
    std::string part = trim(raw);
    if (part.empty()) failParse("empty order term in \"" + text + "\"");
    OrderTerm t;
    std::string head = part;
    std::string mods;
    size_t paren = part.find('(');
    if (paren != std::string::npos) {
      size_t close = part.find(')', paren);
      if (close == std::string::npos) failParse("unclosed parenthesis in order term \"" + part + "\"");
      t.relation = trim(part.substr(0, paren));
      t.column = trim(part.substr(paren + 1, close - paren - 1));
      std::string after = part.substr(close + 1);
      if (!after.empty() && after[0] != '.') failParse("bad order term \"" + part + "\"");
      mods = after.empty() ? "" : after.substr(1);
      if (t.relation.empty() || t.column.empty()) failParse("bad order term \"" + part + "\"");
    } else {
      size_t dot = part.find('.');
      t.column = part.substr(0, dot);
      mods = dot == std::string::npos ? "" : part.substr(dot + 1);
    }
    if (t.column.empty()) failParse("bad order term \"" + part + "\"");
    size_t start = 0;
    // Start may equal the size, which is valid for substr: after the trailing dot of "desc." it
    // yields an empty modifier, and that is refused as unknown.
    while (!mods.empty() && start <= mods.size()) {
      size_t dot = mods.find('.', start);
      std::string m = mods.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (m == "asc")
        t.desc = false;
      else if (m == "desc")
        t.desc = true;
      else if (m == "nullsfirst")
        t.nullsFirst = true;
      else if (m == "nullslast")
        t.nullsFirst = false;
      else
        failParse("unknown order modifier \"" + m + "\" in \"" + part + "\"");
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    out.push_back(t);
  }
  return out;
}

// The order of the tests decides what a key means. The fixed names come first, then argNames,
// compared with the whole key, so an argument called "limit" is an argument and not a row limit.
ParsedQuery parseQuery(const std::vector<std::pair<std::string, std::string>>& params,
                       const std::set<std::string>& argNames) {
  ParsedQuery q;
  for (auto& [key, value] : params) {
    if (key == "select") {
      q.select = parseSelect(value);
      continue;
    }
    if (key == "on_conflict") {
      q.onConflict = splitNames(value);
      continue;
    }
    if (key == "columns") {
      q.columns = splitNames(value);
      continue;
    }
    if (key == "apikey") continue;
    if (argNames.count(key)) {
      q.args.emplace_back(key, value);
      continue;
    }
    std::vector<std::string> parts = splitKey(key);
    // The last one or two parts say what the key is; what comes before is the embed path.
    std::string last = parts.back();
    // "orders.not.or" is a negated tree for the path orders, so two parts are dropped from the
    // path below; "orders.or" drops one. The size test guards the access to the part before the
    // last.
    bool negatedLogic = parts.size() >= 2 && parts[parts.size() - 2] == "not" && (last == "or" || last == "and");
    if (last == "or" || last == "and") {
      Path path(parts.begin(), parts.end() - (negatedLogic ? 2 : 1));
      // Filters add up: "age=gte.18" and "age=lt.65" both stay in the list of their path. A
      // repeated order, limit or offset for the same path replaces the earlier one.
      q.filters[path].push_back(parseLogic(last == "and", negatedLogic, value));
      continue;
    }
    // Tested before plain filters, so a key ending in one of these words is never read as a
    // column. "items.limit" with value 5 sets limit 5 for the path items; plain "limit" uses the
    // empty path.
    if (last == "order" || last == "limit" || last == "offset") {
      Path path(parts.begin(), parts.end() - 1);
      if (last == "order")
        q.order[path] = parseOrder(value);
      else if (last == "limit")
        q.limit[path] = parseCount(key, value);
      else
        q.offset[path] = parseCount(key, value);
      continue;
    }
    Path path(parts.begin(), parts.end() - 1);
    q.filters[path].push_back(parseCondition(last, value));
  }
  return q;
}

}  // namespace gw::q
