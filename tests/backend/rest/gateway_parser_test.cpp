// The query-string parser alone: what it accepts and the shape it gives.
#include <gtest/gtest.h>

#include "backend/gateway/query_parser.h"

using namespace gw::q;

namespace {

TEST(QueryParser, SelectTree) {
  // The spaces around the commas, and the quotes of the last name, must not reach the parsed
  // names.
  auto items = parseSelect("*, a:b!fk_x!inner(c, d:e, f(g)) ,\"odd name\"");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, SelectItem::Kind::Star);
  EXPECT_EQ(items[1].kind, SelectItem::Kind::Embed);
  EXPECT_EQ(items[1].alias, "a");
  EXPECT_EQ(items[1].name, "b");
  // Of the two parts after "!", fk_x stays a hint while inner is taken out of the list and becomes
  // the flag.
  EXPECT_EQ(items[1].hints, std::vector<std::string>{"fk_x"});
  EXPECT_TRUE(items[1].inner);
  ASSERT_EQ(items[1].children.size(), 3u);
  EXPECT_EQ(items[1].children[1].outputName(), "d");
  EXPECT_EQ(items[1].children[2].children[0].name, "g");
  EXPECT_EQ(items[2].name, "odd name");
}

TEST(QueryParser, FiltersLogicAndPaths) {
  // The second argument names the keys to take as arguments: "p" lands in q.args, where otherwise
  // its value "v" would be read as a filter without an operator.
  auto q = parseQuery({{"a.b.c", "not.in.(1,\"x,y\",\"q\\\"t\")"},
                       {"or", "(x.eq.1,and(y.gt.2,z.not.is.null))"},
                       {"a.order", "k.desc.nullsfirst,a(j)"},
                       {"a.limit", "3"},
                       {"p", "v"}},
                      {"p"});
  // The key "a.b.c" splits at its last dot: the path {"a", "b"} says which embed is filtered, and
  // c is the column. The bare "or" belongs to the empty path, the top level.
  auto& c = std::get<Condition>(q.filters.at({"a", "b"})[0]);
  EXPECT_TRUE(c.negate);
  EXPECT_EQ(c.op, Op::In);
  // A comma inside quotes does not split the list, and \" gives a plain quote, so three values
  // come out.
  EXPECT_EQ(c.list, (std::vector<std::string>{"1", "x,y", "q\"t"}));
  auto& tree = *std::get<std::shared_ptr<LogicTree>>(q.filters.at({})[0]);
  EXPECT_FALSE(tree.isAnd);
  ASSERT_EQ(tree.children.size(), 2u);
  auto& inner = *std::get<std::shared_ptr<LogicTree>>(tree.children[1]);
  EXPECT_TRUE(inner.isAnd);
  EXPECT_TRUE(std::get<Condition>(inner.children[1]).negate);
  auto& order = q.order.at({"a"});
  EXPECT_TRUE(order[0].desc);
  EXPECT_EQ(order[0].nullsFirst, true);
  // "a(j)" orders by column j of the related a, so the item carries a relation as well as a
  // column.
  EXPECT_EQ(order[1].relation, "a");
  EXPECT_EQ(q.limit.at({"a"}), 3);
  EXPECT_EQ(q.args.size(), 1u);
}

// Gives n names joined by commas: columns(3) is "a,a,a".
std::string columns(int n) {
  std::string s = "a";
  for (int i = 1; i < n; ++i) s += ",a";
  return s;
}

TEST(QueryParser, RefusesMalformedText) {
  // The last two rows both come to 1,001: plain columns in the first, the embed e plus its 1,000
  // children in the second.
  const std::vector<std::pair<std::string, std::string>> bad[] = {
      {{"select", "a,,b"}}, {{"select", "a(b"}}, {{"select", "a!inner"}}, {{"x", "eq"}},
      {{"x", "in.1,2"}},    {{"or", "x.eq.1"}},  {{"or", "(x.eq.1))"}},    {{"or", "()"}},
      {{"limit", "ten"}},   {{"order", "a.up"}}, {{"a..b", "eq.1"}},       {{"x", "is.maybe"}},
      {{"select", "\"a\x01\":b(c)"}},
      {{"columns", "\"a\",,b"}}, {{"columns", "\"a"}}, {{"columns", "\"a\"b"}}, {{"columns", "a\"b"}},
      {{"columns", "a,"}}, {{"columns", "\"\""}}, {{"on_conflict", "\"a\x01\""}},
      // Past 1,000 columns and embeds, counted over every level.
      {{"select", columns(1001)}}, {{"select", "e(" + columns(1000) + ")"}},
  };
  for (auto& params : bad)
    EXPECT_THROW(parseQuery(params), ParseError) << params[0].first << "=" << params[0].second.substr(0, 40);
  // Exactly 1,000 is still accepted, and repeated names are neither merged nor counted once.
  EXPECT_EQ(parseSelect(columns(1000)).size(), 1000u);
}

TEST(QueryParser, ColumnListsUnquoteNames) {
  // Clients quote every name in columns= when inserting several rows at once.
  auto q = parseQuery({{"columns", "\"list_id\", \"name\",qty,\"a,b\""}, {"on_conflict", " \"id\" "}});
  ASSERT_TRUE(q.columns && q.onConflict);
  // The comma inside "a,b" belongs to the name, so four names come out, the unquoted qty among
  // them.
  EXPECT_EQ(*q.columns, (std::vector<std::string>{"list_id", "name", "qty", "a,b"}));
  EXPECT_EQ(*q.onConflict, std::vector<std::string>{"id"});
}

}  // namespace
