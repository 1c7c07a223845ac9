/*
 * Checks how the backend client turns query calls into HTTP requests and HTTP answers into rows,
 * counts or exceptions, without a network. Some tests stop at buildRequest() and inspect the URL,
 * headers and body. The others queue an answer in the fake transport, run the call and then look
 * at the last request sent. Queued answers are used up in order, one per request; a request with
 * none queued gets 200 with an empty list, so the answer has to be queued before the call.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

using namespace pobi;
using pobitest::FakeTransport;
using pobitest::jsonResponse;
using pobitest::run;

namespace {

// Gives the decoded value, so cases can be written as readable text, or an empty string if the key
// is absent. If a key occurs twice, the first one counts. Decoding hides whether a character was
// escaped; the escaping test looks at the raw URL for that.
QString queryValue(const HttpRequest& request, const QString& key) {
  return QUrlQuery(request.url).queryItemValue(key, QUrl::FullyDecoded);
}

// The brackets turn any body into an array, so a bare string or number can be parsed the same way
// as an object. A body that is not valid JSON gives an undefined value.
QJsonValue bodyJson(const HttpRequest& request) {
  return QJsonDocument::fromJson("[" + request.body + "]").array().at(0);
}

// The client is built from the transport, and members are initialised in the order they are
// declared, so transport has to stay first. No test here signs in.
class RestTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
  BackendClient client{QStringLiteral("http://backend.test:54321"), QStringLiteral("anon-key"), transport};
};

// One call on a query, the parameter it must set and that parameter's decoded value. The call
// changes the query in place, so its return value is not needed.
struct FilterCase {
  const char* name;
  std::function<void(PostgrestQuery&)> apply;
  const char* key;
  const char* expected;
};

// Most rows pair one call with one parameter. A filter writes its operator before the value,
// not_() adds "not." in front, and naming a relation moves or, order and limit to a key prefixed
// with it.
TEST_F(RestTest, FiltersAndModifiersReachTheQueryAsTheServerReadsThem) {
  const auto at = *Instant::parse(QStringLiteral("2026-12-16T03:13:35.123456Z"));
  // Values in a list are quoted only when they hold a reserved character: a stays bare, while b,c
  // gets quotes and inner quotes get a backslash. Array values use braces instead of parentheses.
  // A range includes both ends, so 1000 to 1999 becomes offset 1000 and limit 1999 - 1000 + 1 =
  // 1000.
  const FilterCase cases[] = {
      {"eq text", [](auto& q) { q.eq("name", "Flat 2"); }, "name", "eq.Flat 2"},
      {"eq bool", [](auto& q) { q.eq("active", true); }, "active", "eq.true"},
      {"neq", [](auto& q) { q.neq("progress", "finished"); }, "progress", "neq.finished"},
      {"gt int", [](auto& q) { q.gt("flats", 0); }, "flats", "gt.0"},
      {"gte date", [](auto& q) { q.gte("work_date", QDate(2026, 12, 1)); }, "work_date", "gte.2026-12-01"},
      {"lt instant", [at](auto& q) { q.lt("created_at", QVariant::fromValue(at)); }, "created_at",
       "lt.2026-12-16T03:13:35.123456+00:00"},
      {"lte double", [](auto& q) { q.lte("rate", 2.5); }, "rate", "lte.2.5"},
      {"like", [](auto& q) { q.like("name", "%a_b%"); }, "name", "like.%a_b%"},
      {"ilike", [](auto& q) { q.ilike("name", "%flat%"); }, "name", "ilike.%flat%"},
      {"is null", [](auto& q) { q.is("set_id", QVariant()); }, "set_id", "is.null"},
      {"is false", [](auto& q) { q.is("done", false); }, "done", "is.false"},
      {"in quotes reserved", [](auto& q) { q.in("name", QStringList{"a", "b,c", "say \"hi\"", "x(y)"}); },
       "name", "in.(a,\"b,c\",\"say \\\"hi\\\"\",\"x(y)\")"},
      {"in numbers", [](auto& q) { q.in("id", QVariantList{1, 2, 3}); }, "id", "in.(1,2,3)"},
      {"contains list", [](auto& q) { q.contains("tags", QStringList{"x", "y z"}); }, "tags", "cs.{x,\"y z\"}"},
      {"contains json", [](auto& q) { q.contains("meta", QVariantMap{{"a", 1}}); }, "meta", "cs.{\"a\":1}"},
      {"containedBy", [](auto& q) { q.containedBy("roles", QStringList{"admin", "worker"}); }, "roles",
       "cd.{admin,worker}"},
      {"overlaps range", [](auto& q) { q.overlaps("during", "[1,5)"); }, "during", "ov.[1,5)"},
      {"not is null", [](auto& q) { q.not_("status", "is", QVariant()); }, "status", "not.is.null"},
      {"not in", [](auto& q) { q.not_("id", "in", QVariantList{1, 2}); }, "id", "not.in.(1,2)"},
      {"raw filter", [](auto& q) { q.filter("body", "fts", "cat"); }, "body", "fts.cat"},
      {"embedded column", [](auto& q) { q.neq("assignment_flats.progress", "finished"); },
       "assignment_flats.progress", "neq.finished"},
      {"or", [](auto& q) { q.or_("and(kind.eq.user,owner_id.eq.u1),and(kind.eq.org,owner_id.eq.o1)"); }, "or",
       "(and(kind.eq.user,owner_id.eq.u1),and(kind.eq.org,owner_id.eq.o1))"},
      {"or on relation", [](auto& q) { q.or_("a.eq.1,b.eq.2", "flats"); }, "flats.or", "(a.eq.1,b.eq.2)"},
      {"orders add up", [](auto& q) { q.order("work_date").order("id", {.ascending = false, .nullsFirst = false}); },
       "order", "work_date.asc,id.desc.nullslast"},
      {"order nulls first", [](auto& q) { q.order("at", {.nullsFirst = true}); }, "order", "at.asc.nullsfirst"},
      {"order on relation", [](auto& q) { q.order("sort_order", {.referencedTable = "assignment_flats"}); },
       "assignment_flats.order", "sort_order.asc"},
      {"range offset", [](auto& q) { q.range(1000, 1999); }, "offset", "1000"},
      {"range limit", [](auto& q) { q.range(1000, 1999); }, "limit", "1000"},
      {"limit on relation", [](auto& q) { q.limit(1, "messages"); }, "messages.limit", "1"},
      {"select keeps embeds", [](auto& q) { q.select("id, name,\n flat:flats!inner(id, name)"); }, "select",
       "id,name,flat:flats!inner(id,name)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new query so that filters do not pile up. The select("id") set here
    // must be replaced, not extended, by the case that selects its own columns, and the spaces and
    // line break in that text must go.
    PostgrestQuery q = client.from("flats").select("id");
    c.apply(q);
    EXPECT_EQ(queryValue(q.buildRequest(), QString::fromLatin1(c.key)), QString::fromUtf8(c.expected));
  }
}

// A bare plus in a query may be read as a space, an ampersand would end the parameter and a hash
// would start the fragment. The first checks therefore use the encoded URL, and the last one
// confirms that decoding gives the original text back.
TEST_F(RestTest, ValuesAreEscapedSoPlusAndAmpersandSurvive) {
  const auto request = client.from("profiles").select("id").eq("phone", "+447700900123").eq("note", "a&b=c #1")
                           .buildRequest();
  const QByteArray raw = request.url.toEncoded();
  EXPECT_TRUE(raw.contains("phone=eq.%2B447700900123")) << raw.toStdString();
  EXPECT_TRUE(raw.contains("note=eq.a%26b%3Dc%20%231")) << raw.toStdString();
  EXPECT_EQ(queryValue(request, "note"), QStringLiteral("eq.a&b=c #1"));
}

TEST_F(RestTest, ReadSendsKeyAndBearerAndGivesRows) {
  transport->answer(jsonResponse(200, R"([{"id":"a"},{"id":"b"}])"));
  const QJsonArray rows = run(client.from("flats").select("id").eq("active", true).rows());
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows.at(1).toObject().value("id").toString(), QStringLiteral("b"));

  // This is a reference into the transport's vector of requests, so it is good only until another
  // request is recorded.
  const HttpRequest& sent = transport->last();
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.url.path(), QStringLiteral("/rest/v1/flats"));
  EXPECT_EQ(sent.url.host(), QStringLiteral("backend.test"));
  EXPECT_EQ(sent.header("apikey"), QByteArray("anon-key"));
  EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer anon-key"));  // signed out
  EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
  // header() gives an optional, so this checks that a plain read sends no Prefer header at all,
  // which differs from sending an empty one.
  EXPECT_FALSE(sent.header("Prefer").has_value());
  EXPECT_TRUE(sent.body.isEmpty());
}

// A function that builds the query and what its request must contain. The params list names only
// the parameters to check; others in the URL are not looked at, and an empty list checks none.
struct WriteCase {
  const char* name;
  std::function<PostgrestQuery(BackendClient&)> build;
  QByteArray method;
  const char* prefer;
  const char* body;
  QList<QPair<QString, QString>> params;
};

// A write returns rows only if select() is called on it: that turns return=minimal into
// return=representation. An upsert puts its resolution in front. Prefer is compared as a whole
// string, so the order of its parts matters too.
TEST_F(RestTest, WritesCarryMethodBodyAndPreferences) {
  const WriteCase cases[] = {
      {"insert returning rows",
       [](BackendClient& c) { return c.from("tasks").insert(QJsonObject{{"title", "Mop"}}).select("id,title"); },
       "POST", "return=representation", R"({"title":"Mop"})", {{"select", "id,title"}}},
      {"insert without return", [](BackendClient& c) { return c.from("tasks").insert(QJsonObject{{"n", 1}}); },
       "POST", "return=minimal", R"({"n":1})", {}},
      {"bulk insert with different keys names the union",
       [](BackendClient& c) {
         // The first object lacks b, so the request names the union of the keys in columns, each
         // in quotes. The body itself is sent as given, with nothing filled in.
         return c.from("tasks").insert(QJsonArray{QJsonObject{{"a", 1}}, QJsonObject{{"a", 2}, {"b", 3}}});
       },
       "POST", "return=minimal", R"([{"a":1},{"a":2,"b":3}])", {{"columns", "\"a\",\"b\""}}},
      {"upsert merge",
       [](BackendClient& c) {
         // select() without arguments asks for all columns, which shows up as select=* in the URL.
         return c.from("prefs").upsert(QJsonObject{{"user_id", "u"}}, {.onConflict = "user_id"}).select();
       },
       "POST", "resolution=merge-duplicates,return=representation", R"({"user_id":"u"})",
       {{"on_conflict", "user_id"}, {"select", "*"}}},
      {"upsert ignore duplicates",
       [](BackendClient& c) {
         return c.from("punches").upsert(QJsonObject{{"id", "p"}}, {.onConflict = "id", .ignoreDuplicates = true});
       },
       "POST", "resolution=ignore-duplicates,return=minimal", R"({"id":"p"})", {{"on_conflict", "id"}}},
      {"insert keeps server defaults",
       [](BackendClient& c) { return c.from("tasks").insert(QJsonObject{{"n", 1}}, false); }, "POST",
       "return=minimal,missing=default", R"({"n":1})", {}},
      {"update with filter",
       [](BackendClient& c) { return c.from("profiles").update(QJsonObject{{"language", "de"}}).eq("id", "u1"); },
       "PATCH", "return=minimal", R"({"language":"de"})", {{"id", "eq.u1"}}},
      {"delete returning rows",
       [](BackendClient& c) { return c.from("tasks").remove().eq("id", "t1").select("id"); }, "DELETE",
       "return=representation", "", {{"id", "eq.t1"}, {"select", "id"}}},
      {"count", [](BackendClient& c) { return c.from("tasks").select("id").count(); }, "GET", "count=exact", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpRequest request = c.build(client).buildRequest();
    EXPECT_EQ(request.method, c.method);
    // A missing header is treated as empty here, so a case that expected no preference could use
    // an empty string.
    EXPECT_EQ(request.header("Prefer").value_or(QByteArray()), QByteArray(c.prefer));
    EXPECT_EQ(request.body, QByteArray(c.body));
    if (!request.body.isEmpty()) {
      EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    }
    for (const auto& [key, value] : c.params) EXPECT_EQ(queryValue(request, key), value) << key.toStdString();
  }
}

TEST_F(RestTest, CountComesFromContentRange) {
  // The number after the slash is the total, so the count is 57 although the page holds a single
  // row. Status 206, a partial answer, must be taken as success.
  transport->answer(jsonResponse(206, R"([{"id":"a"}])", {{"Content-Range", "0-0/57"}}));
  const auto response = run(client.from("tasks").select("id").count().range(0, 0).execute());
  EXPECT_EQ(response.count, 57);
  EXPECT_EQ(response.data.toArray().size(), 1);

  // A star in place of the range means that no rows are returned, yet the total after the slash
  // must still be read. The empty body must give null data and not a parse error.
  transport->answer(jsonResponse(200, "", {{"Content-Range", "*/0"}}));
  const auto head = run(client.from("tasks").select("id").count().head().execute());
  EXPECT_EQ(transport->last().method, "HEAD");
  EXPECT_EQ(head.count, 0);
  EXPECT_TRUE(head.data.isNull());
}

