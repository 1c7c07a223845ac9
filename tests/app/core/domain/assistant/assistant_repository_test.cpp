// What the assistant's repository asks the backend and how it reads the answers, over a scripted
// transport: the guide's rows by flat, the caps and orders, the stored forms of times and days.
#include "app/core/data/json_row.h"
#include "app/core/domain/assistant/data/assistant_repository.h"
#include "platform/backend/backend_client.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace app {
namespace {

// Drives the assistant's repository through a fake transport that hands back prepared answers and
// records each request. A typical test queues an answer, runs a call to its end and then looks at
// the recorded request by position, so the order of calls inside a test decides which index
// belongs to which call. The stream test replaces the queue with a handler function, because
// signing in and asking need answers of different kinds. Reading of single records and the rule
// for resuming a chat are checked on plain values, without the transport.
QJsonObject row(const char* json) { return QJsonDocument::fromJson(json).object(); }

struct AssistantRepo : ::testing::Test {
  static void SetUpTestSuite() {
    static int argc = 0;
    // Qt keeps a reference to argc for as long as the application object lives, hence the static.
    // The instance check lets several suites in one process share a single application, since Qt
    // allows no second one.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, nullptr);
  }
  // Shared between the client and the tests, which queue answers and read requests through it.
  // Members are built in the order they are declared, so transport, client and repository must
  // stay in this order.
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Token refresh is switched off so that it adds no request of its own and shifts the positions
  // the tests look up.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  AssistantRepository repo{&client};

  // Must be called before the repository call that is to receive the answer.
  void answer(const char* json) { http->answer(pobitest::jsonResponse(200, json)); }
  [[nodiscard]] QString query(size_t i) const {
    // Decoding lets the tests compare filters as plain text, for example a comma in place of %2C.
    return QUrl::fromPercentEncoding(http->requests.at(i).url.query().toUtf8());
  }
  [[nodiscard]] QString path(size_t i) const { return http->requests.at(i).url.path(); }
  // A body that is not a JSON object reads as an empty object, so a comparison with a filled one
  // fails.
  [[nodiscard]] QJsonObject body(size_t i) const { return QJsonDocument::fromJson(http->requests.at(i).body).object(); }
};

TEST_F(AssistantRepo, GuideReadsAskForOneFlatOrTheRowsWithoutAFlat) {
  struct Case {
    const char* what;
    std::optional<QString> flat;
    const char* filter;
  };
  const QList<Case> cases = {{"organisation guide", std::nullopt, "flat_id=is.null"},
                             {"a flat", QStringLiteral("f1"), "flat_id=eq.f1"}};
  for (const Case& c : cases) {
    // Without this, the second case would look at positions 0 to 2 and find the first case's
    // requests again.
    http->requests.clear();
    answer("[]");
    answer("[]");
    answer("[]");
    EXPECT_TRUE(pobitest::run(repo.guideLinks(c.flat)).isEmpty());
    EXPECT_TRUE(pobitest::run(repo.guideFiles(c.flat)).isEmpty());
    // No row at all means no page, not an empty page and not an error.
    EXPECT_FALSE(pobitest::run(repo.guidePage(c.flat)));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(query(i).contains(QLatin1String(c.filter))) << c.what << " " << query(i).toStdString();
      // The opposite form must be absent too. For the organisation guide this rules out an
      // equality filter on any column, so the read cannot be narrowed to some flat.
      EXPECT_FALSE(query(i).contains(QLatin1String(c.flat ? "is.null" : "eq."))) << c.what;
    }
    // Position 0 is the links read, newest first; position 1 is the files read, which carries the
    // cap.
    EXPECT_TRUE(query(0).contains(QLatin1String("order=created_at.desc.nullslast"))) << query(0).toStdString();
    EXPECT_TRUE(query(1).contains(QLatin1String("limit=50")));
  }
}

