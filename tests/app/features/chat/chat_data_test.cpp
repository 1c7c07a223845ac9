// The chat's records as rows and device copies, the presence and status rules, and the translation
// rules and service as the desktop runs them.
#include <gtest/gtest.h>

#include "app/core/data/json_row.h"
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/domain/chat/data/chat_repository.h"
#include "app/core/domain/chat/data/presence_rules.h"
#include "app/features/chat/data/translation.h"
#include "platform/backend/errors.h"
#include "tests/platform/backend/backend_test_support.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <QJsonArray>

using namespace app;

namespace {

// The parsed result is dereferenced unchecked, so pass only text that is a well-formed instant.
pobi::Instant at(const char* text) { return *pobi::Instant::parse(QString::fromLatin1(text)); }

// Each call builds a fresh row, so a test can spoil one field without touching the next test's
// data. The one real reaction carries no id, and the string beside it stands for a malformed
// element.
QJsonObject messageRow() {
  return QJsonObject{{"id", "m1"},
                     {"org_id", "o1"},
                     {"channel_id", "c1"},
                     {"sender_id", "u1"},
                     {"body", "Keys at the desk"},
                     {"attachment_path", "o1/c1/1-a.jpg"},
                     {"attachment_thumb_path", QJsonValue()},
                     {"attachment_is_video", false},
                     {"mentions", QJsonArray{"u2"}},
                     {"created_at", "2026-12-16T03:13:35.123456+00:00"},
                     {"deleted_at", QJsonValue()},
                     {"kind", "media"},
                     {"payload", QJsonObject{{"w", 400}, {"h", 300}}},
                     {"closed_at", QJsonValue()},
                     {"closed_by", QJsonValue()},
                     {"reply_to", QJsonValue()},
                     {"chat_reactions", QJsonArray{QJsonObject{{"message_id", "m1"}, {"user_id", "u2"}, {"emoji", "👍"}},
                                                   "not a map"}}};
}

TEST(ChatRecords, AMessageReadsBackFieldForFieldWithItsMicroseconds) {
  const ChatMessage m = ChatMessage::fromJson(messageRow());
  // The remainder after whole seconds is the fraction: .123456 gives 123,456. A reader that
  // stopped at milliseconds would give 123,000 and fail here.
  EXPECT_EQ(m.createdAt.epochMicros() % 1'000'000, 123'456);
  EXPECT_EQ(m.kind, MessageKind::media);
  ASSERT_EQ(m.reactions.size(), 1) << "an element that is not a map is skipped";
  EXPECT_EQ(m.reactions[0].id, "m1:u2") << "a reaction without id is its message and member";
  // The round trip starts from the parsed message, so the id made up for the reaction has to
  // survive writing and reading as well.
  EXPECT_EQ(ChatMessage::fromJson(m.toJson()), m);
  EXPECT_EQ(m.toJson().value("created_at").toString(), "2026-12-16T03:13:35.123456+00:00");
  EXPECT_EQ(m.mediaWidth(), 400);

  // Unknown or missing kinds are text; a payload that is not a map is empty.
  for (const QJsonValue& kind : {QJsonValue("sticker"), QJsonValue()}) {
    // A new row for each pass, because both the kind and the payload are overwritten.
    QJsonObject row = messageRow();
    row["kind"] = kind;
    // An array where an object belongs: the getters below then have no keys to find and must fall
    // back to no duration, an empty question, no options and not forwarded.
    row["payload"] = QJsonArray{1, 2};
    const ChatMessage t = ChatMessage::fromJson(row);
    EXPECT_EQ(t.kind, MessageKind::text);
    EXPECT_EQ(t.voiceDurationMs(), std::nullopt);
    EXPECT_EQ(t.pollQuestion(), "");
    EXPECT_TRUE(t.pollOptions().isEmpty());
    EXPECT_FALSE(t.isForwarded());
  }
  // A required instant missing, or one that does not parse, fails the whole row.
  for (const QJsonValue& bad : {QJsonValue(), QJsonValue("yesterday")}) {
    QJsonObject row = messageRow();
    row["created_at"] = bad;
    EXPECT_THROW((void)ChatMessage::fromJson(row), RowFormatError);
  }
  // Votes keep the same rule as messages: a null voted_at throws instead of yielding a vote with a
  // made-up time.
  EXPECT_THROW((void)ChatPollVote::fromJson(QJsonObject{{"message_id", "m"}, {"option_id", "o1"}, {"user_id", "u"},
                                                        {"voted_at", QJsonValue()}}),
               RowFormatError);
}

TEST(ChatRecords, CopiesReactionsAndDeletion) {
  const ChatMessage m = ChatMessage::fromJson(messageRow());
  // Each call returns a changed copy, so they chain and m keeps its single reaction. u2 already
  // reacted in the row, so the list goes from u2 to u2, u3 and then to u3, u2: two entries, not
  // three.
  const ChatMessage again = m.withReaction({"r2", "m1", "u3", "😂"}).withReaction({"r3", "m1", "u2", "❤️"});
  ASSERT_EQ(again.reactions.size(), 2);
  EXPECT_EQ(again.reactions.last().userId, "u2") << "a member's new reaction replaces theirs and goes last";
  EXPECT_EQ(again.myReaction("u2"), "❤️");
  // Deleting a copy drops the attachment path, while the body, reactions and payload stay as they
  // were.
  const ChatMessage gone = m.asDeleted(at("2026-12-17T00:00:00Z"));
  EXPECT_EQ(gone.attachmentPath, std::nullopt);
  EXPECT_EQ(gone.body, m.body);
  EXPECT_EQ(gone.reactions, m.reactions);
  EXPECT_EQ(gone.payload, m.payload);

  // Five reactions with four different emoji. The expected order is neither first seen nor most
  // used, since 👍 would lead in both; the plain heart comes last.
  const QList<ChatReaction> seen = {{"a", "m", "u1", "👍"}, {"b", "m", "u2", "🔥"}, {"c", "m", "u3", "😊"},
                                    {"d", "m", "u4", "👍"}, {"e", "m", "u5", "❤"}};
  EXPECT_EQ(reactionOrder(seen), (QStringList{"😊", "👍", "🔥", "❤"})) << "a heart without U+FE0F is another emoji";
}

TEST(ChatRecords, MediaBoxesPinSpansAndDirectChats) {
  // Width and height are optional because a payload may lack them. A missing or zero width gives
  // the 232 square. Otherwise the width is 232 and the height follows the ratio, held between 150
  // and 300: 400x300 gives 232 * 300 / 400 = 174, 100x1000 would give 2320 and stops at 300, and
  // 1000x100 would give 23 and is raised to 150.
  struct Box {
    std::optional<int> w, h;
    QSize size;
  } boxes[] = {{std::nullopt, 100, {232, 232}}, {0, 100, {232, 232}}, {400, 300, {232, 174}},
               {100, 1000, {232, 300}},         {1000, 100, {232, 150}}};
  for (const Box& b : boxes) EXPECT_EQ(mediaBox(b.w, b.h), b.size) << b.w.value_or(-1) << "x" << b.h.value_or(-1);
  // The argument is in hours, and zero means 36,525 days rather than no time at all. That is
  // 3,155,760,000 seconds, more than a signed 32-bit integer holds, hence the LL.
  EXPECT_EQ(pinSpanSeconds(0), 36'525LL * 86'400);
  EXPECT_EQ(pinSpanSeconds(24), 86'400);

  ChatChannel dm;
  // The key is two user ids joined by a colon, and the answer is whichever one was not asked
  // about. Someone outside the pair gets nothing, and so does anyone when the key has three parts.
  dm.dmKey = "a:b";
  EXPECT_EQ(dm.otherUserId("a"), "b");
  EXPECT_EQ(dm.otherUserId("b"), "a");
  EXPECT_EQ(dm.otherUserId("c"), std::nullopt);
  dm.dmKey = "a:b:c";
  EXPECT_EQ(dm.otherUserId("a"), std::nullopt);

  // A summary is read leniently where a message's instant is not: an unknown kind becomes custom,
  // 2.9 unread is cut to 2, an unknown notify level becomes all, and a row silent about posting
  // lets members post.
  const ChannelSummary s = ChannelSummary::fromJson(
      QJsonObject{{"channel_id", "c"}, {"org_id", "o"}, {"kind", "team"}, {"unread", 2.9}, {"notify_level", "loud"}});
  EXPECT_EQ(s.kind, ChannelKind::custom);
  EXPECT_EQ(s.unread, 2);
  EXPECT_EQ(s.notifyLevel, ChatNotifyLevel::all);
  EXPECT_TRUE(s.membersCanPost);
}

TEST(ChatRecords, OnlyTheAdminsOnlyRefusalIsOne) {
  // The failure is held as an exception_ptr so that its real type reaches the check. It counts
  // only when it is a PostgrestException, has the code P0001 and contains the sentence; the last
  // three cases each break one of these conditions.
  struct Case {
    std::exception_ptr failure;
    bool adminsOnly;
  } cases[] = {
      {std::make_exception_ptr(pobi::PostgrestException("Only admins can post here", "P0001")), true},
      {std::make_exception_ptr(pobi::PostgrestException("Sorry: Only admins can post here.", "P0001")), true},
      {std::make_exception_ptr(pobi::PostgrestException("Something else", "P0001")), false},
      {std::make_exception_ptr(pobi::PostgrestException("Only admins can post here", "42501")), false},
      {std::make_exception_ptr(std::runtime_error("Only admins can post here")), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAdminsOnlyRefusal(c.failure), c.adminsOnly);
}

// A default QJsonValue is null, so a status field that is not passed reads as a null column.
Profile member(const char* id, const char* mode = "auto", QJsonValue emoji = {}, QJsonValue text = {},
               QJsonValue clearAt = {}) {
  return Profile::fromJson(QJsonObject{{"id", id},
                                       {"org_id", "o"},
                                       {"role", "worker"},
                                       {"presence_mode", mode},
                                       {"status_emoji", emoji},
                                       {"status_text", text},
                                       {"status_clear_at", clearAt}});
}

TEST(PresenceRules, OverlaysOnlineAndStatusLines) {
  PresenceStates states;
  // Only u1 yields an overlay. Its bad clear-at costs that one field, not the whole entry.
  states["u1"] = {QJsonObject{{"user_id", "u1"}, {"presence_mode", "away"}, {"status_clear_at", "soon"}}};
  states["u2"] = {QJsonObject{{"user_id", "u2"}}};                           // no mode: no overlay
  states["u3"] = {QJsonObject{{"user_id", "someone"}, {"presence_mode", "auto"}}};  // not its key
  states["u4"] = {};
  const auto overlays = presenceOverlays(states);
  ASSERT_EQ(overlays.keys(), QList<QString>{"u1"});
  EXPECT_EQ(overlays["u1"].presenceMode, PresenceMode::away);
  EXPECT_EQ(overlays["u1"].statusClearAt, std::nullopt) << "a clear-at that does not parse is left out";
  // Being present is judged by the map key and a non-empty list, not by the contents. So u3 counts
  // although its entry names someone else, and u4 does not.
  EXPECT_EQ(presenceKeys(states), (QSet<QString>{"u1", "u2", "u3"}));

  // Both profiles start as auto, so the away that u1 shows next can only come from the overlay.
  const ProfilesById laid = applyPresence(ProfilesById({member("u1"), member("u2")}), overlays);
  EXPECT_FALSE(isOnline(laid.find("u1"), {"u1", "u2"})) << "away is not online, even while present";
  EXPECT_TRUE(isOnline(laid.find("u2"), {"u1", "u2"}));
  EXPECT_FALSE(isOnline(laid.find("u2"), {"u1"}));

  const pobi::Instant now = at("2026-12-16T10:00:00Z");
  // A clear-at equal to now has already cleared the status. Blank parts are trimmed away, and an
  // emoji and a text that both remain are joined by one space.
  struct Line {
    Profile profile;
    std::optional<QString> line;
  } lines[] = {
      {member("a", "auto", "🧹", "Cleaning", "2026-12-16T10:00:00Z"), std::nullopt},  // clears now
      {member("a", "auto", "  ", "   "), std::nullopt},
      {member("a", "auto", "🧹", {}), QString("🧹")},
      {member("a", "auto", {}, " On a break "), QString("On a break")},
      {member("a", "auto", "🧹", "Cleaning", "2026-12-16T11:00:00Z"), QString("🧹 Cleaning")},
  };
  for (const Line& l : lines) EXPECT_EQ(activeStatusLine(&l.profile, now), l.line);
}

TEST(PresenceRules, PauseAndClearInstantsFollowTheViewersCalendar) {
  const QString london = "Europe/London";
  // Each week start: chosen on that day, "this week" ends seven days later at 00:00; chosen the day
  // before, at the next midnight.
  for (int weekStart = 1; weekStart <= 7; ++weekStart) {
    // Week starts count from 1 for Monday to 7 for Sunday, and 4 January 2027 is a Monday. Week
    // start 3 therefore gives Wednesday 6 January.
    const QDate start = QDate(2027, 1, 4).addDays(weekStart - 1);  // Monday 4 January onwards
    const auto noon = [&](QDate d) { return pobi::Instant::fromDateTime(QDateTime(d, QTime(12, 0), Qt::UTC)); };
    // London is on UTC in January, so a UTC midnight is also the viewer's midnight. This shortcut
    // would not hold for summer dates.
    const auto midnight = [&](QDate d) { return pobi::Instant::fromDateTime(QDateTime(d, QTime(0, 0), Qt::UTC)); };
    EXPECT_EQ(statusClearAtFor(StatusClearOption::thisWeek, noon(start), london, weekStart), midnight(start.addDays(7)))
        << "on week start " << weekStart;
    EXPECT_EQ(statusClearAtFor(StatusClearOption::thisWeek, noon(start.addDays(-1)), london, weekStart), midnight(start))
        << "the day before week start " << weekStart;
  }
  // The boundary is a midnight in the viewer's zone, turned back into UTC. New York is five hours
  // behind, so 04:30Z on 6 January is still Tuesday there and the status clears at 05:00Z, half an
  // hour later. At 05:30Z it is already Wednesday, the week start, so it lasts until the 13th.
  struct Week {
    const char* now;
    const char* zone;
    int weekStart;
    const char* clearsAt;
  } weeks[] = {
      {"2026-12-16T12:00:00Z", "Europe/London", 1, "2026-12-21T00:00:00Z"},     // Wednesday: the coming Monday
      {"2027-03-28T11:00:00Z", "Europe/London", 1, "2027-03-28T23:00:00Z"},     // the spring Sunday: Monday in summer time
      {"2027-10-31T11:00:00Z", "Europe/London", 7, "2027-11-07T00:00:00Z"},     // the autumn Sunday: a week and an hour on
      {"2027-01-06T04:30:00Z", "America/New_York", 3, "2027-01-06T05:00:00Z"},  // Tuesday 23:30 there
      {"2027-01-06T05:30:00Z", "America/New_York", 3, "2027-01-13T05:00:00Z"},  // Wednesday 00:30 there
  };
  for (const Week& w : weeks)
    EXPECT_EQ(statusClearAtFor(StatusClearOption::thisWeek, at(w.now), QString::fromLatin1(w.zone), w.weekStart),
              at(w.clearsAt))
        << w.now << " " << w.zone;
  // 23:30 before the clocks go forward: 09:00 of the next day is already summer time.
  EXPECT_EQ(pauseUntilFor(PauseOption::untilTomorrow, at("2026-03-28T23:30:00Z"), london), at("2026-03-29T08:00:00Z"));
  // For good still returns an instant, one that pauseIsForever recognises. No instant at all means
  // notifications are not paused, so the two must not be confused.
  EXPECT_TRUE(pauseIsForever(*pauseUntilFor(PauseOption::forGood, at("2026-03-28T23:30:00Z"), london)));
  EXPECT_EQ(pauseUntilFor(PauseOption::off, at("2026-03-28T23:30:00Z"), london), std::nullopt);
}

// Counts downloads; the model arrives after `cancelledPolls` polls once a download was cancelled.
class FakeModels final : public TranslationFacility {
 public:
  int downloads = 0;
  // Always answering no makes the service ask for a download instead of finding the model in
  // place.
  QCoro::Task<bool> isModelDownloaded(QString) override { co_return false; }
  QCoro::Task<bool> downloadModel(QString) override {
    // Counted before the first suspension, so a second download would show even if it never
    // finished.
    ++downloads;
    QTimer timer;
    timer.setSingleShot(true);
    // The 50 ms keep the download open long enough for a second ask to arrive while it runs. The
    // timer needs a running event loop to fire.
    timer.start(50);
    co_await timer;
    co_return true;
  }
  QCoro::Task<QString> translate(QString text, QString, QString) override { co_return text; }
};

TEST(Translation, LanguagesKeysAndDirections) {
  EXPECT_EQ(baseCode("zh-Hant-TW"), "zh");
  EXPECT_EQ(translateLanguageFor("EN_gb"), "en");
  EXPECT_EQ(translateLanguageFor("xx"), std::nullopt);
  // The key ends in the base code, so regional forms of one language share a cached translation.
  EXPECT_TRUE(translationCacheKey("m1", "pt_BR").endsWith(":pt"));
  // Digits do not settle the direction. In both mixed samples it follows the first letter after
  // the number: Arabic here, Latin in "3 flats". Empty text reads left to right.
  EXPECT_EQ(textDirectionOf("12 مرحبا"), Qt::RightToLeft);
  EXPECT_EQ(textDirectionOf(""), Qt::LeftToRight);
  EXPECT_EQ(textDirectionOf("3 flats, مرحبا"), Qt::LeftToRight);
}

TEST(Translation, TheDesktopHasNoModelsSoNothingIsTranslatedAndNothingLeaves) {
  const auto service = std::make_shared<LocalTranslationService>(makeDeviceTranslationFacility());
  EXPECT_FALSE(pobitest::run(service->ensurePack("de")));
  EXPECT_FALSE(pobitest::run(service->ensurePack("xx")));
  // A known language without its model and an unknown code fail differently here, although
  // ensurePack answers false to both.
  EXPECT_THROW(pobitest::run(service->translate("Hallo", "de", "en")), TranslationNotReady);
  EXPECT_THROW(pobitest::run(service->translate("Hallo", "xx", "en")), std::invalid_argument);

  // Two asks for one language while it downloads share the download.
  auto models = std::make_shared<FakeModels>();
  const auto withModels = std::make_shared<LocalTranslationService>(models);
  // A QCoro task starts running when it is called, so the first download is already under way when
  // the second ask is made.
  auto first = withModels->ensurePack("de");
  // de_AT reduces to de, which is what lets it join the running download.
  auto second = withModels->ensurePack("de_AT");
  EXPECT_TRUE(pobitest::run(std::move(first)));
  EXPECT_TRUE(pobitest::run(std::move(second)));
  EXPECT_EQ(models->downloads, 1);
  // The fake still says the model is not downloaded, so being ready comes from the finished
  // download and not from asking again.
  EXPECT_TRUE(withModels->isReady("de"));
}

}  // namespace

int main(int argc, char** argv) {
  // Timers and the event loop need an application object, so it is made before any test runs and
  // lives until they are done.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