TEST_F(RestTest, SingleAsksForAnObjectAndRefusalsKeepTheirFields) {
  // For single() the Accept header asks the server for one object, so the body is the object
  // itself and not a list around it.
  transport->answer(jsonResponse(200, R"({"id":"a"})"));
  EXPECT_EQ(run(client.from("profiles").select().eq("id", "a").single()).value("id").toString(), QStringLiteral("a"));
  EXPECT_EQ(transport->last().header("Accept"), QByteArray("application/vnd.pgrst.object+json"));

  // The server refuses with 406 when the result is not exactly one row. Each field of the body
  // must reach the exception, a JSON null must stay null, and the HTTP status is kept beside the
  // code.
  transport->answer(jsonResponse(
      406, R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned",
              "details":"The result contains 0 rows","hint":null})"));
  try {
    run(client.from("profiles").select().eq("id", "none").single());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("PGRST116"));
    EXPECT_EQ(e.message, QStringLiteral("JSON object requested, multiple (or no) rows returned"));
    EXPECT_EQ(e.details.toString(), QStringLiteral("The result contains 0 rows"));
    EXPECT_TRUE(e.hint.isNull());
    EXPECT_EQ(e.httpStatus, 406);
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("PostgrestException(message: JSON object requested"));
  }

  // The code comes from the body when there is one: HK002, not 400. A procedure call reports its
  // refusal through the same exception type as a table query.
  transport->answer(jsonResponse(400, R"({"code":"HK002","message":"Clock in first.","details":null,"hint":null})"));
  try {
    run(client.rpc("tick_item_v1", QJsonObject{{"p_id", "x"}}).value());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("HK002"));
    EXPECT_EQ(e.message, QStringLiteral("Clock in first."));
  }

  // This answer has no body to read a code or message from, as when a proxy in front of the server
  // fails. The status, written as text, then becomes the code, and the reason phrase becomes the
  // message.
  pobi::HttpResponse gateway;
  gateway.status = 502;
  gateway.reasonPhrase = "Bad Gateway";
  transport->answer(gateway);
  try {
    run(client.from("flats").select().rows());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("502"));
    EXPECT_EQ(e.message, QStringLiteral("Bad Gateway"));
  }
}

