// How the assistant reads its rows and the lines of a streamed answer: strict where a member is of
// the wrong kind, forgiving where the stream carries something it does not know.
#include "app/core/domain/assistant/data/assistant_events.h"
#include "app/core/domain/assistant/data/bare_suggestions.h"

#include "app/core/data/json_row.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace app {
namespace {

// Hand-written JSON is fed to the assistant's readers at three levels: the splitter that cuts
// suggestions off a text, the readers of stored rows, and the parser of single stream lines. The
// splitter's effect shows again in the other two, where an answer without suggestions of its own
// takes them from the end of its text. Errors part ways: a row with a bad member can throw
// RowFormatError, while an unreadable stream line gives no event. Text that is not a JSON object
// turns into an empty object here, so a slip in a sample shows up as missing members.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(BareSuggestions, CutsOnlyACompleteListOfTextsAtTheEnd) {
  struct Case {
    const char* what;
    QString text;
    QString left;
    QStringList suggestions;
  };
  // The first case has four texts but keeps three: the whole list is cut from the answer and "d"
  // is dropped. Spaces and line breaks before the list go with it, as does a fence around it. From
  // "in the middle" on, the text has to come back untouched, because a partly cut answer would
  // lose words the reader should see.
  const QList<Case> cases = {
      {"four texts on the last line", "Done.  \n[\"a\", \"b\", \"c\", \"d\"]", "Done.", {"a", "b", "c"}},
      {"inside a fence", "Done.\n```json\n[\"a\", \"b\"]\n```\n", "Done.", {"a", "b"}},
      {"a trailing comma", "Done.\n[\"a\",]", "Done.", {"a"}},
      {"the whole answer", "[\"a\", \"b\"]", "", {"a", "b"}},
      {"in the middle", "Done.\n[\"a\"]\nMore.", "Done.\n[\"a\"]\nMore.", {}},
      {"numbers", "Done.\n[1, 2]", "Done.\n[1, 2]", {}},
      {"empty", "Done.\n[]", "Done.\n[]", {}},
      {"not on its own line", "Done. [\"a\"]", "Done. [\"a\"]", {}},
      {"an escape JSON does not allow", "Done.\n[\"a\\q\"]", "Done.\n[\"a\\q\"]", {}},
  };
  for (const Case& c : cases) {
    const BareSplit split = splitBareSuggestions(c.text);
    EXPECT_EQ(split.text, c.left) << c.what;
    EXPECT_EQ(split.suggestions, c.suggestions) << c.what;
  }
}