TEST_F(AssistantRepo, ListsKeepTheirCapsOrdersAndDefaults) {
  // The three lists are read in the order messages, reminders, memory, and checked at positions 0,
  // 1 and 2. A call put between them moves the later positions.
  answer("[]");
  (void)pobitest::run(repo.messages(QStringLiteral("c1")));
  EXPECT_TRUE(query(0).contains(QLatin1String("conversation_id=eq.c1")));
  EXPECT_TRUE(query(0).contains(QLatin1String("order=created_at.asc.nullslast")));
  EXPECT_TRUE(query(0).contains(QLatin1String("limit=200")));
  answer("[]");
  (void)pobitest::run(repo.reminders());
  EXPECT_TRUE(query(1).contains(QLatin1String("order=at_time.asc.nullslast")));
  answer("[]");
  (void)pobitest::run(repo.memory());
  // Both spellings ask for the same embedded names, so the space after the comma is left open.
  EXPECT_TRUE(query(2).contains(QLatin1String("flats(name),profiles(full_name)")) ||
              query(2).contains(QLatin1String("flats(name), profiles(full_name)")))
      << query(2).toStdString();
  EXPECT_TRUE(query(2).contains(QLatin1String("limit=100")));

  // A member without a row: briefing off at 18:00, alerts off at 14:00.
  answer("[]");
  EXPECT_EQ(pobitest::run(repo.prefs()), (AssistantPrefs{false, 18, 0, false, 14, 0}));
  answer(R"([{"briefing_on":true},{"briefing_on":false}])");
  // At most one row is accepted: none gives the defaults, while two fail instead of the first
  // being picked.
  EXPECT_ANY_THROW((void)pobitest::run(repo.prefs())) << "two rows of preferences";
}

TEST_F(AssistantRepo, GuideFlatsAndActionAnswersReadOnlyTheirExpectedShapes) {
  // The status is 200 here, so the failure can only be seen from the shape of the body: an object
  // where a list is expected. Its error text becomes the message of the exception.
  answer(R"({"error":"not_allowed"})");
  try {
    (void)pobitest::run(repo.guideFlats());
    ADD_FAILURE() << "an error object fails";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "not_allowed");
  }
  answer("[]");
  EXPECT_TRUE(pobitest::run(repo.guideFlats()).isEmpty());
  answer(R"([{"flat_id":"f2","name":"Rose 4","has_page":true,"files":2.9},{"flat_id":"f1","name":"Oak 1"}])");
  const QList<GuideFlat> flats = pobitest::run(repo.guideFlats());
  // The count 2.9 is cut to 2, not rounded to 3. The second row lacks has_page and files, which
  // read as false and 0, and f2 stays ahead of f1 because nothing sorts the rows.
  EXPECT_EQ(flats, (QList<GuideFlat>{{"f2", "Rose 4", true, 2, 0}, {"f1", "Oak 1", false, 0, 0}}))
      << "in the server's order";

  const QJsonObject unknown{{"ok", false}, {"error", "unknown"}};
  // Valid JSON that is not an object gives the "unknown" result and does not throw.
  for (const char* answerText : {"null", "[1]"}) {
    answer(answerText);
    EXPECT_EQ(pobitest::run(repo.applyAction(QStringLiteral("m1"))), unknown) << answerText;
  }
  EXPECT_EQ(body(http->requests.size() - 1), QJsonObject({{"p_message", "m1"}})) << "only the message id is sent";
}