TEST_F(RestTest, MaybeSingleReadsNoRowAsNoneAndSeveralAsRefusal) {
  // A read asks for an ordinary list and the client counts the rows itself, so no rows is a normal
  // 200 answer and not a refusal to be caught.
  transport->answer(jsonResponse(200, "[]"));
  EXPECT_FALSE(run(client.from("profiles").select().eq("id", "a").maybeSingle()).has_value());
  EXPECT_EQ(transport->last().header("Accept"), QByteArray("application/json"));

  transport->answer(jsonResponse(200, R"([{"id":"a"}])"));
  EXPECT_EQ(run(client.from("profiles").select().maybeSingle())->value("id").toString(), QStringLiteral("a"));

  // The server reports success here, so the exception must come from the client, with the same
  // code the server uses for single().
  transport->answer(jsonResponse(200, R"([{"id":"a"},{"id":"b"}])"));
  try {
    run(client.from("profiles").select().maybeSingle());
    FAIL() << "expected a refusal";
  } catch (const PostgrestException& e) {
    EXPECT_EQ(e.code, QStringLiteral("PGRST116"));
  }

  // A write asks the server for one object; "0 rows" means none.
  transport->answer(jsonResponse(
      406, R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned",
              "details":"The result contains 0 rows"})"));
  EXPECT_FALSE(run(client.from("tasks").update(QJsonObject{{"done", true}}).eq("id", "x").select().maybeSingle())
                   .has_value());
  EXPECT_EQ(transport->last().header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
}

TEST_F(RestTest, RpcSendsNamedArgumentsAndGivesAnyValue) {
  // The body is a bare JSON string, neither object nor array, and value() must still hand it over.
  transport->answer(jsonResponse(200, R"("password")"));
  const QJsonValue step = run(client.rpc("sign_in_step_v1", QJsonObject{{"p_identifier", "a@b.c"}}).value());
  EXPECT_EQ(step.toString(), QStringLiteral("password"));
  EXPECT_EQ(transport->last().method, "POST");
  EXPECT_EQ(transport->last().url.path(), QStringLiteral("/rest/v1/rpc/sign_in_step_v1"));
  EXPECT_EQ(bodyJson(transport->last()).toObject().value("p_identifier").toString(), QStringLiteral("a@b.c"));

  // With get set, each argument becomes a query parameter and the body stays empty. A JSON array
  // is written as an array literal, so ["x","y"] becomes {x,y}. Nothing is sent, so no answer has
  // to be queued.
  const HttpRequest get =
      client.rpc("search_v1", QJsonObject{{"p_q", "a b"}, {"p_ids", QJsonArray{"x", "y"}}}, {.get = true})
          .buildRequest();
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(queryValue(get, "p_q"), QStringLiteral("a b"));
  EXPECT_EQ(queryValue(get, "p_ids"), QStringLiteral("{x,y}"));
  EXPECT_TRUE(get.body.isEmpty());
}

}  // namespace