TEST(AssistantRecords, MessagesAndProposalsReadAsTheServerSentThem) {
  // The stored suggestions are empty, so the list at the end of the content takes their place. The
  // number among the sources is passed over, and a proposal that is not ok counts as none.
  const AssistantMessage answer = AssistantMessage::fromJson(obj(
      R"({"id":"m1","conversation_id":"c1","role":"assistant","content":"Hi\n[\"x\",\"y\"]",
          "created_at":"2030-01-01T10:00:00Z","suggestions":[],"sources":["rounds",3],"proposal":{"ok":false}})"));
  EXPECT_EQ(answer.content, "Hi");
  EXPECT_EQ(answer.suggestions, QStringList({"x", "y"}));
  EXPECT_EQ(answer.sources, QStringList({"rounds"}));
  EXPECT_FALSE(answer.proposal);
  // Stored suggestions win over those in the text, yet the list is still cut from the content.
  const AssistantMessage own = AssistantMessage::fromJson(obj(
      R"({"id":"m2","conversation_id":"c1","role":"assistant","content":"Hi\n[\"x\"]","suggestions":["z"],
          "created_at":"2030-01-01T10:00:00Z"})"));
  EXPECT_EQ(own.content, "Hi");
  EXPECT_EQ(own.suggestions, QStringList({"z"}));
  // The same ending in a user's message stays, since it is what the person wrote.
  const AssistantMessage question = AssistantMessage::fromJson(
      obj(R"({"id":"m3","conversation_id":"c1","role":"user","content":"Hi\n[\"x\"]","created_at":"2030-01-01T10:00:00Z"})"));
  EXPECT_EQ(question.content, "Hi\n[\"x\"]");
  // The conversation id is missing, and a row cannot be read without it.
  EXPECT_THROW((void)AssistantMessage::fromJson(obj(R"({"id":"m4","role":"user","created_at":"2030-01-01T10:00:00Z"})")),
               RowFormatError);
  // Sources of the wrong kind as a whole fail the row, unlike the single wrong entry above.
  EXPECT_THROW((void)AssistantMessage::fromJson(obj(
                   R"({"id":"m5","conversation_id":"c","role":"user","created_at":"2030-01-01T10:00:00Z","sources":{}})")),
               RowFormatError);

  // A step has moved up when its place after is earlier than its place before. C goes from third
  // to first and is marked; A goes from first to second and B from second to third, so they are
  // not. There is no title, so the housekeeper's name stands in.
  const auto reorder = AssistantProposal::fromJson(obj(
      R"({"ok":true,"kind":"reorder_round","housekeeper":"Ann",
          "before":[{"assignment_flat_id":"A","flat":"A"},{"assignment_flat_id":"B","flat":"B"},{"assignment_flat_id":"C","flat":"C"}],
          "after":[{"assignment_flat_id":"C","flat":"C"},{"assignment_flat_id":"A","flat":"A"},{"assignment_flat_id":"B","flat":"B"}]})"));
  ASSERT_TRUE(reorder);
  EXPECT_EQ(reorder->title, "Ann");
  EXPECT_EQ(reorder->housekeeper, "Ann");
  QList<bool> moved;
  for (const auto& s : reorder->steps) moved << s.movedUp;
  EXPECT_EQ(moved, QList<bool>({true, false, false}));
  EXPECT_EQ(reorder->steps.first().label, "C");

  // This kind does not keep the housekeeper even when one is sent. The bare text among the steps
  // is skipped, which leaves four.
  const auto jobs = AssistantProposal::fromJson(obj(
      R"({"ok":true,"kind":"create_jobs","title":"Jobs","housekeeper":"Ann","steps":[{"label":"1","day":"2030-01-01"},
          {"label":"2"},"skip me",{"label":"3","day":"2030-01-01"},{"label":"4","day":"2030-01-02"}]})"));
  ASSERT_TRUE(jobs);
  EXPECT_FALSE(jobs->housekeeper);
  // Groups come in the order their day first appears, not sorted. Steps 1 and 3 share the first
  // day though step 2 lies between them; step 2 has no day and gets a group with an empty one.
  const auto groups = jobs->byDay();
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].first, "2030-01-01");
  EXPECT_EQ(groups[0].second.size(), 2);
  EXPECT_EQ(groups[1].first, "");
  EXPECT_EQ(groups[2].first, "2030-01-02");
  // Month and day are padded to two digits, the year is not padded.
  EXPECT_EQ(ReportContext{QDate(987, 3, 4)}.isoDay(), "987-03-04");
}