TEST_F(AssistantRepo, WritesSendTheStoredFormsAndRefuseSilentMisses) {
  // The id is empty because the database assigns it: the expected body below has no id, and the
  // returned reminder takes r1 from the answer. Hour 9 and minute 5 are sent padded, as 09:05:00,
  // and missing weekdays as an explicit null.
  AssistantReminder everyDay{QString(), QStringLiteral("Bins out"), 9, 5, std::nullopt, true};
  answer(R"({"id":"r1","text":"Bins out","at_time":"09:05:00","weekdays":null,"active":true})");
  EXPECT_EQ(pobitest::run(repo.addReminder(everyDay, QStringLiteral("o1"), QStringLiteral("u1"))).id, "r1");
  EXPECT_EQ(body(0), row(R"({"text":"Bins out","at_time":"09:05:00","weekdays":null,"active":true,
                             "org_id":"o1","user_id":"u1"})"));

  // Only the briefing is changed, so the alerts half of the expected body shows the defaults: off,
  // at 14:00.
  const AssistantPrefs prefs = AssistantPrefs{}.copyWith(true, 7, 30);
  // An empty body must be enough for the save to succeed, as no row is read back.
  http->answer(pobitest::jsonResponse(201, ""));
  pobitest::run(repo.savePrefs(prefs, QStringLiteral("o1"), QStringLiteral("u1")));
  QJsonObject sent = body(1);
  // Taken out after checking its type, so that the rest of the body can be compared exactly
  // without knowing the time.
  EXPECT_TRUE(sent.take(QStringLiteral("updated_at")).isString());
  EXPECT_EQ(sent, row(R"({"user_id":"u1","org_id":"o1","briefing_on":true,"briefing_time":"07:30:00",
                          "alerts_on":false,"alert_time":"14:00:00"})"));
  // This preference makes the insert update a row that already exists. A missing header turns into
  // an empty string and fails the check.
  EXPECT_TRUE(pobi::findHeader(http->requests.at(1).headers, "Prefer").value_or("").contains("merge-duplicates"));

  // A link's or a title's write that touches no row is a failure; a blank title is sent as none.
  answer("[]");
  // An empty list in the answer means that no row matched. This delete is request 2, which is why
  // the note's body is found at 3.
  EXPECT_ANY_THROW(pobitest::run(repo.deleteGuideLink(QStringLiteral("l1"))));
  answer("[]");
  EXPECT_ANY_THROW(pobitest::run(repo.setGuideFileNote(QStringLiteral("g1"), QStringLiteral("  "))));
  EXPECT_EQ(body(3), row(R"({"note":null})"));
  answer(R"({"id":"l2","org_id":"o1","flat_id":null,"url":"https://a.b","title":null,"created_at":"2030-01-01T00:00:00Z"})");
  (void)pobitest::run(repo.addGuideLink(std::nullopt, QStringLiteral("o1"), QStringLiteral("  "),
                                        QStringLiteral("https://a.b")));
  // A blank title is left out of the body, unlike the blank note above, which is sent as null to
  // clear the column. The missing flat is still sent as null.
  EXPECT_EQ(body(4), row(R"({"org_id":"o1","flat_id":null,"url":"https://a.b"})"));
}

TEST(AssistantRecordsMore, GuideRowsMemoryAndTheResumeRule) {
  const GuideFile file = GuideFile::fromJson(row(R"({"id":"g1","org_id":"o1","storage_path":"o1/org/1-a.pdf",
      "name":"a.pdf","mime":"application/pdf","note":"  ","status":"reading","created_at":"2030-01-01T00:00:00Z"})"));
  EXPECT_FALSE(file.note) << "a blank title is none";
  // The stored word "reading" is taken as pending.
  EXPECT_EQ(file.status, GuideFileStatus::pending);
  EXPECT_FALSE(file.flatId);
  EXPECT_EQ(file.copyWith(GuideFileStatus::ready).status, GuideFileStatus::ready);
  // A row without its required columns is refused, not filled with defaults.
  EXPECT_THROW((void)GuideFile::fromJson(row(R"({"id":"g1"})")), RowFormatError);
  EXPECT_EQ(GuideLink::fromJson(row(R"({"id":"l","org_id":"o","url":"https://x.y","title":" Boiler ",
                                        "created_at":"2030-01-01T00:00:00Z"})")).title, QStringLiteral("Boiler"));

  // The names come from the embedded flats and profiles objects; a null object gives no name and
  // no error.
  const MemoryNote note = MemoryNote::fromJson(row(R"({"id":"n1","created_at":"2030-01-01T00:00:00Z",
      "flats":{"name":"Rose 4"},"profiles":null,"source":"assistant"})"));
  EXPECT_EQ(note.flatName, QStringLiteral("Rose 4"));
  EXPECT_FALSE(note.authorName);
  EXPECT_TRUE(note.isAssistant());
  EXPECT_EQ(MemoryNote::fromJson(row(R"({"id":"n2","created_at":"2030-01-01T00:00:00Z"})")).source, "person");

  // The stored form includes seconds, set to zero, and pads both numbers.
  EXPECT_EQ(hhmm(0, 0), "00:00:00");
  EXPECT_EQ(hhmm(23, 59), "23:59:00");
  EXPECT_EQ((AssistantReminder{{}, QStringLiteral("x"), 7, 5, QList<int>{1, 7}, true}.toRow().value("weekdays")),
            QJsonArray({1, 7}));

  // Fixed at noon, so that the ages in the table below can be worked out exactly.
  const pobi::Instant now = *pobi::Instant::parse(QStringLiteral("2030-01-02T12:00:00Z"));
  const auto conv = [](const char* id, ConversationKind kind, const char* at) {
    return AssistantConversation{QString::fromLatin1(id), kind, std::nullopt,
                                 *pobi::Instant::parse(QString::fromLatin1(at))};
  };
  struct Case {
    const char* what;
    QList<AssistantConversation> list;
    std::optional<QString> resumed;
  };
  // A chat is resumed only while younger than twelve hours: 00:00:01 is 11:59:59 old at noon and
  // counts, 00:00:00 is exactly twelve hours old and does not. Briefings are passed over, but the
  // first chat decides alone: a 36 hour old one ends the search although a chat from an hour ago
  // follows.
  const QList<Case> cases = {
      {"fresh chat", {conv("a", ConversationKind::chat, "2030-01-02T00:00:01Z")}, QStringLiteral("a")},
      {"twelve hours old", {conv("a", ConversationKind::chat, "2030-01-02T00:00:00Z")}, std::nullopt},
      {"a briefing first is skipped",
       {conv("b", ConversationKind::briefing, "2030-01-02T11:00:00Z"), conv("a", ConversationKind::chat,
                                                                          "2030-01-02T10:00:00Z")},
       QStringLiteral("a")},
      {"only the first chat counts",
       {conv("a", ConversationKind::chat, "2030-01-01T00:00:00Z"), conv("c", ConversationKind::chat,
                                                                      "2030-01-02T11:00:00Z")},
       std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AssistantRepository::resumableIn(c.list, now), c.resumed) << c.what;
}

// The answer as the function writes it, in the framings a server may use: every "data:" line is one
// whole event whether or not blank lines stand between them, white space around a line is dropped,
// and every line, comments and blank ones too, tells the caller the answer is still alive.
TEST_F(AssistantRepo, EachDataLineIsOneEventWhateverTheFramingAndEveryLineKeepsItAlive) {
  // Chosen by address, so the token request gets a session and any other request an empty list, in
  // whatever order they come.
  http->handler = [](const pobi::HttpRequest& r) {
    if (r.url.toString().contains(QStringLiteral("/auth/v1/token")))
      return pobitest::jsonResponse(200, R"({"access_token":"t","token_type":"bearer","expires_in":3600,)"
                                         R"("refresh_token":"r","user":{"id":"me","email":"me@test"}})");
    return pobitest::jsonResponse(200, "[]");
  };
  // Has to happen before the loop, whose handler answers each request with an event stream and
  // could not serve a sign-in.
  pobitest::run(client.auth().signInWithPassword({.email = QStringLiteral("me@test"), .password = QStringLiteral("x")}));
  const QByteArray meta = R"(data: {"type":"meta","conversation_id":"c1","message_id":"m1"})";
  const QByteArray delta = R"(data: {"type":"delta","text":"Four flats"})";
  const QByteArray done = R"(data: {"type":"done","text":"Four flats are left."})";
  // The number of lines includes blank ones and comments: three events, each followed by a blank
  // line, make 6. A last line without a break still counts, as in the third case, and CR LF is one
  // break, or the fourth case would have 4 lines.
  const struct {
    const char* what;
    QByteArray body;
    int lines;
  } cases[] = {
      {"an event ends with a blank line", meta + "\n\n" + delta + "\n\n" + done + "\n\n", 6},
      {"no blank lines between events", meta + "\n" + delta + "\n" + done + "\n", 3},
      {"keep-alive comments between them", ": keep-alive\n" + meta + "\n: keep-alive\n" + delta + "\n" + done, 5},
      {"white space around the lines, CR and CR LF breaks", "  " + meta + "\r\n\t" + delta + " \r" + done, 3},
  };
  for (const auto& c : cases) {
    http->handler = [body = c.body](const pobi::HttpRequest&) {
      pobi::HttpResponse response;
      response.status = 200;
      response.headers = {{"Content-Type", "text/event-stream"}};
      response.body = body;
      return response;
    };
    QStringList kinds;
    int alive = 0;
    pobitest::run(repo.ask(
        QStringLiteral("Which flats are left?"), std::nullopt, std::nullopt,
        [&](const AssistantEvent& e) {
          // An event of another type is recorded as "other" and so breaks the comparison instead
          // of passing unnoticed.
          kinds << (std::holds_alternative<AssistantMeta>(e)    ? "meta"
                    : std::holds_alternative<AssistantDelta>(e) ? "delta"
                    : std::holds_alternative<AssistantDone>(e)  ? "done"
                                                                : "other");
        },
        [&] { ++alive; }));
    EXPECT_EQ(kinds, QStringList({"meta", "delta", "done"})) << c.what;
    // The callback also runs once when the response starts, so the first case expects 7 calls for
    // its 6 lines.
    EXPECT_EQ(alive, c.lines + 1) << c.what << ": the start of the response and each line";
  }
}

}  // namespace
}  // namespace app