TEST(AssistantRecords, TimesOfDayRemindersAndPreferencesFallBackAsStored) {
  struct Case {
    QJsonValue stored;
    std::pair<int, int> time;
  };
  // Hour and minute fall back separately: "x:15" keeps its 15 and takes the default hour 9, and
  // "08:yy" keeps its 8 with minute 0. Without a colon the whole text is given up, so "7" reads as
  // 9:00. Numbers pass through as read, as 25:75 shows.
  const QList<Case> cases = {
      {QStringLiteral("07:30:00"), {7, 30}}, {QStringLiteral("7"), {9, 0}},     {QStringLiteral("x:15"), {9, 15}},
      {QStringLiteral("08:yy"), {8, 0}},     {QJsonValue(), {9, 0}},            {QStringLiteral("25:75"), {25, 75}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseTimeOfDay(c.stored, 9), c.time) << c.stored.toString().toStdString();

  const AssistantReminder reminder =
      AssistantReminder::fromJson(obj(R"({"id":"r1","at_time":"06:05:00","weekdays":[1,5.7]})"));
  EXPECT_EQ(reminder.text, "");
  EXPECT_EQ(reminder.weekdays, QList<int>({1, 5}));
  EXPECT_TRUE(reminder.active);
  // Missing weekdays stay unset, which differs from a list, while a weekday that is a text fails
  // the row.
  EXPECT_FALSE(AssistantReminder::fromJson(obj(R"({"id":"r2"})")).weekdays);
  EXPECT_THROW((void)AssistantReminder::fromJson(obj(R"({"id":"r3","weekdays":["mon"]})")), RowFormatError);

  // No row: briefing off at 18:00, alerts off at 14:00.
  EXPECT_EQ(AssistantPrefs::fromJson({}), (AssistantPrefs{false, 18, 0, false, 14, 0}));
  // The alert time "9" has no minutes, so it falls back to 14:00; the briefing time beside it is
  // still read.
  EXPECT_EQ(AssistantPrefs::fromJson(obj(R"({"briefing_on":true,"briefing_time":"19:45:00","alert_time":"9"})")),
            (AssistantPrefs{true, 19, 45, false, 14, 0}));
}

TEST(AssistantEvents, EachDataLineGivesItsEventAndUnreadableOnesAreSkipped) {
  struct Case {
    const char* line;
    // An empty optional stands for a line that yields no event; the stream goes on after it.
    std::optional<AssistantEvent> event;
  };
  // The space after "data:" may be left out, but the prefix has to be in lower case. A missing
  // text or tool name reads as empty, whereas a text of the wrong kind drops the line. Meta needs
  // both ids as texts. An error event survives a bad code by taking "host", so a failure is still
  // told. Done cuts suggestions from its text and prefers its own list when one is sent.
  const QList<Case> cases = {
      {R"(data: {"type":"delta"})", AssistantDelta{""}},
      {R"(data:{"type":"delta","text":"Hi"})", AssistantDelta{"Hi"}},
      {R"(Data: {"type":"delta","text":"Hi"})", std::nullopt},
      {R"(: keep-alive)", std::nullopt},
      {R"(data: ["a"])", std::nullopt},
      {R"(data: hello)", std::nullopt},
      {R"(data: {"type":"thinking"})", std::nullopt},
      {R"(data: {"type":"delta","text":5})", std::nullopt},
      {R"(data: {"type":"meta","conversation_id":"c"})", std::nullopt},
      {R"(data: {"type":"meta","conversation_id":1,"message_id":"m"})", std::nullopt},
      {R"(data: {"type":"meta","conversation_id":"c","message_id":"m"})", AssistantMeta{"c", "m"}},
      {R"(data: {"type":"tool"})", AssistantToolStarted{""}},
      {R"(data: {"type":"reset"})", AssistantReset{}},
      {R"(data: {"type":"error","code":"rate_limited"})", AssistantFailed{"rate_limited"}},
      {R"(data: {"type":"error","code":{}})", AssistantFailed{"host"}},
      {R"(data: {"type":"done"})", AssistantDone{}},
      {R"(data: {"type":"done","text":"Ok\n[\"a\",\"b\"]"})", AssistantDone{"Ok", {"a", "b"}, {}, std::nullopt}},
      {R"(data: {"type":"done","text":"Ok\n[\"a\",\"b\"]","suggestions":["s"]})", AssistantDone{"Ok", {"s"}, {}, std::nullopt}},
      {R"(data: {"type":"done","suggestions":["s"],"proposal":{"ok":false}})", AssistantDone{std::nullopt, {"s"}, {}, std::nullopt}},
      {R"(data: {"type":"done","text":3})", std::nullopt},
      {R"(data: {"type":"done","sources":{}})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assistantEventFromLine(QString::fromUtf8(c.line).trimmed()), c.event) << c.line;
  }
}

}  // namespace
}  // namespace app
